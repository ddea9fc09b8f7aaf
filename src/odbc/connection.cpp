/*
 * Opens an ODBC connection from the program's connection string, keeps its environment and
 * connection handles with the driver facts the row readers need, and lets another thread cancel
 * the statement running on it. Open builds its handles in a local Handles and moves them into h_
 * only once connecting succeeded, so a throw leaves the connection closed and the local handles
 * released. IstruzioneAttiva publishes a statement handle under the guard for its lifetime; Cancel
 * and CancelSenzaAttesa reach the statement through it, and VerificaAnnullamento turns the cancel
 * and time-out flags into an Errore.
 */
#include "odbc/connessione.h"
#include "odbc/scadenza.h"
#include "odbc/stringa_connessione.h"

#include <QRegularExpression>
#include <algorithm>
#include <iterator>

namespace ado {

namespace {

// What the user reads first when the connection fails: the driver's own
// records follow it.
QString DescriviConnessione(const QList<Diagnostica>& record, const QString& ado, qint32 attesa) {
    // The captured group is the library name the driver manager quoted, which the sentence repeats
    // to the user.
    static const QRegularExpression libreria(QStringLiteral("Can't open lib '([^']*)'"));
    for (const Diagnostica& d : record) {
        QRegularExpressionMatch m = libreria.match(d.testo);
        if (m.hasMatch())
            return QStringLiteral("Il driver ODBC '%1' non è installato su questo computer.")
                .arg(m.captured(1));
    }
    // IM002 is ODBC's data source not found; when the string names a DSN or Data Source key more
    // than once, the last one is shown.
    if (odbc::Contiene(record, u"IM002")) {
        QString dsn;
        for (const auto& [chiave, valore] : AnalizzaStringaAdo(ado)) {
            if (chiave.compare(u"DSN", Qt::CaseInsensitive) == 0 ||
                chiave.compare(u"Data Source", Qt::CaseInsensitive) == 0)
                dsn = valore;
        }
        return dsn.isEmpty() ? QStringLiteral("Sorgente dati ODBC non trovata.")
                             : QStringLiteral("Sorgente dati ODBC non trovata: %1.").arg(dsn);
    }
    // psqlODBC reports its login time-out as 08001 with libpq's text.
    const bool scaduto = odbc::Contiene(record, u"HYT00") ||
                         std::any_of(record.begin(), record.end(), [](const Diagnostica& d) {
                             return d.testo.contains(u"timeout expired", Qt::CaseInsensitive);
                         });
    // Without a login time-out the time-out message would name no seconds, so it falls to the
    // generic sentence.
    if (scaduto && attesa > 0)
        return QStringLiteral("Nessuna risposta dal server entro %1.").arg(Secondi(attesa));
    return QStringLiteral("Connessione alla sorgente dati non riuscita.");
}

// Drivers whose narrow text is UTF-8 when the connection's character set is,
// and far cheaper to read than their UTF-16: MariaDB Connector/ODBC turns
// every value into UTF-16 at about six times the cost of handing its bytes
// (a million rows of ten columns: 7.8 s against 1.2 s). It names the
// connection's collation, and with it the character set, in
// SQL_COLLATION_SEQ ("utf8mb4_general_ci"); no statement is run to learn it.
constexpr const char* kTestoStretto[] = {"libmaodbc.so"};

QString Informazione(const odbc::Handle& connessione, SQLUSMALLINT tipo) {
    SQLWCHAR testo[128] = {};
    SQLSMALLINT byte = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(connessione.get(), tipo, testo, sizeof testo, &byte)))
        return {};
    // The length comes back in bytes: halved to characters and clamped to the 127 the buffer
    // holds, so a cut answer (say 300 bytes) never reads past it.
    return odbc::DaTesto(testo, std::clamp<qsizetype>(byte / 2, 0, 127));
}

bool TestoUtf8(const odbc::Handle& connessione) {
    // Keeps the file name of a driver path, e.g. "/usr/lib/libmaodbc.so" gives "libmaodbc.so".
    const QString driver = Informazione(connessione, SQL_DRIVER_NAME).section(u'/', -1);
    return std::any_of(std::begin(kTestoStretto), std::end(kTestoStretto),
                       [&](const char* d) { return driver == QLatin1String(d); }) &&
           Informazione(connessione, SQL_COLLATION_SEQ).startsWith(u"utf8", Qt::CaseInsensitive);
}

} // namespace

Connection::Handles::~Handles() {
    DimenticaConnessione(*this);
    if (aperta)
        SQLDisconnect(connessione.get());
}

Connection::Connection() : h_(std::make_unique<Handles>()) {}

Connection::~Connection() { Close(); }

