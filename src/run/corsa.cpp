/*
 * Drives one run as a chain of step methods, each called through esegui, which catches what a step
 * throws and routes it to fallisci. Blocking calls (opening the connection and the recordset) go
 * through fuori to the executor. The exception such a call throws comes back in errore_, and the
 * next step must rethrow it with rilancia before it uses the result. Row loops work in slices:
 * when a slice is over they hand the same step back through dopoGliEventi and resume from the
 * recordset's current row. Completed, stopped, closed and failed runs all end in termina, which
 * clears inCorso_ and emits Finita.
 */
#include "run/corsa.h"

#include "run/taglia.h"
#include "run/testi.h"

#include <new>

namespace {

// Truncates toward zero, so 12.7 prints as 12; the totals it gets are whole row counts held in a
// double.
QString Intero(double n) { return QString::number(static_cast<qint64>(n)); }

} // namespace

Corsa::Corsa(FronteCorsa& fronte, EsecutoreCorsa& esecutore, StatoCorsa s, QObject* parent)
    : QObject(parent), fronte_(fronte), esecutore_(esecutore), f_(s) {}

Corsa::~Corsa() = default;

void Corsa::Avvia(const RichiestaCorsa& r) {
    inCorso_ = true;
    chiusura_ = false;
    richiesta_ = r;
    sCONNESSIONE.clear();
    sSQL.clear();
    SQL = 0;
    COUNT = 0;
    PAG = 0;
    // Without this, the first rilancia could rethrow an exception left over from an earlier run,
    // even on the kept-connection path.
    errore_ = nullptr;
    cronometro_ = {};
    contando_ = false;
    // connetti runs at once under the error handler, so anything it throws reaches fallisci before
    // Avvia returns.
    esegui(&Corsa::connetti);
}

void Corsa::connetti() {
    const RichiestaCorsa& r = richiesta_;
    sCONNESSIONE = CostruisciConnessione(r.modo, r.connessione);
    sSQL = Taglia(r.sql);
    fronte_.Inizio();
    f_.nRECORD = 0;
    f_.nCAMPI = 0;
    fronte_.Stato(QStringLiteral("Apertura Connessione"));
    fronte_.Fase(FaseCorsa::Connessione);
    fronte_.MostraStato();
    // A kept open connection skips Open entirely, and apriFile's rilancia then finds no pending
    // error.
    if (r.tieniConnessione && f_.cnAS400 && f_.cnAS400->IsOpen()) {
        apriFile();
        return;
    }

    // Replaces the shared pointer with a fresh connection, which is then opened off the run's
    // thread.
    f_.cnAS400 = std::make_shared<ado::Connection>();
    f_.cnAS400->ConnectionString = sCONNESSIONE;
    f_.cnAS400->ConnectionTimeout = testi::CLng(r.connectionTimeout);
    f_.cnAS400->CommandTimeout = testi::CLng(r.commandTimeout);
    // On the watcher's thread: the command ends there, the window shows it
    // from its own thread.
    f_.cnAS400->QuandoNonInterrotta([this](qint32 secondi) {
        const QString d = ado::Scaduta(secondi) +
                          QStringLiteral(" Il driver non ha interrotto l'istruzione: la sua "
                                         "risposta si attende ancora.");
        esecutore_.NonInterrotta(d);
        // Posted back to the run's thread and checked against inCorso_ there, because the run may
        // be over before the queued call is reached.
        QMetaObject::invokeMethod(
            this,
            [this, d] {
                if (inCorso_) {
                    fronte_.Stato(d);
                    fronte_.MostraStato();
                }
            },
            Qt::QueuedConnection);
    });
    // The lambda captures only the connection's shared pointer, so the blocking Open does not
    // touch the run object.
    fuori([cn = f_.cnAS400] { cn->Open(); }, &Corsa::apriFile);
}

void Corsa::Chiudi() {
    // chiusura_ stops the step chain at its next esegui, bSTOP stops a row loop before its next
    // row, and Cancel interrupts a statement blocking on the other thread.
    chiusura_ = true;
    f_.bSTOP = true;
    if (f_.cnAS400) {
        f_.cnAS400->Cancel();
    }
}

void Corsa::esegui(Passo p) {
    // A step queued before termina can still arrive, and it does nothing once inCorso_ is false.
    if (!inCorso_) {
        return;
    }
    if (chiusura_) {
        arresta();
        return;
    }
    QString descrizione;
    // A step has already scheduled the next one before it returns, so returning here simply leaves
    // the chain running.
    try {
        (this->*p)();
        return;
    } catch (const ado::Errore& e) {
        descrizione = e.Description();
    } catch (const testi::ErroreRun& e) {
        descrizione = e.Description();
    } catch (const std::bad_alloc&) {
        descrizione = QStringLiteral("Memoria insufficiente");
    } catch (const std::exception& e) {
        descrizione = QString::fromLocal8Bit(e.what());
    }
    fallisci(descrizione);
}

