/*
 * Builds the check mode's result from the measured runs. The judged run gives one measure for each
 * phase plus the row count, and each measure carries the warning and critical ranges given under
 * its name. Giudica turns these into a state and a text, adding the --atteso comparison or the
 * time-out and interruption ends. Dettagli adds the lines that -v asks for. The status line and
 * the long output become one UTF-8 stdout text, with the exit code of the final state.
 */
#include "comando/controllo.h"

#include "comando/fasi_giro.h"
#include "comando/soglie.h"

namespace {

// The first row's first value against --atteso: empty when it matches,
// otherwise what it was.
QString Diverso(const Opzioni& o, const Giro& g) {
    if (!o.atteso)
        return {};
    if (!g.primaRiga)
        return QStringLiteral("nessuna riga");
    if (g.primoNullo)
        return QStringLiteral("NULL");
    // A non-null value that matches exactly gives the empty string, which Giudica reads as a
    // match; a mismatch comes back quoted.
    return g.primo == *o.atteso ? QString() : QStringLiteral("«%1»").arg(g.primo);
}

soglie::Esito Giudica(const Opzioni& o, const Giro& g, const QList<soglie::Misura>& misure) {
    // No recorded phase means the run ended before its first phase, so the text names "avvio".
    const auto fase = g.fase ? NomeFase(*g.fase) : QStringLiteral("avvio");
    switch (g.esito) {
    case EsitoGiro::Completata: {
        // The total is kept in milliseconds and is divided by 1000 for the text: 2500 ms reads as
        // 2.5 s.
        soglie::Esito e =
            soglie::Valuta(misure, QStringLiteral("%1: %2 righe in %3 s")
                                       .arg(o.nome, QString::number(g.righe.value_or(0)),
                                            soglie::Numero(g.totale / 1000)));
        const QString diverso = Diverso(o, g);
        if (!diverso.isEmpty()) {
            e.testo += QStringLiteral("; primo valore %1, atteso «%2»").arg(diverso, *o.atteso);
            // The state is combined with --stato-atteso, so a mismatch changes the state as well
            // as the text.
            e.stato = soglie::Peggiore(e.stato, o.statoAtteso);
        }
        return e;
    }
    case EsitoGiro::Scaduta:
        // The time-out's state comes from --stato-timeout, not from the rule of the run's outcome.
        return soglie::Scadenza(o.statoTimeout, o.timeout.value_or(0), fase);
    case EsitoGiro::Interrotta:
        return {*RegolaDi(g.esito).stato, QStringLiteral("elaborazione interrotta (%1)").arg(fase)};
    default:
        return {*RegolaDi(g.esito).stato, g.errore};
    }
}

} // namespace

QStringList Dettagli(const Opzioni& o, const Giro& g, int livello) {
    QStringList righe;
    if (livello >= 1) {
        for (const FaseGiro& f : FasiGiro)
            if (const auto v = f.valore(g))
                righe << QStringLiteral("%1: %2 s")
                             .arg(QLatin1String(f.nome), soglie::Numero(*v / 1000));
        if (g.righe)
            righe << QStringLiteral("righe: %1").arg(*g.righe);
        if (g.righeCaricate && g.righeCaricate != g.righe)
            righe << QStringLiteral("righe caricate: %1").arg(*g.righeCaricate);
    }
    if (livello >= 2) {
        righe << QStringLiteral("stringa di connessione: ") + ConnessioneVisibile(o.richiesta);
        // The server's identity, once the connection reports it, goes here.
        if (!g.server.isEmpty())
            righe << QStringLiteral("server: ") + g.server;
    }
    // Level 3 splits the failure text into one line per diagnostic and drops empty lines.
    if (livello >= 3 && !g.errore.isEmpty())
        righe << g.errore.split(u'\n', Qt::SkipEmptyParts);
    return righe;
}

Uscita Controllo(const Opzioni& o, const QList<Giro>& giri) {
    const Giro g = Giudicato(giri);
    QList<soglie::Misura> misure;
    const auto misura = [&](const QString& nome, std::optional<double> v, const QString& unita) {
        // value() gives a default for a name with no threshold; the resets below turn that into no
        // threshold at all.
        misure << soglie::Misura{nome, v, unita, o.avvisi.value(nome), o.critici.value(nome)};
        if (!o.avvisi.contains(nome))
            misure.last().avviso.reset();
        if (!o.critici.contains(nome))
            misure.last().critico.reset();
    };
    for (const FaseGiro& f : FasiGiro) {
        const auto v = f.valore(g);
        // Phases are measured in milliseconds and thresholds apply to seconds: 1500 ms becomes a
        // measure of 1.5.
        misura(QLatin1String(f.nome), v ? std::optional(*v / 1000) : std::nullopt,
               QStringLiteral("s"));
    }
    misura(QStringLiteral("righe"), g.righe ? std::optional(double(*g.righe)) : std::nullopt,
           QString());
    const soglie::Esito esito = Giudica(o, g, misure);
    QString testo = soglie::RigaStato(esito, misure) + u'\n';
    // The long output: never a "|", which would start performance data.
    for (QString riga : o.avvertenze + Dettagli(o, g, o.verbosita))
        testo += riga.replace(u'|', u'¦') + u'\n';
    // Nothing goes to stderr; the exit code follows from the final state alone.
    return {testo.toUtf8(), {}, soglie::CodiceUscita(esito.stato)};
}