bool Connection::IsOpen() const { return h_->aperta; }

void Connection::Open() {
    if (h_->aperta)
        throw Errore(QStringLiteral("La connessione è già aperta."));
    QString stringa = StringaOdbc(ConnectionString);

    // Nothing reaches h_ until every step has succeeded; a throw destroys these handles while
    // aperta is still false, so no disconnect is attempted.
    Handles nuove;
    nuove.ambiente = odbc::Handle(SQL_HANDLE_ENV);
    odbc::Verifica(SQLSetEnvAttr(nuove.ambiente.get(), SQL_ATTR_ODBC_VERSION,
                                 reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
                   nuove.ambiente, QStringLiteral("Versione ODBC 3 non disponibile."));
    nuove.connessione = odbc::Handle(SQL_HANDLE_DBC, nuove.ambiente);
    if (ConnectionTimeout > 0) {
        odbc::Verifica(
            SQLSetConnectAttr(nuove.connessione.get(), SQL_ATTR_LOGIN_TIMEOUT,
                              reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(ConnectionTimeout)),
                              0),
            nuove.connessione,
            QStringLiteral("Impossibile impostare il tempo massimo di connessione."));
    }
    SQLSMALLINT lunghezza = 0;
    SQLRETURN rc = SQLDriverConnectW(nuove.connessione.get(), nullptr, odbc::Testo(stringa),
                                     static_cast<SQLSMALLINT>(stringa.size()), nullptr, 0,
                                     &lunghezza, SQL_DRIVER_NOPROMPT);
    // Wiped before the result is checked, so the password is cleared even when the next line
    // throws.
    stringa.fill(QChar(0)); // holds the password
    odbc::VerificaSpiegando(rc, nuove.connessione, [&](const QList<Diagnostica>& record) {
        return DescriviConnessione(record, ConnectionString, ConnectionTimeout);
    });
    // 0 leaves ScegliModo reading every cell with SQLGetData.
    if (!SQL_SUCCEEDED(SQLGetInfo(nuove.connessione.get(), SQL_GETDATA_EXTENSIONS,
                                  &nuove.estensioniGetData, sizeof nuove.estensioniGetData,
                                  nullptr)))
        nuove.estensioniGetData = 0;
    h_->estensioniGetData = nuove.estensioniGetData;
    h_->testoUtf8 = TestoUtf8(nuove.connessione);
    h_->ambiente = std::move(nuove.ambiente);
    h_->connessione = std::move(nuove.connessione);
    h_->aperta = true;
}

void Connection::Close() {
    if (!h_->aperta)
        return;
    // The connection handle goes before the environment it was allocated from.
    SQLDisconnect(h_->connessione.get());
    h_->aperta = false;
    h_->connessione.Libera();
    h_->ambiente.Libera();
}

void Connection::Cancel() noexcept {
    // Waiting for the guard means attiva is never a handle already freed, since IstruzioneAttiva
    // clears it under the same lock; annullata is set even when no statement runs.
    std::lock_guard blocco(h_->guardia);
    h_->annullata = true;
    if (h_->attiva != SQL_NULL_HSTMT)
        SQLCancel(h_->attiva);
}

bool Connection::CancelSenzaAttesa() noexcept {
    // Never blocks: false when another thread holds the guard or nothing runs, true only when
    // SQLCancel succeeded.
    std::unique_lock blocco(h_->guardia, std::try_to_lock);
    if (!blocco.owns_lock() || h_->attiva == SQL_NULL_HSTMT)
        return false;
    h_->annullata = true;
    return SQL_SUCCEEDED(SQLCancel(h_->attiva));
}

void Connection::QuandoNonInterrotta(std::function<void(qint32)> f) {
    h_->nonInterrotta = std::move(f);
}

// c_ is initialised before stmt_, so the statement handle is allocated on the connection before it
// is published.
IstruzioneAttiva::IstruzioneAttiva(Connection::Handles& c)
    : c_(c), stmt_(SQL_HANDLE_STMT, c.connessione) {
    std::lock_guard blocco(c_.guardia);
    c_.attiva = stmt_.get();
}

// The body runs before stmt_ is destroyed, so attiva is cleared while the handle still exists.
IstruzioneAttiva::~IstruzioneAttiva() {
    std::lock_guard blocco(c_.guardia);
    c_.attiva = SQL_NULL_HSTMT;
}

void IstruzioneAttiva::VerificaAnnullamento() const {
    // The time-out comes first, because the watcher's cancel of a late call leaves both flags to
    // read.
    if (c_.scaduta)
        throw Errore(Scaduta(c_.attesa));
    if (c_.annullata)
        throw Errore(QStringLiteral("Istruzione annullata."));
}

} // namespace ado
