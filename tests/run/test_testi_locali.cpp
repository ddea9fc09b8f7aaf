// Values as the lists show them under regional settings, from the one form
// the reader gives whatever the settings.
#include "run/testi_locali.h"

#include <QTest>

using ado::Forma;

class TestTestiLocali : public QObject {
    Q_OBJECT

  private slots:
    void testi_data();
    void testi();
};

void TestTestiLocali::testi_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("forma");
    QTest::addColumn<QString>("letto");
    QTest::addColumn<QString>("mostrato");

    const struct {
        const char* riga;
        const char* locale;
        Forma forma;
        const char* letto;
        const char* mostrato;
    } righe[] = {
        {"C decimale", "C", Forma::Decimale, "-0.50", "-0.50"},
        {"C data", "C", Forma::Data, "2023-12-31", "2023-12-31"},
        {"C data e ora", "C", Forma::DataOra, "2023-12-31 23:59:59.123", "2023-12-31 23:59:59.123"},
        {"it decimale", "it_IT", Forma::Decimale, "-0.50", "-0,50"},
        {"it intero", "it_IT", Forma::Decimale, "12345", "12345"},
        {"it esponente", "it_IT", Forma::Decimale, "1.5E+20", "1,5E+20"},
        {"it testo col punto", "it_IT", Forma::Testo, "1.5", "1.5"},
        {"it data", "it_IT", Forma::Data, "2023-12-31", "31/12/2023"},
        {"it ora", "it_IT", Forma::Ora, "07:05:09", "07:05:09"},
        {"it ora e frazione", "it_IT", Forma::Ora, "23:59:59.5", "23:59:59,5"},
        {"it data e ora", "it_IT", Forma::DataOra, "2023-12-31 23:59:59.123",
         "31/12/2023 23:59:59,123"},
        {"it data e ora ISO", "it_IT", Forma::DataOra, "2023-01-02T03:04:05",
         "02/01/2023 03:04:05"},
        {"it microsecondi", "it_IT", Forma::DataOra, "2024-02-29 00:00:00.000001",
         "29/02/2024 00:00:00,000001"},
        {"de data e ora", "de_DE", Forma::DataOra, "2023-12-31 23:59:59.123",
         "31.12.2023 23:59:59,123"},
        {"us data", "en_US", Forma::Data, "2023-12-31", "12/31/2023"},
        {"us ora", "en_US", Forma::Ora, "23:59:59.25", "11:59:59.25 PM"},
        // What is not of its form stays as it was read.
        {"data impossibile", "it_IT", Forma::Data, "2023-02-30", "2023-02-30"},
        {"data avanti Cristo", "it_IT", Forma::Data, "0044-03-15 BC", "0044-03-15 BC"},
        {"data senza zeri", "it_IT", Forma::Data, "2023-1-2", "2023-1-2"},
        {"infinito", "it_IT", Forma::DataOra, "infinity", "infinity"},
        {"ora con fuso", "it_IT", Forma::Ora, "10:00:00+02", "10:00:00+02"},
        {"ora 24", "it_IT", Forma::Ora, "24:00:00", "24:00:00"},
        {"frazione vuota", "it_IT", Forma::Ora, "10:00:00.", "10:00:00."},
        {"data e ora tronca", "it_IT", Forma::DataOra, "2023-12-31 23:5", "2023-12-31 23:5"},
        {"vuoto", "it_IT", Forma::Data, "", ""},
    };
    for (const auto& r : righe) {
        QTest::newRow(r.riga) << QString::fromLatin1(r.locale) << int(r.forma)
                              << QString::fromLatin1(r.letto) << QString::fromUtf8(r.mostrato);
    }
}

void TestTestiLocali::testi() {
    QFETCH(QString, locale);
    QFETCH(int, forma);
    QFETCH(QString, letto);
    QFETCH(QString, mostrato);
    const TestiLocali locali{QLocale(locale)};
    QString t = QStringLiteral("x|");
    locali.Accoda(t, letto, Forma(forma));
    // The spaces CLDR puts before AM/PM differ from release to release.
    t.replace(QChar(0x202F), u' ').replace(QChar(0x00A0), u' ');
    QCOMPARE(t, QStringLiteral("x|") + mostrato);
}

QTEST_GUILESS_MAIN(TestTestiLocali)
#include "test_testi_locali.moc"
