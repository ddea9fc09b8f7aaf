// Reading rows: a block per fetch into the bound columns (by column or by
// row, with the rows-fetched count and each row's status), and SQLGetData
// a piece at a time on the current row of the block.
#include "ibmi/driver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ibmi {

namespace {

// A value's bytes in the C type asked for, and the size of its terminator.
struct Uscita {
    std::string byte;
    // This is the number of zero bytes appended after the copied piece: 1 for character data,
    // sizeof(SQLWCHAR) for wide data, and 0 for binary or fixed values.
    std::size_t terminatore = 0;
    bool fisso = false; // a number: no pieces, no terminator
};

// Numbers are parsed with the ato* functions, so non-numeric text becomes 0. Binary columns asked
// for as text come out as hexadecimal.
Uscita Converti(const Colonna& c, const std::string& valore, SQLSMALLINT tipoC) {
    const bool binario = c.genere == Genere::Binario;
    if (tipoC == SQL_C_DEFAULT)
        tipoC = binario ? SQL_C_BINARY : SQL_C_CHAR;
    switch (tipoC) {
    case SQL_C_WCHAR: {
        // The result is the UTF-16 code units as raw bytes, with a two-byte terminator.
        const std::u16string u = Utf16(binario ? Esadecimale(valore) : valore);
        return {std::string(reinterpret_cast<const char*>(u.data()), u.size() * sizeof(char16_t)),
                sizeof(SQLWCHAR)};
    }
    case SQL_C_BINARY:
        return {valore, 0};
    case SQL_C_SLONG:
    case SQL_C_LONG: {
        const auto v = static_cast<SQLINTEGER>(std::atol(valore.c_str()));
        return {std::string(reinterpret_cast<const char*>(&v), sizeof v), 0, true};
    }
    case SQL_C_SSHORT:
    case SQL_C_SHORT: {
        const auto v = static_cast<SQLSMALLINT>(std::atoi(valore.c_str()));
        return {std::string(reinterpret_cast<const char*>(&v), sizeof v), 0, true};
    }
    case SQL_C_SBIGINT: {
        const auto v = static_cast<SQLBIGINT>(std::atoll(valore.c_str()));
        return {std::string(reinterpret_cast<const char*>(&v), sizeof v), 0, true};
    }
    case SQL_C_DOUBLE: {
        const double v = std::atof(valore.c_str());
        return {std::string(reinterpret_cast<const char*>(&v), sizeof v), 0, true};
    }
    case SQL_C_FLOAT: {
        const auto v = static_cast<float>(std::atof(valore.c_str()));
        return {std::string(reinterpret_cast<const char*>(&v), sizeof v), 0, true};
    }
    case SQL_C_BIT: {
        // Any nonzero number gives 1; "0", "0.0" or non-numeric text gives 0.
        const SQLCHAR v = std::atof(valore.c_str()) != 0 ? 1 : 0;
        return {std::string(reinterpret_cast<const char*>(&v), sizeof v), 0, true};
    }
    case SQL_C_TYPE_DATE:
    case SQL_C_DATE: {
        SQL_DATE_STRUCT d{};
        std::sscanf(valore.c_str(), "%hd-%hu-%hu", &d.year, &d.month, &d.day);
        return {std::string(reinterpret_cast<const char*>(&d), sizeof d), 0, true};
    }
    case SQL_C_TYPE_TIME:
    case SQL_C_TIME: {
        SQL_TIME_STRUCT t{};
        std::sscanf(valore.c_str(), "%hu:%hu:%hu", &t.hour, &t.minute, &t.second);
        return {std::string(reinterpret_cast<const char*>(&t), sizeof t), 0, true};
    }
    case SQL_C_TYPE_TIMESTAMP:
    case SQL_C_TIMESTAMP: {
        SQL_TIMESTAMP_STRUCT t{};
        char frazione[10] = {};
        if (valore.find('-') == std::string::npos) // a TIME: the date stays zero
            std::sscanf(valore.c_str(), "%hu:%hu:%hu", &t.hour, &t.minute, &t.second);
        else
            std::sscanf(valore.c_str(), "%hd-%hu-%hu %hu:%hu:%hu.%9[0-9]", &t.year, &t.month,
                        &t.day, &t.hour, &t.minute, &t.second, frazione);
        // Up to nine fraction digits are padded on the right into nanoseconds: ".5" becomes
        // 500000000 and ".123" becomes 123000000. With no fraction, the result is 0.
        std::string nano = frazione;
        nano.resize(9, '0');
        t.fraction = static_cast<SQLUINTEGER>(std::atol(nano.c_str()));
        return {std::string(reinterpret_cast<const char*>(&t), sizeof t), 0, true};
    }
    default:
        return {binario ? Esadecimale(valore) : valore, 1};
    }
}

// These are the C types Converti handles by name. LeggiDato refuses any other type with HYC00.
bool TipoNoto(SQLSMALLINT t) {
    switch (t) {
    case SQL_C_DEFAULT:
    case SQL_C_CHAR:
    case SQL_C_WCHAR:
    case SQL_C_BINARY:
    case SQL_C_SLONG:
    case SQL_C_LONG:
    case SQL_C_SSHORT:
    case SQL_C_SHORT:
    case SQL_C_SBIGINT:
    case SQL_C_DOUBLE:
    case SQL_C_FLOAT:
    case SQL_C_BIT:
    case SQL_C_TYPE_DATE:
    case SQL_C_DATE:
    case SQL_C_TYPE_TIME:
    case SQL_C_TIME:
    case SQL_C_TYPE_TIMESTAMP:
    case SQL_C_TIMESTAMP:
        return true;
    default:
        return false;
    }
}

// Copies what fits of `u` from `da` into the buffer; true when it all fit.
bool Copia(const Uscita& u, std::size_t da, SQLPOINTER dati, SQLLEN capienza, SQLLEN* indicatore) {
    // The indicator gets all the bytes still left from `da`, not the count copied. For "ABCDEFG"
    // with capienza 5 and da 0, "ABCD" plus a NUL is written, the indicator is 7, and the result
    // is false. Fixed values ignore capienza. A buffer too small for the terminator gets nothing.
    const std::size_t resto = u.byte.size() - std::min(da, u.byte.size());
    if (indicatore)
        *indicatore = static_cast<SQLLEN>(resto);
    if (!dati)
        return resto == 0 && !u.fisso;
    if (u.fisso) {
        std::memcpy(dati, u.byte.data(), u.byte.size());
        return true;
    }
    if (capienza < static_cast<SQLLEN>(u.terminatore))
        return resto == 0;
    std::size_t stanno = static_cast<std::size_t>(capienza) - u.terminatore;
    // Wide text is rounded down to whole code units. For example, capienza 7 leaves 5 bytes, of
    // which 4 are used.
    if (u.terminatore == sizeof(SQLWCHAR))
        stanno -= stanno % sizeof(SQLWCHAR);
    const std::size_t n = std::min(stanno, resto);
    std::memcpy(dati, u.byte.data() + da, n);
    std::memset(static_cast<char*>(dati) + n, 0, u.terminatore);
    return n == resto;
}

// Steps to the next row, watching for a cancel and a dropped link.
SQLRETURN Avanza(Stmt& s) {
    Dbc& c = *s.dbc;
    // A negative cadeDopo disables the drop. The count spans all the connection's statements and
    // counts Avanza calls. With cadeDopo 500, the 501st call drops the link, and c.caduta then
    // fails Prepara and Esegui too.
    if (c.sistema.cadeDopo >= 0 && c.righeLette >= c.sistema.cadeDopo) {
        c.caduta = true;
        return Errore(s.diag, Caduta(c.testi));
    }
    ++c.righeLette;
    const int rc = sqlite3_step(s.s);
    if (rc == SQLITE_ROW) {
        // Reading one row ahead lets Scorri know whether another row exists.
        s.prossima = Riga(s);
        return SQL_SUCCESS;
    }
    s.prossima.reset();
    if (rc == SQLITE_DONE)
        return SQL_SUCCESS;
    if (rc == SQLITE_INTERRUPT || s.annullata)
        return Errore(s.diag, Interrotta(c.testi));
    return Errore(s.diag, Errata(c, sqlite3_errmsg(c.db)));
}

} // namespace

