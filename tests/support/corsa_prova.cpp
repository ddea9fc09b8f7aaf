/*
 * Helpers that drive the Guida window as a user would for the run tests. They fill the mode,
 * source, user, password and SQL fields, click "elabora" and process events until the run ends.
 * They also schedule actions for when a condition or a status phase is reached, and read back list
 * rows and error text. Quando and AllaFase poll with a zero-interval timer owned by the window, so
 * their checks happen only while events are being processed, for example inside Elabora's wait.
 */
#include "support/corsa_prova.h"

#include <QPushButton>
#include <QTimer>

// Matches the whole status line, e.g. "Elaborazione Completata (SQL=3 sec - COUNT=0 sec - PAG.=1
// sec)". Because of \d*, an empty number also matches.
const QRegularExpression RigaFinale(QStringLiteral(
    "^Elaborazione Completata \\(SQL=\\d* sec - COUNT=\\d* sec - PAG\\.=\\d* sec\\)$"));

namespace {

// The inputs of a run in a mode whose source goes in `sorgente`.
void Riempi(Guida& g, const QString& modo, TextBox& sorgente, const QString& nome,
            const QString& sql, const QString& utente, const QString& password) {
    g.cmbMODO.setText(modo);
    sorgente.setText(nome);
    g.txtAS400UTENTE.setText(utente);
    g.txtAS400PASSWORD.setText(password);
    g.txtSQL.setText(sql);
}

} // namespace

void Inserisci(Guida& g, const QString& dsn, const QString& sql, const QString& utente,
               const QString& password) {
    // Mode ODBC takes its data source in txtODBC. InserisciIbmi instead puts the system into
    // txtSISTEMA under mode OLEDB.
    Riempi(g, QStringLiteral("ODBC"), g.txtODBC, dsn, sql, utente, password);
}

void InserisciIbmi(Guida& g, const QString& sistema, const QString& sql, const QString& utente,
                   const QString& password) {
    Riempi(g, QStringLiteral("OLEDB"), g.txtSISTEMA, sistema, sql, utente, password);
}

// Empty when the variable is unset, so the default arguments built from these are empty too.
QString UtentePg() { return qEnvironmentVariable("ZEL_PG_USER"); }
QString PasswordPg() { return qEnvironmentVariable("ZEL_PG_PASSWORD"); }

void InserisciPg(Guida& g, const QString& sql, const QString& dsn, const QString& utente,
                 const QString& password) {
    Inserisci(g, dsn, sql, utente, password);
}

void Elabora(Guida& g) {
    g.cmdAPRI.pulsante()->click();
    // Longer than any run of the tests (the slowest waits out a two-minute
    // connection time-out), shorter than the suite's limit per test.
    constexpr int AttesaMassimaMs = 500 * 1000;
    // qWaitFor processes events between checks, so the run, its timers and any Quando actions keep
    // going. It returns false only if the time limit passes with the run still busy.
    if (!QTest::qWaitFor([&g] { return !g.InElaborazione(); }, AttesaMassimaMs)) {
        // QFAIL returns from Elabora only, so the calling test continues unless it checks the
        // failure, as CONTROLLA does.
        QFAIL("La corsa non è finita.");
    }
}

void Quando(Guida& g, std::function<bool()> condizione, std::function<void()> azione, int ritardo) {
    // Parented to the window, so the timer is deleted along with it even if the condition never
    // holds.
    auto* t = new QTimer(&g);
    t->setInterval(0);
    QObject::connect(t, &QTimer::timeout, t, [&g, t, condizione, azione, ritardo] {
        if (!condizione()) {
            return;
        }
        // Stopped first so that a condition that stays true cannot trigger the action again.
        // deleteLater is used because this code runs inside the timer's own timeout handler.
        t->stop();
        t->deleteLater();
        if (ritardo == 0) {
            azione();
        } else {
            // With &g as the context, the delayed action is dropped if the window is destroyed
            // first.
            QTimer::singleShot(ritardo, &g, azione);
        }
    });
    t->start();
}

void AllaFase(Guida& g, const QString& fase, std::function<void()> azione, int ritardo) {
    Quando(
        g, [&g, fase] { return g.txtSTATUS.Text().startsWith(fase); }, std::move(azione), ritardo);
}

// Sends real press and release events, unlike calling click() on the button, so the widget's own
// mouse handling runs.
void ClickVero(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

QStringList Righe(const ListBox& l) {
    QStringList r;
    for (qsizetype i = 0; i < l.ListCount(); ++i) {
        r << l.List(i);
    }
    return r;
}

QString TestoErrore(const QString& connessione, const QString& sql, const QString& errore) {
    // The parts are separated by blank lines written as CRLF pairs.
    return QStringLiteral("Errori Durante Elaborazione\r\n\r\nStringa di Connessione: ") +
           connessione + QStringLiteral("\r\n\r\nStringa di Elaborazione: ") + sql +
           QStringLiteral("\r\n\r\nErrore: ") + errore;
}

void ControllaRiposo(Guida& g) {
    QVERIFY(!g.InElaborazione());
    QVERIFY(g.cmdAPRI.Enabled());
    QVERIFY(!g.cmdSTOP.Enabled());
}
