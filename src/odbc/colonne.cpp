#include "odbc/colonne.h"

#include <algorithm>

namespace ado {

namespace {

// Widest bound cell, in units; wider or unknown columns are read with
// SQLGetData. A value wider than its column announced is read again whole
// with SQLGetData, in place.
constexpr SQLULEN kLarghezzaMassima = 4000;

quint8 Limita(qint64 n) { return n < 0 || n > 254 ? 255 : quint8(n); }

// Precision, scale and kind from the SQL type: the drivers agree on little
// else.
void Classifica(Colonna& c) {
    c.precisione = 255;
    c.scala = 0;
    switch (c.tipo) {
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        c.precisione = Limita(c.dimensione == 0 ? -1 : qint64(c.dimensione));
        c.scala = Limita(c.cifre);
        c.numerico = true;
        break;
    case SQL_TINYINT:
        c.precisione = 3;
        break;
    case SQL_SMALLINT:
        c.precisione = 5;
        break;
    case SQL_INTEGER:
        c.precisione = 10;
        break;
    case SQL_BIGINT:
        c.precisione = 19;
        break;
    case SQL_REAL:
        c.precisione = 7;
        c.numerico = true;
        break;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        c.precisione = 15;
        c.numerico = true;
        break;
    default:
        c.scala = 255;
    }
    c.forma = FormaDelTipo(c.tipo, c.numerico);
    // Bytes are asked as bytes: a driver asked for their text may convert
    // them as characters, or copy them unconverted (MariaDB Connector/ODBC).
    if (c.tipo == SQL_BINARY || c.tipo == SQL_VARBINARY || c.tipo == SQL_LONGVARBINARY)
        c.genere = Genere::Binario;
    else if (c.tipo == SQL_BIT)
        c.genere = Genere::Bit;
}

} // namespace

Colonna DescriviColonna(const odbc::Handle& stmt, SQLUSMALLINT i, bool utf8) {
    Colonna c;
    QList<SQLWCHAR> nome(256);
    SQLSMALLINT lunghezza = 0;
    SQLSMALLINT nullabile = 0;
    for (;;) {
        odbc::Verifica(
            SQLDescribeColW(stmt.get(), i, nome.data(), static_cast<SQLSMALLINT>(nome.size()),
                            &lunghezza, &c.tipo, &c.dimensione, &c.cifre, &nullabile),
            stmt, QStringLiteral("Impossibile conoscere la colonna %1 del risultato.").arg(i));
        // The SQLite3 driver cuts a long name to the room given without
        // saying so, and under a UTF-8 locale counts the name's bytes, not
        // its characters: a name that fills the room is asked again with
        // more, and it ends at its terminator.
        constexpr qsizetype Massimo = 32767;
        if (lunghezza < nome.size() - 1 || nome.size() == Massimo)
            break;
        nome.resize(std::min(std::max<qsizetype>(lunghezza + 1, 2 * nome.size()), Massimo));
    }
    const qsizetype fine = std::clamp<qsizetype>(lunghezza, 0, nome.size() - 1);
    c.nome = odbc::DaTesto(
        nome.data(), std::find(nome.cbegin(), nome.cbegin() + fine, SQLWCHAR(0)) - nome.cbegin());
    Classifica(c);
    if (utf8 && c.genere == Genere::Testo)
        c.genere = Genere::Utf8;
    return c;
}

SQLULEN Larghezza(const Colonna& c) {
    switch (c.tipo) {
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
    case SQL_LONGVARBINARY:
        return 0;
    default:
        break;
    }
    switch (c.genere) {
    case Genere::Bit:
        return 1;
    case Genere::Binario:
        // The bytes, two to a unit.
        return c.dimensione == 0 || c.dimensione > 2 * kLarghezzaMassima ? 0
                                                                         : (c.dimensione + 1) / 2;
    case Genere::Utf8:
        // Up to four bytes a character, two to a unit, and the room below.
        return c.dimensione == 0 || c.dimensione > kLarghezzaMassima ? 0 : 2 * c.dimensione + 16;
    case Genere::Testo:
        break;
    }
    // Room for sign, decimal point, exponent and fractions of a second that
    // the column size leaves out.
    return c.dimensione == 0 || c.dimensione > kLarghezzaMassima ? 0 : c.dimensione + 32;
}

} // namespace ado
