// The entry points for handles, connections and diagnostics. Every call
// clears its handle's records first, as ODBC wants; the handles' memory is
// owned by the driver manager's Alloc/Free pairs.
#include "ibmi/driver.h"

#include <cstring>
#include <memory>

using namespace ibmi;

namespace {

// Maps a handle type and handle to that handle's diagnostics. A null handle, or any type other
// than environment, connection or statement, gives nullptr; callers then return SQL_INVALID_HANDLE
// or skip the clearing.
Diagnostiche* DiagDi(SQLSMALLINT tipo, SQLHANDLE h) {
    if (!h)
        return nullptr;
    switch (tipo) {
    case SQL_HANDLE_ENV:
        return &static_cast<Env*>(h)->diag;
    case SQL_HANDLE_DBC:
        return &static_cast<Dbc*>(h)->diag;
    case SQL_HANDLE_STMT:
        return &static_cast<Stmt*>(h)->diag;
    default:
        return nullptr;
    }
}

// Writes the raw bytes of a value to the caller's buffer, sized by T, so the caller picks the
// width through the cast it passes (SQLINTEGER gives 4 bytes, SQLLEN is 8 on 64-bit builds). A
// null destination is skipped.
template <class T> void Copia(SQLPOINTER dove, T valore) {
    if (dove)
        std::memcpy(dove, &valore, sizeof valore);
}

} // namespace

extern "C" {

// Ownership of each new handle passes to the caller through release(). Only a statement checks its
// parent: on a connection that is not open it fails with SQLSTATE 08003.
SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT tipo, SQLHANDLE padre, SQLHANDLE* nuovo) {
    if (!nuovo)
        return SQL_ERROR;
    switch (tipo) {
    case SQL_HANDLE_ENV:
        *nuovo = std::make_unique<Env>().release();
        return SQL_SUCCESS;
    case SQL_HANDLE_DBC: {
        auto c = std::make_unique<Dbc>();
        // The connection keeps its environment as a plain pointer, and freeing an Env does not
        // touch its connections, so the Env must outlive them.
        c->env = static_cast<Env*>(padre);
        *nuovo = c.release();
        return SQL_SUCCESS;
    }
    case SQL_HANDLE_STMT: {
        auto* c = static_cast<Dbc*>(padre);
        // The 08003 record goes on the connection's diagnostics, so the caller reads it with
        // SQL_HANDLE_DBC and the connection handle.
        if (!c->Aperta())
            return Errore(c->diag, "08003", c->testi.Driver() + "Connection does not exist.");
        auto s = std::make_unique<Stmt>();
        // This back pointer is used later, for example to find the server name in
        // SQLGetDiagFieldW.
        s->dbc = c;
        *nuovo = s.release();
        return SQL_SUCCESS;
    }
    default:
        return SQL_ERROR;
    }
}

// Each handle is torn down before deletion: a connection is disconnected and a statement closed
// first. An unknown type returns SQL_ERROR and frees nothing.
SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT tipo, SQLHANDLE h) {
    switch (tipo) {
    case SQL_HANDLE_ENV:
        delete static_cast<Env*>(h);
        return SQL_SUCCESS;
    case SQL_HANDLE_DBC: {
        auto* c = static_cast<Dbc*>(h);
        Disconnetti(*c);
        delete c;
        return SQL_SUCCESS;
    }
    case SQL_HANDLE_STMT: {
        auto* s = static_cast<Stmt*>(h);
        Chiudi(*s);
        delete s;
        return SQL_SUCCESS;
    }
    default:
        return SQL_ERROR;
    }
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV h, SQLINTEGER attributo, SQLPOINTER valore, SQLINTEGER) {
    auto* e = static_cast<Env*>(h);
    e->diag.Azzera();
    // Integer attributes arrive packed into the pointer itself, for example (SQLPOINTER)3 for
    // SQL_OV_ODBC3, hence the cast through SQLLEN rather than a dereference. Other attributes are
    // accepted, ignored, and still report success.
    if (attributo == SQL_ATTR_ODBC_VERSION)
        e->versione = static_cast<SQLINTEGER>(reinterpret_cast<SQLLEN>(valore));
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV h, SQLINTEGER attributo, SQLPOINTER valore, SQLINTEGER,
                                SQLINTEGER*) {
    auto* e = static_cast<Env*>(h);
    e->diag.Azzera();
    // Every attribute other than the ODBC version reads back as zero. The buffer length is
    // ignored, so the caller's buffer must hold a SQLINTEGER.
    Copia(valore, attributo == SQL_ATTR_ODBC_VERSION ? e->versione : SQLINTEGER(0));
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC h, SQLINTEGER attributo, SQLPOINTER valore,
                                    SQLINTEGER) {
    auto* c = static_cast<Dbc*>(h);
    c->diag.Azzera();
    // As with environment attributes, the value is the pointer's integer. Unrecognized attributes
    // are dropped with SQL_SUCCESS.
    const auto n = reinterpret_cast<SQLULEN>(valore);
    if (attributo == SQL_ATTR_LOGIN_TIMEOUT)
        c->attesaLogin = n;
    else if (attributo == SQL_ATTR_AUTOCOMMIT)
        c->autocommit = n;
    return SQL_SUCCESS;
}

