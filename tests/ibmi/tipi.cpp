// IBM i's types as the driver reports them, from the SQLite column's
// declared type (written as IBM i declares it; a CCSID 65535 column as
// "CHAR CCSID65535(10)"), and each value's text as the column gives it:
// fixed-length columns blank-padded, decimals at their scale, CCSID 65535
// data as the EBCDIC bytes the system holds.
#include "ibmi/driver.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace ibmi {

namespace {

// Holds a declared type split into the words before '(' and the numbers inside it. For example,
// "CHAR CCSID65535(10)" gives words {CHAR, CCSID65535} and arguments {10}.
struct Dichiarato {
    std::vector<std::string> parole;
    std::vector<long> argomenti;
};

// A null text reads as empty. Uppercasing first lets "varchar(4)" match the names tested in
// Descrivi. Only the first parenthesised group is read, and anything after its ')' is ignored.
Dichiarato Leggi(const char* testo) {
    Dichiarato d;
    const std::string t = Maiuscolo(testo ? testo : "");
    const auto aperta = t.find('(');
    std::istringstream parole(t.substr(0, aperta));
    for (std::string p; parole >> p;)
        d.parole.push_back(p);
    if (aperta != std::string::npos) {
        // Without a ')', find returns npos and substr keeps the rest of the string.
        std::string dentro = t.substr(aperta + 1, t.find(')', aperta) - aperta - 1);
        // Commas become spaces, so "DECIMAL(9,2)" and "DECIMAL(9, 2)" both give {9, 2}.
        for (char& c : dentro) {
            if (c == ',')
                c = ' ';
        }
        std::istringstream numeri(dentro);
        for (std::string n; numeri >> n;) {
            // atol reads the leading digits, and a K or M suffix scales them: "BLOB(64K)" gives
            // 65536 and "CLOB(1M)" gives 1048576. An argument with no leading digits becomes 0.
            long v = std::atol(n.c_str());
            if (n.ends_with("K"))
                v *= 1024;
            else if (n.ends_with("M"))
                v *= 1024 * 1024;
            d.argomenti.push_back(v);
        }
    }
    return d;
}

// EBCDIC (CCSID 37) for the printable ASCII characters; others become SUB.
unsigned char Ebcdic(unsigned char c) {
    // Indexed by the character minus 0x20, so the 95 entries cover 0x20 through 0x7E in order.
    static const unsigned char tabella[95] = {
        0x40, 0x5A, 0x7F, 0x7B, 0x5B, 0x6C, 0x50, 0x7D, 0x4D, 0x5D, 0x5C, 0x4E, 0x6B, 0x60,
        0x4B, 0x61, 0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0x7A, 0x5E,
        0x4C, 0x7E, 0x6E, 0x6F, 0x7C, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9,
        0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6,
        0xE7, 0xE8, 0xE9, 0xBA, 0xE0, 0xBB, 0xB0, 0x6D, 0x79, 0x81, 0x82, 0x83, 0x84, 0x85,
        0x86, 0x87, 0x88, 0x89, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0xA2,
        0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xC0, 0x4F, 0xD0, 0xA1};
    // Anything outside 0x20 through 0x7E, including every byte of a multibyte UTF-8 character,
    // maps to 0x3F.
    return c >= 0x20 && c < 0x7F ? tabella[c - 0x20] : 0x3F;
}

// A decimal's text at its scale.
std::string ADecimale(sqlite3_stmt* s, int i, int scala) {
    // Integer and real storage is formatted by printf at the scale. Stored 3.5 at scale 2 gives
    // "3.50", and integer 7 at scale 0 gives "7". NULL never gets here because Valore returns
    // first.
    if (sqlite3_column_type(s, i) != SQLITE_TEXT) {
        char testo[64];
        std::snprintf(testo, sizeof testo, "%.*f", scala, sqlite3_column_double(s, i));
        return testo;
    }
    // Stored text keeps its digits. Only zeros are appended, never removed: "1.5" at scale 3 gives
    // "1.500", "12" at scale 2 gives "12.00", and "1.2345" at scale 2 stays "1.2345".
    std::string t = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    const auto punto = t.find('.');
    // `cifre` counts the characters after the point. With no point it is 0.
    const int cifre = punto == std::string::npos ? 0 : static_cast<int>(t.size() - punto - 1);
    // Scale 0 with no point adds nothing. Otherwise the point comes before the padding zeros.
    if (scala > 0 && punto == std::string::npos)
        t += '.';
    return t + std::string(static_cast<std::size_t>(std::max(0, scala - cifre)), '0');
}

} // namespace

