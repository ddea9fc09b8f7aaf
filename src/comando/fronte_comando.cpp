/*
 * Implements the command's front end for a run and its step-by-step executor. The run's callbacks
 * all update one Giro: Inizio clears it, Fase and Connessa time the phases, and Riga keeps the
 * first value and buffers rows for an optional file. Tempi then settles the figures and the
 * outcome, letting a time-out or signal override it. EsecutoreComando runs each blocking job at
 * once between its two hooks and stores the continuation, which Gira then runs one step at a time.
 */
#include "comando/fronte_comando.h"

#include "comando/sorveglianza.h"

#include <QDateTime>
#include <cstdio>

namespace {

// Rows are written in chunks: Riga flushes once the buffer reaches 1,048,576 bytes, and
// RigheCaricate flushes whatever is left.
constexpr qsizetype BufferRighe = 1 << 20;

// Converts nanoseconds to milliseconds (2,500,000 ns becomes 2.5 ms); an absent duration stays
// absent.
std::optional<double> Ms(const std::optional<qint64>& ns) {
    if (!ns)
        return std::nullopt;
    return double(*ns) / 1e6;
}

std::optional<double>* CampoDellaFase(Giro& g, FaseCorsa f) {
    // Indexed by FaseCorsa's underlying value, so the enumerators must keep this order; there are
    // four entries.
    std::optional<double>* campi[] = {&g.connessione, &g.istruzione, &g.conteggio, &g.caricamento};
    return campi[std::size_t(f)];
}

} // namespace

QString NomeFase(FaseCorsa f) {
    switch (f) {
    case FaseCorsa::Connessione:
        return QStringLiteral("connessione");
    case FaseCorsa::Istruzione:
        return QStringLiteral("istruzione");
    case FaseCorsa::Conteggio:
        return QStringLiteral("conteggio");
    case FaseCorsa::Caricamento:
        break;
    }
    // Caricamento, and any value not matched by the switch, both give "caricamento".
    return QStringLiteral("caricamento");
}

QString FineAnticipata(EsitoGiro e, std::optional<FaseCorsa> f) {
    return (e == EsitoGiro::Scaduta ? QStringLiteral("Tempo massimo scaduto (%1)")
                                    : QStringLiteral("Elaborazione interrotta (%1)"))
        .arg(f ? NomeFase(*f) : QStringLiteral("avvio"));
}

void FronteComando::Inizio() {
    giro_ = {};
    // Local time written with its explicit UTC offset, so the ISO string carries the zone.
    giro_.inizio = QDateTime::currentDateTime()
                       .toOffsetFromUtc(QDateTime::currentDateTime().offsetFromUtc())
                       .toString(Qt::ISODateWithMs);
    orologio_.start();
    // Both marks take the same reading, so the first phase starts exactly when the run does.
    inizioGiro_ = inizioFase_ = sorveglianza::Adesso();
    ultimoAvanzamento_ = 0;
}

void FronteComando::Fase(FaseCorsa f) {
    const qint64 ora = sorveglianza::Adesso();
    // The phase just over, for an end that comes before the run's own
    // figures (Tempi); the connection's is taken by Connessa.
    if (giro_.fase && giro_.fase != FaseCorsa::Connessione)
        *CampoDellaFase(giro_, *giro_.fase) = double(ora - inizioFase_) / 1e6;
    giro_.fase = f;
    // The next phase starts at the reading that closed the previous one, so consecutive phases
    // leave no gap between them.
    inizioFase_ = ora;
}

void FronteComando::MostraStato() {
    // Any pending reason from sorveglianza sets the run's stop flag, which bSTOP_ refers to.
    if (sorveglianza::Attuale() != sorveglianza::Motivo::Nessuno)
        bSTOP_ = true;
    if (!avanzamento_)
        return;
    const qint64 ora = orologio_.elapsed();
    // Progress is shown at most once every 100 ms; a zero ultimoAvanzamento_, as Inizio leaves it,
    // lets the first update through.
    if (ora - ultimoAvanzamento_ < 100 && ultimoAvanzamento_ != 0)
        return;
    ultimoAvanzamento_ = ora;
    // The carriage return and the erase-line sequence overwrite the previous status on the same
    // terminal line.
    std::fprintf(stderr, "\r\033[K%s", giro_.stato.toLocal8Bit().constData());
    std::fflush(stderr);
}

// The connection time counts from orologio_, which Inizio started.
void FronteComando::Connessa() { giro_.connessione = double(orologio_.nsecsElapsed()) / 1e6; }

void FronteComando::PreparaCaricamento(qint64 righe, int colonne) {
    colonne_ = colonne;
    giro_.righe = righe;
    // Zero rather than empty marks that loading has begun; Tempi reads this to keep the count of
    // loaded rows.
    giro_.righeCaricate = 0;
    if (!file_)
        return;
    buffer_.clear();
    // With a rows file, the header row holds the field names and comes before any data.
    for (int c = 0; c < colonne; ++c)
        delimitato::AccodaCampo(buffer_, campi_.value(c), false, c == 0, formatoRighe_);
    delimitato::FineRiga(buffer_, formatoRighe_);
}

