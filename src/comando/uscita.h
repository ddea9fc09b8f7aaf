#pragma once
// The command's results as text, CSV, JSON, OpenMetrics or the check
// mode's status line, and its exit code.
#include "comando/fronte_comando.h"
#include "comando/opzioni.h"

#include <QByteArray>
#include <QList>

struct Uscita {
    QByteArray out, err;
    int codice = 0;
};

// How each way a run ends is named and what it gives: the exit code
// outside check mode (-1: the signal's, 130 or 143) and the check's state
// (none: the thresholds' judgement, or --stato-timeout's).
struct Regola {
    EsitoGiro esito;
    const char* nome; // "completata", "interrotta"...
    int codice;
    std::optional<soglie::Stato> stato;
};
const Regola& RegolaDi(EsitoGiro e);
inline QString NomeEsito(EsitoGiro e) { return QString::fromLatin1(RegolaDi(e).nome); }

// The data source's name, as the outputs label it.
QString Sorgente(const Opzioni& o);

// The results of the measured runs `giri` (the last one may have ended
// early); `interruzione` is the code of a signal's end (130 or 143).
// Results go to `out`; failures, warnings and -v's details to `err`, except
// in check mode, where everything is on `out`.
Uscita Risultati(const Opzioni& o, const QList<Giro>& giri, int interruzione = 130);