// The column name is uppercased. The first word of the declared type chooses the reported type. A
// declared type not matched below falls back to `tipoPrimo`, the SQLite storage class of the
// value, and then to a wide VARCHAR.
Colonna Descrivi(const char* nome, const char* dichiarato, int tipoPrimo, bool traduci) {
    Colonna c;
    c.nome = Maiuscolo(nome ? nome : "");
    const Dichiarato d = Leggi(dichiarato);
    const std::string base = d.parole.empty() ? "" : d.parole.front();
    // Binary reporting needs CCSID65535 as the second word and `traduci` false. Otherwise the same
    // column reads as text.
    const bool binario = !traduci && d.parole.size() > 1 && d.parole[1] == "CCSID65535";
    // The i-th parenthesised number, or `difetto` when the declaration has fewer. That is why CHAR
    // with no length reports 1.
    const auto arg = [&](std::size_t i, long difetto) {
        return i < d.argomenti.size() ? d.argomenti[i] : difetto;
    };
    // Sets the reported name, SQL type, size, kind and padding together. `riempi` marks
    // fixed-length types that Valore pads to `dimensione`.
    const auto metti = [&](const char* nomeTipo, SQLSMALLINT tipo, long dimensione, Genere g,
                           bool riempi = false) {
        c.nomeTipo = nomeTipo;
        c.tipo = tipo;
        c.dimensione = static_cast<SQLULEN>(dimensione);
        c.genere = g;
        c.riempi = riempi;
    };
    // CHAR, GRAPHIC and BINARY set `riempi`. Their VAR forms do not, so their values come back as
    // stored.
    if (base == "CHAR" || base == "CHARACTER")
        metti("CHAR", binario ? SQL_BINARY : SQL_CHAR, arg(0, 1),
              binario ? Genere::Binario : Genere::Testo, true);
    else if (base == "VARCHAR")
        metti("VARCHAR", binario ? SQL_VARBINARY : SQL_VARCHAR, arg(0, 1),
              binario ? Genere::Binario : Genere::Testo);
    else if (base == "GRAPHIC")
        metti("GRAPHIC", SQL_CHAR, arg(0, 1), Genere::Grafico, true);
    else if (base == "VARGRAPHIC")
        metti("VARGRAPHIC", SQL_VARCHAR, arg(0, 1), Genere::Grafico);
    else if (base == "NUMERIC" || base == "DECIMAL") {
        // Precision defaults to 5 and scale to 0. "DECIMAL(9,2)" gives size 9 and `cifre` 2, and
        // ADecimale formats at that scale.
        metti(base == "NUMERIC" ? "NUMERIC" : "DECIMAL",
              base == "NUMERIC" ? SQL_NUMERIC : SQL_DECIMAL, arg(0, 5), Genere::Decimale);
        c.cifre = static_cast<SQLSMALLINT>(arg(1, 0));
    } else if (base == "SMALLINT")
        metti("SMALLINT", SQL_SMALLINT, 5, Genere::Numero);
    else if (base == "INTEGER" || base == "INT")
        metti("INTEGER", SQL_INTEGER, 10, Genere::Numero);
    else if (base == "BIGINT")
        metti("BIGINT", SQL_BIGINT, 19, Genere::Numero);
    else if (base == "REAL")
        metti("REAL", SQL_REAL, 7, Genere::Numero);
    else if (base == "DOUBLE" || base == "FLOAT")
        metti("DOUBLE", SQL_DOUBLE, 15, Genere::Numero);
    else if (base == "DECFLOAT")
        metti("DECFLOAT", SQL_VARCHAR, arg(0, 34) == 16 ? 24 : 42, Genere::Testo);
    else if (base == "DATE")
        metti("DATE", SQL_TYPE_DATE, 10, Genere::Data);
    else if (base == "TIME")
        metti("TIME", SQL_TYPE_TIME, 8, Genere::Ora);
    else if (base == "TIMESTAMP") {
        // The size 26 fits "YYYY-MM-DD HH:MM:SS.ffffff": 10 + 1 + 8 + 1 + 6 characters.
        metti("TIMESTAMP", SQL_TYPE_TIMESTAMP, 26, Genere::Istante);
        // Six fractional digits, matching the ".000000" that Valore appends to 19-character
        // values.
        c.cifre = 6;
    } else if (base == "CLOB")
        metti("CLOB", SQL_LONGVARCHAR, arg(0, 1048576), Genere::Lob);
    else if (base == "BLOB")
        metti("BLOB", SQL_LONGVARBINARY, arg(0, 1048576), Genere::Binario);
    else if (base == "BINARY")
        metti("BINARY", SQL_BINARY, arg(0, 1), Genere::Binario, true);
    else if (base == "VARBINARY")
        metti("VARBINARY", SQL_VARBINARY, arg(0, 1), Genere::Binario);
    else if (tipoPrimo == SQLITE_INTEGER)
        metti("INTEGER", SQL_INTEGER, 10, Genere::Numero);
    else if (tipoPrimo == SQLITE_FLOAT)
        metti("DOUBLE", SQL_DOUBLE, 15, Genere::Numero);
    else
        metti("VARCHAR", SQL_VARCHAR, 32739, Genere::Testo);
    // Every column starts as nullable. Nullabile narrows this where SQLite can name the table
    // column behind the result.
    c.nullabile = SQL_NULLABLE;
    return c;
}

