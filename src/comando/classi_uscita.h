#pragma once
// What a failure's class (odbc/classi.h) means for the command: its exit code
// and the check mode's state, by the class's group, in one table.
#include "comando/soglie.h"
#include "odbc/classi.h"

struct UscitaClasse {
    int codice;          // exit code without --controllo
    soglie::Stato stato; // state with --controllo
};

// For a failure of class `c`; a class the codes did not tell keeps
// `predefinito` (connection or statement failed) and CRITICAL.
UscitaClasse PerClasse(ado::Classe c, int predefinito);
