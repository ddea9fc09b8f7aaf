#pragma once
// One check as the OpenMetrics text exposition, for the textfile collector
// of a metrics exporter: each phase's duration in seconds, the rows
// counted, success as 1 or 0 and when the run started, labelled with the
// statement's name and the data source (never the connection string).
// Phases not reached are left out. It ends with "# EOF".
#include "comando/fronte_comando.h"
#include "comando/opzioni.h"

#include <QByteArray>

QByteArray OpenMetrics(const Opzioni& o, const Giro& g);

// A label's value escaped as the exposition wants it: \\, \" and \n.
QString EtichettaMetrica(const QString& valore);