// The wide variant can share the narrow code because these attributes carry only integers, never
// strings.
SQLRETURN SQL_API SQLSetConnectAttrW(SQLHDBC h, SQLINTEGER a, SQLPOINTER v, SQLINTEGER n) {
    return SQLSetConnectAttr(h, a, v, n);
}

SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC h, SQLINTEGER attributo, SQLPOINTER valore, SQLINTEGER,
                                    SQLINTEGER* lunghezza) {
    auto* c = static_cast<Dbc*>(h);
    c->diag.Azzera();
    // Unknown attributes read as zero. The connection counts as dead if caduta is set or it is not
    // open. Isolation is READ_UNCOMMITTED only when opzioni.commit is 0, and READ_COMMITTED for
    // any other value.
    SQLULEN v = 0;
    if (attributo == SQL_ATTR_LOGIN_TIMEOUT)
        v = c->attesaLogin;
    else if (attributo == SQL_ATTR_AUTOCOMMIT)
        v = c->autocommit;
    else if (attributo == SQL_ATTR_CONNECTION_DEAD)
        v = c->caduta || !c->Aperta() ? SQL_CD_TRUE : SQL_CD_FALSE;
    else if (attributo == SQL_ATTR_TXN_ISOLATION)
        v = c->opzioni.commit == 0 ? SQL_TXN_READ_UNCOMMITTED : SQL_TXN_READ_COMMITTED;
    // Every value is narrowed to SQLUINTEGER, and its size is always the reported length, whatever
    // attribute was asked for.
    Copia(valore, static_cast<SQLUINTEGER>(v));
    if (lunghezza)
        *lunghezza = sizeof(SQLUINTEGER);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetConnectAttrW(SQLHDBC h, SQLINTEGER a, SQLPOINTER v, SQLINTEGER n,
                                     SQLINTEGER* l) {
    return SQLGetConnectAttr(h, a, v, n, l);
}

SQLRETURN SQL_API SQLDriverConnectW(SQLHDBC h, SQLHWND, SQLWCHAR* ingresso, SQLSMALLINT lunghezza,
                                    SQLWCHAR* uscita, SQLSMALLINT capienza, SQLSMALLINT* scritti,
                                    SQLUSMALLINT) {
    auto* c = static_cast<Dbc*>(h);
    c->diag.Azzera();
    // Any result other than SQL_SUCCESS from Connetti, with-info included, returns at once and
    // leaves the output string untouched.
    const std::string stringa = DaW(ingresso, lunghezza);
    const SQLRETURN rc = Connetti(*c, stringa);
    if (rc != SQL_SUCCESS)
        return rc;
    SQLSMALLINT byte = 0;
    // The completed string is the input echoed back. Capacity is counted in characters and scaled
    // to bytes, so 256 characters become 512 bytes with a 2-byte SQLWCHAR; the written byte count
    // is divided back into characters.
    const SQLRETURN copia =
        CopiaW(stringa, uscita, SQLLEN(capienza) * SQLLEN(sizeof(SQLWCHAR)), &byte, &c->diag);
    if (scritti)
        *scritti = static_cast<SQLSMALLINT>(byte / SQLSMALLINT(sizeof(SQLWCHAR)));
    // With no output buffer, the copy's result is discarded and success is returned.
    return uscita ? copia : SQL_SUCCESS;
}

SQLRETURN SQL_API SQLConnectW(SQLHDBC h, SQLWCHAR* dsn, SQLSMALLINT nDsn, SQLWCHAR* utente,
                              SQLSMALLINT nUtente, SQLWCHAR* password, SQLSMALLINT nPassword) {
    auto* c = static_cast<Dbc*>(h);
    c->diag.Azzera();
    // The user and password are wrapped in ODBC's braced form so that a semicolon inside them
    // stays part of the value. The DSN is not braced.
    std::string stringa = "DSN=" + DaW(dsn, nDsn);
    if (utente)
        stringa += ";UID={" + DaW(utente, nUtente) + "}";
    if (password)
        stringa += ";PWD={" + DaW(password, nPassword) + "}";
    return Connetti(*c, stringa);
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC h) {
    auto* c = static_cast<Dbc*>(h);
    c->diag.Azzera();
    Disconnetti(*c);
    return SQL_SUCCESS;
}

// Commit and rollback do nothing here. The call only clears diagnostics and always succeeds, even
// for a null handle or an unknown type.
SQLRETURN SQL_API SQLEndTran(SQLSMALLINT tipo, SQLHANDLE h, SQLSMALLINT) {
    if (Diagnostiche* d = DiagDi(tipo, h))
        d->Azzera();
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetDiagRecW(SQLSMALLINT tipo, SQLHANDLE h, SQLSMALLINT numero, SQLWCHAR* stato,
                                 SQLINTEGER* nativo, SQLWCHAR* testo, SQLSMALLINT capienza,
                                 SQLSMALLINT* lunghezza) {
    Diagnostiche* d = DiagDi(tipo, h);
    if (!d)
        return SQL_INVALID_HANDLE;
    // Records are numbered from 1. With two records, 0 or 3 returns SQL_NO_DATA and 2 reads index
    // 1.
    if (numero < 1 || static_cast<std::size_t>(numero) > d->record.size())
        return SQL_NO_DATA;
    const Diagnostica& r = d->record[static_cast<std::size_t>(numero - 1)];
    if (stato)
        CopiaW(r.stato, stato, 6 * sizeof(SQLWCHAR), static_cast<SQLSMALLINT*>(nullptr), nullptr);
    if (nativo)
        *nativo = r.nativo;
    SQLSMALLINT byte = 0;
    const SQLRETURN rc =
        CopiaW(r.testo, testo, SQLLEN(capienza) * SQLLEN(sizeof(SQLWCHAR)), &byte, nullptr);
    if (lunghezza)
        *lunghezza = static_cast<SQLSMALLINT>(byte / SQLSMALLINT(sizeof(SQLWCHAR)));
    return rc;
}

SQLRETURN SQL_API SQLGetDiagFieldW(SQLSMALLINT tipo, SQLHANDLE h, SQLSMALLINT numero,
                                   SQLSMALLINT campo, SQLPOINTER valore, SQLSMALLINT capienza,
                                   SQLSMALLINT* lunghezza) {
    Diagnostiche* d = DiagDi(tipo, h);
    if (!d)
        return SQL_INVALID_HANDLE;
    // Record 0 is the header. The return code depends only on whether any record exists, so a lone
    // warning still reports SQL_ERROR. Unknown header fields give SQL_ERROR.
    if (numero == 0) {
        if (campo == SQL_DIAG_NUMBER)
            Copia(valore, static_cast<SQLINTEGER>(d->record.size()));
        else if (campo == SQL_DIAG_ROW_COUNT || campo == SQL_DIAG_CURSOR_ROW_COUNT)
            Copia(valore,
                  tipo == SQL_HANDLE_STMT ? static_cast<Stmt*>(h)->righeToccate : SQLLEN(0));
        else if (campo == SQL_DIAG_RETURNCODE)
            Copia(valore, static_cast<SQLRETURN>(d->record.empty() ? SQL_SUCCESS : SQL_ERROR));
        else if (campo == SQL_DIAG_DYNAMIC_FUNCTION)
            return CopiaW("", static_cast<SQLWCHAR*>(valore), capienza, lunghezza, nullptr);
        else
            return SQL_ERROR;
        return SQL_SUCCESS;
    }
    if (numero < 1 || static_cast<std::size_t>(numero) > d->record.size())
        return SQL_NO_DATA;
    const Diagnostica& r = d->record[static_cast<std::size_t>(numero - 1)];
    // Here capienza goes to CopiaW unscaled, unlike in SQLGetDiagRecW, which multiplies it by
    // sizeof(SQLWCHAR).
    auto* w = static_cast<SQLWCHAR*>(valore);
    switch (campo) {
    case SQL_DIAG_SQLSTATE:
        return CopiaW(r.stato, w, capienza, lunghezza, nullptr);
    case SQL_DIAG_NATIVE:
        Copia(valore, r.nativo);
        return SQL_SUCCESS;
    case SQL_DIAG_MESSAGE_TEXT:
        return CopiaW(r.testo, w, capienza, lunghezza, nullptr);
    case SQL_DIAG_CLASS_ORIGIN:
    case SQL_DIAG_SUBCLASS_ORIGIN:
        // States that begin with IM or HY count as ODBC-defined and all others as ISO; "HY000"
        // gives "ODBC 3.0" and "08003" gives "ISO 9075". Class and subclass share this rule.
        return CopiaW(r.stato.starts_with("IM") || r.stato.starts_with("HY") ? "ODBC 3.0"
                                                                             : "ISO 9075",
                      w, capienza, lunghezza, nullptr);
    case SQL_DIAG_CONNECTION_NAME:
        return CopiaW("", w, capienza, lunghezza, nullptr);
    case SQL_DIAG_SERVER_NAME:
        // Statements reach the server name through their dbc pointer, and environments get an
        // empty string.
        return CopiaW(tipo == SQL_HANDLE_DBC    ? static_cast<Dbc*>(h)->sistema.nome
                      : tipo == SQL_HANDLE_STMT ? static_cast<Stmt*>(h)->dbc->sistema.nome
                                                : std::string(),
                      w, capienza, lunghezza, nullptr);
    // Column and row positions are never tracked, so both fields report the "no number" constants.
    case SQL_DIAG_COLUMN_NUMBER:
        Copia(valore, static_cast<SQLINTEGER>(SQL_NO_COLUMN_NUMBER));
        return SQL_SUCCESS;
    case SQL_DIAG_ROW_NUMBER:
        Copia(valore, static_cast<SQLLEN>(SQL_NO_ROW_NUMBER));
        return SQL_SUCCESS;
    default:
        return SQL_ERROR;
    }
}

} // extern "C"
