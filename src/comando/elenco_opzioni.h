#pragma once
// The command's options as the parser knows them, its help text, and the
// few read before anything else (what ends the command early needs them
// from its first line).
#include "comando/soglie.h"

#include <QCommandLineParser>
#include <QStringList>
#include <optional>

// Every option, with its Italian description.
void DefinisciOpzioni(QCommandLineParser& p);
// The measures that take thresholds: the phases, "totale" and "righe".
const QStringList& FasiSoglie();
// The help text, in Italian, naming `fileImpostazioni`.
QString TestoGuida(QCommandLineParser& p, const QString& fileImpostazioni);

// What the first line of main needs: check mode, --timeout and
// --stato-timeout, as the arguments give them (malformed values left to the
// full reading, which refuses them).
struct Preliminari {
    bool controllo = false;
    std::optional<double> timeout;
    soglie::Stato statoTimeout = soglie::Stato::Unknown;
};
Preliminari LeggiPreliminari(const QStringList& argomenti);
