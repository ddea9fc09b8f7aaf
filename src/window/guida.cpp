/*
 * Builds the window and handles its closing. The constructor creates the front end and the
 * executor before the run, because the run takes both by reference along with the window's public
 * state fields. It then creates the controls, fixes the tab order, sets accessible names, wires
 * the events and sets up the copy menus, in that order, since each later step uses widgets made by
 * creaControlli. Form_Load fills the choice lists and the inputs from the INI file. A close stops
 * any save and, while a run is active, is put off.
 */
#include "window/guida.h"

#include "run/modi_connessione.h"
#include "settings/impostazioni.h"
#include "toolkit/twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QProgressDialog>
#include <QTableView>

// The icon lives in the library's resources, which a static library must
// register itself.
static void CaricaRisorse() { Q_INIT_RESOURCE(risorse); }

namespace {

const QString Rilascio = QStringLiteral("2023-04-27");
const QString IndirizzoWeb = QStringLiteral("www.zelbrontica.example");

// Positions are in twips and become pixels through twips::APixel. They are relative to the
// control's parent widget, so a child of a frame is placed from the frame's corner, not the
// window's.
void Posiziona(Controllo& c, float left, float top, float width, float height) {
    c.widget()->setGeometry(twips::APixel(left), twips::APixel(top), twips::APixel(width),
                            twips::APixel(height));
}

// The TypeWriter style hint lets Qt choose some monospace face when Courier New is missing.
QFont FontElenchi() {
    QFont f(QStringLiteral("Courier New"));
    f.setPointSizeF(8.25);
    f.setWeight(QFont::Normal);
    f.setStyleHint(QFont::TypeWriter);
    return f;
}

// The dialog font: a compact sans serif, so that the captions fit the
// controls drawn for it.
QFont FontDialogo() {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPointSizeF(8.25);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

// The font goes on both the view and the model. Each row is sized to the font's line height plus
// one pixel rather than to the header's default section size.
void ImpostaElenco(ListBox& l) {
    const QFont f = FontElenchi();
    l.vista()->setFont(f);
    l.modello().setFont(f);
    l.vista()->verticalHeader()->setDefaultSectionSize(QFontMetrics(f).height() + 1);
}

} // namespace

// The member order in the header makes fronte_ and esecutore_ exist before corsa_ takes them. The
// StatoCorsa fields are declared earlier still, so the run gets live references, not empty ones.
Guida::Guida(QWidget* parent)
    : Form(parent),
      fronte_(txtSTATUS, lstCAMPI, lstDATI, lblCAMPI, lblDATI, frmELABORAZIONE, sDATI),
      corsa_(fronte_, esecutore_, StatoCorsa{cnAS400, rsAS400, nCAMPI, sCAMPI, nRECORD, bSTOP}) {
    setObjectName(QStringLiteral("Guida"));
    // Registration has to come before setWindowIcon, because the icon path points into these
    // resources.
    CaricaRisorse();
    setFont(FontDialogo());
    setWindowIcon(QIcon(QStringLiteral(":/risorse/zelbrontica.png")));
    resize(twips::APixel(10455), twips::APixel(6420));
    dimensioneMinima();
    // Everything from here on needs the controls, so creaControlli comes first. preparaCopia, for
    // example, attaches its menus to the lists' views.
    creaControlli();
    ordineTabulazione();
    nomiAccessibili();
    collegaEventi();
    preparaCopia();
}

Guida::~Guida() {
    // A save under way writes nothing more.
    salvataggio_.cancel();
    // Waiting holds the window until the pool task has seen the cancellation. The task checks for
    // it on each progress report, so the watcher is never destroyed under a running save.
    salvataggio_.waitForFinished();
}

void Guida::creaControlli() {
    // Label2 lies under frmAS400, which is created after it and drawn above.
    // Never seen, it is hidden too, so that no screen reader finds it.
    Label2.crea(this, QStringLiteral("Label2"), QStringLiteral("SQL"));
    Posiziona(Label2, 240, 1680, 735, 255);
    Label2.setVisible(false);

    frmAS400.crea(this, QStringLiteral("frmAS400"), QStringLiteral("Connessione AS400"));
    Posiziona(frmAS400, 240, 240, 5895, 1935);
    QWidget* as400 = frmAS400.widget();
    Label1.crea(as400, QStringLiteral("Label1"), QStringLiteral("ODBC"));
    Posiziona(Label1, 120, 360, 735, 255);
    txtODBC.crea(as400, QStringLiteral("txtODBC"), false);
    sorgentiODBC.collega(txtODBC);
    Posiziona(txtODBC, 960, 360, 1575, 285);
    Label3.crea(as400, QStringLiteral("Label3"), QStringLiteral("Sistema"));
    Posiziona(Label3, 120, 720, 735, 255);
    txtSISTEMA.crea(as400, QStringLiteral("txtSISTEMA"), false);
    Posiziona(txtSISTEMA, 960, 720, 1575, 285);
    lblAS400UTENTE.crea(as400, QStringLiteral("lblAS400UTENTE"), QStringLiteral("Utente"));
    Posiziona(lblAS400UTENTE, 120, 1080, 735, 255);
    txtAS400UTENTE.crea(as400, QStringLiteral("txtAS400UTENTE"), false);
    Posiziona(txtAS400UTENTE, 960, 1080, 1575, 285);
    // The user and password fields take at most 10 characters each.
    txtAS400UTENTE.setMaxLength(10);
    lblAS400PASSWORD.crea(as400, QStringLiteral("lblAS400PASSWORD"), QStringLiteral("Password"));
    Posiziona(lblAS400PASSWORD, 120, 1440, 735, 255);
    txtAS400PASSWORD.crea(as400, QStringLiteral("txtAS400PASSWORD"), false);
    Posiziona(txtAS400PASSWORD, 960, 1440, 1575, 285);
    txtAS400PASSWORD.setMaxLength(10);
    Label4.crea(as400, QStringLiteral("Label4"), QStringLiteral("Modalità"));
    Posiziona(Label4, 2760, 360, 1575, 255);
    cmbMODO.crea(as400, QStringLiteral("cmbMODO"));
    Posiziona(cmbMODO, 4440, 360, 1215, 315);
    Label5.crea(as400, QStringLiteral("Label5"), QStringLiteral("Connection Timeout"));
    Posiziona(Label5, 2760, 720, 1575, 255);
    cmbConnectionTimeout.crea(as400, QStringLiteral("cmbConnectionTimeout"));
    Posiziona(cmbConnectionTimeout, 4440, 720, 1215, 315);
    Label6.crea(as400, QStringLiteral("Label6"), QStringLiteral("Command Timeout"));
    Posiziona(Label6, 2760, 1080, 1575, 255);
    cmbCommandTimeout.crea(as400, QStringLiteral("cmbCommandTimeout"));
    Posiziona(cmbCommandTimeout, 4440, 1080, 1215, 315);

    frmSQL.crea(this, QStringLiteral("frmSQL"), QStringLiteral("Statement SQL"));
    Posiziona(frmSQL, 6480, 240, 3735, 1935);
    txtSQL.crea(frmSQL.widget(), QStringLiteral("txtSQL"), true);
    Posiziona(txtSQL, 120, 360, 3375, 1485);

    cmdAPRI.crea(this, QStringLiteral("cmdAPRI"), QStringLiteral("elabora"));
    Posiziona(cmdAPRI, 240, 2280, 1215, 375);
    cmdSTOP.crea(this, QStringLiteral("cmdSTOP"), QStringLiteral("arresta"));
    Posiziona(cmdSTOP, 1560, 2280, 1215, 375);
    cmdSTOP.setEnabled(false);
    chkLIST.crea(this, QStringLiteral("chkLIST"), QStringLiteral("Paginazione Dati"));
    Posiziona(chkLIST, 4320, 2280, 1815, 375);

    // The results frame starts hidden. FronteFinestra::Inizio shows it when a run starts, and
    // Errore hides it again. risultatoDellaCorsa reads its visibility to decide whether the last
    // run left anything to copy.
    frmELABORAZIONE.crea(this, QStringLiteral("frmELABORAZIONE"), QString());
    Posiziona(frmELABORAZIONE, 240, 2760, 9975, 3375);
    QWidget* elab = frmELABORAZIONE.widget();
    txtSTATUS.crea(elab, QStringLiteral("txtSTATUS"), false);
    Posiziona(txtSTATUS, 240, 360, 5775, 285);
    txtSTATUS.setReadOnly(true);
    txtSTATUS.setDifferito(true);
    lblCAMPI.crea(elab, QStringLiteral("lblCAMPI"), QStringLiteral("Campi"));
    Posiziona(lblCAMPI, 240, 840, 1935, 255);
    lstCAMPI.crea(elab, QStringLiteral("lstCAMPI"));
    Posiziona(lstCAMPI, 240, 1080, 1935, 1950);
    ImpostaElenco(lstCAMPI);
    lblDATI.crea(elab, QStringLiteral("lblDATI"), QStringLiteral("Dati"));
    Posiziona(lblDATI, 2280, 840, 3735, 255);
    lstDATI.crea(elab, QStringLiteral("lstDATI"));
    Posiziona(lstDATI, 2280, 1080, 3735, 1950);
    ImpostaElenco(lstDATI);
    frmELABORAZIONE.setVisible(false);

    // The three frames take no focus, so Tab passes straight to the controls inside them.
    for (Controllo* c : {static_cast<Controllo*>(&frmAS400), static_cast<Controllo*>(&frmSQL),
                         static_cast<Controllo*>(&frmELABORAZIONE)}) {
        c->widget()->setFocusPolicy(Qt::NoFocus);
    }
}

void Guida::ordineTabulazione() {
    const QList<QWidget*> ordine = {
        txtODBC.widget(),           txtSISTEMA.widget(), txtAS400UTENTE.widget(),
        txtAS400PASSWORD.widget(),  cmbMODO.widget(),    cmbConnectionTimeout.widget(),
        cmbCommandTimeout.widget(), txtSQL.widget(),     chkLIST.widget(),
        cmdAPRI.widget(),           cmdSTOP.widget(),    lstCAMPI.widget(),
        lstDATI.widget(),           txtSTATUS.widget()};
    // Each widget is chained to the one after it, so 14 widgets make 13 pairs and Tab follows the
    // list from txtODBC to txtSTATUS.
    for (qsizetype i = 1; i < ordine.size(); ++i) {
        QWidget::setTabOrder(ordine[i - 1], ordine[i]);
    }
    // Only the two lists change here, to StrongFocus, so that they take focus by click as well as
    // by Tab. Every other widget keeps its current policy.
    for (QWidget* w : ordine) {
        w->setFocusPolicy(w == lstCAMPI.widget() || w == lstDATI.widget() ? Qt::StrongFocus
                                                                          : w->focusPolicy());
    }
    // The buttons and the checkbox also get StrongFocus explicitly, whatever their default policy
    // is.
    cmdAPRI.widget()->setFocusPolicy(Qt::StrongFocus);
    cmdSTOP.widget()->setFocusPolicy(Qt::StrongFocus);
    chkLIST.widget()->setFocusPolicy(Qt::StrongFocus);
    txtODBC.widget()->setFocus(Qt::OtherFocusReason);
}

void Guida::collegaEventi() {
    // Focus on txtODBC runs its own handler first and then offers the data source names.
    txtODBC.GotFocus = [this] {
        txtODBC_GotFocus();
        OffriSorgenti();
    };
    txtSISTEMA.GotFocus = [this] { txtSISTEMA_GotFocus(); };
    txtSQL.GotFocus = [this] { txtSQL_GotFocus(); };
    txtAS400UTENTE.GotFocus = [this] { txtAS400UTENTE_GotFocus(); };
    txtAS400PASSWORD.GotFocus = [this] { txtAS400PASSWORD_GotFocus(); };
    txtODBC.LostFocus = [this] { txtODBC_LostFocus(); };
    txtAS400UTENTE.LostFocus = [this] { txtAS400UTENTE_LostFocus(); };
    txtAS400PASSWORD.LostFocus = [this] { txtAS400PASSWORD_LostFocus(); };
    cmdAPRI.Click = [this] { cmdAPRI_Click(); };
    cmdSTOP.Click = [this] { cmdSTOP_Click(); };
    chkLIST.Click = [this] { chkLIST_Click(); };
    lstDATI.Click = [this] { lstDATI_Click(); };
    // corsaFinita runs only when the run emits Finita, not when cmdSTOP is clicked.
    connect(&corsa_, &Corsa::Finita, this, [this] { corsaFinita(); });
}

void Guida::Form_Load() {
    setCaption(QStringLiteral("Zelbrontica - Rilascio: ") + Rilascio + QStringLiteral(" (") +
               IndirizzoWeb + QStringLiteral(") "));

    // Data paging starts switched on.
    chkLIST.setValue(1);

    // The default mode comes from ModiConnessione().front(), so that list must never be empty.
    for (const ModoConnessione& modo : ModiConnessione()) {
        cmbMODO.AddItem(modo.nome);
    }
    // The first entry of each timeout list (15 and 30) is also the default read below when the INI
    // file has no value.
    for (const char* s : {"15", "30", "60", "120"}) {
        cmbConnectionTimeout.AddItem(QString::fromLatin1(s));
    }
    for (const char* s : {"30", "60", "90", "120"}) {
        cmbCommandTimeout.AddItem(QString::fromLatin1(s));
    }

    // Every input is read from the Parametri section. A missing key gives an empty text, the first
    // connection mode, or 15 or 30 seconds.
    const QString& ini = Inizio::FileINI;
    const QString sezione = QStringLiteral("Parametri");
    txtODBC.setText(Inizio::LeggiINI(ini, sezione, QStringLiteral("ODBC"), QString()));
    txtSISTEMA.setText(Inizio::LeggiINI(ini, sezione, QStringLiteral("Sistema"), QString()));
    txtSQL.setText(Inizio::LeggiINI(ini, sezione, QStringLiteral("Statement"), QString()));
    txtAS400UTENTE.setText(Inizio::LeggiINI(ini, sezione, QStringLiteral("Utente"), QString()));
    txtAS400PASSWORD.setText(Inizio::LeggiINI(ini, sezione, QStringLiteral("Password"), QString()));
    cmbMODO.setText(
        Inizio::LeggiINI(ini, sezione, QStringLiteral("Modalità"), ModiConnessione().front().nome));
    cmbConnectionTimeout.setText(
        Inizio::LeggiINI(ini, sezione, QStringLiteral("ConnectionTimeout"), QStringLiteral("15")));
    cmbCommandTimeout.setText(
        Inizio::LeggiINI(ini, sezione, QStringLiteral("CommandTimeout"), QStringLiteral("30")));
}

void Guida::closeEvent(QCloseEvent* e) {
    // The save is cancelled and waited for only while it runs, so no pool thread is still writing
    // once the window has closed.
    if (salvataggio_.isRunning()) {
        salvataggio_.cancel();
        salvataggio_.waitForFinished();
    }
    if (corsa_.InCorso()) {
        // The run ends first; the window closes when it reports its end.
        corsa_.Chiudi();
        // A connection being opened cannot be interrupted: the window goes
        // at once, the program once the attempt ends. A message box still
        // open keeps the window until it is answered.
        if (!QApplication::activeModalWidget()) {
            hide();
        }
        // Ignoring the event keeps the window object alive and leaves Chiusa unsent until the run
        // has ended.
        e->ignore();
        return;
    }
    e->accept();
    // Chiusa is emitted only when a close is accepted, which happens only when no run is in
    // progress.
    emit Chiusa();
}
