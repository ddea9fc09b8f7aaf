// The window under frames of every height: no window manager, openbox's
// own frame, and openbox with a title bar far taller than the one the
// layout assumes. Each runs on a display of this test's own, the window in
// a second process of this program that reports what it sees; the
// results frame keeps the same bottom margin inside the client area, and
// the minimum size reaches the window system as a size hint.
#include "support/finestra_prova.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

namespace {

// The window's own process: set, it shows the window and reports.
const char* const VariabileFiglio = "ZELTEST_CORNICE_FIGLIO";
constexpr int AttesaMs = 30000;

// A title font this big makes a title bar of about 40 pixels.
const char* const ConfigurazioneAlta =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<openbox_config xmlns=\"http://openbox.org/3.4/rc\"><theme>\n"
    "<font place=\"ActiveWindow\"><name>sans</name><size>28</size></font>\n"
    "<font place=\"InactiveWindow\"><name>sans</name><size>28</size></font>\n"
    "</theme></openbox_config>\n";

QString Xprop(const QStringList& argomenti) {
    QProcess p;
    p.start(QStringLiteral("xprop"), argomenti);
    return p.waitForFinished(10000) ? QString::fromLocal8Bit(p.readAllStandardOutput()) : QString();
}

// What the window's process reports: "chiave valore" lines.
int Figlio() {
    FinestraProva p;
    Guida& g = p.apri();
    g.frmELABORAZIONE.setVisible(true);
    const bool cornice = qEnvironmentVariableIsSet("ZELTEST_CORNICE_WM");
    // The window manager frames the window a moment after it is shown.
    (void)QTest::qWaitFor([&] { return !cornice || g.frameGeometry().height() > g.height(); },
                          AttesaMs);
    QTest::qWait(200);
    const QWidget* dati = g.lstDATI.widget();
    const QString hints = Xprop(
        {QStringLiteral("-id"), QString::number(g.winId()), QStringLiteral("WM_NORMAL_HINTS")});
    const QRegularExpression minimo(QStringLiteral("minimum size: (\\d+) by (\\d+)"));
    const QRegularExpressionMatch m = minimo.match(hints);
    std::printf("cornice %d\nalto %d\nfondo_riquadro %d\nfondo_elenchi %d\nminimo %s %s\n",
                g.frameGeometry().height() - g.height(), g.height(),
                g.frmELABORAZIONE.widget()->geometry().bottom() + 1,
                dati->mapTo(&g, QPoint(0, dati->height())).y(),
                m.hasMatch() ? qPrintable(m.captured(1)) : "-",
                m.hasMatch() ? qPrintable(m.captured(2)) : "-");
    return 0;
}

} // namespace

class TestCornici : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void cornici_data();
    void cornici();

  private:
    bool avviaGestore(const QString& configurazione);
    void fermaGestore();

    QTemporaryDir cartella_;
    QString display_;
    QProcess xvfb_;
    QProcess openbox_;
};

