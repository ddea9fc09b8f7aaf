// The window under the desktop's choices: a light or a dark palette with
// the fields the program paints, and dialog fonts wider than the layout's.
#include "support/finestra_prova.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTest>

namespace {

double Luma(const QColor& c) { return 0.299 * c.redF() + 0.587 * c.greenF() + 0.114 * c.blueF(); }

// Pixels of a widget's inside whose luma is half the scale from `sfondo`'s.
int PixelLeggibili(QWidget* w, const QColor& sfondo) {
    const QImage im = w->grab(w->rect().adjusted(4, 4, -4, -4)).toImage();
    int n = 0;
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x)
            n += qAbs(Luma(im.pixelColor(x, y)) - Luma(sfondo)) > 0.5;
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
};

void TestGuidaAspetto::campiDipinti_data() {
    QTest::addColumn<QColor>("finestra"); // the palette's window and text colours
    QTest::addColumn<QColor>("testo");
    QTest::addColumn<uint>("colore"); // painted, 0x00BBGGRR
    for (const uint colore : {0xFFFFu, 0xFFFFFFu}) {
        QTest::addRow("chiara %x", colore) << QColor(0xefefef) << QColor(Qt::black) << colore;
        QTest::addRow("scura %x", colore) << QColor(0x2b2b2b) << QColor(0xeeeeee) << colore;
    }
}

// The run request paints the required fields yellow or white: their text
// stays readable on any palette, and the rest keeps the desktop's colours.
void TestGuidaAspetto::campiDipinti() {
    QFETCH(QColor, finestra);
    QFETCH(QColor, testo);
    QFETCH(uint, colore);
    QPalette tavolozza(testo, finestra, finestra, finestra, finestra, testo, finestra);
    tavolozza.setColor(QPalette::Base, finestra.darker(120));
    QApplication::setPalette(tavolozza);
    FinestraProva p;
    Guida& g = p.apri();
    g.cmdAPRI.widget()->setFocus(); // no caret in the fields
    const QColor sfondo(int(colore & 0xFF), int((colore >> 8) & 0xFF), int((colore >> 16) & 0xFF));
    for (TextBox* t : {&g.txtODBC, &g.txtSQL}) {
        t->setBackColor(colore);
        const int vuoto = PixelLeggibili(t->widget(), sfondo);
        t->setText(QStringLiteral("ZELDEMO WWW"));
        QVERIFY2(PixelLeggibili(t->widget(), sfondo) - vuoto > 30,
                 qPrintable(t->widget()->objectName()));
    }
    const QImage riquadro = g.frmAS400.widget()->grab().toImage();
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

// Where the dialog font is wider than the layout's, no caption is cut; one
// that fits keeps the font's own size.
void TestGuidaAspetto::didascalieIntere() {
    QFETCH(QString, famiglia);
    QFETCH(double, punti);
    FinestraProva p;
    Guida& g = p.apri();
    QFont f(famiglia);
    f.setPointSizeF(punti);
    g.setFont(f);
    QCoreApplication::processEvents();
    g.lblDATI.setCaption(QStringLiteral("Dati (1234567 records)"));
    for (QWidget* w : g.findChildren<QWidget*>()) {
        if (qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w))
            QVERIFY2(w->sizeHint().width() <= w->width(), qPrintable(w->objectName()));
    }
    QCOMPARE(g.Label1.widget()->font().pointSizeF(), punti);
}

QTEST_MAIN(TestGuidaAspetto)
#include "test_guida_aspetto.moc"
