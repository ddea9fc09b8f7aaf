/*
 * Wraps the ODBC C API calls the data-access layer needs. Handle allocates under a parent and
 * sends a failed allocation through Verifica, which gathers every diagnostic record of that parent
 * with Diagnostiche before throwing. Diagnostiche and Info both start with a wide-character
 * buffer, and when the driver reports a longer text they grow it and call again.
 */
#include "odbc/odbc.h"

#include <algorithm>

namespace ado::odbc {

Handle::Handle(SQLSMALLINT tipo, const Handle& padre) : tipo_(tipo) {
    Verifica(SQLAllocHandle(tipo, padre.get(), &h_), padre,
             QStringLiteral("Impossibile allocare una risorsa ODBC."));
}

Handle::Handle(SQLSMALLINT tipo) : tipo_(tipo) {
    // The environment has no parent whose records could be read, so a failure throws a plain
    // Errore. h_ is reset so that the destructor frees nothing.
    if (!SQL_SUCCEEDED(SQLAllocHandle(tipo, SQL_NULL_HANDLE, &h_))) {
        h_ = SQL_NULL_HANDLE;
        throw Errore(QStringLiteral("Impossibile inizializzare il gestore dei driver ODBC."));
    }
}

Handle& Handle::operator=(Handle&& altro) noexcept {
    if (this != &altro) {
        Libera();
        tipo_ = altro.tipo_;
        // The moved-from handle is left null, so its destructor cannot free the handle this object
        // now owns.
        h_ = std::exchange(altro.h_, nullptr);
    }
    return *this;
}

void Handle::Libera() noexcept {
    if (h_ != SQL_NULL_HANDLE)
        SQLFreeHandle(tipo_, h_);
    h_ = SQL_NULL_HANDLE;
}

QList<Diagnostica> Diagnostiche(const Handle& h) {
    QList<Diagnostica> record;
    if (!h)
        return record;
    // Ample room at the first try: psqlODBC hands the rest of a message that
    // did not fit out as further records.
    QList<SQLWCHAR> testo(4096);
    for (SQLSMALLINT n = 1;; ++n) {
        SQLWCHAR stato[6] = {};
        SQLINTEGER nativo = 0;
        SQLSMALLINT lunghezza = 0;
        SQLRETURN rc;
        // Asks again for the same record while it comes back truncated, that is SUCCESS_WITH_INFO
        // with lunghezza at least the buffer size. For example, lunghezza 5000 against 4096 grows
        // the buffer to 5001. 32767 is the largest size an SQLSMALLINT can pass.
        for (;;) {
            rc = SQLGetDiagRecW(h.tipo(), h.get(), n, stato, &nativo, testo.data(),
                                static_cast<SQLSMALLINT>(testo.size()), &lunghezza);
            if (rc != SQL_SUCCESS_WITH_INFO || lunghezza < testo.size() || testo.size() >= 32767)
                break;
            testo.resize(qMin(lunghezza + 1, 32767));
        }
        // SQL_NO_DATA after the last record, or any error, ends the list.
        if (!SQL_SUCCEEDED(rc))
            break;
        record.append({DaTesto(stato, 5), nativo,
                       DaTesto(testo.data(), qBound(0, int(lunghezza), int(testo.size() - 1)))});
    }
    return record;
}

void Verifica(SQLRETURN rc, const Handle& h, const QString& descrizione) {
    VerificaSpiegando(rc, h, [&](const QList<Diagnostica>&) { return descrizione; });
}

QString Info(const Handle& connessione, SQLUSMALLINT tipo) {
    QList<SQLWCHAR> testo(256);
    for (;;) {
        SQLSMALLINT byte = 0;
        const SQLRETURN rc =
            SQLGetInfoW(connessione.get(), tipo, testo.data(),
                        static_cast<SQLSMALLINT>(testo.size() * sizeof(SQLWCHAR)), &byte);
        if (!SQL_SUCCEEDED(rc) || byte < 0)
            return {};
        // The driver reports bytes, which are turned into characters here. n reaching the buffer
        // size means truncation: 600 bytes against 256 characters gives n 300, so the buffer grows
        // to 301 and the call is made again, up to 4096.
        const qsizetype n = byte / qsizetype(sizeof(SQLWCHAR));
        if (n < testo.size() || testo.size() >= 4096)
            return DaTesto(testo.data(), qMin(n, testo.size() - 1));
        testo.resize(n + 1);
    }
}

bool Contiene(const QList<Diagnostica>& record, QStringView stato) {
    return std::any_of(record.begin(), record.end(),
                       [&](const Diagnostica& d) { return d.stato == stato; });
}

} // namespace ado::odbc