void FronteComando::Riga(qint64 riga, const ado::Recordset& rs) {
    giro_.righeCaricate = riga + 1;
    // colonne_ > 0 keeps Item(0) from being read on a result with no columns.
    if (riga == 0 && colonne_ > 0) {
        const ado::Valore v = rs.Fields().Item(0).Value();
        giro_.primaRiga = true;
        giro_.primoNullo = v.nullo;
        giro_.primo = v.testo.toString();
    }
    if (!file_)
        return;
    const ado::FieldList campi = rs.Fields();
    for (int c = 0; c < colonne_; ++c) {
        const ado::Valore v = campi.Item(c).Value();
        delimitato::AccodaCampo(buffer_, v.testo, v.nullo, c == 0, formatoRighe_);
    }
    delimitato::FineRiga(buffer_, formatoRighe_);
    if (buffer_.size() >= BufferRighe)
        svuota();
}

void FronteComando::svuota() {
    // A short write marks the rows as lost, but the buffer is cleared anyway, so later rows keep
    // being written.
    if (file_ && !buffer_.isEmpty() && file_->write(buffer_) != buffer_.size())
        erroreRighe_ = true;
    buffer_.clear();
}

Giro FronteComando::Parziale(std::optional<double> faseInCorso) const {
    // Works on a copy and leaves the live run as it is; the phase under way is filled with the
    // given figure or with the time since it began.
    Giro g = giro_;
    g.totale = double(orologio_.nsecsElapsed()) / 1e6;
    if (!g.fase)
        return g;
    const auto v = faseInCorso ? *faseInCorso : double(sorveglianza::Adesso() - inizioFase_) / 1e6;
    *CampoDellaFase(g, *g.fase) = v;
    return g;
}

void FronteComando::Tempi(const tempi::Misure& misure, tempi::Esito esito) {
    using tempi::Fase;
    // Durations come from the run's own measures and replace the ones Fase estimated.
    giro_.istruzione = Ms(misure.durate[std::size_t(Fase::Istruzione)]);
    giro_.conteggio = Ms(misure.durate[std::size_t(Fase::Conteggio)]);
    giro_.caricamento = Ms(misure.durate[std::size_t(Fase::Caricamento)]);
    // Once the loading started the run's count is the rows loaded: the
    // counted ones were kept at its start.
    if (!giro_.righeCaricate)
        giro_.righe = misure.righe;
    giro_.totale = double(orologio_.nsecsElapsed()) / 1e6;
    giro_.tempi = tempi::Testo(misure, esito);
    giro_.finito = true;
    // A failure before Connessa set the connection time counts as a connection failure; any later
    // failure counts as a statement failure.
    if (esito == tempi::Esito::Interrotta)
        giro_.esito = EsitoGiro::Interrotta;
    else if (esito == tempi::Esito::NonRiuscita)
        giro_.esito =
            giro_.connessione ? EsitoGiro::IstruzioneFallita : EsitoGiro::ConnessioneFallita;
    // A run ended by the time-out or a signal says so, however it ended.
    const auto m = sorveglianza::Attuale();
    // The reason from sorveglianza overrides the outcome above: a time-out becomes Scaduta, and
    // any other reason becomes Interrotta.
    if (m == sorveglianza::Motivo::Scadenza)
        giro_.esito = EsitoGiro::Scaduta;
    else if (m != sorveglianza::Motivo::Nessuno)
        giro_.esito = EsitoGiro::Interrotta;
    if (m != sorveglianza::Motivo::Nessuno)
        giro_.stato = FineAnticipata(giro_.esito, giro_.fase);
    if (avanzamento_) {
        // Clears the progress line so that later output starts on a clean line.
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }
}

void FronteComando::Errore(const QString&, const QString&, const QString& descrizione) {
    // The connection string is printed by the output, with its password
    // masked.
    giro_.errore = descrizione;
}

void EsecutoreComando::Fuori(std::function<void()> lavoro,
                             std::function<void(std::exception_ptr)> poi) {
    // The two hooks bracket the blocking job; the continuation is only stored here, and it runs
    // when Gira next takes it.
    primaDelBlocco_();
    std::exception_ptr errore;
    sorveglianza::Dentro();
    try {
        lavoro();
    } catch (...) {
        errore = std::current_exception();
    }
    sorveglianza::Fuori();
    dopoIlBlocco_();
    prossimo_ = [poi = std::move(poi), errore] { poi(errore); };
}

void EsecutoreComando::Gira() {
    // std::exchange clears prossimo_ before the step runs, so a step that calls Dopo or Fuori
    // schedules the next one; the loop ends when a step schedules nothing.
    while (prossimo_)
        std::exchange(prossimo_, nullptr)();
}
