// The window under frames of every height (no window manager, openbox's
// own, openbox with a very tall title bar), on a display of the test's
// own; the window runs in a second process of this program and reports
// what it sees. The results frame keeps the same bottom margin inside the
// client area, and the minimum size reaches the window manager as a hint.
#include "support/finestra_prova.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int AttesaMs = 30000;

QString Esegui(const QString& programma, const QStringList& argomenti) {
    QProcess p;
    p.start(programma, argomenti);
    return p.waitForFinished(AttesaMs) ? QString::fromLocal8Bit(p.readAllStandardOutput()) : "";
}

// The window's process: "alto fondo_riquadro fondo_elenchi cornice minimo".
int Figlio() {
    FinestraProva p;
    Guida& g = p.apri();
    g.frmELABORAZIONE.setVisible(true);
    const bool gestore = qEnvironmentVariableIsSet("ZELTEST_GESTORE");
    (void)QTest::qWaitFor([&] { return !gestore || g.frameGeometry().height() > g.height(); },
                          AttesaMs);
    QTest::qWait(200);
    const QWidget* dati = g.lstDATI.widget();
    const QString minimo = QRegularExpression(QStringLiteral("minimum size: (\\d+ by \\d+)"))
                               .match(Esegui(QStringLiteral("xprop"),
                                             {QStringLiteral("-id"), QString::number(g.winId()),
                                              QStringLiteral("WM_NORMAL_HINTS")}))
                               .captured(1);
    std::printf("%d %d %d %d %s\n", g.height(), g.frmELABORAZIONE.widget()->geometry().bottom() + 1,
                dati->mapTo(&g, QPoint(0, dati->height())).y(),
                g.frameGeometry().height() - g.height(), qPrintable(minimo));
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
    QTemporaryDir cartella_;
    QString display_;
    QProcess xvfb_;
    // Each window manager takes over from the one before (--replace).
    std::vector<std::unique_ptr<QProcess>> gestori_;
};

void TestCornici::initTestCase() {
    int n = 191;
    while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) ||
           QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
        ++n;
    display_ = QStringLiteral(":%1").arg(n);
    // Not reset when its last client leaves: a window manager starting then
    // would fail.
    xvfb_.start(QStringLiteral("Xvfb"),
                {display_, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"});
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     return !Esegui("xprop", {"-display", display_, "-root"}).isEmpty();
                 },
                 AttesaMs),
             "Xvfb, openbox e xprop servono a questo test");
    QFile alta(cartella_.filePath(QStringLiteral("alta.xml")));
    QVERIFY(alta.open(QIODevice::WriteOnly));
    alta.write("<openbox_config xmlns=\"http://openbox.org/3.4/rc\"><theme>"
               "<font place=\"ActiveWindow\"><name>sans</name><size>28</size></font>"
               "</theme></openbox_config>\n");
}

void TestCornici::cleanupTestCase() {
    for (const auto& g : gestori_)
        g->terminate();
    xvfb_.terminate();
    xvfb_.waitForFinished(5000);
}

void TestCornici::cornici_data() {
    QTest::addColumn<QStringList>("gestore"); // openbox's arguments; none without
    QTest::addColumn<int>("corniceMinima");
    QTest::addColumn<int>("corniceMassima");
    QTest::newRow("senza gestore") << QStringList() << 0 << 0;
    QTest::newRow("openbox") << QStringList{"--replace"} << 15 << 40;
    QTest::newRow("barra alta") << QStringList{"--replace", "--config-file",
                                               cartella_.filePath("alta.xml")}
                                << 41 << 200;
}

void TestCornici::cornici() {
    QFETCH(QStringList, gestore);
    QFETCH(int, corniceMinima);
    QFETCH(int, corniceMassima);
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("DISPLAY"), display_);
    ambiente.insert(QStringLiteral("XDG_CACHE_HOME"), cartella_.path());
    if (!gestore.isEmpty()) {
        const auto controllo = [&] {
            return Esegui("xprop", {"-display", display_, "-root", "_NET_SUPPORTING_WM_CHECK"});
        };
        const QString prima = controllo();
        gestori_.push_back(std::make_unique<QProcess>());
        gestori_.back()->setProcessEnvironment(ambiente);
        gestori_.back()->start(QStringLiteral("openbox"), gestore);
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QString ora = controllo();
                return ora != prima && ora.contains(u"window id");
            },
            AttesaMs));
        ambiente.insert(QStringLiteral("ZELTEST_GESTORE"), QStringLiteral("1"));
    }
    ambiente.insert(QStringLiteral("ZELTEST_FIGLIO"), QStringLiteral("1"));
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess figlio;
    figlio.setProcessEnvironment(ambiente);
    figlio.start(QCoreApplication::applicationFilePath());
    QVERIFY(figlio.waitForFinished(AttesaMs * 2) && figlio.exitCode() == 0);
    const QString visto = QString::fromLocal8Bit(figlio.readAllStandardOutput()).trimmed();
    qInfo().noquote() << "alto fondo_riquadro fondo_elenchi cornice minimo:" << visto;
    const QStringList v = visto.split(u' ');
    QCOMPARE(v.size(), 7);
    QVERIFY(v[3].toInt() >= corniceMinima && v[3].toInt() <= corniceMassima);
    // The margin the layout leaves under the frame it assumes (700 twips
    // less that frame's height), whatever the real frame; the lists above.
    QVERIFY(qAbs(v[0].toInt() - v[1].toInt() - (700 / 15 - Form::CorniceAltezza)) <= 1);
    QVERIFY(v[2].toInt() <= v[1].toInt());
    // 10700 × 7000 twips outside, less the assumed frame.
    QCOMPARE(v.mid(4).join(u' '), QStringLiteral("%1 by %2")
                                      .arg(714 - Form::CorniceLarghezza)
                                      .arg(467 - Form::CorniceAltezza));
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("ZELTEST_FIGLIO"))
        return Figlio();
    TestCornici t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "test_cornici.moc"
