/*
 * Builds the tests' private ODBC setup once per process. A static Configurazione writes
 * odbcinst.ini, odbc.ini, an empty user file and the IBM i systems file into a temporary folder,
 * then points ODBCSYSINI and ODBCINI at it. Every function here that needs the folder goes through
 * PreparaOdbc, which builds that static on first use, so the variables are set before any
 * connection opens. The PostgreSQL and MariaDB sections are written only when their variables are
 * present, and AggiungiDsn later rewrites odbc.ini to add sections.
 */
#include "support/odbc_privato.h"

#include "support/driver_odbc.h"
#include "support/ibmi_percorsi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>

namespace zeltest {

namespace {

QString Driver(const QString& nome) {
    // A driver library that cannot be found aborts the whole test process.
    const QString percorso = DriverOdbc(nome);
    if (percorso.isEmpty())
        qFatal("Driver ODBC mancante: %s", qPrintable(nome));
    return percorso;
}

QString Variabile(const char* nome) { return qEnvironmentVariable(nome); }

void Scrivi(const QString& percorso, const QString& testo) {
    QFile f(percorso);
    // Truncate means rewriting a file replaces its old contents entirely.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("Impossibile scrivere %s", qPrintable(percorso));
    f.write(testo.toUtf8());
}

// The stand-in IBM i driver's systems: one with the sample library, the
// same in Italian, one that drops the link while rows are read, and those
// that fail before signing on.
QString Sistemi(const QString& dir) {
    // %1 is the folder, used for both the database and the monitor log. This block is repeated
    // under each working system's section.
    const QString libreria =
        QStringLiteral("Libreria.QIWS=%1/qiws.db\nOrigine.QIWS=%2\n"
                       "Utente.ZELTEST=zelpass\nUtente.SCADUTO=zelpass scaduta\n"
                       "Utente.FERMO=zelpass disabilitato\n"
                       "Stima.QIWS.STORICO=100\nDurata.QIWS.LENTA=10\nSenzaJournal=QIWS.CONTA\n"
                       "Monitor=%1/monitor.log\n")
            .arg(dir, QStringLiteral(ZEL_IBMI_ORIGINE));
    // The failing systems get only an Esito line and no library block.
    return QStringLiteral("[ZELAS400]\n") + libreria +
           QStringLiteral("\n[ZELAS400IT]\nLingua=ITA\n") + libreria +
           QStringLiteral("\n[ZELCADE]\nCadeDopo=1500\n") + libreria +
           QStringLiteral("\n[ZELNONRISOLTO]\nEsito=non_risolto\n"
                          "\n[ZELRIFIUTA]\nEsito=rifiutato\n"
                          "\n[ZELBLOCCATO]\nEsito=bloccato\n"
                          "\n[ZELMUTO]\nEsito=muto\n");
}

// Owns the temporary folder. As a function-local static, it lives until the process exits, and the
// folder is removed when it is destroyed.
struct Configurazione {
    QTemporaryDir cartella;

