// zelbrontica-cli: the window's run without a window, for scripts, cron and
// monitoring systems.
#include "comando/elenco_opzioni.h"
#include "comando/fronte_comando.h"
#include "comando/opzioni.h"
#include "comando/sorveglianza.h"
#include "comando/uscita.h"
#include "run/corsa.h"

#include <QMutex>
#include <clocale>
#include <cstdio>
#include <unistd.h>

namespace {

// The connection of the blocking call under way, for the signal handler:
// written before the call starts, on the thread the handler interrupts.
ado::Connection* nelBlocco = nullptr;

// Writes the command's output and gives its exit code; an end already
// writing its own (a signal, the time-out) has the last word.
int Esci(Uscita u, const QString& fileUscita = {}) {
    if (!sorveglianza::PrendiUscita())
        for (;;)
            pause();
    bool scritto = sorveglianza::ScriviTutto(STDERR_FILENO, u.err);
    scritto =
        (fileUscita.isEmpty() ? sorveglianza::ScriviTutto(STDOUT_FILENO, u.out)
                              : sorveglianza::ScriviFile(QFile::encodeName(fileUscita), u.out));
    if (!scritto && !fileUscita.isEmpty()) {
        const QByteArray m = "Impossibile scrivere il file " + QFile::encodeName(fileUscita) + '\n';
        sorveglianza::ScriviTutto(STDERR_FILENO, m);
    }
    return !scritto && u.codice == 0 ? 1 : u.codice;
}

// The ends of a command stopped before its run: the signal's, the
// time-out's, as the check's line in check mode.
sorveglianza::Fine FineAvvio(const Preliminari& p, sorveglianza::Motivo m) {
    using sorveglianza::Motivo;
    if (p.controllo) {
        const soglie::Esito e =
            m == Motivo::Scadenza
                ? soglie::Scadenza(p.statoTimeout, p.timeout.value_or(0), u"avvio")
                : soglie::Esito{soglie::Stato::Unknown,
                                QStringLiteral("elaborazione interrotta (avvio)")};
        return {soglie::RigaStato(e, {}).toUtf8() + '\n', {}, soglie::CodiceUscita(e.stato), {}};
    }
    if (m == Motivo::Scadenza)
        return {{}, "zelbrontica-cli: tempo massimo scaduto (avvio)\n", 5, {}};
    return {{},
            "zelbrontica-cli: elaborazione interrotta (avvio)\n",
            m == Motivo::Sigint ? 130 : 143,
            {}};
}

class Comando {
  public:
    explicit Comando(Opzioni o)
        : o_(std::move(o)), fronte_(sCAMPI_, bSTOP_),
          esecutore_([this] { primaDelBlocco(); }, [this] { dopoIlBlocco(); }),
          corsa_(fronte_, esecutore_,
                 StatoCorsa{cnAS400_, rsAS400_, nCAMPI_, sCAMPI_, nRECORD_, bSTOP_}) {
        esecutore_.QuandoNonInterrotta([this](const QString& d) { nonInterrotta(d); });
    }

    int Esegui() {
        if (o_.righe && !apriFileRighe()) {
            const QString m =
                QStringLiteral("Impossibile scrivere il file delle righe %1").arg(o_.fileRighe);
            if (o_.controllo)
                return Esci({soglie::RigaStato(soglie::ErroreUso(m), {}).toUtf8() + '\n',
                             {},
                             soglie::CodiceUscita(soglie::Stato::Unknown)});
            return Esci({{}, m.toUtf8() + '\n', 1});
        }
        if (!o_.controllo)
            for (const QString& avviso : o_.avvertenze)
                sorveglianza::ScriviTutto(STDERR_FILENO, (avviso + u'\n').toUtf8());
        sorveglianza::InCorsa(
            [this] {
                QMutexLocker blocco(&guardia_);
                if (attiva_)
                    attiva_->Cancel();
            },
            [] { return nelBlocco != nullptr && nelBlocco->CancelSenzaAttesa(); });
        fronte_.CaricaRighe(!o_.soloConteggio);
        fronte_.Avanzamento(isatty(STDERR_FILENO) != 0 && !o_.controllo);
        for (int i = 0; i < o_.riscaldamento + o_.ripeti; ++i) {
            const bool misurato = i >= o_.riscaldamento;
            fronte_.ScriviRighe(i == o_.riscaldamento ? righe_.get() : nullptr,
                                o_.righe.value_or(delimitato::Formato::Csv));
            const bool giaAperta = cnAS400_ && cnAS400_->IsOpen();
            bSTOP_ = false;
            corsa_.Avvia(o_.richiesta);
            esecutore_.Gira();
            Giro g = fronte_.Ultimo();
            if (o_.connessioneUnica && giaAperta)
                g.connessione.reset(); // only the statement is timed
            if (misurato || g.esito != EsitoGiro::Completata)
                giri_ << g;
            if (g.esito != EsitoGiro::Completata)
                break;
        }
        sorveglianza::FineCorsa();
        {
            QMutexLocker blocco(&guardia_);
            attiva_.reset();
        }
        nelBlocco = nullptr;
        cnAS400_.reset();
        const bool righePerse = righe_ && (fronte_.ErroreRighe() || !righe_->flush());
        const QString perse =
            QStringLiteral("Impossibile scrivere le righe in %1")
                .arg(o_.fileRighe.isEmpty() ? QStringLiteral("standard output") : o_.fileRighe);
        if (righePerse && o_.controllo)
            o_.avvertenze << perse; // the check's long output: nothing on stderr
        Uscita u = Risultati(o_, giri_, codiceSegnale());
        if (righePerse && !o_.controllo) {
            u.err += perse.toUtf8() + '\n';
            if (u.codice == 0)
                u.codice = 1;
        }
        if (righe_)
            righe_->close();
        return Esci(u, o_.fileUscita);
    }

