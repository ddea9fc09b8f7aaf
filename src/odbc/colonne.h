#pragma once
// A result's columns as the driver describes them, and what reading them
// takes: the C type their values are asked in and the room a bound cell needs.
#include "odbc/blocco.h"
#include "odbc/odbc.h"

namespace ado {

struct Colonna {
    QString nome;
    SQLSMALLINT tipo = 0;
    SQLULEN dimensione = 0;
    SQLSMALLINT cifre = 0;
    quint8 precisione = 255;
    quint8 scala = 255;
    bool numerico = false;
    Forma forma = Forma::Testo;
    Genere genere = Genere::Testo;
};

// What the text of a column's values is, from its SQL type.
Forma FormaDelTipo(SQLSMALLINT tipo, bool numerico);

// Column i (1-based) of the statement's result; `utf8`: its text is asked as
// narrow UTF-8 (Genere::Utf8). Throws Errore.
Colonna DescriviColonna(const odbc::Handle& stmt, SQLUSMALLINT i, bool utf8);

// Units a bound cell needs for the column's value (terminator left out), or
// 0 when the column must be read with SQLGetData.
SQLULEN Larghezza(const Colonna& c);

} // namespace ado
