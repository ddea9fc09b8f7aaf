// zelbrontica-cli run as a program over every real driver (TreDriver):
// outputs, exit codes, the request check, password sources, the time-out
// and a signal.
#include "support/guasti.h"
#include "support/odbc_privato.h"
#include "support/tre_driver.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

// The command under test, named by the ZEL_CLI macro that the build defines; every run in esegui
// starts this path as a separate process.
const QString Programma = QStringLiteral(ZEL_CLI);

// A statement that runs for long on each driver.
QString Lenta(const char* driver) {
    // Each branch returns a statement that outlasts the one-second limits in the rows below; the
    // PostgreSQL and MariaDB ones simply sleep 30 s on the server.
    if (QLatin1String(driver) == "postgres")
        return QStringLiteral("SELECT pg_sleep(30)");
    if (QLatin1String(driver) == "mariadb")
        return QStringLiteral("SELECT SLEEP(30)");
    // IBM i: 10 s on QIWS.LENTA, ended by SQLCancel.
    if (QLatin1String(driver).startsWith(u"ibmi"))
        return QStringLiteral("SELECT N FROM QIWS.LENTA");
    // Any other driver (sqlite in these rows) counts 300 million rows through a recursive CTE,
    // which takes far longer than the one-second limits.
    return QStringLiteral("WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE "
                          "i < 300000000) SELECT count(*) FROM r");
}

// One finished run of the command, as esegui returns it.
struct Esito {
    // The exit code, or -1 when the process did not end normally (crashed, or killed after the 60
    // s wait).
    int codice;
    QString out, err;
    // Wall time in ms from just before start to after the wait, so it includes the process's own
    // start-up.
    qint64 ms;
};

// Drives the command only from outside, as a child process; each data-driven slot reads its rows
// from the matching _data slot.
class TestComando : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void uscite_data();
    void uscite();
    void passwordDaFile_data();
    void passwordDaFile();
    void righeInItaliano();
    void segnale_data();
    void segnale();
    void scadenza_data();
    void scadenza();
    void metriche();

  private:
    // The program on the row's driver, with `argomenti` after the
    // connection options; the password from the environment unless `senza`.
    Esito esegui(const QString& driver, const QStringList& argomenti, bool password = true,
                 int segnaleDopoMs = 0, int segnale = SIGINT, bool passwordErrata = false);

    // The test's own connections; d_.pg and d_.my can be absent, so every use of them is checked
    // and the rows for those servers skip.
    zeltest::TreDriver d_;
    // A server that never answers, as the data source ZELTEST_MUTO.
    std::unique_ptr<zeltest::ServerMuto> muto_;
    // Holds the password file and the metrics file; it is removed with the test object.
    QTemporaryDir cartella_;
};

void TestComando::initTestCase() {
    d_.Connetti();
    // The mute server must exist before the data source is written, since its port goes into the
    // DSN.
    muto_ = std::make_unique<zeltest::ServerMuto>();
    // ZELTEST_MUTO points the PostgreSQL driver at the mute server's local port with TLS off, so a
    // connection waits with no answer instead of failing at once.
    zeltest::AggiungiDsn(QStringLiteral("ZELTEST_MUTO"),
                         {QStringLiteral("Driver=PostgreSQL Unicode"),
                          QStringLiteral("Servername=127.0.0.1"),
                          QStringLiteral("Port=%1").arg(muto_->porta()),
                          QStringLiteral("Database=zeltest"), QStringLiteral("SSLMode=disable")});
    // The three rows cover a comma inside a value ('a,b'), a NULL and an empty string, so the CSV
    // rows can tell quoting, NULL and '' apart.
    const QStringList tabella{QStringLiteral("DROP TABLE IF EXISTS cli_prova"),
                              QStringLiteral("CREATE TABLE cli_prova (n INTEGER, t VARCHAR(20))"),
                              QStringLiteral("INSERT INTO cli_prova VALUES (1, 'a,b')"),
                              QStringLiteral("INSERT INTO cli_prova VALUES (2, NULL)"),
                              QStringLiteral("INSERT INTO cli_prova VALUES (3, '')")};
    // SQLite always gets the table; PostgreSQL and MariaDB only when their connection exists.
    zeltest::Esegui(d_.sqlite, tabella);
    if (d_.pg)
        zeltest::Esegui(d_.pg, tabella);
    if (d_.my)
        zeltest::Esegui(d_.my, tabella);
    // The same rows on IBM i, in the sample library.
    QStringList ibmi = tabella;
    // The same statements with the table name swapped: cli_prova becomes QIWS.CLI_PROVA
    // throughout.
    for (QString& sql : ibmi)
        sql.replace(QStringLiteral("cli_prova"), QStringLiteral("QIWS.CLI_PROVA"));
    // The IBM i connection is opened here without any check, unlike the pg and my ones.
    zeltest::Esegui(zeltest::Connetti(zeltest::StringaIbmi()), ibmi);
}

