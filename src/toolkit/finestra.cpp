// The controls but the text box (casella_testo.cpp), and the message box.
#include "toolkit/finestra.h"

#include "toolkit/accessibile.h"
#include "toolkit/didascalia.h"
#include "toolkit/modello_righe.h"
#include "toolkit/twips.h"
#include "toolkit/vista_elenco.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>

// ---- Controllo ----

float Controllo::Left() const { return twips::DaPixel(w_->x()); }
float Controllo::Top() const { return twips::DaPixel(w_->y()); }
float Controllo::Width() const { return twips::DaPixel(w_->width()); }
float Controllo::Height() const { return twips::DaPixel(w_->height()); }
// Each setter converts its twips to pixels with twips::APixel and changes only its own coordinate
// or dimension, keeping the widget's other one as it stands.
void Controllo::setLeft(float v) { w_->move(twips::APixel(v), w_->y()); }
void Controllo::setTop(float v) { w_->move(w_->x(), twips::APixel(v)); }
void Controllo::setWidth(float v) { w_->resize(twips::APixel(v), w_->height()); }
void Controllo::setHeight(float v) { w_->resize(w_->width(), twips::APixel(v)); }
// Reads the widget's own hidden flag, so a control inside a hidden container still reports as
// visible unless it was hidden itself.
bool Controllo::Visible() const { return !w_->isHidden(); }
void Controllo::setVisible(bool v) { w_->setVisible(v); }
bool Controllo::Enabled() const { return w_->isEnabled(); }
void Controllo::setEnabled(bool v) { w_->setEnabled(v); }
QString Controllo::ToolTipText() const { return w_->toolTip(); }
void Controllo::setToolTipText(const QString& testo) { w_->setToolTip(testo); }

void Controllo::setNomeAccessibile(const QString& nome) {
    w_->setAccessibleName(nome);
    // An editable combo box types into a field of its own.
    if (auto* c = qobject_cast<QComboBox*>(w_.data()); c && c->lineEdit()) {
        c->lineEdit()->setAccessibleName(nome);
    }
}

// ---- ComboBox ----

void ComboBox::crea(QWidget* contenitore, const QString& nome) {
    InstallaAccessibilita();
    auto* c = new QComboBox(contenitore);
    // Editable so any text can be typed; NoInsert keeps typed text out of the item list when Enter
    // is pressed.
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setObjectName(nome);
    collega(c);
}

QComboBox* ComboBox::combo() const { return static_cast<QComboBox*>(widget()); }
void ComboBox::AddItem(const QString& voce) { combo()->addItem(voce); }
QString ComboBox::Text() const { return combo()->currentText(); }

void ComboBox::setText(const QString& testo) {
    // An exact, case-sensitive match gives its index; a text not in the list gives -1, which
    // clears the current item, and setEditText then shows the text in the field either way.
    const int i = combo()->findText(testo, Qt::MatchExactly | Qt::MatchCaseSensitive);
    combo()->setCurrentIndex(i);
    combo()->setEditText(testo);
}

// ---- CheckBox ----

void CheckBox::crea(QWidget* contenitore, const QString& nome, const QString& testo) {
    auto* c = new QCheckBox(testo, contenitore);
    c->setObjectName(nome);
    // Clicks only alternate between checked and unchecked; the partial state comes only from
    // setValue(2).
    c->setTristate(false);
    AdattaDidascalia(c);
    // toggled follows every change of the checked state, a change made by setValue as well as a
    // click, so both raise Click; the checkbox as context ends the connection with it.
    QObject::connect(c, &QCheckBox::toggled, c, [this] {
        if (Click) {
            Click();
        }
    });
    collega(c);
}

QCheckBox* CheckBox::casella() const { return static_cast<QCheckBox*>(widget()); }

