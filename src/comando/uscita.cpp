/*
 * Turns the measured runs into the command's output and exit code. Risultati is the entry point:
 * it hands check mode to Controllo, takes the code from the last run's rule, chooses which stream
 * gets the main output, fills it in the chosen format, then adds diagnostics to err. Times are
 * rounded to thousandths of a millisecond in every format. A missing value becomes an empty field
 * in text and CSV, and null in JSON. Outside check mode giri must hold at least one run, since
 * giri.last() is read.
 */
#include "comando/uscita.h"

#include "comando/controllo.h"
#include "comando/fasi_giro.h"
#include "comando/metriche.h"
#include "comando/soglie.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <array>

namespace {

using soglie::Stato;
// One rule per way a run ends. RegolaDi falls back to the first entry for any EsitoGiro not listed
// here.
const std::array<Regola, 5> Regole{{
    {EsitoGiro::Completata, "completata", 0, std::nullopt},
    {EsitoGiro::Interrotta, "interrotta", -1, Stato::Unknown},
    {EsitoGiro::ConnessioneFallita, "connessione_fallita", 3, Stato::Critical},
    {EsitoGiro::IstruzioneFallita, "istruzione_fallita", 4, Stato::Critical},
    {EsitoGiro::Scaduta, "scaduta", 5, std::nullopt},
}};

// Keeps three decimals: 12.34567 ms becomes 12345.67, rounds to 12346, then 12.346.
double Arrotonda(double ms) { return std::round(ms * 1000) / 1000; }

// An absent value gives an empty string, so a CSV field stays empty; 'f' with 3 always shows three
// decimals, so 5 prints as "5.000".
QString Numero(std::optional<double> v) {
    return v ? QString::number(Arrotonda(*v), 'f', 3) : QString();
}

QString Conta(std::optional<qint64> n) { return n ? QString::number(*n) : QString(); }

QJsonValue Json(std::optional<double> v) { return v ? QJsonValue(Arrotonda(*v)) : QJsonValue(); }
// Counts become JSON numbers through double, since QJsonValue holds numbers that way; absent
// counts become null.
QJsonValue Json(std::optional<qint64> n) { return n ? QJsonValue(double(*n)) : QJsonValue(); }

// The last run's details come first; the per-phase aggregate lines follow only when more than one
// run was measured.
QByteArray Testo(const Opzioni& o, const QList<Giro>& giri) {
    QString t;
    const Giro& g = giri.last();
    t += o.nome + u'\n';
    if (!g.stato.isEmpty())
        t += g.stato + u'\n';
    if (g.connessione)
        t += QStringLiteral("Connessione: ") + Numero(g.connessione) + QStringLiteral(" ms\n");
    if (!g.tempi.isEmpty())
        t += g.tempi + u'\n';
    // Shown only when both counts are known and they differ.
    if (g.righeCaricate && g.righe && g.righeCaricate != g.righe)
        t +=
            QStringLiteral("Righe contate: %1, caricate: %2\n").arg(*g.righe).arg(*g.righeCaricate);
    t += QStringLiteral("Totale: ") + Numero(g.totale) + QStringLiteral(" ms\n");
    if (giri.size() > 1) {
        t += QStringLiteral("Giri: %1\n").arg(giri.size());
        for (const FaseGiro& f : FasiGiro) {
            const auto r = Riassunto(giri, f);
            // A phase with no summary for these runs gets no line.
            if (!r)
                continue;
            t += QStringLiteral("%1 ms: min %2, mediana %3, media %4, max %5, dev.std %6, p95 %7\n")
                     .arg(QLatin1String(f.nome), Numero(r->min), Numero(r->mediana),
                          Numero(r->media), Numero(r->max),
                          r->devStd ? Numero(r->devStd) : QStringLiteral("-"), Numero(r->p95));
        }
    }
    return t.toUtf8();
}

// The header names five time columns; the values come from FasiGiro in its own order, so its order
// and count must match the header. Runs are numbered from 1.
QByteArray Csv(const QList<Giro>& giri) {
    QByteArray b = "giro,connessione_ms,istruzione_ms,conteggio_ms,caricamento_ms,totale_ms,righe,"
                   "esito,righe_caricate,inizio\n";
    for (qsizetype i = 0; i < giri.size(); ++i) {
        const Giro& g = giri[i];
        QStringList campi{QString::number(i + 1)};
        for (const FaseGiro& f : FasiGiro)
            campi << Numero(f.valore(g));
        campi << Conta(g.righe) << NomeEsito(g.esito) << Conta(g.righeCaricate) << g.inizio;
        b += campi.join(u',').toUtf8() + '\n';
    }
    return b;
}

// The top-level fields describe the command and the last run's outcome. An empty error text
// becomes null. The per-phase statistics use the phase name plus "_ms" as their key, and a phase
// with no summary is left out.
QByteArray Json(const Opzioni& o, const QList<Giro>& giri) {
    QJsonObject j;
    const Giro& ultimo = giri.last();
    j[QStringLiteral("nome")] = o.nome;
    j[QStringLiteral("inizio")] = giri.first().inizio;
    j[QStringLiteral("modo")] = o.richiesta.modo;
    j[QStringLiteral("sorgente")] = Sorgente(o);
    j[QStringLiteral("connessione")] = ConnessioneVisibile(o.richiesta);
    j[QStringLiteral("esito")] = NomeEsito(ultimo.esito);
    j[QStringLiteral("errore")] = ultimo.errore.isEmpty() ? QJsonValue() : ultimo.errore;
    j[QStringLiteral("esecuzioni_per_giro")] = o.soloConteggio ? 1 : 2;
    QJsonArray lista;
    for (const Giro& g : giri) {
        QJsonObject e;
        e[QStringLiteral("inizio")] = g.inizio;
        for (const FaseGiro& f : FasiGiro)
            e[QLatin1String(f.nome) + QStringLiteral("_ms")] = Json(f.valore(g));
        e[QStringLiteral("righe")] = Json(g.righe);
        e[QStringLiteral("righe_caricate")] = Json(g.righeCaricate);
        lista.append(e);
    }
    j[QStringLiteral("giri")] = lista;
    QJsonObject stat;
    for (const FaseGiro& f : FasiGiro) {
        const auto r = Riassunto(giri, f);
        if (!r)
            continue;
        stat[QLatin1String(f.nome) + QStringLiteral("_ms")] =
            QJsonObject{{QStringLiteral("min"), Arrotonda(r->min)},
                        {QStringLiteral("mediana"), Arrotonda(r->mediana)},
                        {QStringLiteral("media"), Arrotonda(r->media)},
                        {QStringLiteral("max"), Arrotonda(r->max)},
                        {QStringLiteral("dev_std"),
                         r->devStd ? QJsonValue(Arrotonda(*r->devStd)) : QJsonValue()},
                        {QStringLiteral("p95"), Arrotonda(r->p95)}};
    }
    j[QStringLiteral("statistiche")] = stat;
    // A compact document plus a newline keeps each result on one line.
    return QJsonDocument(j).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

// A linear search over the five rules.
const Regola& RegolaDi(EsitoGiro e) {
    for (const Regola& r : Regole)
        if (r.esito == e)
            return r;
    return Regole.front();
}

QString Sorgente(const Opzioni& o) {
    return o.richiesta.modo == QStringLiteral("ODBC") ? o.richiesta.connessione.odbc
                                                      : o.richiesta.connessione.sistema;
}

Uscita Risultati(const Opzioni& o, const QList<Giro>& giri, int interruzione) {
    if (o.controllo)
        return Controllo(o, giri);
    const Giro& g = giri.last();
    Uscita u;
    // A negative code stands for the signal's own code: Interrotta's -1 becomes interruzione, 130
    // by default.
    const int codice = RegolaDi(g.esito).codice;
    u.codice = codice < 0 ? interruzione : codice;
    // Rows on stdout: the summary goes to stderr.
    QByteArray& principale = o.righe && o.fileRighe.isEmpty() ? u.err : u.out;
    switch (o.formato) {
    case FormatoUscita::Testo:
        principale = Testo(o, giri);
        break;
    case FormatoUscita::Csv:
        principale = Csv(giri);
        break;
    case FormatoUscita::Json:
        principale = Json(o, giri);
        break;
    case FormatoUscita::OpenMetrics:
        principale = OpenMetrics(o, Giudicato(giri));
        break;
    }
    // The diagnostics are in the failure's own lines.
    QStringList err = Dettagli(o, g, std::min(o.verbosita, 2));
    if (!g.errore.isEmpty()) {
        err << QStringLiteral("Errori Durante Elaborazione")
            << QStringLiteral("Stringa di Connessione: ") + ConnessioneVisibile(o.richiesta)
            << QStringLiteral("Errore: ") + g.errore;
    }
    if (!err.isEmpty())
        u.err += (err.join(u'\n') + u'\n').toUtf8();
    return u;
}
