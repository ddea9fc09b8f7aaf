// Numbers, dates and times under the user's regional settings: the lists
// and the row view follow them, the saved CSV is the same whatever they are.
#include "support/corsa_prova.h"
#include "support/due_driver.h"
#include "support/file_prova.h"
#include "support/odbc_privato.h"

#include <QLocale>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

zeltest::DueDriver dueDriver;
const QString Sql = u"SELECT r, d, o, t FROM valori ORDER BY r"_s;
// What the CSV holds under any settings: point decimals, ISO dates.
const QString Csv = u"r,d,o,t\r\n-0.5,2023-12-31,23:59:58,2023-12-31 23:59:59.123\r\n"
                    "12345.678,,,\r\n"_s;

} // namespace

class TestGuidaLocale : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void valori_data();
    void valori();
};

void TestGuidaLocale::initTestCase() {
    dueDriver.Connetti();
    for (const auto& c : {dueDriver.sqlite, dueDriver.pg}) {
        if (!c) {
            continue;
        }
        const QString tipoReale = c == dueDriver.pg ? u"DOUBLE PRECISION"_s : u"DOUBLE"_s;
        zeltest::Esegui(
            c, {u"DROP TABLE IF EXISTS valori"_s,
                u"CREATE TABLE valori (r %1, d DATE, o TIME, t TIMESTAMP)"_s.arg(tipoReale),
                u"INSERT INTO valori VALUES (-0.5, '2023-12-31', '23:59:58', "
                "'2023-12-31 23:59:59.123')"_s,
                u"INSERT INTO valori VALUES (12345.678, NULL, NULL, NULL)"_s});
    }
}

void TestGuidaLocale::valori_data() {
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("riga");  // the first row's line
    QTest::addColumn<QString>("campo"); // the row view's last line
    for (const char* driver : {"sqlite", "postgres"}) {
        QTest::addRow("%s C", driver) << QString::fromLatin1(driver) << u"C"_s
                                      << u"-0.5|2023-12-31|23:59:58|2023-12-31 23:59:59.123|"_s
                                      << u"t = 2023-12-31 23:59:59.123"_s;
        QTest::addRow("%s it_IT", driver) << QString::fromLatin1(driver) << u"it_IT"_s
                                          << u"-0,5|31/12/2023|23:59:58|31/12/2023 23:59:59,123|"_s
                                          << u"t = 31/12/2023 23:59:59,123"_s;
    }
}

void TestGuidaLocale::valori() {
    ZEL_CONNESSIONE_DEL_DRIVER(c, dueDriver);
    QFETCH(QString, locale);
    QFETCH(QString, riga);
    QFETCH(QString, campo);
    QLocale::setDefault(QLocale(locale));
    FinestraProva p;
    Guida& g = p.apri();
    driver == u"sqlite" ? Inserisci(g, u"ZELTEST_SQLITE"_s, Sql) : InserisciPg(g, Sql);
    Elabora(g);
    QVERIFY(QTest::qWaitFor([&] { return g.lstDATI.modello().rowCount() == 2; }));
    QCOMPARE(g.lstDATI.List(0), riga);
    QCOMPARE(g.lstDATI.List(1).section(u'|', 0, 0),
             locale == u"C" ? u"12345.678"_s : u"12345,678"_s);
    g.lstDATI.setListIndex(0);
    QCOMPARE(g.lstCAMPI.List(3), campo);

    const QString file = p.cartella.filePath(u"valori.csv"_s);
    g.SalvaCsv(file);
    QVERIFY(QTest::qWaitFor([&g] { return !g.InSalvataggio(); }));
    QCOMPARE(QString::fromUtf8(Contenuto(file)), Csv);
}

QTEST_MAIN(TestGuidaLocale)
#include "test_guida_locale.moc"
