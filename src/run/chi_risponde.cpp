/*
 * Turns a connection's identity into labelled display lines, one for each part that has any text.
 */
#include "run/chi_risponde.h"

QStringList RigheChi(const ado::Identita& chi) {
    const struct {
        const char* etichetta;
        QString testo;
    } righe[] = {
        {"Server", (chi.dbms + u' ' + chi.dbmsVersione).trimmed()},
        {"Driver", (chi.driver + u' ' + chi.driverVersione).trimmed()},
        {"Nome del server", chi.server.trimmed()},
        {"Utente", chi.utente.trimmed()},
    };
    QStringList l;
    for (const auto& r : righe) {
        // The joining space was already trimmed away, so an empty name with an empty version gives
        // no line.
        if (!r.testo.isEmpty())
            l << QString::fromUtf8(r.etichetta) + QStringLiteral(": ") + r.testo;
    }
    return l;
}