void TestCornici::initTestCase() {
    for (const char* p : {"Xvfb", "openbox", "xprop"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(p)).isEmpty()) {
            QSKIP(qPrintable(QStringLiteral("%1 non è installato").arg(QLatin1String(p))));
        }
    }
    int n = 191;
    while (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) ||
           QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) {
        ++n;
    }
    display_ = QStringLiteral(":%1").arg(n);
    xvfb_.start(QStringLiteral("Xvfb"), {display_, QStringLiteral("-screen"), QStringLiteral("0"),
                                         QStringLiteral("1280x1024x24"),
                                         QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QVERIFY(QTest::qWaitFor(
        [&] {
            return !Xprop({QStringLiteral("-display"), display_, QStringLiteral("-root")})
                        .isEmpty();
        },
        AttesaMs));
    QFile alta(cartella_.filePath(QStringLiteral("alta.xml")));
    QVERIFY(alta.open(QIODevice::WriteOnly));
    alta.write(ConfigurazioneAlta);
}

void TestCornici::cleanupTestCase() {
    fermaGestore();
    xvfb_.terminate();
    xvfb_.waitForFinished(5000);
}

bool TestCornici::avviaGestore(const QString& configurazione) {
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("DISPLAY"), display_);
    ambiente.insert(QStringLiteral("XDG_CACHE_HOME"), cartella_.filePath(QStringLiteral("cache")));
    openbox_.setProcessEnvironment(ambiente);
    QStringList argomenti;
    if (!configurazione.isEmpty()) {
        argomenti << QStringLiteral("--config-file") << cartella_.filePath(configurazione);
    }
    openbox_.start(QStringLiteral("openbox"), argomenti);
    return QTest::qWaitFor(
        [&] {
            return Xprop({QStringLiteral("-display"), display_, QStringLiteral("-root"),
                          QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                .contains(QLatin1String("window id"));
        },
        AttesaMs);
}

void TestCornici::fermaGestore() {
    if (openbox_.state() != QProcess::NotRunning) {
        openbox_.terminate();
        openbox_.waitForFinished(5000);
    }
}

void TestCornici::cornici_data() {
    QTest::addColumn<QString>("gestore"); // none, or openbox's configuration
    QTest::addColumn<int>("corniceMinima");
    QTest::addColumn<int>("corniceMassima");
    QTest::newRow("senza gestore") << QString() << 0 << 0;
    QTest::newRow("openbox") << QStringLiteral("predefinita") << 15 << 40;
    QTest::newRow("barra del titolo alta") << QStringLiteral("alta.xml") << 41 << 200;
}

void TestCornici::cornici() {
    QFETCH(QString, gestore);
    QFETCH(int, corniceMinima);
    QFETCH(int, corniceMassima);
    fermaGestore();
    if (!gestore.isEmpty()) {
        QVERIFY(avviaGestore(gestore == u"predefinita" ? QString() : gestore));
    }

    QProcess figlio;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QString::fromLatin1(VariabileFiglio), QStringLiteral("1"));
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    ambiente.insert(QStringLiteral("DISPLAY"), display_);
    if (!gestore.isEmpty()) {
        ambiente.insert(QStringLiteral("ZELTEST_CORNICE_WM"), QStringLiteral("1"));
    }
    figlio.setProcessEnvironment(ambiente);
    figlio.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(figlio.waitForFinished(AttesaMs * 2));
    QCOMPARE(figlio.exitCode(), 0);
    QMap<QString, QString> visto;
    for (const QString& riga :
         QString::fromLocal8Bit(figlio.readAllStandardOutput()).split(u'\n')) {
        visto.insert(riga.section(u' ', 0, 0), riga.section(u' ', 1));
    }
    qInfo().noquote() << "visto:" << visto;

    const int cornice = visto.value(QStringLiteral("cornice")).toInt();
    QVERIFY2(cornice >= corniceMinima && cornice <= corniceMassima,
             qPrintable(QString::number(cornice)));
    // The bottom margin the layout leaves under the assumed frame, whatever
    // the real one: 700 twips less the frame's height.
    const int margine = visto.value(QStringLiteral("alto")).toInt() -
                        visto.value(QStringLiteral("fondo_riquadro")).toInt();
    const int atteso = qRound((700.0 - Form::CorniceAltezza * 15) / 15);
    QVERIFY2(qAbs(margine - atteso) <= 1, qPrintable(QString::number(margine)));
    QVERIFY(visto.value(QStringLiteral("fondo_elenchi")).toInt() <=
            visto.value(QStringLiteral("fondo_riquadro")).toInt());
    // The minimum the window manager is told: 10700 × 7000 twips outside,
    // less the assumed frame.
    QCOMPARE(
        visto.value(QStringLiteral("minimo")),
        QStringLiteral("%1 %2").arg(714 - Form::CorniceLarghezza).arg(467 - Form::CorniceAltezza));
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(VariabileFiglio)) {
        return Figlio();
    }
    TestCornici t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "test_cornici.moc"