// The rows the command writes are for programs: point decimals and ISO
// dates under Italian settings too.
void TestComando::righeInItaliano() {
    // A negative decimal and a date, the two values whose written form a locale could change.
    zeltest::Esegui(d_.sqlite, {"DROP TABLE IF EXISTS cli_valori",
                                "CREATE TABLE cli_valori (r DOUBLE, d DATE)",
                                "INSERT INTO cli_valori VALUES (-0.5, '2023-12-31')"});
    // Set before esegui, which copies the process environment when it is called, so the child
    // starts under the Italian locale.
    qputenv("LC_ALL", "it_IT.UTF-8");
    const Esito e = esegui("sqlite", {"--sql", "SELECT r, d FROM cli_valori", "--righe", "csv"});
    // Unset at once so the later tests run under the runner's own locale.
    qunsetenv("LC_ALL");
    // CRLF line ends, a point in -0.5 and the ISO date, not 31/12/2023 or -0,5.
    QCOMPARE(e.out, QStringLiteral("r,d\r\n-0.5,2023-12-31\r\n"));
}

Esito TestComando::esegui(const QString& driver, const QStringList& argomenti, bool password,
                          int segnaleDopoMs, int segnale, bool passwordErrata) {
    // "ibmi:SYSTEM": mode OLEDB on a system of the IBM i driver.
    const bool ibmi = driver.startsWith(u"ibmi:");
    // The access data for the row's driver: its DSN, user and password, used below unless a
    // special name or IBM i overrides them.
    const zeltest::Accesso a = zeltest::TreDriver::Di(driver);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed first, so that a value inherited from the runner never reaches a row run without a
    // password.
    env.remove(QStringLiteral("ZELBRONTICA_PASSWORD"));
    // IBM i always gets its own fixed password; the "password errata" row gets "x", which the
    // server must refuse.
    if (password)
        env.insert(QStringLiteral("ZELBRONTICA_PASSWORD"), ibmi ? QStringLiteral("zelpass")
                                                           : passwordErrata ? QStringLiteral("x")
                                                                            : a.password);
    QProcess p;
    p.setProcessEnvironment(env);
    // Standard input at the null device: a command that tries to read from it sees end of file at
    // once instead of waiting.
    p.setStandardInputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    // Row names that are not drivers map to data sources: the mute server, a source that does not
    // exist, and one whose driver library is missing.
    const QHash<QString, QString> dsn{{"muto", "ZELTEST_MUTO"},
                                      {"nessuna", "ZELTEST_NESSUNA"},
                                      {"senza driver", "ZELTEST_SENZA_DRIVER"}};
    // For "ibmi:ZELAS400", mid(5) drops the five characters "ibmi:" and passes ZELAS400 as
    // --sistema; any other name goes through --odbc, with the DSN from the map or else the
    // driver's own.
    const QStringList sorgente =
        ibmi ? QStringList{QStringLiteral("--modo"),    QStringLiteral("OLEDB"),
                           QStringLiteral("--sistema"), driver.mid(5),
                           QStringLiteral("--utente"),  QStringLiteral("ZELTEST")}
             : QStringList{QStringLiteral("--odbc"), dsn.value(driver, a.dsn),
                           QStringLiteral("--utente"), a.utente};
    // --senza-impostazioni comes first, then the connection options, then the row's arguments, so
    // a row's own --utente comes after the one given here.
    p.start(Programma, QStringList{QStringLiteral("--senza-impostazioni")} + sorgente + argomenti);
    // The signal is sent from the test after qWait, which keeps the event loop running while the
    // child works.
    if (segnaleDopoMs > 0) {
        QTest::qWait(segnaleDopoMs);
        // Never kill(0): a command already ended has no pid, and 0 would
        // signal the whole process group (the test runner, the display).
        const qint64 pid = p.processId();
        if (pid > 0) {
            ::kill(static_cast<pid_t>(pid), segnale);
        }
    }
    // A command still running after 60 s is killed; its exit status is then not NormalExit, so
    // codice becomes -1 and the row's comparison fails.
    if (!p.waitForFinished(60000))
        p.kill();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError()), t.elapsed()};
}

