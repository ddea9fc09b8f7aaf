#pragma once
// The check mode's output, as monitoring engines read it: one status line
// with its performance data, then the long output (warnings, and what -v
// asks for), all on stdout; and the exit code of its state.
#include "comando/opzioni.h"
#include "comando/uscita.h"

// The check of the measured runs `giri` (the last one may have ended early).
Uscita Controllo(const Opzioni& o, const QList<Giro>& giri);

// What -v (`livello` times) adds about run `g`, one line each: at 1 each phase and the rows,
// at 2 the connection string as handed to the driver manager (password
// masked), at 3 each diagnostic of a failure.
QStringList Dettagli(const Opzioni& o, const Giro& g, int livello);