void Corsa::fuori(std::function<void()> lavoro, Passo poi) {
    esecutore_.Fuori(std::move(lavoro), [this, poi](std::exception_ptr e) {
        // Stored rather than thrown, since this callback is not inside esegui's try; the step
        // `poi` rethrows it through rilancia.
        errore_ = e;
        esegui(poi);
    });
}

void Corsa::dopoGliEventi(Passo poi) {
    esecutore_.Dopo([this, poi] { esegui(poi); });
}

void Corsa::rilancia() {
    if (errore_) {
        // exchange empties errore_ before the rethrow, so the same exception cannot be raised
        // twice.
        std::rethrow_exception(std::exchange(errore_, nullptr));
    }
}

bool Corsa::primaDellaRiga(Passo ripresa) {
    // The slice check comes first, so a stop requested during a slice is acted on when the resumed
    // step reaches its next row.
    if (esecutore_.FettaFinita()) {
        dopoGliEventi(ripresa);
        return true;
    }
    if (f_.bSTOP) {
        arresta();
        return true;
    }
    return false;
}

// The connection is open: execute the statement.
void Corsa::apriFile() {
    // A failed Open is rethrown here, before the front end hears that the connection is up.
    rilancia();
    fronte_.Connessa();
    fronte_.Stato(QStringLiteral("Apertura File"));

    auto rs = std::make_shared<ado::Recordset>();
    f_.rsAS400 = rs;
    rs->CursorType = ado::adOpenStatic;
    rs->LockType = ado::adLockOptimistic;
    rs->ActiveConnection = f_.cnAS400;
    rs->CursorLocation = ado::adUseClient;
    rs->Source = sSQL;
    // The first execution lists the fields from the first row and counts
    // the rows: their values are not needed.
    rs->SoloConteggio = true;
    inizio_ = testi::Adesso();
    cronometro_.Avvia(tempi::Fase::Istruzione);
    fronte_.Fase(FaseCorsa::Istruzione);
    fuori([rs] { rs->Open(); }, &Corsa::eseguita);
}

void Corsa::eseguita() {
    // SQL is measured before rilancia, so it covers a failed execution too.
    SQL = static_cast<double>(testi::Adesso() - inizio_);
    rilancia();
    cronometro_.Ferma();
    const int conteggio = f_.rsAS400->Fields().Count();
    // nCAMPI is a qint16, so 32767 fields is the most it can hold; a larger count fails as
    // Overflow.
    if (conteggio > 32767) {
        throw testi::ErroreRun(QStringLiteral("Overflow"));
    }
    f_.nCAMPI = static_cast<qint16>(conteggio);
    f_.sCAMPI = QStringList(f_.nCAMPI + 1);
    // campo_ is where elencaCampi resumes after a slice ends.
    campo_ = 0;
    dopoGliEventi(&Corsa::elencaCampi);
}

void Corsa::elencaCampi() {
    esecutore_.InizioFetta();
    const ado::Recordset& rs = *f_.rsAS400;
    while (campo_ < f_.nCAMPI) {
        if (esecutore_.FettaFinita()) {
            dopoGliEventi(&Corsa::elencaCampi);
            return;
        }
        // campo_ already points at the next field, so the field read here is not read again on a
        // later slice.
        const int i = campo_++;
        const ado::Field campo = rs.Fields().Item(i);
        f_.sCAMPI[i] = campo.Name();
        const quint8 scala = campo.NumericScale();
        // Alphanumeric fields show the first row's value length, others their precision and scale.
        // The recordset is still on its first row because counting has not started yet.
        if (testi::Alfanumerico(scala)) {
            // A NULL first value, or no first row at all, measures 0.
            const qsizetype lunghezza = rs.Eof() ? 0 : campo.Value().testo.size();
            fronte_.Campo(testi::RigaCampoAlf(f_.sCAMPI[i], lunghezza));
        } else {
            fronte_.Campo(
                testi::RigaCampoNum(f_.sCAMPI[i], campo.Precision(), campo.NumericScale()));
        }
        fronte_.Stato(QStringLiteral("Caricamento Definizione Campi - ") + f_.sCAMPI[i]);
        fronte_.MostraStato();
    }
    fronte_.CampiElencati(f_.nCAMPI);
    inizio_ = testi::Adesso();
    cronometro_.Avvia(tempi::Fase::Conteggio);
    fronte_.Fase(FaseCorsa::Conteggio);
    // From here, mostraTempi reports the rows counted so far, even if the run stops during the
    // count.
    contando_ = true;
    statoRiga_.Prepara(u"Conteggio Records ", {});
    dopoGliEventi(&Corsa::conta);
}

