#pragma once
// One block of bound columns, as SQLFetch left it, turned into cells. What
// the driver handed back is checked before it is used: the rows it says it
// fetched, each row's status and each length. A driver that breaks the rules
// ends the reading with an Errore, never with a read outside a buffer.
#include "odbc/righe.h"

#include <QList>
#include <QStringDecoder>
#include <span>
#include <sql.h>
#include <sqlext.h>
#include <string>
#include <vector>

namespace ado {

// How a column's values come from the driver, and how they become text.
enum class Genere : quint8 {
    Testo,   // SQL_C_WCHAR: UTF-16 ending at its terminator
    Binario, // SQL_C_BINARY: the bytes, written as lowercase hexadecimal digits
    Bit,     // SQL_C_BIT: one byte, written as 0 or 1
    Utf8,    // SQL_C_CHAR from a driver whose narrow text is UTF-8 (see
             // connection.cpp): bytes ending at their terminator, decoded here
};
SQLSMALLINT TipoC(Genere g);

struct ColonnaLegata {
    const SQLWCHAR* dati = nullptr;     // capienza × larghezza units
    const SQLLEN* indicatori = nullptr; // one per row of the block
    SQLULEN larghezza = 0;              // units per row, terminator included
    bool numerico = false;              // '.' becomes the locale's separator
    // Binary cells fill their larghezza × 2 bytes with no terminator; a bit
    // takes one byte, row after row.
    Genere genere = Genere::Testo;
};

struct Blocco {
    std::span<const ColonnaLegata> colonne;
    const SQLUSMALLINT* statoRighe = nullptr; // capienza entries
    SQLULEN capienza = 0;                     // rows the arrays hold
    SQLULEN ottenute = 0;                     // rows the driver says it fetched
    bool troncamentiAmmessi = false;          // SQLFetch gave SQL_SUCCESS_WITH_INFO
    qint64 primaRiga = 0;                     // rows before `righe`'s first, for messages
};

// What the conversion asks of the statement it reads.
class Completamento {
  public:
    // Appends to `righe` the whole text of a cell whose bound value came
    // back truncated (the cell is open and empty); true when it is NULL.
    virtual bool Completa(SQLULEN riga, std::size_t colonna) = 0;
    // The driver's records about the last fetch, for the error message.
    virtual QList<Diagnostica> Diagnostiche() = 0;

  protected:
    ~Completamento() = default;
};

// Appends the block's rows to `righe`, cell by cell in row order. Throws
// Errore, with the rows appended so far left in `righe`.
void Converti(const Blocco& b, Righe& righe, QStringView separatore, Completamento& completa);

// A length SQLGetData or a bound column reported, checked: true when the
// value fits in `capienza` bytes (the length is then even), false when it was
// truncated; throws Errore, naming the row and column (1-based), when it is
// neither. `avviso` says whether the call returned SQL_SUCCESS_WITH_INFO,
// without which a value may not be longer than its room. SQL_NULL_DATA is the
// caller's to handle.
// `testo`: a UTF-16 length, which must be even.
bool LunghezzaValida(SQLLEN byte, SQLLEN capienza, bool avviso, qint64 riga, std::size_t colonna,
                     bool testo = true);

// The units of a UTF-16 value the driver said fits in a buffer of `spazio`
// units plus its terminator, `unita` (≤ spazio) by its length. Some drivers
// (MariaDB Connector/ODBC) state a length shorter than the text they wrote,
// which then does not end there: it ends at its terminator.
qsizetype UnitaTesto(const SQLWCHAR* p, qsizetype unita, qsizetype spazio);

// Appends `n` bytes as lowercase hexadecimal digits.
void AppendiEsadecimale(Righe& righe, const unsigned char* p, qsizetype n);

// Appends a cell's UTF-8 text as UTF-16, '.' becoming `separatore` when it
// is not null. A cell read in pieces may have a character cut between two
// of them: its first bytes wait for the next piece (`ultimo` false). What
// is not valid UTF-8 becomes U+FFFD.
class DecodificaUtf8 {
  public:
    void Appendi(Righe& righe, const char* p, qsizetype n, QStringView separatore = {},
                 bool ultimo = true);

  private:
    QStringDecoder decoder_{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    std::string resto_; // the start of a character cut by the last piece
    std::vector<char16_t> testo_;
};

} // namespace ado
