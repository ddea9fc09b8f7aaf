#pragma once
// One cell of the current row read whole with SQLGetData, a piece at a time,
// checking every length the driver states.
#include "odbc/colonne.h"
#include "odbc/righe.h"

#include <vector>

namespace ado {

class LettoreCella {
  public:
    LettoreCella();
    // Appends the whole value of column i (0-based) to the open cell of
    // `righe`; true when it is NULL. `riga` (1-based) names the row in an
    // error. Throws Errore.
    bool Leggi(const odbc::Handle& stmt, std::size_t i, const Colonna& c, Righe& righe,
               QStringView separatore, qint64 riga);

  private:
    std::vector<SQLWCHAR> pezzo_;
    DecodificaUtf8 utf8_;
};

} // namespace ado
