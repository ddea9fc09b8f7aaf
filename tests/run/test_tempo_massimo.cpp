// The command time-out, on every real driver: a statement past it fails
// with the time-out's own description whether the driver or the program
// holds it; a driver that does not honour the cancel leaves the window
// answering and saying so, and the command ending on time.
#include "support/corsa_prova.h"
#include "support/finestra_prova.h"
#include "support/tre_driver.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <csignal>

namespace {

QString Lenta(const QString& driver) {
    if (driver == u"postgres")
        return QStringLiteral("SELECT pg_sleep(29)");
    if (driver == u"mariadb")
        return QStringLiteral("SELECT SLEEP(29)");
    return QStringLiteral("WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE "
                          "i < 300000000) SELECT count(*) FROM r");
}

// The server process running `sql`, once it runs (0 when it never does).
int Processo(const std::shared_ptr<ado::Connection>& pg, const QString& sql) {
    int pid = 0;
    (void)QTest::qWaitFor(
        [&] {
            ado::Recordset rs;
            rs.ActiveConnection = pg;
            rs.Source = "SELECT pid FROM pg_stat_activity WHERE query = '" + sql + "'";
            rs.Open();
            pid = rs.Eof() ? 0 : rs.Fields().Item(0).Value().ToString().toInt();
            return pid != 0;
        },
        1500);
    return pid;
}

void InserisciLenta(Guida& g, const QString& driver) {
    const zeltest::Accesso a = zeltest::TreDriver::Di(driver);
    Inserisci(g, a.dsn, Lenta(driver), a.utente, a.password);
    g.cmbCommandTimeout.setText(QStringLiteral("1"));
}

} // namespace

class TestTempoMassimo : public QObject {
    Q_OBJECT
    zeltest::TreDriver driver_;

  private slots:
    void initTestCase() { driver_.Connetti(); }

    void scaduto_data() { zeltest::TreDriver::Righe(); }
    void scaduto() {
        ZEL_CONNESSIONE_DEL_DRIVER(c, driver_);
        FinestraProva p;
        Guida& g = p.apri();
        InserisciLenta(g, driver);
        QElapsedTimer t;
        t.start();
        const auto m = AspettaMessaggio();
        Elabora(g);
        QVERIFY(t.elapsed() < 10000);
        QVERIFY2(m->prompt.contains(u"L'istruzione ha superato il tempo massimo di 1 secondo."),
                 qPrintable(m->prompt));
    }

    // The server process running the statement is stopped: neither the
    // cancel nor the driver's own time-out can end it until it resumes.
    void cancelloIgnorato() {
        if (!driver_.pg)
            QSKIP("Server PostgreSQL non disponibile.");
        FinestraProva p;
        Guida& g = p.apri();
        InserisciLenta(g, QStringLiteral("postgres"));
        const auto m = AspettaMessaggio(60000);
        g.cmdAPRI.pulsante()->click();
        const int pid = Processo(driver_.pg, Lenta(QStringLiteral("postgres")));
        QVERIFY(pid != 0);
        if (::kill(pid, SIGSTOP) != 0)
            QSKIP("Impossibile fermare il processo del server.");
        const bool detto = QTest::qWaitFor(
            [&] { return g.txtSTATUS.Text().contains(u"Il driver non ha interrotto"); }, 8000);
        // Meanwhile the window answers: its fields take input.
        g.txtSQL.setText(QStringLiteral("SELECT 1"));
        const bool inCorso = g.InElaborazione();
        ::kill(pid, SIGCONT);
        QVERIFY2(detto, qPrintable(g.txtSTATUS.Text()));
        QVERIFY(inCorso);
        QVERIFY(QTest::qWaitFor([&g] { return !g.InElaborazione(); }, 30000));
        QVERIFY2(m->prompt.contains(u"L'istruzione ha superato il tempo massimo di 1 secondo."),
                 qPrintable(m->prompt));
    }

    void cancelloIgnoratoComando();
};

// A driver that does not honour the cancel of a statement past the command
// time-out: the server process running it is stopped, so neither the
// driver's own time-out nor the cancel can end it. The command still ends
// on time, with the time-out as the statement's failure, and says that the
// driver did not stop it.
void TestTempoMassimo::cancelloIgnoratoComando() {
    if (!driver_.pg)
        QSKIP("Server PostgreSQL non disponibile.");
    const QString sql = QStringLiteral("SELECT pg_sleep(29)");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const zeltest::Accesso a = zeltest::TreDriver::Di(QStringLiteral("postgres"));
    env.insert(QStringLiteral("ZELBRONTICA_PASSWORD"), a.password);
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral(ZEL_CLI), {"--senza-impostazioni", "--odbc", a.dsn, "--utente", a.utente,
                                      "--sql", sql, "--command-timeout", "2"});
    const int pid = Processo(driver_.pg, sql);
    QVERIFY(pid != 0);
    if (::kill(pid, SIGSTOP) != 0) {
        p.kill();
        p.waitForFinished();
        QSKIP("Impossibile fermare il processo del server.");
    }
    const bool finito = p.waitForFinished(15000);
    ::kill(pid, SIGCONT);
    QVERIFY(finito);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), 4);
    QVERIFY2(err.contains(u"Errore: L'istruzione ha superato il tempo massimo di 2 secondi. Il "
                          u"driver non ha interrotto l'istruzione"),
             qPrintable(err));
    QVERIFY(t.elapsed() < 10000);
}

QTEST_MAIN(TestTempoMassimo)
#include "test_tempo_massimo.moc"
