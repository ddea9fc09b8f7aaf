// The window under a real window manager: the outer size with its title
// bar, snapping back to the minimum, minimising, maximising, and focus moved
// by real key presses.
#include "support/finestra_prova.h"
#include "support/risultati_prova.h"

#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <cstdio>

namespace {
// How long the window manager may take to frame, resize, minimise or
// focus the window: on a loaded machine it has taken over ten seconds.
constexpr int AttesaMassimaMs = 30000;

// Twips that the window system rounds to whole pixels: equal within one.
bool Circa(float a, float b) { return qAbs(a - b) <= 15.0f; }

// The whole focus order; disabled and hidden controls are skipped.
const QStringList OrdineCompleto = {"txtODBC",           "txtSISTEMA", "txtAS400UTENTE",
                                    "txtAS400PASSWORD",  "cmbMODO",    "cmbConnectionTimeout",
                                    "cmbCommandTimeout", "txtSQL",     "chkLIST",
                                    "cmdAPRI",           "cmdSTOP",    "lstCAMPI",
                                    "lstDATI",           "txtSTATUS"};

// Presses the X key `tasto` as many times as there are controls in `giro`,
// starting from its first, and returns the controls the focus went to.
QStringList Premi(const QString& xdotool, const char* tasto, const QStringList& giro) {
    QStringList visti;
    QObject contesto;
    // A busy machine may take the window's activation away for a moment:
    // the focus leaves for no widget and comes back to the same control,
    // which is no step of the walk.
    QObject::connect(qApp, &QApplication::focusChanged, &contesto, [&](QWidget*, QWidget* ora) {
        if (ora && (visti.isEmpty() || visti.last() != ora->objectName())) {
            visti << ora->objectName();
        }
    });
    QStringList argomenti = {QStringLiteral("key"), QStringLiteral("--delay"),
                             QStringLiteral("30")};
    for (qsizetype i = 0; i < giro.size(); ++i) {
        argomenti << QString::fromLatin1(tasto);
    }
    QProcess::execute(xdotool, argomenti);
    (void)QTest::qWaitFor([&] { return visti.size() >= giro.size(); }, 10000);
    QTest::qWait(50); // and no more
    return visti;
}

// The walk Tab makes from the first control of `giro` back to it, and the
// one Shift+Tab makes.
QStringList Avanti(const QStringList& giro) { return giro.mid(1) << giro.first(); }
QStringList Indietro(const QStringList& giro) { return {giro.crbegin(), giro.crend()}; }

// A window manager runs on the display: the window its root window names as
// the manager's check window still exists. Without one every wait below
// would last its whole minute.
bool GestoreFinestreAttivo() {
    const auto xprop = [](const QStringList& argomenti) {
        QProcess p;
        p.start(QStringLiteral("xprop"), argomenti);
        return p.waitForFinished(10000) && p.exitCode() == 0
                   ? QString::fromLocal8Bit(p.readAllStandardOutput())
                   : QString();
    };
    const QString radice =
        xprop({QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    const qsizetype cancelletto = radice.lastIndexOf(u'#');
    if (cancelletto < 0) {
        return false;
    }
    const QString id = radice.mid(cancelletto + 1).trimmed();
    return !xprop({QStringLiteral("-id"), id, QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                .isEmpty();
}
} // namespace

class TestGuidaWm : public QObject {
    Q_OBJECT
  private slots:
    // The private ODBC configuration comes before any window: the window
    // lists the data sources when txtODBC takes the focus, and the driver
    // manager keeps what it has read for a while.
    void initTestCase() {
        QVERIFY2(GestoreFinestreAttivo(), "nessun window manager sul display");
        zeltest::PreparaArticoli();
    }
    void cornice();
    void minimoERidimensionamento();
    void minimizzaEMassimizza();
    void tastiReali();
    void tabulazioneCompleta();
};

void TestGuidaWm::cornice() {
    FinestraProva p;
    Guida& g = p.apri();
    QTRY_VERIFY_WITH_TIMEOUT(g.frameGeometry().height() > g.height(),
                             AttesaMassimaMs); // the title bar is in the outer size
    QTRY_VERIFY_WITH_TIMEOUT(g.Width() >= 10700 && g.Height() >= 7000, AttesaMassimaMs);
    // The outer size is the client area with the frame the layout assumes,
    // whatever the window manager's frame.
    QCOMPARE(g.Width(), static_cast<float>((g.width() + Form::CorniceLarghezza) * 15));
    QCOMPARE(g.Height(), static_cast<float>((g.height() + Form::CorniceAltezza) * 15));
    QTRY_VERIFY_WITH_TIMEOUT(Circa(g.frmELABORAZIONE.Height(), g.Height() - 2760 - 700),
                             AttesaMassimaMs);
}

void TestGuidaWm::minimoERidimensionamento() {
    FinestraProva p;
    Guida& g = p.apri();
    QTRY_VERIFY_WITH_TIMEOUT(g.frameGeometry().height() > g.height(), AttesaMassimaMs);
    // The user drags the window to 9000 x 5000 twips: it snaps back.
    const int cornice = g.frameGeometry().height() - g.height();
    g.resize(600, 333 - cornice);
    QTRY_VERIFY_WITH_TIMEOUT(g.Width() >= 10700 && g.Width() < 10700 + 15, AttesaMassimaMs);
    QTRY_VERIFY_WITH_TIMEOUT(g.Height() >= 7000 && g.Height() < 7000 + 15, AttesaMassimaMs);
    QTRY_VERIFY_WITH_TIMEOUT(Circa(g.frmELABORAZIONE.Width(), g.Width() - 600), AttesaMassimaMs);
    QVERIFY(Circa(g.frmELABORAZIONE.Height(), g.Height() - 2760 - 700));
}

void TestGuidaWm::minimizzaEMassimizza() {
    FinestraProva p;
    Guida& g = p.apri();
    g.resize(900, 600);
    QTRY_VERIFY_WITH_TIMEOUT(Circa(g.frmELABORAZIONE.Width(), g.Width() - 600), AttesaMassimaMs);
    const float larghezza = g.frmELABORAZIONE.Width();
    const float altezza = g.frmELABORAZIONE.Height();

    g.showMinimized();
    QTRY_COMPARE_WITH_TIMEOUT(g.WindowState(), 1, AttesaMassimaMs);
    QCOMPARE(g.frmELABORAZIONE.Width(), larghezza);
    QCOMPARE(g.frmELABORAZIONE.Height(), altezza);

    g.showNormal();
    QTRY_COMPARE_WITH_TIMEOUT(g.WindowState(), 0, AttesaMassimaMs);
    QTRY_VERIFY_WITH_TIMEOUT(Circa(g.frmELABORAZIONE.Width(), g.Width() - 600), AttesaMassimaMs);

    g.showMaximized();
    QTRY_COMPARE_WITH_TIMEOUT(g.WindowState(), 2, AttesaMassimaMs);
    QTRY_VERIFY_WITH_TIMEOUT(g.width() > 1000, AttesaMassimaMs);
    QTRY_VERIFY_WITH_TIMEOUT(Circa(g.frmELABORAZIONE.Width(), g.Width() - 600), AttesaMassimaMs);
    QTRY_VERIFY_WITH_TIMEOUT(Circa(g.frmELABORAZIONE.Height(), g.Height() - 2760 - 700),
                             AttesaMassimaMs);
    QCOMPARE(g.lstDATI.Left() + g.lstDATI.Width(), g.txtSTATUS.Left() + g.txtSTATUS.Width());
}

void TestGuidaWm::tastiReali() {
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty()) {
        QSKIP("xdotool is not installed");
    }
    FinestraProva p;
    Guida& g = p.apri();
    g.txtSISTEMA.setText(QStringLiteral("as400a"));
    g.txtAS400UTENTE.setText(QStringLiteral("rossi"));
    QTRY_COMPARE_WITH_TIMEOUT(NomeFuoco(), QStringLiteral("txtODBC"), AttesaMassimaMs);
    const auto tasto = [&](const char* k) {
        QProcess::execute(xdotool, {QStringLiteral("key"), QString::fromLatin1(k)});
        QTest::qWait(50);
    };
    tasto("Tab");
    QTRY_COMPARE_WITH_TIMEOUT(NomeFuoco(), QStringLiteral("txtSISTEMA"), AttesaMassimaMs);
    QCOMPARE(qobject_cast<QLineEdit*>(g.txtSISTEMA.widget())->selectedText(),
             QStringLiteral("as400a"));
    tasto("Tab");
    QTRY_COMPARE_WITH_TIMEOUT(NomeFuoco(), QStringLiteral("txtAS400UTENTE"), AttesaMassimaMs);
    tasto("x");
    tasto("Tab");
    QTRY_COMPARE_WITH_TIMEOUT(g.txtAS400UTENTE.Text(), QStringLiteral("X"), AttesaMassimaMs);
    QCOMPARE(g.txtSISTEMA.Text(), QStringLiteral("as400a"));
}

void TestGuidaWm::tabulazioneCompleta() {
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty()) {
        QSKIP("xdotool is not installed");
    }
    FinestraProva p;
    Guida& g = p.apri();
    QTRY_COMPARE_WITH_TIMEOUT(NomeFuoco(), QStringLiteral("txtODBC"), AttesaMassimaMs);
    const auto senza = [](QStringList giro, const QStringList& saltati) {
        for (const QString& s : saltati) {
            giro.removeOne(s);
        }
        return giro;
    };
    const QStringList risultati = {"lstCAMPI", "lstDATI", "txtSTATUS"};
    // A walk is made once more when it goes astray, from txtODBC again: a
    // loaded machine now and then delivers a key while the window is being
    // activated again, and a wrong order goes astray both times.
    const auto cammino = [&](const char* tasto, const QStringList& giro,
                             const QStringList& atteso) {
        QStringList visti = Premi(xdotool, tasto, giro);
        if (visti != atteso || NomeFuoco() != u"txtODBC") {
            qWarning("%s: %s, di nuovo", tasto, qPrintable(visti.join(u' ')));
            g.txtODBC.widget()->setFocus(Qt::TabFocusReason);
            QTRY_COMPARE_WITH_TIMEOUT(NomeFuoco(), QStringLiteral("txtODBC"), AttesaMassimaMs);
            visti = Premi(xdotool, tasto, giro);
        }
        QCOMPARE(visti.join(u' '), atteso.join(u' '));
        QCOMPARE(NomeFuoco(), QStringLiteral("txtODBC"));
    };
    const auto giri = [&](const QStringList& giro) {
        cammino("Tab", giro, Avanti(giro));
        if (!QTest::currentTestFailed())
            cammino("shift+Tab", giro, Indietro(giro));
    };

    // No results yet: the results frame is skipped, and "arresta" while
    // disabled.
    giri(senza(OrdineCompleto, risultati + QStringList{"cmdSTOP"}));
    if (QTest::currentTestFailed()) {
        return;
    }
    g.cmdSTOP.setEnabled(true);
    giri(senza(OrdineCompleto, risultati));
    if (QTest::currentTestFailed()) {
        return;
    }

    // Results listed: the lists hold rows and let the focus through, in both
    // directions, without picking one.
    g.cmdSTOP.setEnabled(false);
    QVERIFY(zeltest::ElaboraArticoli(g));
    QCOMPARE(g.lstDATI.ListCount(), 4);
    g.txtODBC.widget()->setFocus(Qt::TabFocusReason);
    giri(senza(OrdineCompleto, {"cmdSTOP"}));
    if (QTest::currentTestFailed()) {
        return;
    }
    g.cmdSTOP.setEnabled(true);
    giri(OrdineCompleto);
    if (QTest::currentTestFailed()) {
        return;
    }
    QCOMPARE(g.lstDATI.ListIndex(), -1);
    QCOMPARE(zeltest::Righe(g.lstCAMPI).value(0), QStringLiteral("codice NUM  10,0"));

    // Shift+Tab back into the rows; the arrow keys pick and show them.
    QCOMPARE(Premi(xdotool, "shift+Tab", {"txtODBC", "txtSTATUS"}),
             QStringList({"txtSTATUS", "lstDATI"}));
    QProcess::execute(xdotool,
                      {QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down")});
    QTRY_COMPARE_WITH_TIMEOUT(g.lstDATI.ListIndex(), 1, AttesaMassimaMs);
    QTRY_COMPARE_WITH_TIMEOUT(zeltest::Righe(g.lstCAMPI),
                              QStringList({"codice = 2", "nome = DADO", "prezzo = 0.25"}),
                              AttesaMassimaMs);
    QProcess::execute(xdotool, {QStringLiteral("key"), QStringLiteral("End")});
    QTRY_COMPARE_WITH_TIMEOUT(g.lstDATI.ListIndex(), 3, AttesaMassimaMs);
}

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::puts("SKIP: these cases need an X display with a window manager");
        return 0;
    }
    QApplication app(argc, argv);
    TestGuidaWm prova;
    return QTest::qExec(&prova, argc, argv);
}

#include "test_guida_wm.moc"