// Works only for result columns taken straight from a table column. For an expression, SQLite
// returns NULL names, the check fails, and the column stays nullable. `i` must index `s.colonne`.
void Nullabile(Stmt& s, int i) {
    const char* db = sqlite3_column_database_name(s.s, i);
    const char* tabella = sqlite3_column_table_name(s.s, i);
    const char* origine = sqlite3_column_origin_name(s.s, i);
    int nonNullo = 0;
    // The NOT NULL flag comes from the table's declaration, so a column declared NOT NULL reports
    // SQL_NO_NULLS even for rows that hold a value.
    if (db && tabella && origine &&
        sqlite3_table_column_metadata(s.dbc->db, db, tabella, origine, nullptr, nullptr, &nonNullo,
                                      nullptr, nullptr) == SQLITE_OK)
        s.colonne[static_cast<std::size_t>(i)].nullabile = nonNullo ? SQL_NO_NULLS : SQL_NULLABLE;
}

// Checks NULL first, so none of the branches below sees a NULL cell. Decimals go through
// ADecimale. Everything else starts from the cell's text.
Cella Valore(const Colonna& c, sqlite3_stmt* s, int i) {
    if (sqlite3_column_type(s, i) == SQLITE_NULL)
        return std::nullopt;
    if (c.genere == Genere::Decimale)
        return ADecimale(s, i, c.cifre);
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    // The length comes from sqlite3_column_bytes, so embedded 0 bytes are kept.
    std::string t(p, static_cast<std::size_t>(sqlite3_column_bytes(s, i)));
    // Padding is counted in characters, not bytes, and only for `riempi` columns. CHAR(5) holding
    // "ab" gets 3 pads. A value already at or past the size gets none.
    const std::size_t manca =
        c.riempi && Caratteri(t) < c.dimensione ? c.dimensione - Caratteri(t) : 0;
    switch (c.genere) {
    case Genere::Binario:
        // BLOB bytes are returned raw. Every other binary value is converted byte by byte through
        // Ebcdic.
        if (c.tipo == SQL_LONGVARBINARY)
            return std::string(static_cast<const char*>(sqlite3_column_blob(s, i)),
                               static_cast<std::size_t>(sqlite3_column_bytes(s, i)));
        // `manca` was computed on the UTF-8 text before this conversion.
        for (char& ch : t)
            ch = static_cast<char>(Ebcdic(static_cast<unsigned char>(ch)));
        // Pads with 0x40, the byte Ebcdic returns for a space.
        return t + std::string(manca, '\x40');
    case Genere::Grafico:
        // Each missing character adds three bytes, so the result grows by 3 × `manca` bytes while
        // Caratteri counts each pad as one.
        for (std::size_t k = 0; k < manca; ++k)
            t += "\xE3\x80\x80"; // the DBCS blank
        return t;
    case Genere::Istante:
        // A timestamp stored without fractions, such as "2024-01-01 10:00:00" (19 characters), is
        // brought to the 26 reported in Descrivi. Other lengths are returned as they are.
        if (t.size() == 19)
            t += ".000000";
        return t;
    default:
        // This branch gets text, numbers, dates and LOBs. Only CHAR columns have a non-zero
        // `manca`, so only they gain trailing spaces.
        return t + std::string(manca, ' ');
    }
}

// Returns one cell per described column, in column order. The statement must be positioned on a
// row for the sqlite3_column calls inside Valore to read it.
std::vector<Cella> Riga(Stmt& s) {
    std::vector<Cella> riga;
    riga.reserve(s.colonne.size());
    for (std::size_t i = 0; i < s.colonne.size(); ++i)
        riga.push_back(Valore(s.colonne[i], s.s, static_cast<int>(i)));
    return riga;
}

// Writes two uppercase hex digits per byte, high nibble first: bytes 0x40 0xC1 give "40C1". Empty
// input gives empty output.
std::string Esadecimale(const std::string& byte) {
    static const char cifre[] = "0123456789ABCDEF";
    std::string t;
    t.reserve(byte.size() * 2);
    for (const char b : byte) {
        // The unsigned cast keeps the shift from spreading a sign bit into the high digit for
        // bytes above 0x7F.
        t += cifre[(static_cast<unsigned char>(b) >> 4) & 0xF];
        t += cifre[static_cast<unsigned char>(b) & 0xF];
    }
    return t;
}

} // namespace ibmi
