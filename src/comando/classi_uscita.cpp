/*
 * Maps a failure class to the command's exit code and check state: the class is reduced to its
 * group and looked up in a small static table, and any group not in it falls back to the caller's
 * code with CRITICAL.
 */
#include "comando/classi_uscita.h"

UscitaClasse PerClasse(ado::Classe c, int predefinito) {
    using ado::GruppoClasse;
    using soglie::Stato;
    static const struct {
        GruppoClasse gruppo;
        UscitaClasse uscita;
    } tabella[] = {
        // The check cannot run here: a monitoring system calls that UNKNOWN.
        {GruppoClasse::Configurazione, {6, Stato::Unknown}},
        {GruppoClasse::Rete, {3, Stato::Critical}},
        {GruppoClasse::Credenziali, {7, Stato::Critical}},
        {GruppoClasse::Istruzione, {4, Stato::Critical}},
        {GruppoClasse::Limite, {8, Stato::Critical}},
    };
    const GruppoClasse g = ado::Gruppo(c);
    for (const auto& r : tabella) {
        if (r.gruppo == g)
            return r.uscita;
    }
    return {predefinito, Stato::Critical};
}