  private:
    // A driver that does not honour the cancel of a statement past the
    // command time-out keeps the run's thread: the end is written from the
    // watcher's thread, the statement's failure, and the command ends on
    // time.
    [[noreturn]] void nonInterrotta(const QString& descrizione) {
        QList<Giro> giri = giri_;
        Giro g = fronte_.Parziale();
        g.esito = EsitoGiro::IstruzioneFallita;
        g.errore = descrizione;
        g.tempi = QStringLiteral("Elaborazione non riuscita");
        giri << g;
        _exit(Esci(Risultati(o_, giri, codiceSegnale()), o_.fileUscita));
    }

    int codiceSegnale() const {
        return sorveglianza::Attuale() == sorveglianza::Motivo::Sigterm ? 143 : 130;
    }

    bool apriFileRighe() {
        righe_ = std::make_unique<QFile>(o_.fileRighe);
        const bool aperto = o_.fileRighe.isEmpty()
                                ? righe_->open(stdout, QIODevice::WriteOnly)
                                : righe_->open(QIODevice::WriteOnly | QIODevice::Truncate);
        return aperto;
    }

    // What the command leaves if the blocking call that follows never
    // returns: the runs so far and this one up to now.
    void primaDelBlocco() {
        {
            QMutexLocker blocco(&guardia_);
            attiva_ = cnAS400_;
        }
        nelBlocco = cnAS400_.get();
        const auto fine = [this](EsitoGiro e, int segnale) {
            QList<Giro> giri = giri_;
            // The times up to the end, written then.
            Giro g = fronte_.Parziale(sorveglianza::FaseDaScrivere);
            g.totale = sorveglianza::TotaleDaScrivere;
            g.esito = e;
            g.stato = FineAnticipata(e, g.fase);
            giri << g;
            Uscita u = Risultati(o_, giri, segnale);
            return sorveglianza::Fine{u.out, u.err, u.codice,
                                      o_.controllo ? QByteArray()
                                                   : QFile::encodeName(o_.fileUscita)};
        };
        sorveglianza::PreparaFine(fine(EsitoGiro::Interrotta, 130),
                                  fine(EsitoGiro::Interrotta, 143), fine(EsitoGiro::Scaduta, 130),
                                  fronte_.InizioGiro(), fronte_.InizioFase());
    }

    // A signal that cancelled the call ends the run as a stop does: no
    // failure, the connection released.
    void dopoIlBlocco() {
        const auto m = sorveglianza::Attuale();
        if (m == sorveglianza::Motivo::Sigint || m == sorveglianza::Motivo::Sigterm)
            corsa_.Chiudi();
    }

    Opzioni o_;
    std::shared_ptr<ado::Connection> cnAS400_;
    std::shared_ptr<ado::Recordset> rsAS400_;
    qint16 nCAMPI_ = 0;
    QStringList sCAMPI_;
    double nRECORD_ = 0;
    bool bSTOP_ = false;
    FronteComando fronte_;
    EsecutoreComando esecutore_;
    Corsa corsa_;
    QList<Giro> giri_;
    std::unique_ptr<QFile> righe_;
    QMutex guardia_; // attiva_, read by the watcher thread
    std::shared_ptr<ado::Connection> attiva_;
};

} // namespace

int main(int argc, char* argv[]) {
    // No application object: the command runs no event loop, and setting one
    // up (its event dispatcher among it) was a tenth of a check's start-up.
    // The locale is taken from the environment as the object would.
    std::setlocale(LC_ALL, "");
    QStringList argomenti;
    for (int i = 0; i < argc; ++i)
        argomenti << QString::fromLocal8Bit(argv[i]);
    // What ends the command early is in place before anything else.
    const Preliminari p = LeggiPreliminari(argomenti);
    using sorveglianza::Motivo;
    sorveglianza::Avvia(p.timeout, FineAvvio(p, Motivo::Sigint), FineAvvio(p, Motivo::Sigterm),
                        FineAvvio(p, Motivo::Scadenza));
    // A check writes on stdout alone (engines merge stderr into its status):
    // Qt's own messages, if any, are dropped.
    if (p.controllo)
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    Lettura l = LeggiOpzioni(argomenti);
    if (!l.opzioni) {
        if (l.controllo && !l.errore.isEmpty()) {
            const soglie::Esito e = soglie::ErroreUso(l.errore);
            return Esci(
                {soglie::RigaStato(e, {}).toUtf8() + '\n', {}, soglie::CodiceUscita(e.stato)});
        }
        const QByteArray err =
            l.errore.isEmpty() ? QByteArray()
                               : (QStringLiteral("zelbrontica-cli: ") + l.errore + u'\n').toUtf8();
        return Esci({l.uscita.toUtf8(), err, l.codice});
    }
    Comando c(std::move(*l.opzioni));
    return c.Esegui();
}
