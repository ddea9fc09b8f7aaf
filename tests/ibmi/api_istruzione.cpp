// The entry points for statements: attributes, execution, description of
// the result, binding, fetching and closing.
#include "ibmi/driver.h"

#include <cstring>

using namespace ibmi;

namespace {

// S casts the handle and clears its diagnostics, so each entry point that goes through it starts
// with no records; SQLCancel alone takes the handle without it.
Stmt& S(SQLHSTMT h) {
    auto& s = *static_cast<Stmt*>(h);
    s.diag.Azzera();
    return s;
}

// Indice checks a 1-based column number against the described columns: 07005 when there are none,
// 07009 for 0 or past the end. With 3 columns, 1 to 3 pass and 0 or 4 fail; callers index
// colonne[colonna - 1] only after SQL_SUCCESS.
SQLRETURN Indice(Stmt& s, SQLUSMALLINT colonna) {
    if (s.colonne.empty())
        return Errore(s.diag, "07005",
                      s.dbc->testi.Driver() + "Prepared statement does not return a result set.");
    if (colonna == 0 || colonna > s.colonne.size())
        return Errore(s.diag, "07009", s.dbc->testi.Driver() + "Invalid descriptor index.");
    return SQL_SUCCESS;
}

} // namespace

extern "C" {

SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT h, SQLINTEGER attributo, SQLPOINTER valore, SQLINTEGER) {
    Stmt& s = S(h);
    // Integer attributes arrive inside the pointer itself, hence the cast; pointer attributes use
    // valore as is. Attributes not listed are accepted and ignored.
    const auto n = reinterpret_cast<SQLULEN>(valore);
    switch (attributo) {
    case SQL_ATTR_QUERY_TIMEOUT:
        // With QUERYTIMEOUT=0 on the connection a non-zero time-out gets HYC00, while 0 is still
        // accepted.
        if (!s.dbc->opzioni.tempoMassimo && n > 0)
            return Errore(s.diag, "HYC00", s.dbc->testi.Driver() + "Driver not capable.");
        s.attesa = n;
        break;
    case SQL_ATTR_ROW_ARRAY_SIZE:
        // 0 is taken as 1, so a block always holds at least one row.
        s.righePerBlocco = n == 0 ? 1 : n;
        break;
    case SQL_ATTR_ROWS_FETCHED_PTR:
        // Only the pointers are stored, so the application's memory must stay valid for the
        // fetches that write through them.
        s.ottenute = static_cast<SQLULEN*>(valore);
        break;
    case SQL_ATTR_ROW_STATUS_PTR:
        s.statoRighe = static_cast<SQLUSMALLINT*>(valore);
        break;
    case SQL_ATTR_ROW_BIND_TYPE:
        s.tipoLegame = n;
        break;
    case SQL_ATTR_ROW_BIND_OFFSET_PTR:
        s.scostamento = static_cast<SQLULEN*>(valore);
        break;
    case SQL_ATTR_CURSOR_TYPE:
        // Any other cursor type stays forward-only and is reported with the 01S02 warning; cursore
        // is not touched, and SQLGetStmtAttr always answers forward-only.
        if (n != SQL_CURSOR_FORWARD_ONLY) {
            s.diag.record.push_back({"01S02", 0, s.dbc->testi.Driver() + "Option value changed."});
            return SQL_SUCCESS_WITH_INFO;
        }
        break;
    default:
        break;
    }
    return SQL_SUCCESS;
}

// None of these attributes carries text, so the wide form forwards unchanged.
SQLRETURN SQL_API SQLSetStmtAttrW(SQLHSTMT h, SQLINTEGER a, SQLPOINTER v, SQLINTEGER n) {
    return SQLSetStmtAttr(h, a, v, n);
}