// Rows for uscite: the driver, the arguments, the expected exit code and two regular expressions
// searched for (not matched whole) in stdout and stderr.
void TestComando::uscite_data() {
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QStringList>("argomenti");
    QTest::addColumn<int>("codice");
    QTest::addColumn<QString>("out"); // a pattern stdout matches
    QTest::addColumn<QString>("err"); // a pattern stderr matches
    for (const char* driver : {"sqlite", "postgres", "mariadb", "ibmi:ZELAS400"}) {
        const bool ibmi = QLatin1String(driver).startsWith(u"ibmi");
        // IBM i keeps its rows in QIWS and its column names come back upper case, hence the
        // separate statement.
        const QString sql = ibmi ? QStringLiteral("SELECT N, T FROM QIWS.CLI_PROVA ORDER BY N")
                                 : QStringLiteral("SELECT n, t FROM cli_prova ORDER BY n");
        // Each row's tag is "driver case"; an empty err pattern matches any stderr, so such rows
        // leave stderr unchecked.
        const auto riga = [&](const char* caso, QStringList argomenti, int codice, const char* out,
                              const char* err = "") {
            QTest::addRow("%s %s", driver, caso)
                << QString::fromLatin1(driver) << argomenti << codice << QString::fromUtf8(out)
                << QString::fromUtf8(err);
        };
        // The text report: one line per phase time, then the row count, the server's name and
        // version, and the driver's library and version.
        riga("testo", {"--sql", sql}, 0,
             "Elaborazione Completata \\(SQL=.*\\)\\nConnessione: [0-9.]+ ms\\nIstruzione: \\d+ "
             "ms\\nConteggio: \\d+ ms\\n"
             "Caricamento: \\d+ ms\\nRighe: 3 .*\\nServer: (SQLite|PostgreSQL|MariaDB|DB2/400 SQL) "
             "[0-9.]+\\nDriver: \\S+\\.so [0-9.]+\\n");
        // Two runs give the header plus one line per run; the start time is ISO 8601 with
        // milliseconds and a zone, and the last field, the class, stays empty when the run
        // completed.
        riga("csv due giri", {"--sql", sql, "--formato", "csv", "--ripeti", "2"}, 0,
             "^giro,connessione_ms,istruzione_ms,conteggio_ms,caricamento_ms,totale_ms,righe,"
             "esito,righe_caricate,inizio,classe\\n1,[0-9.]+,[0-9.]+,[0-9.]+,[0-9.]+,[0-9.]+,3,"
             "completata,3,\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(Z|[+-]\\d\\d:\\d\\d),"
             "\\n2,.*,3,"
             "completata,3,[^,]+,\\n$");
        // With --solo-conteggio the rows are never loaded, so caricamento_ms is null rather than
        // 0.
        riga("json solo conteggio",
             {"--sql", sql, "--formato", "json", "--solo-conteggio", "--nome", "prova"}, 0,
             "\"esecuzioni_per_giro\":1.*\"caricamento_ms\":null.*\"inizio\":\"\\d{4}-\\d\\d-");
        // Rows on stdout and the summary on stderr: 'a,b' is quoted, the NULL is an empty field,
        // and '' is written as "" to keep it apart from the NULL.
        riga("righe csv", {"--sql", sql, "--righe", "csv"}, 0,
             ibmi ? "^N,T\\r\\n1,\"a,b\"\\r\\n2,\\r\\n3,\"\"\\r\\n$"
                  : "^n,t\\r\\n1,\"a,b\"\\r\\n2,\\r\\n3,\"\"\\r\\n$",
             "Righe: 3");
        // The failure on stderr, the results alone on stdout.
        riga("istruzione fallita", {"--sql", "SELECT * FROM non_esiste"}, 4,
             "^(?![\\s\\S]*Errore)[\\s\\S]*Totale:",
             ibmi ? "Password=\\*\\*\\*;.*Data Source=ZELAS400\\nErrore: "
                  : "Password=\\*\\*\\*\\nErrore: ");
        // SQLite gives no class for a missing table; the other servers report oggetto_non_trovato
        // along with the user that connected.
        riga("istruzione fallita json", {"--sql", "SELECT * FROM non_esiste", "--formato", "json"},
             4,
             driver == std::string("sqlite")
                 ? "\"classe\":null,.*\"esito\":\"istruzione_fallita\".*\"server\":\\{\"dbms\":"
                   "\"SQLite\""
                 : "\"classe\":\"oggetto_non_trovato\",.*\"esito\":\"istruzione_fallita\".*"
                   "\"server\":\\{\"dbms\":\"(PostgreSQL|MariaDB|DB2/400 "
                   "SQL)\",.*\"utente\":\"(zeltest|"
                   "ZELTEST)\"",
             "");
        // Status line, then after "|" each datum as 'name'=value;warning;critical;0; here
        // 'righe'=3;;3:;0 carries the critical range 3: in its third field.
        riga("controllo ok", {"--sql", sql, "--controllo", "--critico-righe", "3:"}, 0,
             "^ZELBRONTICA OK - .*\\| 'connessione'=[0-9.]+s;;;0 .*'righe'=3;;3:;0\\n$");
        // Who answered, in the long output with -vv.
        riga("controllo -vv", {"--sql", sql, "--controllo", "-vv"}, 0,
             "^ZELBRONTICA OK - .*'righe'=3;;;0\\n[\\s\\S]*\\nServer: .+ [0-9.]+\\nDriver: ");
        // "@0:" raises the alert for any value from 0 up, so every total is critical and the exit
        // code is 2.
        riga("controllo critico", {"--sql", sql, "--controllo", "-c", "@0:"}, 2,
             "^ZELBRONTICA CRITICAL.*'totale'=[0-9.]+s;;@0:;0");
        // In check mode a failed statement is CRITICAL with code 2, where the text mode above
        // exits with 4.
        riga("controllo fallita", {"--sql", "SELECT * FROM non_esiste", "--controllo"}, 2,
             "^ZELBRONTICA CRITICAL");
        // --ripeti 0 is a usage error; in check mode it is UNKNOWN with code 3, whereas outside it
        // usage errors exit with 2.
        riga("controllo uso", {"--controllo", "--ripeti", "0", "--sql", sql}, 3,
             "^ZELBRONTICA UNKNOWN - --ripeti");
        // Check mode: stdout alone, long output under the status line.
        riga("controllo -v", {"--sql", sql, "--controllo", "-v"}, 0,
             "^ZELBRONTICA OK[^\\n]*\\nconnessione: [0-9.]+ s\\n(.*\\n)*righe: 3\\n$", "^$");
        riga("controllo -vv", {"--sql", sql, "--controllo", "-vv"}, 0,
             "\\nstringa di connessione: [^\\n]*Password=\\*\\*\\*", "^$");
        // At -vvv a failure adds the driver's SQLSTATE line to the long output.
        riga("controllo -vvv fallita", {"--sql", "SELECT * FROM non_esiste", "--controllo", "-vvv"},
             2, "^ZELBRONTICA CRITICAL[^\\n]*\\n(.*\\n)*\\[SQLSTATE [^\\n]*\\n", "^$");
        // Phases never reached are left out of the performance data altogether, neither written as
        // U nor as 'conteggio', while the statement's own time is still there.
        riga("controllo non misurate", {"--sql", "SELECT * FROM non_esiste", "--controllo"}, 2,
             "^(?!.*=U)(?!.*'conteggio').*'istruzione'=", "^$");
        // --atteso compares the first value of the first row, 1 under ORDER BY n.
        riga("atteso uguale", {"--sql", sql, "--controllo", "--atteso", "1"}, 0, "^ZELBRONTICA OK");
        riga("atteso diverso", {"--sql", sql, "--controllo", "--atteso", "9"}, 2,
             "^ZELBRONTICA CRITICAL - .*; primo valore «1», atteso «9» \\|");
        // --stato-atteso lowers a mismatch from CRITICAL to WARNING, exit code 1.
        riga("atteso avviso",
             {"--sql", sql, "--controllo", "--atteso", "9", "--stato-atteso", "warning"}, 1,
             "^ZELBRONTICA WARNING");
        // No rows at all is itself a mismatch, reported as "nessuna riga".
        riga("atteso senza righe",
             {"--sql",
              ibmi ? "SELECT N FROM QIWS.CLI_PROVA WHERE N > 9"
                   : "SELECT n FROM cli_prova WHERE n > 9",
              "--controllo", "--atteso", "1"},
             2, "primo valore nessuna riga");
        // --atteso without --controllo is refused: code 2, nothing on stdout, and the option named
        // on stderr.
        riga("atteso senza controllo", {"--sql", sql, "--atteso", "1"}, 2, "^$", "--atteso");
        // The quote inside the name a"b must appear escaped in the label as a\"b; the source label
        // is the DSN, or the system name on IBM i.
        riga("openmetrics", {"--sql", sql, "--formato", "openmetrics", "--nome", "a\"b"}, 0,
             "\\nzelbrontica_righe\\{nome=\"a\\\\\"b\",sorgente=\"(ZELTEST_[A-Z]+|ZELAS400)\"\\} "
             "3\\n"
             "(.*\\n)*# EOF\\n$");
        riga("opzione sconosciuta", {"--sql", sql, "--boh"}, 2, "^$", "boh");
        // Rows on stdout conflict with a format that also writes there; the error points to
        // --file-righe.
        riga("formato con righe su stdout", {"--sql", sql, "--righe", "csv", "--formato", "json"},
             2, "^$", "--file-righe");
        riga("richiesta senza sql", {}, 2, "^$", "Statement SQL obbligatorio");
        // IBM i: a statement that runs 10 s, ended by SQLCancel.
        riga("timeout", {"--sql", Lenta(driver), "--timeout", "1", "--formato", "json"}, 5,
             "\"esito\":\"scaduta\"");
        // The command time-out, held by the driver or by the program: the
        // statement fails as a time-out, whatever the driver.
        riga("command timeout", {"--sql", Lenta(driver), "--command-timeout", "1"}, 8, "",
             "Errore: L'istruzione ha superato il tempo massimo di 1 secondo\\.");
    }
    // IBM i's own refusals: the profile, the governor's estimate against the
    // command time-out, a system that never answers.
    const auto ibmi = [](const char* caso, const char* sistema, QStringList argomenti, int codice,
                         const char* out, const char* err) {
        QTest::addRow("ibmi %s", caso)
            << QStringLiteral("ibmi:") + QLatin1String(sistema) << argomenti << codice
            << QString::fromUtf8(out) << QString::fromUtf8(err);
    };
    ibmi("server host non avviati", "ZELRIFIUTA", {"--sql", "SELECT 1 FROM SYSIBM.SYSDUMMY1"}, 3,
         "",
         "\\[SQLSTATE 08004\\] \\(10061\\) \\[IBM\\]\\[System i Access ODBC Driver\\]"
         "Communication link failure\\. comm rc=10061 - CWBCO1049 - ");
    // The command, unlike the window, takes a user ID over 10 characters.
    ibmi("utente non valido", "ZELAS400",
         {"--sql", "SELECT 1 FROM SYSIBM.SYSDUMMY1", "--utente", "UTENTELUNGO12"}, 7, "",
         "\\[SQLSTATE 28000\\] \\(8015\\) .*comm rc=8015 - CWBSY1006 - User ID is invalid, "
         "Password length = 7, Prompt Mode = Never");
    // The server refuses up front because its estimate exceeds the 5 s command time-out: code 8
    // and its own class in the JSON.
    ibmi("stima oltre il limite", "ZELAS400",
         {"--sql", "SELECT * FROM QIWS.STORICO", "--command-timeout", "5", "--formato", "json"}, 8,
         "\"classe\":\"stima_oltre_il_limite\",.*\"esito\":\"istruzione_fallita\"",
         "SQL0666 - Estimated query processing time 100 exceeds "
         "limit 5\\.");
    // A system that never answers with a 1 s connection time-out fails as HYT00 and exits with 3.
    ibmi("tempo di connessione", "ZELMUTO",
         {"--sql", "SELECT 1 FROM SYSIBM.SYSDUMMY1", "--connection-timeout", "1"}, 3, "",
         "\\[SQLSTATE HYT00\\] \\(30189\\) .*Connection login timed out\\.");
    // The time-out strikes while connecting: the connection's time and the
    // total written are the time at the end, a little before the limit.
    QTest::addRow("timeout in connessione")
        << QStringLiteral("muto")
        << QStringList{QStringLiteral("--sql"),     QStringLiteral("SELECT 1"),
                       QStringLiteral("--timeout"), QStringLiteral("1"),
                       QStringLiteral("--formato"), QStringLiteral("csv")}
        << 5
        << QStringLiteral(
               "\n1,[5-9][0-9]{2}\\.[0-9]{3},,,,[5-9][0-9]{2}\\.[0-9]{3},,scaduta,,[^,]+,\n$")
        << QString();
    // Failures told by their class: its exit code, its state as a check,
    // its field in the outputs.
    const auto classe = [](const char* caso, const char* driver, QStringList argomenti, int codice,
                           const char* out, const char* err = "") {
        QTest::addRow("%s", caso) << QString::fromLatin1(driver) << argomenti << codice
                                  << QString::fromUtf8(out) << QString::fromUtf8(err);
    };
    classe("sorgente sconosciuta", "nessuna", {"--sql", "SELECT 1", "--formato", "csv"}, 6,
           ",connessione_fallita,,[^,]+,sorgente_sconosciuta\n$",
           "Errore: La sorgente dati ODBC ZELTEST_NESSUNA non esiste");
    // A missing driver library in check mode is UNKNOWN, code 3.
    classe("driver mancante", "senza driver", {"--sql", "SELECT 1", "--controllo"}, 3,
           "^ZELBRONTICA UNKNOWN - Il driver ODBC '.*libzelmancante.so' non è installato");
    // Used by uscite to pass the wrong password "x"; the server field is null because no
    // connection was ever made.
    classe("password errata", "postgres", {"--sql", "SELECT 1", "--formato", "json"}, 3,
           "\"classe\":\"connessione_rifiutata\".*\"server\":null");
    // The statement time-out as a class: code 8 and tempo_istruzione in the last CSV field.
    classe("tempo dell'istruzione", "postgres",
           {"--sql", "SELECT pg_sleep(5)", "--command-timeout", "1", "--formato", "csv"}, 8,
           ",istruzione_fallita,,[^,]+,tempo_istruzione\n$");
    classe("tempo dell'istruzione, controllo", "postgres",
           {"--sql", "SELECT pg_sleep(5)", "--command-timeout", "1", "--controllo"}, 2,
           "^ZELBRONTICA CRITICAL - L'istruzione ha superato il tempo massimo di 1 secondo");
    // Version and help end with code 0 normally, but with 3 under --controllo.
    for (const char* opzione : {"-V", "--version", "-h"}) {
        QTest::addRow("%s", opzione) << QStringLiteral("sqlite") << QStringList{opzione} << 0
                                     << QStringLiteral("^(zelbrontica-cli 1|Uso:)") << "^$";
        // An engine asked for no such thing: UNKNOWN.
        QTest::addRow("%s controllo", opzione)
            << QStringLiteral("sqlite") << QStringList{QStringLiteral("--controllo"), opzione} << 3
            << QStringLiteral("^(zelbrontica-cli 1|Uso:)") << "^$";
    }
    // -2 marks the one row run with no password at all; uscite then expects exit code 2.
    QTest::addRow("senza password")
        << QStringLiteral("sqlite")
        << QStringList{QStringLiteral("--sql"), QStringLiteral("SELECT 1")} << -2
        << QStringLiteral("^$") << QStringLiteral("Password obbligatoria");
}