SQLRETURN Scorri(Stmt& s) {
    if (!s.aperto)
        return Errore(s.diag, "24000", s.dbc->testi.Driver() + "Invalid cursor state.");
    s.blocco.clear();
    s.corrente = 0;
    // Resetting colonnaLetta makes LeggiDato start each column afresh on the new block.
    s.colonnaLetta = 0;
    s.annullata = false;
    s.inCorso = true;
    Sorveglia(s, true);
    SQLRETURN rc = SQL_SUCCESS;
    // Each block holds at least one row. With righePerBlocco 3 and two rows left, it takes both,
    // Avanza reports done, and prossima empties.
    while (s.blocco.size() < std::max<SQLULEN>(s.righePerBlocco, 1) && s.prossima &&
           rc == SQL_SUCCESS) {
        s.blocco.push_back(std::move(*s.prossima));
        // A cancel is checked between rows. Any failure discards the rows already gathered, and
        // ottenute reports 0.
        rc = s.annullata ? Errore(s.diag, Interrotta(s.dbc->testi)) : Avanza(s);
    }
    Sorveglia(s, false);
    s.inCorso = false;
    if (s.ottenute)
        *s.ottenute = rc == SQL_SUCCESS ? s.blocco.size() : 0;
    if (rc != SQL_SUCCESS)
        return rc;
    if (s.blocco.empty())
        return SQL_NO_DATA;
    bool troncato = false;
    // The bind offset is added to every data and indicator address.
    const std::size_t scarto = s.scostamento ? *s.scostamento : 0;
    // Rows past those fetched are marked SQL_ROW_NOROW in the status array.
    for (std::size_t r = 0; r < s.righePerBlocco; ++r) {
        if (s.statoRighe)
            s.statoRighe[r] = r < s.blocco.size() ? SQL_ROW_SUCCESS : SQL_ROW_NOROW;
        if (r >= s.blocco.size())
            continue;
        for (const auto& [n, l] : s.legami) {
            // Bindings to column 0 or past the last column are skipped.
            if (n == 0 || n > s.colonne.size())
                continue;
            // Bound by column, the data stride is the buffer length and the indicator stride is
            // sizeof(SQLLEN). Bound by row, tipoLegame is the row size used for both, so with 24
            // row 2 starts at dati + offset + 48.
            const std::size_t passo = s.tipoLegame == SQL_BIND_BY_COLUMN
                                          ? static_cast<std::size_t>(l.capienza)
                                          : s.tipoLegame;
            const std::size_t passoInd =
                s.tipoLegame == SQL_BIND_BY_COLUMN ? sizeof(SQLLEN) : s.tipoLegame;
            auto* dati = l.dati ? static_cast<char*>(l.dati) + scarto + r * passo : nullptr;
            auto* ind = l.indicatore
                            ? reinterpret_cast<SQLLEN*>(reinterpret_cast<char*>(l.indicatore) +
                                                        scarto + r * passoInd)
                            : nullptr;
            const Cella& cella = s.blocco[r][n - 1];
            // A NULL with no indicator is passed over silently.
            if (!cella) {
                if (ind)
                    *ind = SQL_NULL_DATA;
                continue;
            }
            // Each truncated value marks its row, and the block gets a single 01004 record.
            if (!Copia(Converti(s.colonne[n - 1], *cella, l.tipoC), 0, dati, l.capienza, ind)) {
                troncato = true;
                if (s.statoRighe)
                    s.statoRighe[r] = SQL_ROW_SUCCESS_WITH_INFO;
            }
        }
    }
    if (troncato) {
        s.diag.record.push_back(
            {"01004", 0, s.dbc->testi.Driver() + "String data, right truncated."});
        return SQL_SUCCESS_WITH_INFO;
    }
    return SQL_SUCCESS;
}

