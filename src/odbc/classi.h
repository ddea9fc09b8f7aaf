#pragma once
// What kind of failure a driver reported, read from its codes only: the
// SQLSTATE, the native code, the message ids (CWBCOnnnn, CWBSYnnnn,
// SQLnnnn) and the communication return code ("comm rc=N"). Texts come in
// the server job's language, so no word of them is ever read. One table in
// classi.cpp maps the codes to the classes; each class has a stable name
// (the command's outputs), a group (the command's exit code) and the
// Italian sentence that names what failed and the usual remedy.
#include "odbc/errore.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace ado {

enum class Classe : quint8 {
    Nessuna, // not in the table: the description stays the generic one
    DriverMancante,
    SorgenteSconosciuta,
    NomeNonRisolto,
    ServerHostFermi,
    Irraggiungibile,
    ConnessioneCaduta,
    CertificatoNonFidato,
    ConnessioneRifiutata,
    PasswordErrata,
    PasswordScaduta,
    ProfiloDisabilitato,
    UtenteSconosciuto,
    AccessoNegato,
    TempoConnessione,
    OggettoNonTrovato,
    Sintassi,
    PuntoEVirgolaFinale,
    StimaOltreIlLimite,
    TabellaSenzaGiornale,
    TempoIstruzione,
};

// Where a class points: this computer's configuration, the network and the
// host, the user's credentials, the statement, a limit the statement met.
enum class GruppoClasse { Nessuno, Configurazione, Rete, Credenziali, Istruzione, Limite };

// What the classification knows besides the records.
struct ContestoErrore {
    bool connessione = true; // connecting, or running a statement
    bool ibmi = false;       // the IBM i driver (OLEDB mode, or its vendor tag)
    QString sorgente;        // data source or system name, for the sentence
    qint32 attesa = 0;       // the step's time-out in seconds, 0 = none
    qint64 trascorsiMs = 0;  // how long the failing call took
    QString sql;             // the statement, when running one
};

struct Spiegazione {
    QString frase;
    Classe classe = Classe::Nessuna;
    QStringList coda; // lines after the driver's records
};

// The class the records show, or Nessuna.
Classe Classifica(const QList<Diagnostica>& record, const ContestoErrore& c);
// The first sentence of the description: the class's own, or `generica`
// when the class is Nessuna.
Spiegazione Spiega(const QList<Diagnostica>& record, const ContestoErrore& c,
                   const QString& generica);

QString NomeClasse(Classe c); // "password_errata"...; empty for Nessuna
GruppoClasse Gruppo(Classe c);
// The host may be down or unreachable: which of its servers answer is worth
// a look.
bool HostDaSondare(Classe c);
// True when a record carries IBM's vendor tag.
bool DaIbmI(const QList<Diagnostica>& record);

} // namespace ado
