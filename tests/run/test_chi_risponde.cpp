// Who answered a connection and how long it took, in the status box's
// tooltip, for each driver: read from the driver alone, with no statement
// executed for it (the IBM i systems count what they run).
#include "support/corsa_prova.h"
#include "support/odbc_privato.h"

#include <QRegularExpression>
#include <QTest>

class TestChiRisponde : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { zeltest::PreparaOdbc(); }
    void suggerimento_data();
    void suggerimento();
};

void TestChiRisponde::suggerimento_data() {
    QTest::addColumn<QString>("modo");
    QTest::addColumn<QString>("sorgente");
    QTest::addColumn<QString>("chi"); // a pattern of the lines after the durations
    QTest::newRow("sqlite") << "ODBC"
                            << "ZELTEST_SQLITE"
                            << "Server: SQLite 3[.0-9]+\nDriver: sqlite3odbc.so [.0-9]+\n"
                               "Nome del server: " +
                                   QRegularExpression::escape(zeltest::FileSqlite());
    QTest::newRow("postgres") << "ODBC"
                              << "ZELTEST_PG"
                              << "Server: PostgreSQL [.0-9]+\nDriver: psqlodbcw.so [.0-9]+\n"
                                 "Nome del server: 127.0.0.1\nUtente: " +
                                     qEnvironmentVariable("ZEL_PG_USER");
    QTest::newRow("ibm i") << "OLEDB"
                           << "ZELAS400"
                           << "Server: DB2/400 SQL 07.05.0000\nDriver: libcwbodbc.so "
                              "07.01.0260\nNome del server: ZELAS400\nUtente: ZELTEST";
}

void TestChiRisponde::suggerimento() {
    QFETCH(QString, modo);
    QFETCH(QString, sorgente);
    QFETCH(QString, chi);
    if (sorgente == u"ZELTEST_PG" && !zeltest::postgresDisponibile())
        QSKIP("Server PostgreSQL non disponibile.");
    FinestraProva p;
    Guida& g = p.apri();
    const QString sql = modo == u"OLEDB" ? QStringLiteral("SELECT CUSNUM FROM QIWS.QCUSTCDT")
                                         : QStringLiteral("SELECT 1 AS uno");
    if (modo == u"OLEDB")
        InserisciIbmi(g, sorgente, sql);
    else if (sorgente == u"ZELTEST_PG")
        InserisciPg(g, sql);
    else
        Inserisci(g, sorgente, sql);
    const int prima = zeltest::EsecuzioniIbmi();
    Elabora(g);
    QVERIFY2(RigaFinale.match(g.txtSTATUS.Text()).hasMatch(), qPrintable(g.txtSTATUS.Text()));
    const QString testo = g.txtSTATUS.ToolTipText();
    QVERIFY2(QRegularExpression("^Connessione: \\d+ ms\nIstruzione: \\d+ ms\n(.+\n)+" + chi + "$")
                 .match(testo)
                 .hasMatch(),
             qPrintable(testo));
    // Counting and loading: two executions, none more for asking who answered.
    if (modo == u"OLEDB")
        QCOMPARE(zeltest::EsecuzioniIbmi(), prima + 2);
}

QTEST_MAIN(TestChiRisponde)
#include "test_chi_risponde.moc"