void Corsa::conta() {
    esecutore_.InizioFetta();
    ado::Recordset& rs = *f_.rsAS400;
    while (!rs.Eof()) {
        if (primaDellaRiga(&Corsa::conta)) {
            return;
        }
        // Counted before MoveNext: with 3 rows the loop runs three times and leaves nRECORD at 3.
        f_.nRECORD = f_.nRECORD + 1;
        rs.MoveNext();
        fronte_.Stato(statoRiga_.Per(f_.nRECORD));
        fronte_.MostraStato();
    }
    // The count is kept in totale_ because nRECORD restarts from 0 for the loading.
    totale_ = f_.nRECORD;
    cronometro_.Ferma();
    COUNT = static_cast<double>(testi::Adesso() - inizio_);

    // The paging box decides here, once.
    if (!fronte_.CaricaRighe()) {
        finale();
        return;
    }
    fronte_.PreparaCaricamento(static_cast<qint64>(totale_), f_.nCAMPI);
    inizio_ = testi::Adesso();
    cronometro_.Avvia(tempi::Fase::Caricamento);
    fronte_.Fase(FaseCorsa::Caricamento);
    // With no rows there is nothing to execute again; completa reports a loading of 0 rows.
    if (totale_ > 0) {
        f_.nRECORD = 0;
        // The second execution reads the values that the counting pass skipped.
        f_.rsAS400->SoloConteggio = false;
        // Rows that are not kept are read a block at a time.
        if (!fronte_.TieneRighe())
            f_.rsAS400->CursorType = ado::adOpenForwardOnly;
        fuori(
            [rs = f_.rsAS400] {
                // The counting pass left the cursor at Eof; Close then Open executes the statement
                // again, from the first row.
                rs->Close();
                rs->Open();
            },
            &Corsa::rieseguita);
        return;
    }
    completa();
}

void Corsa::rieseguita() {
    rilancia();
    statoRiga_.Prepara(u"Caricamento Record ", QStringLiteral(" di ") + Intero(totale_));
    if (fronte_.TieneRighe())
        fronte_.RigheLette(f_.rsAS400->RigheLette(), f_.nCAMPI);
    dopoGliEventi(&Corsa::carica);
}

void Corsa::carica() {
    esecutore_.InizioFetta();
    ado::Recordset& rs = *f_.rsAS400;
    while (!rs.Eof()) {
        if (primaDellaRiga(&Corsa::carica)) {
            return;
        }
        // The index goes in before the increment, so Riga gets rows 0, 1, 2, in the order the
        // recordset read them.
        fronte_.Riga(static_cast<qint64>(f_.nRECORD), rs);
        f_.nRECORD = f_.nRECORD + 1;
        fronte_.Stato(statoRiga_.Per(f_.nRECORD));
        fronte_.MostraStato();
        // MoveNext comes last here, unlike in conta, because Riga reads the current row.
        rs.MoveNext();
    }
    // Every row is loaded before the run says it is over.
    fronte_.RigheCaricate();
    completa();
}

// The rows are loaded (or there were none to load).
void Corsa::completa() {
    cronometro_.Ferma();
    // inizio_ was set before the second execution, so PAG includes that execution as well as the
    // loading.
    PAG = static_cast<double>(testi::Adesso() - inizio_);
    fronte_.Caricamento(static_cast<qint64>(f_.nRECORD));
    // Released before finale, so the recordset, and the connection unless it is kept, are closed
    // by the time Finita is emitted.
    rilascia();
    finale();
}

void Corsa::finale() {
    fronte_.Stato(QStringLiteral("Elaborazione Completata (SQL=") + testi::Formato6(SQL) +
                  QStringLiteral(" sec - COUNT=") + testi::Formato6(COUNT) +
                  QStringLiteral(" sec - PAG.=") + testi::Formato6(PAG) + QStringLiteral(" sec)"));
    mostraTempi(tempi::Esito::Completata);
    fronte_.MostraStato();
    termina();
}

// A stop found in a row loop, or the window closing: the one way a run ends
// early without a message.
void Corsa::mostraTempi(tempi::Esito esito) {
    // Rows are reported only once counting has begun, so a run stopped while listing fields gets
    // no row count.
    if (contando_) {
        cronometro_.setRighe(static_cast<qint64>(f_.nRECORD));
    }
    fronte_.Tempi(cronometro_.Misura(esito), esito);
}

void Corsa::arresta() {
    mostraTempi(tempi::Esito::Interrotta);
    rilascia();
    termina();
}

void Corsa::fallisci(const QString& descrizione) {
    // A failure that follows Chiudi, such as one caused by its Cancel, ends the run as a stop,
    // with no message.
    if (chiusura_) {
        arresta();
        return;
    }
    mostraTempi(tempi::Esito::NonRiuscita);
    fronte_.Errore(sCONNESSIONE, sSQL, descrizione);
    // Closed while the message was up: the window closes once it is gone.
    if (chiusura_) {
        rilascia();
    }
    termina();
}

// Closes and releases the recordset and the connection.
void Corsa::rilascia() {
    if (f_.rsAS400) {
        f_.rsAS400->Close();
    }
    f_.rsAS400.reset();
    // A kept connection stays open for the next run; only the recordset is dropped.
    if (richiesta_.tieniConnessione) {
        return;
    }
    if (f_.cnAS400) {
        f_.cnAS400->Close();
    }
    f_.cnAS400.reset();
}

void Corsa::termina() {
    // Queued work is dropped before inCorso_ is cleared and Finita is emitted.
    esecutore_.Annulla();
    esecutore_.Riposo();
    inCorso_ = false;
    emit Finita();
}
