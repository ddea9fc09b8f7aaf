#pragma once
// The measures of a run as every output lists them, and the run the
// thresholds and the metrics judge.
#include "comando/fronte_comando.h"
#include "comando/statistiche.h"

#include <QList>
#include <array>
#include <optional>

struct FaseGiro {
    const char* nome; // as the CSV and JSON fields, without "_ms"
    std::optional<double> (*valore)(const Giro&);
};

// connessione, istruzione, conteggio, caricamento, totale.
extern const std::array<FaseGiro, 5> FasiGiro;

// The figures of one phase over the completed runs; none when none has it.
std::optional<statistiche::Riassunto> Riassunto(const QList<Giro>& giri, const FaseGiro& f);

// With repetitions that all completed, each phase's median over them (the
// rows of the last run); otherwise the last run.
Giro Giudicato(const QList<Giro>& giri);
