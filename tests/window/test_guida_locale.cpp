// Numbers, dates and times under the user's regional settings: the lists
// and the row view follow them, the saved CSV is the same whatever they are.
#include "support/corsa_prova.h"
#include "support/file_prova.h"
#include "support/odbc_privato.h"
#include "support/tre_driver.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
zeltest::TreDriver treDriver;
} // namespace

class TestGuidaLocale : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    // Each data row sets the default locale, so resetting it to C here keeps the next row and test
    // from inheriting it.
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void valori_data();
    void valori();
};

// Gives each connected driver a table with one row of a real, a date, a time and a timestamp;
// drivers with no connection are skipped.
void TestGuidaLocale::initTestCase() {
    treDriver.Connetti();
    for (const auto& c : {treDriver.sqlite, treDriver.pg, treDriver.my}) {
        // MariaDB keeps fractions of a second in DATETIME(3).
        if (c)
            zeltest::Esegui(c, {u"DROP TABLE IF EXISTS valori"_s,
                                u"CREATE TABLE valori (r %1, d DATE, o TIME, t %2)"_s.arg(
                                    c == treDriver.pg ? u"DOUBLE PRECISION"_s : u"DOUBLE"_s,
                                    c == treDriver.my ? u"DATETIME(3)"_s : u"TIMESTAMP"_s),
                                u"INSERT INTO valori VALUES (-0.5, '2023-12-31', '23:59:58', "
                                "'2023-12-31 23:59:59.123')"_s});
    }
}

// Each driver is tried under C and it_IT; `riga` is the list line with every value followed by
// "|", so under it_IT -0.5 shows as "-0,5" and the date as "31/12/2023".
void TestGuidaLocale::valori_data() {
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("riga");
    for (const char* d : {"sqlite", "postgres", "mariadb"}) {
        QTest::addRow("%s C", d) << QString::fromLatin1(d) << u"C"_s
                                 << u"-0.5|2023-12-31|23:59:58|2023-12-31 23:59:59.123|"_s;
        QTest::addRow("%s it_IT", d) << QString::fromLatin1(d) << u"it_IT"_s
                                     << u"-0,5|31/12/2023|23:59:58|31/12/2023 23:59:59,123|"_s;
    }
}

void TestGuidaLocale::valori() {
    ZEL_CONNESSIONE_DEL_DRIVER(c, treDriver);
    QFETCH(QString, locale);
    QFETCH(QString, riga);
    QLocale::setDefault(QLocale(locale));
    FinestraProva p;
    Guida& g = p.apri();
    const QString sql = u"SELECT r, d, o, t FROM valori"_s;
    const zeltest::Accesso a = zeltest::TreDriver::Di(driver);
    Inserisci(g, a.dsn, sql, a.utente, a.password);
    Elabora(g);
    // The rows are loaded after the run returns, so the test waits until the model holds the one
    // row.
    QVERIFY(QTest::qWaitFor([&] { return g.lstDATI.modello().rowCount() == 1; }));
    QCOMPARE(g.lstDATI.List(0), riga);
    g.lstDATI.setListIndex(0); // the row view: "t = " and the last value
    // section(u'|', 3, 3) takes the fourth value, the timestamp, for example "31/12/2023
    // 23:59:59,123" under it_IT.
    QCOMPARE(g.lstCAMPI.List(3), u"t = "_s + riga.section(u'|', 3, 3));
    const QString file = p.cartella.filePath(u"valori.csv"_s);
    g.SalvaCsv(file);
    QVERIFY(QTest::qWaitFor([&g] { return !g.InSalvataggio(); }));
    // The same bytes are expected under both locales: the CSV always writes "-0.5" and ISO dates.
    QCOMPARE(Contenuto(file), "r,d,o,t\r\n-0.5,2023-12-31,23:59:58,2023-12-31 23:59:59.123\r\n");
}

QTEST_MAIN(TestGuidaLocale)
#include "test_guida_locale.moc"