// 0 unchecked, 1 checked, 2 partial; setValue maps back the same way, and any other number, say 5,
// sets unchecked, after which Value() gives 0.
int CheckBox::Value() const {
    switch (casella()->checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

void CheckBox::setValue(int v) {
    casella()->setCheckState(v == 1 ? Qt::Checked : v == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

// ---- CommandButton ----

void CommandButton::crea(QWidget* contenitore, const QString& nome, const QString& testo) {
    auto* b = new QPushButton(testo, contenitore);
    b->setObjectName(nome);
    // Without auto-default, a focused button is not clicked by Enter pressed elsewhere in the
    // window.
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, b, [this] {
        if (Click) {
            Click();
        }
    });
    collega(b);
}

QPushButton* CommandButton::pulsante() const { return static_cast<QPushButton*>(widget()); }

// ---- Label, Frame ----

void Label::crea(QWidget* contenitore, const QString& nome, const QString& testo) {
    auto* l = new QLabel(testo, contenitore);
    l->setObjectName(nome);
    // Plain text, so a caption holding '<' is shown as written and never read as markup.
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    AdattaDidascalia(l);
    collega(l);
}

QString Label::Caption() const { return static_cast<QLabel*>(widget())->text(); }
void Label::setCaption(const QString& testo) {
    static_cast<QLabel*>(widget())->setText(testo);
    // The caption is fitted again here because the fitter reacts by itself only to resizes and
    // font changes.
    AdattaDidascalia(widget());
    // A control attached with setBuddy keeps its accessible name in step with the caption.
    if (buddy_) {
        buddy_->setNomeAccessibile(testo);
    }
}

void Label::setBuddy(Controllo& c) {
    // The label's mnemonic then moves focus to `c`, and the control is named by the caption it
    // already has.
    buddy_ = &c;
    static_cast<QLabel*>(widget())->setBuddy(c.widget());
    c.setNomeAccessibile(Caption());
}

void Frame::crea(QWidget* contenitore, const QString& nome, const QString& titolo) {
    auto* g = new QGroupBox(titolo, contenitore);
    g->setObjectName(nome);
    // The group box fills its own background instead of letting the container show through.
    g->setAutoFillBackground(true);
    collega(g);
}

QGroupBox* Frame::riquadro() const { return static_cast<QGroupBox*>(widget()); }

// ---- ListBox ----

void ListBox::crea(QWidget* contenitore, const QString& nome) {
    auto* v = new VistaElenco(contenitore);
    v->setObjectName(nome);
    // Parented to the view, the model is destroyed with it.
    modello_ = new ModelloRighe(v);
    v->setModel(modello_);
    v->setShowGrid(false);
    v->setWordWrap(false);
    // A row too long for the width is cut at the edge, with no ellipsis.
    v->setTextElideMode(Qt::ElideNone);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    v->horizontalHeader()->hide();
    // With both headers hidden, the last column is stretched so a row spans the whole width.
    v->horizontalHeader()->setStretchLastSection(true);
    v->verticalHeader()->hide();
    v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row heights stay fixed, and a minimum of one pixel lets rows be set lower than the style's
    // default.
    v->verticalHeader()->setMinimumSectionSize(1);
    // A row is chosen when it becomes selected (a click, a movement key, or
    // the program); the current row alone, as a focus frame, is no choice.
    QObject::connect(v->selectionModel(), &QItemSelectionModel::selectionChanged, v,
                     [this](const QItemSelection& scelta) {
                         // `scelta` holds only the rows newly selected; a change that only
                         // deselects gives an empty range and raises no Click.
                         if (!scelta.isEmpty() && Click) {
                             Click();
                         }
                     });
    collega(v);
}

QTableView* ListBox::vista() const { return static_cast<QTableView*>(widget()); }
ModelloRighe& ListBox::modello() const { return *modello_; }

void ListBox::Clear() { modello_->Svuota(); }
void ListBox::AddItem(QStringView riga) { modello_->Aggiungi(riga); }
qsizetype ListBox::ListCount() const { return modello_->Conteggio(); }
void ListBox::UsaFonte(std::function<QString(qsizetype)> fonte) {
    modello_->UsaFonte(std::move(fonte));
}
void ListBox::AddItemDaFonte() { modello_->AggiungiDaFonte(); }
void ListBox::Refresh() { modello_->Annuncia(); }
QString ListBox::List(qsizetype i) const { return modello_->Riga(i); }

qsizetype ListBox::ListIndex() const {
    const QItemSelection scelta = vista()->selectionModel()->selection();
    // Single selection leaves at most one row selected; with none, the result is -1.
    return scelta.isEmpty() ? -1 : scelta.constFirst().top();
}

void ListBox::setListIndex(qsizetype i) {
    modello_->Annuncia();
    // An index out of range, such as -1 or ListCount(), clears both the current row and the
    // selection.
    if (i < 0 || i >= ListCount()) {
        vista()->selectionModel()->clearCurrentIndex();
        vista()->clearSelection();
        return;
    }
    const QModelIndex indice = modello_->index(static_cast<int>(i));
    // ClearAndSelect selects the row, which raises Click through selectionChanged, and scrollTo
    // brings it into view.
    vista()->selectionModel()->setCurrentIndex(indice, QItemSelectionModel::ClearAndSelect);
    vista()->scrollTo(indice);
}

// ---- services ----

void MsgBox(const QString& prompt, int stile, const QString& titolo) {
    QMessageBox::Icon icona = QMessageBox::NoIcon;
    // Bits 0x70 choose the icon: 16 critical, 32 question, 48 warning, 64 information; e.g. 48
    // with other bits set still gives a warning, and any other value gives no icon. The only
    // button is OK, whatever `stile` holds.
    switch (stile & 0x70) {
    case 16:
        icona = QMessageBox::Critical;
        break;
    case 32:
        icona = QMessageBox::Question;
        break;
    case 48:
        icona = QMessageBox::Warning;
        break;
    case 64:
        icona = QMessageBox::Information;
        break;
    default:
        break;
    }
    QString mostrato = prompt;
    mostrato.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // A prompt that would not fit the screen (a statement of a megabyte) is
    // shortened; the whole text stays readable under "Show Details".
    constexpr qsizetype MassimoMostrato = 2000;
    QString dettagli;
    // E.g. a 5000-character prompt shows its first 2000 characters and an ellipsis, while the
    // details hold all 5000.
    if (mostrato.size() > MassimoMostrato) {
        dettagli = mostrato;
        mostrato = mostrato.left(MassimoMostrato) + QStringLiteral("…");
    }
    // Parented to the active window, and exec() returns only when the box is closed.
    QMessageBox box(icona, titolo, mostrato, QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("MsgBox"));
    box.setTextFormat(Qt::PlainText);
    if (!dettagli.isEmpty()) {
        box.setDetailedText(dettagli);
    }
    // The property keeps the prompt as it was passed, with its "\r\n" breaks and at full length.
    box.setProperty("prompt", prompt);
    box.exec();
}