SQLRETURN LeggiDato(Stmt& s, SQLUSMALLINT colonna, SQLSMALLINT tipoC, SQLPOINTER dati,
                    SQLLEN capienza, SQLLEN* indicatore) {
    const Testi& t = s.dbc->testi;
    // Data is read from the block's current row, which Scorri sets.
    if (!s.aperto || s.corrente >= s.blocco.size())
        return Errore(s.diag, "24000", t.Driver() + "Invalid cursor state.");
    if (colonna == 0 || colonna > s.colonne.size())
        return Errore(s.diag, "07009", t.Driver() + "Invalid descriptor index.");
    if (!TipoNoto(tipoC))
        return Errore(s.diag, "HYC00", t.Driver() + "Optional feature not implemented.");
    // Moving to another column restarts the byte offset. Asking for the same column again
    // continues where the last piece ended.
    if (s.colonnaLetta != colonna) {
        s.colonnaLetta = colonna;
        s.giaLetti = 0;
    }
    const Cella& cella = s.blocco[s.corrente][colonna - 1];
    // SIZE_MAX marks a column fully returned; further calls get SQL_NO_DATA.
    if (s.giaLetti == SIZE_MAX)
        return SQL_NO_DATA;
    // A NULL needs an indicator to be reported, otherwise 22002 is returned.
    if (!cella) {
        s.giaLetti = SIZE_MAX;
        if (!indicatore)
            return Errore(s.diag, "22002",
                          t.Driver() + "Indicator variable required but not supplied.");
        *indicatore = SQL_NULL_DATA;
        return SQL_SUCCESS;
    }
    const Uscita u = Converti(s.colonne[colonna - 1], *cella, tipoC);
    if (Copia(u, s.giaLetti, dati, capienza, indicatore)) {
        s.giaLetti = SIZE_MAX;
        return SQL_SUCCESS;
    }
    // The offset advances by the bytes Copia actually wrote. For a 10-character value with
    // capienza 4, the calls return 3, 3 and 3 characters with warnings, then the final 1 with
    // success, then SQL_NO_DATA.
    if (dati && !u.fisso && capienza > static_cast<SQLLEN>(u.terminatore)) {
        std::size_t dati_ = static_cast<std::size_t>(capienza) - u.terminatore;
        if (u.terminatore == sizeof(SQLWCHAR))
            dati_ -= dati_ % sizeof(SQLWCHAR);
        s.giaLetti += dati_;
    }
    s.diag.record.push_back({"01004", 0, t.Driver() + "String data, right truncated."});
    return SQL_SUCCESS_WITH_INFO;
}

} // namespace ibmi