void TestComando::uscite() {
    QFETCH(QString, driver);
    QFETCH(QStringList, argomenti);
    QFETCH(int, codice);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // Only the PostgreSQL and MariaDB rows skip when their server is down; SQLite, IBM i and the
    // named sources always run.
    if ((driver == u"postgres" || driver == u"mariadb") && !d_.Per(driver))
        QSKIP("Server del driver non disponibile.");
    // -2 in the code column means "no password"; every other row is given one.
    const bool password = codice != -2;
    // The row is picked out by its data tag, so renaming the "password errata" row would quietly
    // give it the right password.
    const Esito e = esegui(driver, argomenti, password, 0, SIGINT,
                           QString::fromLatin1(QTest::currentDataTag()) == "password errata");
    QCOMPARE(e.codice, password ? codice : 2);
    // The pattern is searched anywhere in the output; it is anchored only where it begins with ^.
    QVERIFY2(QRegularExpression(out).match(e.out).hasMatch(), qPrintable(e.out));
    QVERIFY2(QRegularExpression(err).match(e.err).hasMatch(), qPrintable(e.err));
    // The fallback \x01 keeps the check meaningful when the variable is unset, since every string
    // contains the empty string.
    QVERIFY(!e.out.contains(qEnvironmentVariable("ZEL_PG_PASSWORD", QStringLiteral("\x01"))));
    // The time-out ends the command on time, whatever the driver does.
    QVERIFY(e.ms < 10000);
}