SQLRETURN SQL_API SQLGetStmtAttr(SQLHSTMT h, SQLINTEGER attributo, SQLPOINTER valore, SQLINTEGER,
                                 SQLINTEGER* lunghezza) {
    Stmt& s = S(h);
    SQLULEN v = 0;
    switch (attributo) {
    case SQL_ATTR_APP_ROW_DESC:
    case SQL_ATTR_APP_PARAM_DESC:
    case SQL_ATTR_IMP_ROW_DESC:
    case SQL_ATTR_IMP_PARAM_DESC: {
        // The four descriptor attribute ids are consecutive from SQL_ATTR_APP_ROW_DESC, so the
        // difference indexes descrittori[0..3]; the handle given out is the address of one of
        // those bytes, distinct for each and valid as long as the Stmt.
        SQLPOINTER d = &s.descrittori[attributo - SQL_ATTR_APP_ROW_DESC];
        if (valore)
            std::memcpy(valore, &d, sizeof d);
        if (lunghezza)
            *lunghezza = sizeof d;
        return SQL_SUCCESS;
    }
    case SQL_ATTR_QUERY_TIMEOUT:
        v = s.attesa;
        break;
    case SQL_ATTR_ROW_ARRAY_SIZE:
        v = s.righePerBlocco;
        break;
    case SQL_ATTR_ROW_BIND_TYPE:
        v = s.tipoLegame;
        break;
    case SQL_ATTR_CURSOR_TYPE:
        v = SQL_CURSOR_FORWARD_ONLY;
        break;
    case SQL_ATTR_ROW_NUMBER:
        // corrente is 0-based within the block, the attribute 1-based.
        v = s.corrente + 1;
        break;
    default:
        break;
    }
    // Every attribute other than the descriptors, unknown ones included as 0, is written as a full
    // SQLULEN.
    if (valore)
        std::memcpy(valore, &v, sizeof v);
    if (lunghezza)
        *lunghezza = sizeof v;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetStmtAttrW(SQLHSTMT h, SQLINTEGER a, SQLPOINTER v, SQLINTEGER n,
                                  SQLINTEGER* l) {
    return SQLGetStmtAttr(h, a, v, n, l);
}

SQLRETURN SQL_API SQLPrepareW(SQLHSTMT h, SQLWCHAR* testo, SQLINTEGER lunghezza) {
    Stmt& s = S(h);
    return Prepara(s, DaW(testo, lunghezza));
}

SQLRETURN SQL_API SQLExecute(SQLHSTMT h) { return Esegui(S(h)); }

SQLRETURN SQL_API SQLExecDirectW(SQLHSTMT h, SQLWCHAR* testo, SQLINTEGER lunghezza) {
    Stmt& s = S(h);
    const SQLRETURN rc = Prepara(s, DaW(testo, lunghezza));
    // Only a plain SQL_SUCCESS from Prepara goes on to Esegui; any other code is returned as it
    // came.
    return rc == SQL_SUCCESS ? Esegui(s) : rc;
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT h, SQLSMALLINT* n) {
    Stmt& s = S(h);
    // 0 when the statement has no result set, since colonne is then empty.
    if (n)
        *n = static_cast<SQLSMALLINT>(s.colonne.size());
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLDescribeColW(SQLHSTMT h, SQLUSMALLINT colonna, SQLWCHAR* nome,
                                  SQLSMALLINT capienza, SQLSMALLINT* lunghezza, SQLSMALLINT* tipo,
                                  SQLULEN* dimensione, SQLSMALLINT* cifre, SQLSMALLINT* nullabile) {
    Stmt& s = S(h);
    if (const SQLRETURN rc = Indice(s, colonna); rc != SQL_SUCCESS)
        return rc;
    const Colonna& c = s.colonne[colonna - 1];
    if (tipo)
        *tipo = c.tipo;
    if (dimensione)
        *dimensione = c.dimensione;
    if (cifre)
        *cifre = c.cifre;
    if (nullabile)
        *nullabile = c.nullabile;
    SQLSMALLINT byte = 0;
    // Here capienza counts characters while CopiaW takes and reports bytes, so both are converted:
    // with a 2-byte SQLWCHAR, 64 characters become 128 bytes and a reported 20 bytes becomes 10
    // characters.
    const SQLRETURN rc =
        CopiaW(c.nome, nome, SQLLEN(capienza) * SQLLEN(sizeof(SQLWCHAR)), &byte, &s.diag);
    if (lunghezza)
        *lunghezza = static_cast<SQLSMALLINT>(byte / SQLSMALLINT(sizeof(SQLWCHAR)));
    return rc;
}

SQLRETURN SQL_API SQLColAttributeW(SQLHSTMT h, SQLUSMALLINT colonna, SQLUSMALLINT campo,
                                   SQLPOINTER testo, SQLSMALLINT capienza, SQLSMALLINT* lunghezza,
                                   SQLLEN* numero) {
    Stmt& s = S(h);
    // SQL_DESC_COUNT is answered before Indice, so it works with any column number and gives 0
    // without a result set.
    if (campo == SQL_DESC_COUNT) {
        if (numero)
            *numero = static_cast<SQLLEN>(s.colonne.size());
        return SQL_SUCCESS;
    }
    if (const SQLRETURN rc = Indice(s, colonna); rc != SQL_SUCCESS)
        return rc;
    const Colonna& c = s.colonne[colonna - 1];
    auto* w = static_cast<SQLWCHAR*>(testo);
    SQLLEN v = 0;
    switch (campo) {
    case SQL_DESC_NAME:
    case SQL_DESC_LABEL:
    case SQL_DESC_BASE_COLUMN_NAME:
    case SQL_COLUMN_NAME:
        // Unlike SQLDescribeColW, capienza goes to CopiaW unchanged, because this call's buffer
        // length is already in bytes.
        return CopiaW(c.nome, w, capienza, lunghezza, &s.diag);
    case SQL_DESC_TYPE_NAME:
        return CopiaW(c.nomeTipo, w, capienza, lunghezza, &s.diag);
    case SQL_DESC_TABLE_NAME:
    case SQL_DESC_BASE_TABLE_NAME:
    case SQL_DESC_SCHEMA_NAME:
    case SQL_DESC_CATALOG_NAME:
    case SQL_DESC_LITERAL_PREFIX:
    case SQL_DESC_LITERAL_SUFFIX:
    case SQL_DESC_LOCAL_TYPE_NAME:
        // Table, schema, catalog, literal and local type fields are reported as empty strings.
        return CopiaW("", w, capienza, lunghezza, &s.diag);
    case SQL_DESC_TYPE:
    case SQL_DESC_CONCISE_TYPE:
        v = c.tipo;
        break;
    case SQL_DESC_LENGTH:
    case SQL_DESC_PRECISION:
    case SQL_COLUMN_LENGTH:
    case SQL_COLUMN_PRECISION:
    case SQL_DESC_OCTET_LENGTH:
        v = static_cast<SQLLEN>(c.dimensione);
        break;
    case SQL_DESC_DISPLAY_SIZE:
        // Binary columns display as hex, two characters per byte, and others get two more than
        // their size: 10 bytes of binary display as 20, a size of 10 otherwise as 12.
        v = static_cast<SQLLEN>(c.genere == Genere::Binario ? 2 * c.dimensione : c.dimensione + 2);
        break;
    case SQL_DESC_SCALE:
    case SQL_COLUMN_SCALE:
        v = c.cifre;
        break;
    case SQL_DESC_NULLABLE:
    case SQL_COLUMN_NULLABLE:
        v = c.nullabile;
        break;
    case SQL_DESC_UNSIGNED:
        // Only Numero and Decimale are signed; every other kind, text included, reports unsigned.
        v = c.genere == Genere::Numero || c.genere == Genere::Decimale ? SQL_FALSE : SQL_TRUE;
        break;
    case SQL_DESC_SEARCHABLE:
        v = SQL_PRED_SEARCHABLE;
        break;
    case SQL_DESC_UPDATABLE:
        v = SQL_ATTR_READWRITE_UNKNOWN;
        break;
    default:
        break;
    }
    if (numero)
        *numero = v;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLBindCol(SQLHSTMT h, SQLUSMALLINT colonna, SQLSMALLINT tipoC, SQLPOINTER dati,
                             SQLLEN capienza, SQLLEN* indicatore) {
    Stmt& s = S(h);
    // A null data pointer and a null indicator together unbind the column; otherwise the new
    // binding replaces any earlier one for that number. Column numbers are not checked against the
    // result here.
    if (!dati && !indicatore)
        s.legami.erase(colonna);
    else
        s.legami[colonna] = {tipoC, dati, capienza, indicatore};
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT h) { return Scorri(S(h)); }

SQLRETURN SQL_API SQLFetchScroll(SQLHSTMT h, SQLSMALLINT verso, SQLLEN) {
    Stmt& s = S(h);
    // Only forward movement is accepted, and the offset argument is ignored.
    if (verso != SQL_FETCH_NEXT)
        return Errore(s.diag, "HY106", s.dbc->testi.Driver() + "Fetch type out of range.");
    return Scorri(s);
}

SQLRETURN SQL_API SQLSetPos(SQLHSTMT h, SQLSETPOSIROW riga, SQLUSMALLINT operazione, SQLUSMALLINT) {
    Stmt& s = S(h);
    if (operazione != SQL_POSITION)
        return Errore(s.diag, "HYC00", s.dbc->testi.Driver() + "Optional feature not implemented.");
    // The row must lie within the current block, counted from 1: with a 5-row block, 1 to 5 pass
    // and 0 or 6 give HY107.
    if (riga == 0 || riga > s.blocco.size())
        return Errore(s.diag, "HY107", s.dbc->testi.Driver() + "Row value out of range.");
    s.corrente = riga - 1;
    // Resetting colonnaLetta restarts SQLGetData's progress on the newly positioned row.
    s.colonnaLetta = 0;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetData(SQLHSTMT h, SQLUSMALLINT colonna, SQLSMALLINT tipoC, SQLPOINTER dati,
                             SQLLEN capienza, SQLLEN* indicatore) {
    return LeggiDato(S(h), colonna, tipoC, dati, capienza, indicatore);
}

SQLRETURN SQL_API SQLRowCount(SQLHSTMT h, SQLLEN* n) {
    Stmt& s = S(h);
    if (n)
        *n = s.righeToccate;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLMoreResults(SQLHSTMT h) {
    // There is never a second result set: the cursor is closed and SQL_NO_DATA is returned.
    Chiudi(S(h));
    return SQL_NO_DATA;
}

SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT h) {
    Stmt& s = S(h);
    // Closing a cursor that is not open gives 24000, while SQLFreeStmt with SQL_CLOSE checks
    // aperto first and just succeeds.
    if (!s.aperto)
        return Errore(s.diag, "24000", s.dbc->testi.Driver() + "Invalid cursor state.");
    s.aperto = false;
    s.blocco.clear();
    // The buffered row and the block are dropped, and sqlite3_reset lets the prepared statement
    // run again.
    s.prossima.reset();
    if (s.s)
        sqlite3_reset(s.s);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT h, SQLUSMALLINT opzione) {
    Stmt& s = S(h);
    // Any other option, SQL_CLOSE without an open cursor included, succeeds with nothing done
    // here.
    if (opzione == SQL_UNBIND)
        s.legami.clear();
    else if (opzione == SQL_CLOSE && s.aperto)
        return SQLCloseCursor(h);
    return SQL_SUCCESS;
}

// From another thread: no record is touched, only the statement's flag.
SQLRETURN SQL_API SQLCancel(SQLHSTMT h) {
    Annulla(*static_cast<Stmt*>(h));
    return SQL_SUCCESS;
}

} // extern "C"
