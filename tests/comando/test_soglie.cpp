// Thresholds and the check mode's status line.
#include "comando/soglie.h"
#include "comando/uscita.h"

#include <QLocale>
#include <QTest>

using namespace soglie;

// Checks, without any database, the range parser, the status line and how repeated runs are
// judged.
class TestSoglie : public QObject {
    Q_OBJECT

  private slots:
    // Dots for decimals whatever the locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy)); }
    void intervallo_data();
    void intervallo();
    void riga_data();
    void riga();
    void ripetizioni_data();
    void ripetizioni();
};

// Each range against the values -1, 0, 10, 15, 20, 20.5: "1" where the
// alert is raised; an error text instead for a malformed range.
void TestSoglie::intervallo_data() {
    // Each digit of allarmi stands for one test value, in the order -1, 0, 10, 15, 20, 20.5.
    QTest::addColumn<QString>("testo");
    QTest::addColumn<QString>("allarmi");
    // A lone number n means 0:n: -1 and every value above 10 raise the alert, while 0 and 10
    // themselves do not.
    QTest::newRow("fine") << "10"
                          << "100111";
    // The surrounding blanks are trimmed; "n:" alerts only below n, so -1 and 0 do.
    QTest::newRow("inizio") << " 10: "
                            << "110000";
    QTest::newRow("meno infinito") << "~:10"
                                   << "000111";
    // Outside 10:20 means -1, 0 and 20.5; both ends are inclusive.
    QTest::newRow("tra") << "10:20"
                         << "110001";
    // "@" inverts the range: the alert is raised inside it, at 10, 15 and 20.
    QTest::newRow("dentro") << "@10:20"
                            << "001110";
    QTest::newRow("decimali, negativi") << "-0.5:20.5"
                                        << "100000";
    QTest::newRow("tutto") << "~:"
                           << "000000";
    QTest::newRow("vuoto") << ""
                           << "Intervallo non valido «»";
    // A comma is refused even under the Italian locale set in initTestCase.
    QTest::newRow("virgola") << "0,5"
                             << "Intervallo non valido «0,5»: si scrive";
    QTest::newRow("parola") << "@dieci"
                            << "Intervallo non valido «@dieci»";
    QTest::newRow("tre estremi") << "1:2:3"
                                 << "Intervallo non valido «1:2:3»";
    // A blank inside the text is refused, unlike the outer ones.
    QTest::newRow("blank") << "1 :2"
                           << "Intervallo non valido «1 :2»";
    QTest::newRow("infinito") << "inf"
                              << "Intervallo non valido «inf»";
    QTest::newRow("rovescio") << "20:10"
                              << "Intervallo non valido «20:10»: l'inizio supera";
}

void TestSoglie::intervallo() {
    QFETCH(QString, testo);
    QFETCH(QString, allarmi);
    QString errore;
    const auto r = LeggiIntervallo(testo, errore);
    // Expected texts beginning with neither 0 nor 1 are error prefixes.
    if (!allarmi.startsWith(u'0') && !allarmi.startsWith(u'1')) {
        QVERIFY(!r);
        QVERIFY2(errore.startsWith(allarmi), qPrintable(errore));
        return;
    }
    QVERIFY2(r, qPrintable(errore));
    // The parsed range keeps its text trimmed, as it will be written back in the line.
    QCOMPARE(r->testo, testo.trimmed());
    QString letti;
    for (const double v : {-1.0, 0.0, 10.0, 15.0, 20.0, 20.5})
        letti += r->Allarme(v) ? u'1' : u'0';
    QCOMPARE(letti, allarmi);
}

// A run's measures, with ranges on the statement and the rows, to a line.
void TestSoglie::riga_data() {
    // The statement's value ("U": not taken, and left out of the performance
    // data), its two ranges, the rows' warning range, the statement's value
    // in the performance data.
    QTest::addColumn<QStringList>("dati");
    QTest::addColumn<QString>("testo");
    // 42 rows fall inside @40:50, so every row with that warning range adds this clause.
    const auto r42 = QStringLiteral("righe 42 (avviso @40:50)");
    // 0.1234567 s is under the warning of 1, so OK; the performance data writes it with six
    // significant digits, 0.123457s.
    QTest::newRow("OK") << QStringList{"0.1234567", "1", "2", "@0:10", "0.123457s"} << "OK - ok";
    QTest::newRow("WARNING") << QStringList{"1.5", "1", "2", "@40:50", "1.5s"}
                             << "WARNING - ok; istruzione 1.5 s (avviso 1); " + r42;
    // 2.25 is outside ~:2, so the critical wins over the rows' warning, and both clauses are
    // listed.
    QTest::newRow("CRITICAL") << QStringList{"2.25", "1", "~:2", "@40:50", "2.25s"}
                              << "CRITICAL - ok; istruzione 2.25 s (critico ~:2); " + r42;
    // An unmeasured statement with a critical range set is UNKNOWN, and its datum is left out of
    // the performance data.
    QTest::newRow("non misurata") << QStringList{"U", "", "3", "@0:10", "U"}
                                  << "UNKNOWN - ok; istruzione senza misura (critico 3)";
    // A warning from another measure outranks the UNKNOWN of an unmeasured one.
    QTest::newRow("WARNING su UNKNOWN")
        << QStringList{"U", "1", "", "@40:50", "U"}
        << "WARNING - ok; istruzione senza misura (avviso 1); " + r42;
}