void TestComando::passwordDaFile_data() {
    QTest::addColumn<bool>("controllo");
    QTest::newRow("testo") << false;
    QTest::newRow("controllo") << true;
}

// The warning goes to stderr, or in check mode under the status line: an
// engine that merges stderr keeps its status line.
void TestComando::passwordDaFile() {
    QFETCH(bool, controllo);
    const QString file = cartella_.filePath(QStringLiteral("pwd"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x\n");
    f.close();
    // The file is left readable by others, which is what triggers the warning.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    QStringList argomenti{QStringLiteral("--sql"), QStringLiteral("SELECT 1"),
                          QStringLiteral("--file-password"), file};
    if (controllo)
        argomenti << QStringLiteral("--controllo");
    // No password in the environment, so the file is its only source.
    const Esito e = esegui(QStringLiteral("sqlite"), argomenti, false);
    QCOMPARE(e.codice, 0);
    const QString avviso = QStringLiteral("leggibile da altri");
    // In check mode the warning must sit on stdout under the status line, in text mode on stderr.
    QVERIFY2((controllo ? e.out : e.err).contains(avviso), qPrintable(e.err));
    if (controllo) {
        QVERIFY2(e.err.isEmpty(), qPrintable(e.err));
        QVERIFY(e.out.startsWith(QStringLiteral("ZELBRONTICA OK")));
    }
}

// Exit codes follow the shell convention of 128 plus the signal: 130 for SIGINT (2) and 143 for
// SIGTERM (15); in check mode a signal gives 3, UNKNOWN.
void TestComando::segnale_data() {
    QTest::addColumn<QString>("driver");
    QTest::addColumn<int>("segnale");
    QTest::addColumn<int>("codice");
    QTest::addColumn<bool>("controllo");
    for (const char* driver : {"sqlite", "postgres", "ibmi:ZELAS400"}) {
        const QString d = QString::fromLatin1(driver);
        QTest::addRow("%s SIGINT", driver) << d << SIGINT << 130 << false;
        QTest::addRow("%s SIGTERM", driver) << d << SIGTERM << 143 << false;
        // A monitoring engine reads the code: UNKNOWN, as the line says.
        QTest::addRow("%s SIGTERM controllo", driver) << d << SIGTERM << 3 << true;
    }
}

// A signal during a long statement, without --timeout: the statement is
// cancelled and the run ends as a stop does (the measures so far, the
// signal's code), its connection released; within a second or two however
// the driver takes the cancel.
void TestComando::segnale() {
    QFETCH(QString, driver);
    QFETCH(int, segnale);
    QFETCH(int, codice);
    QFETCH(bool, controllo);
    if (driver == u"postgres" && !d_.pg)
        QSKIP("Server PostgreSQL non disponibile.");
    // The same long statements as Lenta; MariaDB has no rows here.
    const QString sql =
        driver == u"postgres" ? QStringLiteral("SELECT pg_sleep(30)")
        : driver.startsWith(u"ibmi")
            ? QStringLiteral("SELECT N FROM QIWS.LENTA")
            : QStringLiteral("WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i "
                             "+ 1 FROM r WHERE i < 300000000) SELECT count(*) FROM r");
    QStringList argomenti{QStringLiteral("--sql"), sql};
    if (controllo)
        argomenti << QStringLiteral("--controllo");
    // The signal arrives 1.5 s after the start, when the statement is well under way.
    const Esito e = esegui(driver, argomenti, true, 1500, segnale);
    QCOMPARE(e.codice, codice);
    // The run's own end, after the cancel: the statement's time up to it.
    const QRegularExpression fine(
        controllo ? QStringLiteral("^ZELBRONTICA UNKNOWN - elaborazione interrotta "
                                   "\\(istruzione\\) \\|.*'istruzione'=[0-9.]+s")
                  : QStringLiteral("Elaborazione interrotta \\(istruzione\\)"
                                   "[\\s\\S]*Istruzione: "));
    QVERIFY2(fine.match(e.out).hasMatch(), qPrintable(e.out));
    // Five seconds from start: 1.5 s before the signal, and the rest for the cancel and the exit.
    QVERIFY(e.ms < 5000);
    if (driver == u"postgres") {
        // The server runs the statement no more.
        const auto inCorso = [&] {
            // Queried over the test's own connection, not the command's, which is already gone.
            ado::Recordset rs;
            rs.ActiveConnection = d_.pg;
            rs.Source = QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE query = "
                                       "'SELECT pg_sleep(30)'");
            rs.Open();
            return rs.Fields().Item(0).Value().ToString();
        };
        // Retried for up to 3 s until no backend still runs the sleep.
        QTRY_COMPARE_WITH_TIMEOUT(inCorso(), QStringLiteral("0"), 3000);
    }
}

