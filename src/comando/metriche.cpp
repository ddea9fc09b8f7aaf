/*
 * Builds one run's OpenMetrics text from the options and the run record. Two lambdas append to a
 * single buffer: famiglia writes a gauge family's TYPE, optional UNIT and HELP lines, and campione
 * writes one sample. Each sample carries the shared nome and sorgente labels plus any extra ones,
 * and its value is formatted by soglie::Numero. Families that depend on optional data are written
 * only when that data exists, and the buffer ends with the EOF marker before it is encoded as
 * UTF-8.
 */
#include "comando/metriche.h"

#include "comando/fasi_giro.h"
#include "comando/soglie.h"
#include "comando/uscita.h"

#include <QDateTime>

QString EtichettaMetrica(const QString& valore) {
    QString e = valore;
    // Backslashes are doubled first, because doing it after the quote step would also double the
    // backslashes that step adds.
    e.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'"', QStringLiteral("\\\""))
        .replace(u'\n', QStringLiteral("\\n"));
    return e;
}

QByteArray OpenMetrics(const Opzioni& o, const Giro& g) {
    const QString etichette = QStringLiteral("nome=\"%1\",sorgente=\"%2\"")
                                  .arg(EtichettaMetrica(o.nome), EtichettaMetrica(Sorgente(o)));
    QString t;
    const auto famiglia = [&](const char* nome, const char* aiuto, const char* unita) {
        t += QStringLiteral("# TYPE %1 gauge\n").arg(QLatin1String(nome));
        if (*unita)
            t += QStringLiteral("# UNIT %1 %2\n").arg(QLatin1String(nome), QLatin1String(unita));
        t += QStringLiteral("# HELP %1 %2\n").arg(QLatin1String(nome), QString::fromUtf8(aiuto));
    };
    const auto campione = [&](const char* nome, const QString& altre, double valore) {
        t += QStringLiteral("%1{%2%3} %4\n")
                 .arg(QLatin1String(nome), etichette, altre, soglie::Numero(valore));
    };
    famiglia("zelbrontica_durata_seconds", "Durata di ogni fase dell'elaborazione.", "seconds");
    for (const FaseGiro& f : FasiGiro)
        if (const auto v = f.valore(g))
            campione("zelbrontica_durata_seconds",
                     QStringLiteral(",fase=\"%1\"").arg(QLatin1String(f.nome)), *v / 1000);
    if (g.righe) {
        famiglia("zelbrontica_righe", "Righe contate dall'istruzione.", "");
        campione("zelbrontica_righe", {}, double(*g.righe));
    }
    famiglia("zelbrontica_riuscita", "1 se l'elaborazione è completata, 0 altrimenti.", "");
    campione("zelbrontica_riuscita", {}, g.esito == EsitoGiro::Completata ? 1 : 0);
    const QDateTime inizio = QDateTime::fromString(g.inizio, Qt::ISODateWithMs);
    if (inizio.isValid()) {
        famiglia("zelbrontica_inizio_timestamp_seconds", "Quando è iniziata l'elaborazione.",
                 "seconds");
        campione("zelbrontica_inizio_timestamp_seconds", {},
                 double(inizio.toMSecsSinceEpoch()) / 1000);
    }
    t += QStringLiteral("# EOF\n");
    return t.toUtf8();
}
