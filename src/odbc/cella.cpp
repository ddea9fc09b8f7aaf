#include "odbc/cella.h"

#include <algorithm>

namespace ado {

namespace {

// The piece SQLGetData reads at a time, in units (terminator included), and
// the largest it grows to when the driver tells how much is left.
constexpr qsizetype kPezzo = 8192;
constexpr SQLLEN kPezzoMassimo = SQLLEN(1) << 26;

} // namespace

LettoreCella::LettoreCella() : pezzo_(kPezzo) {}

bool LettoreCella::Leggi(const odbc::Handle& stmt, std::size_t i, const Colonna& c, Righe& righe,
                         QStringView separatore, qint64 riga) {
    const auto colonna = static_cast<SQLUSMALLINT>(i + 1);
    if (c.genere == Genere::Bit) {
        unsigned char bit = 0;
        SQLLEN byte = 0;
        odbc::Verifica(SQLGetData(stmt.get(), colonna, SQL_C_BIT, &bit, 1, &byte), stmt,
                       QStringLiteral("Lettura delle righe non riuscita."));
        if (byte == SQL_NULL_DATA)
            return true;
        righe.Appendi(bit != 0 ? u"1" : u"0");
        return false;
    }
    const bool testo = c.genere == Genere::Testo;
    const bool utf8 = c.genere == Genere::Utf8;
    // What the driver said was left to read: it must shrink at every piece,
    // or a driver could keep the loop going for ever.
    SQLLEN restante = -1;
    bool nullo = false;
    for (;;) {
        // Text leaves room for its terminator; bytes fill the piece.
        const SQLLEN capienza =
            SQLLEN(pezzo_.size() * sizeof(SQLWCHAR)) - (testo  ? SQLLEN(sizeof(SQLWCHAR))
                                                        : utf8 ? 1
                                                               : 0);
        SQLLEN byte = 0;
        const SQLRETURN rc = SQLGetData(stmt.get(), colonna, TipoC(c.genere), pezzo_.data(),
                                        SQLLEN(pezzo_.size() * sizeof(SQLWCHAR)), &byte);
        if (rc == SQL_NO_DATA)
            break;
        odbc::Verifica(rc, stmt, QStringLiteral("Lettura delle righe non riuscita."));
        if (byte == SQL_NULL_DATA) {
            nullo = true;
            break;
        }
        const bool intero =
            LunghezzaValida(byte, capienza, rc == SQL_SUCCESS_WITH_INFO, riga, i, testo);
        const SQLLEN letti = intero ? byte : capienza;
        if (utf8)
            utf8_.Appendi(righe, reinterpret_cast<const char*>(pezzo_.data()), letti,
                          c.numerico ? separatore : QStringView(), intero);
        else if (!testo)
            AppendiEsadecimale(righe, reinterpret_cast<const unsigned char*>(pezzo_.data()), letti);
        else {
            const qsizetype unita =
                intero ? UnitaTesto(pezzo_.data(), letti / 2, qsizetype(pezzo_.size() - 1))
                       : letti / 2;
            const QStringView t(reinterpret_cast<const char16_t*>(pezzo_.data()), unita);
            if (c.numerico)
                righe.Appendi(t, separatore);
            else
                righe.Appendi(t);
        }
        if (intero)
            break;
        if (byte != SQL_NO_TOTAL) {
            if (restante >= 0 && byte > restante)
                throw Errore(QStringLiteral("Il driver ODBC ha restituito un valore non valido "
                                            "alla riga %1, colonna %2: la sua lunghezza cresce a "
                                            "ogni lettura.")
                                 .arg(riga)
                                 .arg(i + 1));
            restante = byte - capienza;
            // The rest in one piece: the SQLite3 driver converts all of it
            // at every call, which made a long value quadratic.
            const auto unita = std::size_t(std::min(restante / 2, kPezzoMassimo) + 2);
            if (unita > pezzo_.size())
                pezzo_ = std::vector<SQLWCHAR>(unita);
        }
    }
    if (pezzo_.size() > std::size_t(kPezzo))
        pezzo_ = std::vector<SQLWCHAR>(kPezzo);
    return nullo;
}

} // namespace ado