void TestComando::scadenza_data() {
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QStringList>("argomenti");
    // When non-zero, SIGTERM is sent after that many ms.
    QTest::addColumn<int>("segnaleDopoMs"); // SIGTERM; 0: none
    QTest::addColumn<int>("codice");
    QTest::addColumn<QString>("out");
    const auto riga = [](const char* nome, const char* driver, QStringList argomenti, int dopo,
                         int codice, const char* out) {
        QTest::newRow(nome) << QString::fromLatin1(driver) << argomenti << dopo << codice
                            << QString::fromUtf8(out);
    };
    const QString dorme = QStringLiteral("SELECT pg_sleep(30)");
    // scadenza appends -t 3: the message names the 3 s limit, while the measured times read 2.x s,
    // since the command ends before it.
    riga("muto critical", "muto", {"--controllo", "--stato-timeout", "critical"}, 0, 2,
         "^ZELBRONTICA CRITICAL - tempo scaduto: nessun esito dopo 3 s \\(connessione\\) \\| "
         "'connessione'=2\\.[0-9]+s;;;0 'totale'=2\\.[0-9]+s;;;0\\n$");
    riga("muto warning", "muto", {"--controllo", "--stato-timeout", "WARNING"}, 0, 1,
         "^ZELBRONTICA WARNING - tempo scaduto");
    // Without --controllo the time-out gives code 5 and a plain text report, beginning with the
    // statement that scadenza adds.
    riga("muto testo", "muto", {}, 0, 5, "^SELECT 1\\nTempo massimo scaduto \\(connessione\\)");
    // With no --stato-timeout given, a time-out in check mode is UNKNOWN, code 3.
    riga("postgres dorme", "postgres", {"--controllo", "--sql", dorme}, 0, 3,
         "^ZELBRONTICA UNKNOWN - tempo scaduto: .*\\(istruzione\\).*'istruzione'=2\\.");
    // A signal with a time-out: the watcher cancels the statement, the run
    // ends as a stop does.
    riga("postgres SIGTERM", "postgres", {"--controllo", "--sql", dorme}, 1000, 3,
         "^ZELBRONTICA UNKNOWN - elaborazione interrotta \\(istruzione\\)");
}

