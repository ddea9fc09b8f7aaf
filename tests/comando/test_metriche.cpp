// The OpenMetrics labels' escaping, and the time-out's moments: whatever
// the limit, the command cancels, then ends, before it.
#include "comando/metriche.h"
#include "comando/sorveglianza.h"

#include <QTest>

namespace {

class TestMetriche : public QObject {
    Q_OBJECT
  private slots:
    void etichetta_data() {
        QTest::addColumn<QString>("valore");
        QTest::addColumn<QString>("scritto");
        QTest::newRow("semplice") << "ordini"
                                  << "ordini";
        QTest::newRow("virgolette") << "a\"b"
                                    << "a\\\"b";
        QTest::newRow("barra rovescia") << "C:\\dati"
                                        << "C:\\\\dati";
        QTest::newRow("a capo") << "SELECT 1\nFROM t"
                                << "SELECT 1\\nFROM t";
        QTest::newRow("tutto insieme") << "\\\"\n"
                                       << "\\\\\\\"\\n";
        QTest::newRow("non ASCII") << "città"
                                   << "città";
    }
    void etichetta() {
        QFETCH(QString, valore);
        QFETCH(QString, scritto);
        QCOMPARE(EtichettaMetrica(valore), scritto);
    }

    void margini_data() {
        QTest::addColumn<double>("timeout");
        for (const double t : {0.01, 0.1, 0.5, 1.0, 1.25, 2.0, 3.0, 5.0, 60.0, 86400.0})
            QTest::addRow("%g s", t) << t;
    }
    // The cancel comes first, the end before the limit, by a quarter of a
    // second at most; never at or before the start.
    void margini() {
        QFETCH(double, timeout);
        const sorveglianza::Margini m = sorveglianza::Calcola(timeout);
        QVERIFY(m.annullo > 0);
        QVERIFY(m.annullo < m.fine);
        QVERIFY(m.fine < timeout);
        QVERIFY(timeout - m.fine <= 0.25 + 1e-9);
        QVERIFY(m.fine - m.annullo <= 0.5 + 1e-9);
    }
};

} // namespace

QTEST_GUILESS_MAIN(TestMetriche)
#include "test_metriche.moc"
