// Values as the lists show them under regional settings, from the one form
// the reader gives whatever the settings.
#include "run/testi_locali.h"

#include <QTest>

// Appends each row's read value to a prefixed string under the row's locale and expects the
// displayed form after it.
class TestTestiLocali : public QObject {
    Q_OBJECT
  private slots:
    void testi_data();
    void testi();
};

void TestTestiLocali::testi_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("forma"); // ado::Forma
    QTest::addColumn<QString>("letto");
    QTest::addColumn<QString>("mostrato");
    // Adds one data row. The form goes in as an int because the column was declared int, and testi
    // casts it back to ado::Forma.
    const auto riga = [](const char* r, const char* l, ado::Forma f, const char* da,
                         const char* a) {
        QTest::newRow(r) << QString::fromLatin1(l) << int(f) << QString::fromLatin1(da)
                         << QString::fromLatin1(a);
    };
    using ado::Forma;
    riga("C", "C", Forma::DataOra, "2023-12-31 23:59:59.123", "2023-12-31 23:59:59.123");
    riga("decimale", "it_IT", Forma::Decimale, "-1.5E+20", "-1,5E+20");
    riga("testo", "it_IT", Forma::Testo, "1.5", "1.5");
    // it_IT puts the day first and a comma before the fraction, and all six fractional digits are
    // kept.
    riga("data e ora", "it_IT", Forma::DataOra, "2023-01-02T03:04:05.000001",
         "02/01/2023 03:04:05,000001");
    // en_US uses the 12-hour clock: 23 becomes 11 with PM, and the fraction .25 stays.
    riga("12 ore", "en_US", Forma::Ora, "23:59:59.25", "11:59:59.25 PM");
    // An impossible date, a time with an offset and a BC date are all expected back exactly as
    // read.
    riga("data impossibile", "it_IT", Forma::Data, "2023-02-30", "2023-02-30");
    riga("ora con fuso", "it_IT", Forma::Ora, "10:00:00+02", "10:00:00+02");
    riga("avanti Cristo", "de_DE", Forma::DataOra, "0044-03-15 12:00:00 BC",
         "0044-03-15 12:00:00 BC");
}

void TestTestiLocali::testi() {
    QFETCH(QString, locale);
    QFETCH(int, forma);
    QFETCH(QString, letto);
    QFETCH(QString, mostrato);
    // The prefix shows that Accoda appends to t rather than overwriting it.
    QString t = QStringLiteral("x|");
    TestiLocali{QLocale(locale)}.Accoda(t, letto, ado::Forma(forma));
    // The space before AM/PM differs from one CLDR release to another.
    QCOMPARE(t.replace(QChar(0x202F), u' '), QStringLiteral("x|") + mostrato);
}

QTEST_GUILESS_MAIN(TestTestiLocali)
#include "test_testi_locali.moc"