// The time-out ends the whole command within its limit, whatever the
// driver does, so that an engine whose own limit is the same never kills it.
void TestComando::scadenza() {
    QFETCH(QString, driver);
    QFETCH(QStringList, argomenti);
    QFETCH(int, segnaleDopoMs);
    QFETCH(int, codice);
    QFETCH(QString, out);
    if (driver == u"postgres" && !d_.pg)
        QSKIP("Server PostgreSQL non disponibile.");
    // The mute rows give no statement, so a trivial one is added.
    if (!argomenti.contains(QStringLiteral("--sql")))
        argomenti << QStringLiteral("--sql") << QStringLiteral("SELECT 1");
    const Esito e =
        esegui(driver, argomenti + QStringList{QStringLiteral("-t"), QStringLiteral("3")}, true,
               segnaleDopoMs, SIGTERM);
    QCOMPARE(e.codice, codice);
    QVERIFY2(QRegularExpression(out).match(e.out).hasMatch(), qPrintable(e.out));
    // The command ends itself, before its limit; a second more for a loaded
    // machine's start and reading.
    QVERIFY2(e.ms < (segnaleDopoMs ? segnaleDopoMs + 1000 : 4000),
             qPrintable(QString::number(e.ms)));
    // In check mode everything goes to stdout, even on a time-out.
    if (argomenti.contains(QStringLiteral("--controllo")))
        QVERIFY2(e.err.isEmpty(), qPrintable(e.err));
}

