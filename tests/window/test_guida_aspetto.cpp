// How the window looks under the desktop's choices: a light or a dark
// palette with the fields the program paints, a dialog font wider than the
// one the layout was drawn for, and the minimum size the window system is
// told.
#include "support/finestra_prova.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

QPalette Scura() {
    QPalette p;
    const QColor fondo(0x2b, 0x2b, 0x2b), testo(0xee, 0xee, 0xee);
    p.setColor(QPalette::Window, fondo);
    p.setColor(QPalette::WindowText, testo);
    p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    p.setColor(QPalette::AlternateBase, fondo);
    p.setColor(QPalette::Text, testo);
    p.setColor(QPalette::Button, fondo);
    p.setColor(QPalette::ButtonText, testo);
    p.setColor(QPalette::PlaceholderText, QColor(0x88, 0x88, 0x88));
    return p;
}

double Luma(const QColor& c) { return 0.299 * c.redF() + 0.587 * c.greenF() + 0.114 * c.blueF(); }

// Pixels of `immagine` whose luma differs from `sfondo`'s by more than half
// the scale: the text drawn on it.
int PixelLeggibili(const QImage& immagine, const QColor& sfondo) {
    int n = 0;
    for (int y = 0; y < immagine.height(); ++y) {
        for (int x = 0; x < immagine.width(); ++x) {
            n += qAbs(Luma(immagine.pixelColor(x, y)) - Luma(sfondo)) > 0.5;
        }
    }
    return n;
}

} // namespace

class TestGuidaAspetto : public QObject {
    Q_OBJECT
  private slots:
    void cleanup() { QApplication::setPalette(QPalette()); }
    void campiDipinti_data();
    void campiDipinti();
    void didascalieIntere_data();
    void didascalieIntere();
    void minimo();
};

void TestGuidaAspetto::campiDipinti_data() {
    QTest::addColumn<bool>("scura");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<uint>("colore"); // 0x00BBGGRR
    for (const bool scura : {false, true}) {
        for (const char* campo : {"txtODBC", "txtSQL"}) {
            for (const uint colore : {0xFFFFu, 0xFFFFFFu}) {
                QTest::addRow("%s %s %s", scura ? "scura" : "chiara", campo,
                              colore == 0xFFFF ? "giallo" : "bianco")
                    << scura << QString::fromLatin1(campo) << colore;
            }
        }
    }
}

// The run request paints the required fields yellow or white: their text
// stays readable on any palette, and what the program does not paint keeps
// the desktop's colours.
void TestGuidaAspetto::campiDipinti() {
    QFETCH(bool, scura);
    QFETCH(QString, campo);
    QFETCH(uint, colore);
    if (scura) {
        QApplication::setPalette(Scura());
    }
    FinestraProva p;
    Guida& g = p.apri();
    TextBox& t = campo == u"txtODBC" ? g.txtODBC : g.txtSQL;
    g.cmdAPRI.widget()->setFocus(); // no caret
    t.setBackColor(colore);
    const QColor sfondo(int(colore & 0xFF), int((colore >> 8) & 0xFF), int((colore >> 16) & 0xFF));
    // Inside the field's border: what the text adds to the empty field.
    const QRect dentro = t.widget()->rect().adjusted(4, 4, -4, -4);
    const int vuoto = PixelLeggibili(t.widget()->grab(dentro).toImage(), sfondo);
    t.setText(QStringLiteral("ZELDEMO WWW"));
    const int scritto = PixelLeggibili(t.widget()->grab(dentro).toImage(), sfondo);
    QVERIFY2(scritto - vuoto > 30,
             qPrintable(QStringLiteral("%1 pixel leggibili su %2").arg(scritto).arg(vuoto)));
    // The connection frame, unpainted, keeps the palette's window colour
    // (the style shades it a little).
    const QImage riquadro = g.frmAS400.widget()->grab().toImage();
    const QColor finestra = QApplication::palette().color(QPalette::Window);
    QVERIFY(qAbs(Luma(riquadro.pixelColor(riquadro.width() - 3, riquadro.height() / 2)) -
                 Luma(finestra)) < 0.05);
}

void TestGuidaAspetto::didascalieIntere_data() {
    QTest::addColumn<QString>("famiglia");
    QTest::addColumn<double>("punti");
    QTest::newRow("come disegnata") << QStringLiteral("Liberation Sans") << 8.25;
    QTest::newRow("più larga") << QStringLiteral("DejaVu Sans") << 8.25;
    QTest::newRow("assente") << QStringLiteral("Nessun Carattere Simile") << 8.25;
    QTest::newRow("più grande") << QStringLiteral("Liberation Sans") << 9.0;
}

// Where the dialog font is wider than the layout's, no caption is cut.
void TestGuidaAspetto::didascalieIntere() {
    QFETCH(QString, famiglia);
    QFETCH(double, punti);
    FinestraProva p;
    Guida& g = p.apri();
    QFont f(famiglia);
    f.setPointSizeF(punti);
    g.setFont(f);
    QCoreApplication::processEvents();
    g.lblCAMPI.setCaption(QStringLiteral("Campi (1234)"));
    g.lblDATI.setCaption(QStringLiteral("Dati (1234567 records)"));
    for (QWidget* w : g.findChildren<QWidget*>()) {
        if (qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w)) {
            QVERIFY2(w->sizeHint().width() <= w->width(), qPrintable(QStringLiteral("%1: %2 > %3")
                                                                         .arg(w->objectName())
                                                                         .arg(w->sizeHint().width())
                                                                         .arg(w->width())));
        }
    }
    // A caption that fits keeps the dialog font's own size.
    QCOMPARE(g.Label1.widget()->font().pointSizeF(), punti);
}

// The minimum outer size, 10700 × 7000 twips, reaches the window as the
// client area's minimum, frame left out.
void TestGuidaAspetto::minimo() {
    FinestraProva p;
    Guida& g = p.apri();
    const QSize atteso(714 - Form::CorniceLarghezza, 467 - Form::CorniceAltezza);
    QCOMPARE(g.minimumSize(), atteso);
    QVERIFY(g.windowHandle());
    QCOMPARE(g.windowHandle()->minimumSize(), atteso);
    g.resize(100, 100);
    QCOMPARE(g.size(), atteso);
}

QTEST_MAIN(TestGuidaAspetto)
#include "test_guida_aspetto.moc"