void TestSoglie::riga() {
    QFETCH(QStringList, dati);
    QFETCH(QString, testo);
    // Expected datum: value;warning;critical;0, absent when the value is U.
    const QString istruzione =
        dati[4] == u"U" ? QString()
                        : QStringLiteral("'istruzione'=%1;%2;%3;0 ").arg(dati[4], dati[1], dati[2]);
    const QString riga =
        QStringLiteral("ZELBRONTICA %1 | 'connessione'=0.012s;;;0 %2'righe'=42;%3;;0")
            .arg(testo, istruzione, dati[3]);
    QString errore;
    // An empty cell means no range at all.
    const auto leggi = [&](const QString& t) {
        return t.isEmpty() ? std::nullopt : LeggiIntervallo(t, errore);
    };
    // Each measure: name, value (nullopt when not taken), unit, warning range, critical range.
    const QList<Misura> misure = {
        {"connessione", 0.012, "s", {}, {}},
        {"istruzione", dati[0] == u"U" ? std::nullopt : std::optional(dati[0].toDouble()), "s",
         leggi(dati[1]), leggi(dati[2])},
        {"righe", 42, "", leggi(dati[3]), {}}};
    const Esito esito = Valuta(misure, u"ok");
    QCOMPARE(RigaStato(esito, misure), riga);
    // The exit code must agree with the state word that the line itself shows.
    QCOMPARE(CodiceUscita(esito.stato), int(LeggiStato(riga.section(u' ', 1, 1)).value()));
    // Failures and the time-out keep the same performance data.
    const QString perf = riga.mid(riga.indexOf(u'|'));
    // A failure keeps the measures' performance data; "|" in the message becomes "¦" so that the
    // separator stays unique, and CR LF becomes one space.
    QCOMPARE(RigaStato(Fallimento(u"Errore: a|b\r\nc"), misure),
             "ZELBRONTICA CRITICAL - Errore: a¦b c " + perf);
    QCOMPARE(RigaStato(Scadenza(Stato::Warning, 2.5, u"istruzione"), misure),
             "ZELBRONTICA WARNING - tempo scaduto: nessun esito dopo 2.5 s (istruzione) " + perf);
}

// With repetitions the thresholds judge each phase's median over the runs,
// not the last run; a run that did not complete is judged alone.
void TestSoglie::ripetizioni_data() {
    QTest::addColumn<QList<double>>("totali"); // ms, one run each
    QTest::addColumn<bool>("ultimaFallita");
    QTest::addColumn<QString>("inizio");
    // The median of 1, 2 and 9 s is 2 s, inside the 0..3 warning range, so OK even though the last
    // run took 9 s.
    QTest::newRow("ultima lenta") << QList<double>{1000, 2000, 9000} << false
                                  << "ZELBRONTICA OK - prova: 1 righe in 2 s |";
    // The median of 9, 4 and 1 s is 4 s, above 3, so WARNING.
    QTest::newRow("mediana lenta")
        << QList<double>{9000, 4000, 1000} << false
        << "ZELBRONTICA WARNING - prova: 1 righe in 4 s; totale 4 s (avviso 3) |";
    QTest::newRow("un giro")
        << QList<double>{3500} << false
        << "ZELBRONTICA WARNING - prova: 1 righe in 3.5 s; totale 3.5 s (avviso 3) |";
    // The three runs take 1 s each, but the failed last run is judged by itself: CRITICAL with its
    // error.
    QTest::newRow("ultima fallita")
        << QList<double>{1000, 1000, 1000} << true << "ZELBRONTICA CRITICAL - guasto |";
}

void TestSoglie::ripetizioni() {
    QFETCH(QList<double>, totali);
    QFETCH(bool, ultimaFallita);
    QFETCH(QString, inizio);
    Opzioni o;
    o.controllo = true;
    o.nome = QStringLiteral("prova");
    QString errore;
    // A warning range of "3" means 0..3 s on the total; anything outside raises the warning.
    o.avvisi[QStringLiteral("totale")] = *LeggiIntervallo(u"3", errore);
    QList<Giro> giri;
    for (const double t : totali) {
        Giro g;
        // Totals are in ms, and are written in seconds in the line.
        g.totale = t;
        g.righe = 1;
        giri << g;
    }
    if (ultimaFallita) {
        giri.last().esito = EsitoGiro::IstruzioneFallita;
        giri.last().errore = QStringLiteral("guasto");
    }
    const QString riga = QString::fromUtf8(Risultati(o, giri).out);
    QVERIFY2(riga.startsWith(inizio), qPrintable(riga));
}

QTEST_GUILESS_MAIN(TestSoglie)
#include "test_soglie.moc"
