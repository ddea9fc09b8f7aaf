// Stop, paging and row inspection: the handlers that act on a run and on
// its results.
#include "window/guida.h"

#include "run/testi_locali.h"

void Guida::cmdSTOP_Click() { bSTOP = true; }

void Guida::chkLIST_Click() { lstDATI.setVisible(chkLIST.Value() == 1); }

void Guida::lstDATI_Click() {
    const qsizetype r = lstDATI.ListIndex();
    if (r < 0) {
        return;
    }
    lstCAMPI.Clear();
    const TestiLocali locali;
    for (int i = 0; i < nCAMPI; ++i) {
        QString riga = sCAMPI.value(i);
        riga += QStringLiteral(" = ");
        locali.Accoda(riga, sDATI.Cella(r, i), sDATI.Forma(i));
        lstCAMPI.AddItem(riga);
    }
    lstCAMPI.modello().Annuncia();
}
