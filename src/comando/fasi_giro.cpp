/*
 * Lists a run's five measures as pairs of name and accessor, and reduces repeated runs to one
 * judged run. Riassunto gathers one phase from the completed runs only, and Giudicato puts each
 * phase's median into a copy of the last run.
 */
#include "comando/fasi_giro.h"

const std::array<FaseGiro, 5> FasiGiro{{
    {"connessione", [](const Giro& g) { return g.connessione; }},
    {"istruzione", [](const Giro& g) { return g.istruzione; }},
    {"conteggio", [](const Giro& g) { return g.conteggio; }},
    {"caricamento", [](const Giro& g) { return g.caricamento; }},
    {"totale", [](const Giro& g) { return std::optional<double>(g.totale); }},
}};

std::optional<statistiche::Riassunto> Riassunto(const QList<Giro>& giri, const FaseGiro& f) {
    QList<double> valori;
    for (const Giro& g : giri)
        if (g.esito == EsitoGiro::Completata && f.valore(g))
            valori << *f.valore(g);
    return statistiche::Riassumi(valori);
}

Giro Giudicato(const QList<Giro>& giri) {
    Giro g = giri.last();
    if (giri.size() < 2 || g.esito != EsitoGiro::Completata)
        return g;
    std::array<std::optional<double>, FasiGiro.size()> mediane;
    for (std::size_t i = 0; i < FasiGiro.size(); ++i)
        if (const auto r = Riassunto(giri, FasiGiro[i]))
            mediane[i] = r->mediana;
    // The indices follow the order of FasiGiro, from 0 for connessione to 4 for totale; reordering
    // that table means changing these lines too.
    g.connessione = mediane[0];
    g.istruzione = mediane[1];
    g.conteggio = mediane[2];
    g.caricamento = mediane[3];
    // totale is not optional, so it keeps the last run's value when no median exists.
    g.totale = mediane[4].value_or(g.totale);
    return g;
}