// The metrics written whole to their file, in the exposition's shape:
// metadata, samples with their labels, "# EOF" last; and promtool's own
// check where it is installed.
void TestComando::metriche() {
    const QString file = cartella_.filePath(QStringLiteral("zel.prom"));
    const Esito e = esegui(QStringLiteral("sqlite"),
                           {QStringLiteral("--sql"), QStringLiteral("SELECT n FROM cli_prova"),
                            QStringLiteral("--formato"), QStringLiteral("openmetrics"),
                            QStringLiteral("--file-uscita"), file});
    QCOMPARE(e.codice, 0);
    // With --file-uscita nothing goes to stdout.
    QVERIFY(e.out.isEmpty());
    // No file.tmp is left beside the written file.
    QVERIFY(!QFile::exists(file + QStringLiteral(".tmp")));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The final newline leaves an empty last element after the split.
    const QStringList righe = QString::fromUtf8(f.readAll()).split(u'\n');
    QCOMPARE(righe.last(), QString());
    QCOMPARE(righe.value(righe.size() - 2), QStringLiteral("# EOF"));
    const QRegularExpression metadati(
        QStringLiteral("^# (TYPE \\w+ gauge|UNIT \\w+_seconds seconds|HELP \\w+ .+)$"));
    // Each sample carries the name and source labels, an optional phase label and a plain number;
    // the captured family name is checked against the TYPE lines seen so far.
    const QRegularExpression campione(
        QStringLiteral("^(\\w+)\\{nome=\"SELECT n FROM cli_prova\",sorgente=\"ZELTEST_SQLITE\""
                       "(,fase=\"\\w+\")?\\} -?[0-9]+(\\.[0-9]+)?$"));
    QStringList famiglie;
    // Every line but the "# EOF" and the empty tail.
    for (const QString& r : righe.first(righe.size() - 2)) {
        const auto m = campione.match(r);
        // Families are collected in order, so a sample placed before its family's TYPE line fails
        // the check.
        if (r.startsWith(QStringLiteral("# TYPE ")))
            famiglie << r.section(u' ', 2, 2);
        QVERIFY2(metadati.match(r).hasMatch() || (m.hasMatch() && famiglie.contains(m.captured(1))),
                 qPrintable(r));
    }
    // The four families in exactly this order.
    QCOMPARE(famiglie,
             (QStringList{"zelbrontica_durata_seconds", "zelbrontica_righe", "zelbrontica_riuscita",
                          "zelbrontica_inizio_timestamp_seconds"}));
    const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
    if (promtool.isEmpty())
        QSKIP("promtool (prometheus) non installato: controllata solo la forma.");
    QProcess p;
    // promtool reads the metrics on its standard input.
    p.setStandardInputFile(file);
    p.start(promtool, {QStringLiteral("check"), QStringLiteral("metrics")});
    QVERIFY(p.waitForFinished(30000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardOutput() + p.readAllStandardError());
}

} // namespace

QTEST_GUILESS_MAIN(TestComando)
#include "test_comando.moc"