    Configurazione() {
        if (!cartella.isValid())
            qFatal("Cartella temporanea non disponibile");
        const QString dir = cartella.path();
        // The "Zel Driver Mancante" entry names a library in the folder that this code never
        // creates, which is what ZELTEST_SENZA_DRIVER relies on.
        Scrivi(dir + QStringLiteral("/odbcinst.ini"),
               QStringLiteral("[SQLite3]\nDriver=%1\n\n"
                              "[PostgreSQL Unicode]\nDriver=%2\n\n"
                              "[MariaDB Unicode]\nDriver=%3\n\n"
                              "[Zel Driver Mancante]\nDriver=%4/libzelmancante.so\n\n"
                              "[IBM i Access ODBC Driver]\nDriver=%5\nThreading=0\n"
                              "DontDLClose=1\nSistemi=%4/sistemi.ini\n")
                   .arg(Driver(QStringLiteral("libsqlite3odbc.so")),
                        Driver(QStringLiteral("psqlodbcw.so")),
                        Driver(QStringLiteral("libmaodbc.so")), dir,
                        QStringLiteral(ZEL_IBMI_DRIVER)));
        Scrivi(dir + QStringLiteral("/sistemi.ini"), Sistemi(dir));
        QString dsn = QStringLiteral("[ZELTEST_SQLITE]\nDriver=SQLite3\nDatabase=%1\n\n"
                                     "[ZELTEST_SENZA_DRIVER]\nDriver=Zel Driver Mancante\n\n")
                          .arg(dir + QStringLiteral("/zeltest.db"));
        if (postgresDisponibile()) {
            dsn += QStringLiteral("[ZELTEST_PG]\nDriver=PostgreSQL Unicode\nServername=%1\n"
                                  "Port=%2\nDatabase=%3\nSSLMode=disable\n")
                       .arg(Variabile("ZEL_PG_HOST"), Variabile("ZEL_PG_PORT"),
                            Variabile("ZEL_PG_DB"));
        }
        if (mariadbDisponibile()) {
            // Starts with a newline because the PostgreSQL block ends with a single one, which
            // keeps a blank line between sections.
            dsn += QStringLiteral("\n[ZELTEST_MY]\nDriver=MariaDB Unicode\nServer=%1\n"
                                  "Port=%2\nDatabase=%3\n")
                       .arg(Variabile("ZEL_MY_HOST"), Variabile("ZEL_MY_PORT"),
                            Variabile("ZEL_MY_DB"));
        }
        Scrivi(dir + QStringLiteral("/odbc.ini"), dsn);
        // An empty user file, so ODBCINI names a file that exists and the user's home is never
        // consulted.
        Scrivi(dir + QStringLiteral("/utente.ini"), QString());
        // Set only after all the files are written. encodeName converts the path to the local
        // 8-bit encoding.
        qputenv("ODBCSYSINI", QFile::encodeName(dir));
        qputenv("ODBCINI", QFile::encodeName(dir + QStringLiteral("/utente.ini")));
    }
};

Configurazione& Config() {
    // Constructed on the first call only, and C++ guarantees that initialisation runs once even
    // across threads.
    static Configurazione c;
    return c;
}

} // namespace

QString PreparaOdbc() { return Config().cartella.path(); }

QString FileSqlite() { return PreparaOdbc() + QStringLiteral("/zeltest.db"); }

QString StringaSqlite() { return QStringLiteral("DSN=ZELTEST_SQLITE"); }

QString StringaPostgres() {
    return QStringLiteral("DSN=ZELTEST_PG;User ID=%1;Password=%2")
        .arg(Variabile("ZEL_PG_USER"), Variabile("ZEL_PG_PASSWORD"));
}

QString StringaMariadb() {
    return QStringLiteral("DSN=ZELTEST_MY;User ID=%1;Password=%2")
        .arg(Variabile("ZEL_MY_USER"), Variabile("ZEL_MY_PASSWORD"));
}

QString StringaSenzaDriver() { return QStringLiteral("DSN=ZELTEST_SENZA_DRIVER"); }

QString StringaIbmi(const QString& sistema) {
    return QStringLiteral("Provider=IBMDA400.DataSource.1;Password=zelpass;User ID=ZELTEST;"
                          "Data Source=") +
           sistema;
}

int EsecuzioniIbmi() {
    QFile f(PreparaOdbc() + QStringLiteral("/monitor.log"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // Counts newline characters, so a last line without one is not counted. A missing log gives 0.
    return int(f.readAll().count('\n'));
}

void AggiungiDsn(const QString& nome, const QStringList& righe) {
    const QString percorso = PreparaOdbc() + QStringLiteral("/odbc.ini");
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("Impossibile leggere %s", qPrintable(percorso));
    // Every line but those of a section with this name.
    QStringList tenute;
    bool dentro = false;
    const QString intestazione = u'[' + nome + u']';
    for (const QString& riga : QString::fromUtf8(f.readAll()).split(u'\n')) {
        // Only lines that begin with '[' switch the state. With nome "X", the lines [A], a=1, [x],
        // b=2, [B] keep [A], a=1 and [B]. The header match ignores case and surrounding spaces.
        if (riga.startsWith(u'['))
            dentro = riga.trimmed().compare(intestazione, Qt::CaseInsensitive) == 0;
        if (!dentro)
            tenute << riga;
    }
    f.close();
    // The new section always goes at the end, after a blank line.
    Scrivi(percorso, tenute.join(u'\n').trimmed() + QStringLiteral("\n\n") + intestazione + u'\n' +
                         righe.join(u'\n') + u'\n');
}

namespace {

bool Presenti(std::initializer_list<const char*> nomi) {
    // True only if no named variable is empty. The passwords are not checked, so an empty password
    // still counts as available.
    return std::none_of(nomi.begin(), nomi.end(),
                        [](const char* nome) { return Variabile(nome).isEmpty(); });
}

} // namespace

bool postgresDisponibile() {
    return Presenti({"ZEL_PG_HOST", "ZEL_PG_PORT", "ZEL_PG_DB", "ZEL_PG_USER"});
}

bool mariadbDisponibile() {
    return Presenti({"ZEL_MY_HOST", "ZEL_MY_PORT", "ZEL_MY_DB", "ZEL_MY_USER"});
}

std::shared_ptr<ado::Connection> Connetti(const QString& stringa) {
    // Makes sure the environment variables are set before the ado layer opens anything.
    PreparaOdbc();
    auto c = std::make_shared<ado::Connection>();
    c->ConnectionString = stringa;
    c->Open();
    return c;
}

void Esegui(const std::shared_ptr<ado::Connection>& c, const QStringList& istruzioni) {
    for (const QString& sql : istruzioni) {
        // A fresh recordset for each statement. If Open throws, the remaining statements are not
        // run.
        ado::Recordset rs;
        rs.ActiveConnection = c;
        rs.Source = sql;
        rs.Open();
    }
}

} // namespace zeltest
