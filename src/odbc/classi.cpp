/*
 * Turns the diagnostic records of a failed ODBC call into a Classe, and the Classe into an Italian
 * sentence, a name and a group. Spiega works out whether the records come from IBM i and calls
 * Classifica. Classifica has CodiciDei reduce every record to a set of "key:code" tokens, then
 * scans RegoleClassi from the top. A rule is used only when its Quando fits the moment (ValeOra)
 * and its time-out class is possible (ClassePossibile); the first such rule whose token is in the
 * set wins, and two checks can still replace the result. FraseClasse writes the sentence, and
 * DescrizioniClassi supplies the name and the group.
 */
#include "odbc/classi.h"

#include "odbc/sonda.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <array>

namespace ado {

namespace {

// Which code a rule reads: a SQLSTATE, the same from unixODBC's driver
// manager itself, or what only IBM's driver gives meaning to: native codes,
// message ids and communication return codes.
enum class Chiave { Stato, Gestore, Nativo, Messaggio, CommRc };
// When a rule holds: the same SQLSTATE means one thing while connecting and
// another while a statement runs.
enum class Quando { Sempre, Connettendo, Eseguendo };

struct RegolaClasse {
    Chiave chiave;
    // Compared as text with the tokens CodiciDei builds, so "-666" matches a native code as
    // QString::number prints it.
    const char* codice;
    Classe classe;
    // Sempre means the rule holds both while connecting and while a statement runs.
    Quando quando = Quando::Sempre;
};

// The one table, read from the top: the first rule any record satisfies
// gives the class. IBM's message ids and return codes come before the
// SQLSTATEs, which are coarser.
constexpr RegolaClasse RegoleClassi[] = {
    {Chiave::Messaggio, "CWBCO1004", Classe::NomeNonRisolto},
    {Chiave::CommRc, "11001", Classe::NomeNonRisolto},
    {Chiave::CommRc, "11002", Classe::NomeNonRisolto},
    {Chiave::CommRc, "11004", Classe::NomeNonRisolto},
    {Chiave::Messaggio, "CWBCO1049", Classe::ServerHostFermi},
    {Chiave::CommRc, "10061", Classe::ServerHostFermi},
    {Chiave::Messaggio, "CWBCO1048", Classe::Irraggiungibile},
    {Chiave::Messaggio, "CWBCO1003", Classe::Irraggiungibile},
    {Chiave::Messaggio, "CWBCO1054", Classe::Irraggiungibile},
    {Chiave::CommRc, "10060", Classe::Irraggiungibile},
    {Chiave::CommRc, "10065", Classe::Irraggiungibile},
    {Chiave::CommRc, "10064", Classe::Irraggiungibile},
    {Chiave::CommRc, "10051", Classe::Irraggiungibile},
    {Chiave::CommRc, "10050", Classe::Irraggiungibile},
    {Chiave::CommRc, "8413", Classe::Irraggiungibile},
    {Chiave::Messaggio, "CWBCO1047", Classe::ConnessioneCaduta},
    {Chiave::CommRc, "10054", Classe::ConnessioneCaduta},
    {Chiave::CommRc, "8405", Classe::ConnessioneCaduta},
    {Chiave::Messaggio, "CWBCO1050", Classe::CertificatoNonFidato},
    {Chiave::Messaggio, "CWBSY0002", Classe::PasswordErrata},
    {Chiave::CommRc, "8002", Classe::PasswordErrata},
    {Chiave::Messaggio, "CWBSY0003", Classe::PasswordScaduta},
    {Chiave::CommRc, "8003", Classe::PasswordScaduta},
    {Chiave::Messaggio, "CWBSY0011", Classe::ProfiloDisabilitato},
    {Chiave::CommRc, "8011", Classe::ProfiloDisabilitato},
    {Chiave::Messaggio, "CWBSY0001", Classe::UtenteSconosciuto},
    {Chiave::Messaggio, "CWBSY1006", Classe::UtenteSconosciuto},
    {Chiave::CommRc, "8001", Classe::UtenteSconosciuto},
    {Chiave::CommRc, "8015", Classe::UtenteSconosciuto},
    {Chiave::Messaggio, "SQL0666", Classe::StimaOltreIlLimite},
    {Chiave::Nativo, "-666", Classe::StimaOltreIlLimite},
    {Chiave::Messaggio, "SQL7008", Classe::TabellaSenzaGiornale},
    {Chiave::Nativo, "-7008", Classe::TabellaSenzaGiornale},
    {Chiave::Messaggio, "SQL0204", Classe::OggettoNonTrovato},
    {Chiave::Messaggio, "SQL0206", Classe::OggettoNonTrovato},
    {Chiave::Nativo, "-204", Classe::OggettoNonTrovato},
    {Chiave::Nativo, "-206", Classe::OggettoNonTrovato},
    {Chiave::Messaggio, "SQL0104", Classe::Sintassi},
    {Chiave::Nativo, "-104", Classe::Sintassi},
    // unixODBC's driver manager: no such data source, a driver library it
    // cannot load.
    {Chiave::Stato, "IM002", Classe::SorgenteSconosciuta},
    {Chiave::Stato, "IM003", Classe::DriverMancante},
    {Chiave::Stato, "HYT00", Classe::TempoConnessione, Quando::Connettendo},
    {Chiave::Stato, "HYT00", Classe::TempoIstruzione, Quando::Eseguendo},
    {Chiave::Stato, "57014", Classe::TempoIstruzione, Quando::Eseguendo},
    {Chiave::Stato, "08S01", Classe::ConnessioneCaduta},
    {Chiave::Stato, "57P01", Classe::ConnessioneCaduta},
    {Chiave::Stato, "28000", Classe::AccessoNegato},
    {Chiave::Stato, "28P01", Classe::AccessoNegato},
    {Chiave::Stato, "08001", Classe::ConnessioneRifiutata, Quando::Connettendo},
    {Chiave::Stato, "08004", Classe::ConnessioneRifiutata, Quando::Connettendo},
    {Chiave::Stato, "42S02", Classe::OggettoNonTrovato},
    {Chiave::Stato, "42S22", Classe::OggettoNonTrovato},
    {Chiave::Stato, "42P01", Classe::OggettoNonTrovato},
    {Chiave::Stato, "42703", Classe::OggettoNonTrovato},
    {Chiave::Stato, "42704", Classe::OggettoNonTrovato},
    {Chiave::Stato, "42000", Classe::Sintassi},
    {Chiave::Stato, "42601", Classe::Sintassi},
    {Chiave::Stato, "37000", Classe::Sintassi},
    // Last: a connection that failed with nothing but the driver manager's
    // warning state is one whose driver it could not load ("Can't open
    // lib"); any record of a driver says more.
    {Chiave::Gestore, "01000", Classe::DriverMancante, Quando::Connettendo},
};

// One entry per Classe: the name NomeClasse returns and the group Gruppo returns.
struct DescrizioneClasse {
    Classe classe;
    const char* nome;
    GruppoClasse gruppo;
};

// Looked up by a linear search on classe, so the order of the entries does not matter; Nessuna has
// an empty name.
constexpr std::array<DescrizioneClasse, 21> DescrizioniClassi{{
    {Classe::Nessuna, "", GruppoClasse::Nessuno},
    {Classe::DriverMancante, "driver_mancante", GruppoClasse::Configurazione},
    {Classe::SorgenteSconosciuta, "sorgente_sconosciuta", GruppoClasse::Configurazione},
    {Classe::NomeNonRisolto, "nome_non_risolto", GruppoClasse::Rete},
    {Classe::ServerHostFermi, "server_host_fermi", GruppoClasse::Rete},
    {Classe::Irraggiungibile, "irraggiungibile", GruppoClasse::Rete},
    {Classe::ConnessioneCaduta, "connessione_caduta", GruppoClasse::Rete},
    {Classe::CertificatoNonFidato, "certificato_non_fidato", GruppoClasse::Rete},
    {Classe::ConnessioneRifiutata, "connessione_rifiutata", GruppoClasse::Rete},
    {Classe::PasswordErrata, "password_errata", GruppoClasse::Credenziali},
    {Classe::PasswordScaduta, "password_scaduta", GruppoClasse::Credenziali},
    {Classe::ProfiloDisabilitato, "profilo_disabilitato", GruppoClasse::Credenziali},
    {Classe::UtenteSconosciuto, "utente_sconosciuto", GruppoClasse::Credenziali},
    {Classe::AccessoNegato, "accesso_negato", GruppoClasse::Credenziali},
    {Classe::TempoConnessione, "tempo_connessione", GruppoClasse::Rete},
    {Classe::OggettoNonTrovato, "oggetto_non_trovato", GruppoClasse::Istruzione},
    {Classe::Sintassi, "sintassi", GruppoClasse::Istruzione},
    {Classe::PuntoEVirgolaFinale, "punto_e_virgola_finale", GruppoClasse::Istruzione},
    {Classe::StimaOltreIlLimite, "stima_oltre_il_limite", GruppoClasse::Limite},
    {Classe::TabellaSenzaGiornale, "tabella_senza_giornale", GruppoClasse::Istruzione},
    {Classe::TempoIstruzione, "tempo_istruzione", GruppoClasse::Limite},
}};

// A class with no entry gets entry zero: an empty name and GruppoClasse::Nessuno.
const DescrizioneClasse& DiClasse(Classe c) {
    for (const DescrizioneClasse& d : DescrizioniClassi) {
        if (d.classe == c)
            return d;
    }
    return DescrizioniClassi[0];
}

// The key's enum index goes in front, so equal codes under different keys stay apart. For example,
// native -204 becomes "2:-204", while SQLSTATE 08S01 becomes "0:08S01". Rules and records both go
// through this function, so the tokens agree whatever the enum order.
QString TokenCodice(Chiave k, const QString& codice) {
    return QString::number(static_cast<int>(k)) + u':' + codice;
}

// Every code the records carry, as "key:code".
QSet<QString> CodiciDei(const QList<Diagnostica>& record, bool ibmi) {
    // Whole-word message ids, such as a CWB prefix with two letters and four digits, or SQL with
    // four digits; each occurrence in a text adds a Messaggio token.
    static const QRegularExpression messaggio(
        QStringLiteral("\\b(CWB[A-Z]{2}\\d{4}|SQL\\d{4}|PWS\\d{4})\\b"));
    // The digits after "comm rc=", so "comm rc=10061" gives "4:10061", which the table reads as
    // ServerHostFermi.
    static const QRegularExpression commRc(QStringLiteral("comm rc=(\\d+)"));
    QSet<QString> codici;
    for (const Diagnostica& d : record) {
        // Every record contributes its SQLSTATE, whatever the driver.
        codici.insert(TokenCodice(Chiave::Stato, d.stato));
        // Only the driver manager's own records carry a Gestore token. That lets the final 01000
        // rule tell the manager's warning apart from a driver's.
        if (d.testo.startsWith(u"[unixODBC][Driver Manager]"))
            codici.insert(TokenCodice(Chiave::Gestore, d.stato));
        // Native codes, message ids and return codes are read only for IBM i. A native code from
        // any other driver therefore never meets the IBM rules.
        if (!ibmi)
            continue;
        // The Nativo token is the plain number, sign included: -7008 becomes "2:-7008".
        codici.insert(TokenCodice(Chiave::Nativo, QString::number(d.nativo)));
        // The native code of a communication or security error is its
        // return code.
        if (d.nativo > 0)
            codici.insert(TokenCodice(Chiave::CommRc, QString::number(d.nativo)));
        for (auto m = messaggio.globalMatch(d.testo); m.hasNext();)
            codici.insert(TokenCodice(Chiave::Messaggio, m.next().captured(1)));
        for (auto m = commRc.globalMatch(d.testo); m.hasNext();)
            codici.insert(TokenCodice(Chiave::CommRc, m.next().captured(1)));
    }
    return codici;
}

// ContestoErrore::connessione is true while connecting. Connettendo rules need it set, Eseguendo
// rules need it clear.
bool ValeOra(const RegolaClasse& r, const ContestoErrore& c) {
    switch (r.quando) {
    case Quando::Connettendo:
        return c.connessione;
    case Quando::Eseguendo:
        return !c.connessione;
    case Quando::Sempre:
        break;
    }
    return true;
}

// A time-out is ours only when one was set.
bool ClassePossibile(Classe k, const ContestoErrore& c) {
    // A time-out class needs attesa > 0. With attesa 0 the HYT00 and 57014 rules are passed over,
    // and the scan moves on to the later SQLSTATE rules.
    return (k != Classe::TempoConnessione && k != Classe::TempoIstruzione) || c.attesa > 0;
}

// libpq reports its login time-out as any refused connection (08001); the
// time the attempt took tells them apart. It counts whole seconds, so it may
// give up as much as one second early.
bool AttesaEsaurita(const ContestoErrore& c) {
    // One second is taken off, never going below one, less a 50 ms margin. attesa 5 gives 4 × 1000
    // − 50 = 3950 ms; attesa 1 gives 950 ms.
    const qint64 soglia = qint64(qMax(c.attesa - 1, 1)) * 1000 - 50;
    return c.connessione && c.attesa > 0 && c.trascorsiMs >= soglia;
}

// The driver's name in the driver manager's "Can't open lib 'name' : ...":
// the last quoted text.
QString DriverNominato(const QList<Diagnostica>& record) {
    // A quoted text followed only by non-apostrophes up to the end: the last quoted text. An
    // apostrophe earlier in the message, as in "Can't", cannot be the match.
    static const QRegularExpression nome(QStringLiteral("'([^']+)'[^']*$"));
    for (const Diagnostica& d : record) {
        // The first record with a quoted text decides; with none the name is empty and the
        // sentence reads ''.
        const QRegularExpressionMatch m = nome.match(d.testo);
        if (m.hasMatch())
            return m.captured(1);
    }
    return {};
}

QString FraseClasse(Classe k, const QList<Diagnostica>& record, const ContestoErrore& c) {
    // The leading space lets %1 follow a word directly. An empty source simply drops it: "La
    // sorgente dati ODBC non esiste".
    const QString chi = c.sorgente.isEmpty() ? QString() : u' ' + c.sorgente;
    switch (k) {
    case Classe::Nessuna:
        break;
    case Classe::DriverMancante: {
        const QString driver = DriverNominato(record);
        const QString base = QStringLiteral("Il driver ODBC '%1' non è installato su questo "
                                            "computer: ")
                                 .arg(driver);
        // On IBM i the sentence names the package that registers the driver; elsewhere it only
        // says to install and register it.
        if (c.ibmi)
            return base + QStringLiteral("serve il pacchetto ibm-iaccess di IBM (IBM i Access "
                                         "Client Solutions, Linux Application Package), che lo "
                                         "registra con questo nome in odbcinst.ini (i driver "
                                         "installati sono elencati da «odbcinst -q -d»).");
        return base + QStringLiteral("va installato e registrato in odbcinst.ini (i driver "
                                     "installati sono elencati da «odbcinst -q -d»).");
    }
    case Classe::SorgenteSconosciuta:
        return QStringLiteral("La sorgente dati ODBC%1 non esiste: controllarne il nome (le "
                              "sorgenti configurate sono elencate da «odbcinst -q -s»).")
            .arg(chi);
    case Classe::NomeNonRisolto:
        return QStringLiteral("Il nome del sistema%1 non corrisponde a nessun indirizzo: "
                              "controllare il nome, il DNS o /etc/hosts.")
            .arg(chi);
    case Classe::ServerHostFermi:
        return QStringLiteral("Il sistema%1 rifiuta la connessione ai server host: vanno avviati "
                              "(STRHOSTSVR *ALL) e le porte %2 devono essere aperte.")
            .arg(chi, PorteHost());
    case Classe::Irraggiungibile:
        return QStringLiteral("Il sistema%1 non risponde: un firewall blocca le porte %2 o la rete "
                              "non arriva fin lì.")
            .arg(chi, PorteHost());
    case Classe::ConnessioneCaduta:
        return QStringLiteral("La connessione si è interrotta: il server l'ha chiusa o la rete è "
                              "caduta; riprovare e, se si ripete, controllare il server.");
    case Classe::CertificatoNonFidato:
        return QStringLiteral("Il certificato TLS del sistema non è fidato: il certificato "
                              "dell'autorità che l'ha firmato va copiato come .crt in "
                              "/usr/local/share/ca-certificates, poi si esegue "
                              "update-ca-certificates.");
    case Classe::ConnessioneRifiutata:
        return QStringLiteral("Il server non ha accettato la connessione: controllare nome del "
                              "server, porta, utente e password della sorgente dati.");
    case Classe::PasswordErrata:
        return QStringLiteral("La password non è corretta: controllarla, perché dopo troppi "
                              "tentativi sbagliati il profilo viene disabilitato.");
    case Classe::PasswordScaduta:
        return QStringLiteral("La password dell'utente è scaduta: va cambiata (per esempio con "
                              "CHGPWD da un terminale 5250) prima di collegarsi.");
    case Classe::ProfiloDisabilitato:
        return QStringLiteral("Il profilo dell'utente è disabilitato: un amministratore deve "
                              "riattivarlo (CHGUSRPRF STATUS(*ENABLED)).");
    case Classe::UtenteSconosciuto:
        return QStringLiteral("L'utente non esiste sul sistema: controllarne il nome.");
    case Classe::AccessoNegato:
        return QStringLiteral("Accesso negato: controllare utente e password.");
    case Classe::TempoConnessione:
        return QStringLiteral("Nessuna risposta dal server entro %1: controllare che sia acceso e "
                              "raggiungibile, o aumentare il tempo massimo di connessione.")
            .arg(Secondi(c.attesa));
    case Classe::OggettoNonTrovato:
        // On IBM i, a name without a library is looked up according to the naming mode, which the
        // sentence spells out.
        if (c.ibmi)
            return QStringLiteral("Oggetto non trovato: controllare nome e libreria; un nome senza "
                                  "libreria si cerca nella libreria predefinita (DBQ) con la "
                                  "denominazione SQL (NAM=0), nell'elenco delle librerie con "
                                  "quella di sistema (NAM=1).");
        return QStringLiteral("Tabella, vista o colonna non trovata: controllare il nome e lo "
                              "schema.");
    case Classe::Sintassi:
        return QStringLiteral("L'istruzione ha un errore di sintassi: va corretta dove indica il "
                              "driver.");
    case Classe::PuntoEVirgolaFinale:
        return QStringLiteral("Il driver IBM i non accetta il «;» alla fine dell'istruzione: va "
                              "tolto.");
    case Classe::StimaOltreIlLimite:
        // With a statement time-out set, the limit the system applied is that one, so the sentence
        // names it and says how to lift it.
        if (c.attesa > 0)
            return QStringLiteral("Il sistema non ha eseguito l'istruzione: la stima del suo tempo "
                                  "supera il limite fissato dal tempo massimo dell'istruzione "
                                  "(%1), che va aumentato o messo a 0.")
                .arg(Secondi(c.attesa));
        return QStringLiteral("Il sistema non ha eseguito l'istruzione: la stima del suo tempo "
                              "supera il limite del sistema (QQRYTIMLMT o QAQQINI).");
    case Classe::TabellaSenzaGiornale:
        return QStringLiteral("La tabella non è registrata in un giornale e l'istruzione chiede il "
                              "controllo del commit: impostare CommitMode=0 (CMT=0) nella "
                              "sorgente dati, o registrare la tabella (STRJRNPF).");
    case Classe::TempoIstruzione:
        return Scaduta(c.attesa);
    }
    return {};
}

} // namespace

// True when any record's text contains "[IBM]", even if the context did not say IBM i.
bool DaIbmI(const QList<Diagnostica>& record) {
    return std::any_of(record.begin(), record.end(),
                       [](const Diagnostica& d) { return d.testo.contains(u"[IBM]"); });
}

Classe Classifica(const QList<Diagnostica>& record, const ContestoErrore& c) {
    // Either source marks IBM i. Only then does CodiciDei read native codes, message ids and
    // return codes.
    const bool ibmi = c.ibmi || DaIbmI(record);
    const QSet<QString> codici = CodiciDei(record, ibmi);
    Classe k = Classe::Nessuna;
    // First match wins. For example, HYT00 with attesa 30 gives TempoConnessione while connecting
    // and TempoIstruzione while executing; with attesa 0 neither applies.
    for (const RegolaClasse& r : RegoleClassi) {
        if (ValeOra(r, c) && ClassePossibile(r.classe, c) &&
            codici.contains(TokenCodice(r.chiave, QString::fromLatin1(r.codice)))) {
            k = r.classe;
            break;
        }
    }
    // A connection that found no class, or only 08001/08004, but ran out the time-out becomes
    // TempoConnessione. For example, attesa 5 with 4200 ms elapsed, since the threshold is 3950.
    if ((k == Classe::Nessuna || k == Classe::ConnessioneRifiutata) && AttesaEsaurita(c))
        return Classe::TempoConnessione;
    // A syntax error on IBM i whose statement ends in ';' after trimming blanks gets the more
    // specific class.
    if (k == Classe::Sintassi && ibmi && c.sql.trimmed().endsWith(u';'))
        return Classe::PuntoEVirgolaFinale;
    return k;
}

Spiegazione Spiega(const QList<Diagnostica>& record, const ContestoErrore& c,
                   const QString& generica) {
    // The copy carries the IBM i flag found in the records on to FraseClasse, whose IBM i
    // sentences depend on it.
    ContestoErrore contesto = c;
    contesto.ibmi = c.ibmi || DaIbmI(record);
    const Classe k = Classifica(record, contesto);
    // Nessuna falls back to the caller's generic text; the third member is left value-initialized.
    return {k == Classe::Nessuna ? generica : FraseClasse(k, record, contesto), k, {}};
}

// Through DiClasse, so a class missing from the table gives an empty name.
QString NomeClasse(Classe c) { return QString::fromLatin1(DiClasse(c).nome); }

GruppoClasse Gruppo(Classe c) { return DiClasse(c).gruppo; }

// The classes where reaching the host is in doubt: an unresolved name, host servers down, no
// answer, a connection time-out, or a refused connection.
bool HostDaSondare(Classe c) {
    return c == Classe::ServerHostFermi || c == Classe::Irraggiungibile ||
           c == Classe::TempoConnessione || c == Classe::NomeNonRisolto ||
           c == Classe::ConnessioneRifiutata;
}

} // namespace ado
