// The systems the stand-in knows, from a small INI file of its own named by
// the driver's odbcinst.ini entry (key Sistemi). One section per system
// name, as SYSTEM= gives it (case ignored):
//
//   [S400]
//   Lingua=ITA                       ; messages in Italian (default English)
//   Esito=rifiutato                  ; non_risolto, rifiutato, bloccato, muto
//   Indirizzo=10.1.2.3               ; the IP the security messages show
//   Libreria.QIWS=/tmp/x/qiws.db     ; a library: a SQLite file
//   Origine.QIWS=/src/qiws.sql       ; script that fills it when it is empty
//   Utente.ROSSI=segreta             ; a profile and its password
//   Utente.VECCHIO=pw scaduta        ; ...whose password has expired
//   Utente.FERMO=pw disabilitato     ; ...which is disabled
//   Stima.QIWS.GRANDE=120            ; the optimizer's estimate, seconds
//   Durata.QIWS.LENTA=5              ; how long a statement on it runs
//   SenzaJournal=QIWS.CONTA          ; tables not journaled (comma list)
//   CadeDopo=500                     ; rows read before the link drops
//   Monitor=/tmp/x/monitor.log       ; one line per statement started
#include "ibmi/driver.h"

#include <odbcinst.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace ibmi {

namespace {

std::string Pulito(const std::string& s) {
    const auto inizio = s.find_first_not_of(" \t\r");
    if (inizio == std::string::npos)
        return {};
    const auto fine = s.find_last_not_of(" \t\r");
    return s.substr(inizio, fine - inizio + 1);
}

std::string FileSistemi() {
    char percorso[4096] = {};
    SQLGetPrivateProfileString("IBM i Access ODBC Driver", "Sistemi", "", percorso, sizeof percorso,
                               "ODBCINST.INI");
    if (percorso[0] != '\0')
        return percorso;
    const char* variabile = std::getenv("ZEL_IBMI_SISTEMI");
    return variabile ? variabile : "";
}

void Imposta(Sistema& s, const std::string& chiave, const std::string& valore) {
    const std::string k = Maiuscolo(chiave);
    const auto dopo = [&](const char* prefisso) {
        return Maiuscolo(chiave.substr(std::string(prefisso).size()));
    };
    if (k == "LINGUA")
        s.italiano = Maiuscolo(valore) == "ITA";
    else if (k == "ESITO")
        s.esito = valore;
    else if (k == "INDIRIZZO")
        s.indirizzo = valore;
    else if (k == "RDB")
        s.rdb = Maiuscolo(valore);
    else if (k.starts_with("LIBRERIA."))
        s.librerie[dopo("Libreria.")] = valore;
    else if (k.starts_with("ORIGINE."))
        s.origini[dopo("Origine.")] = valore;
    else if (k.starts_with("UTENTE.")) {
        std::istringstream parti(valore);
        Profilo p;
        parti >> p.password >> p.stato;
        s.profili[dopo("Utente.")] = p;
    } else if (k.starts_with("STIMA."))
        s.stime[dopo("Stima.")] = std::atol(valore.c_str());
    else if (k.starts_with("DURATA."))
        s.durate[dopo("Durata.")] = std::atol(valore.c_str());
    else if (k == "SENZAJOURNAL") {
        std::istringstream parti(valore);
        for (std::string t; std::getline(parti, t, ',');)
            s.senzaJournal.insert(Maiuscolo(Pulito(t)));
    } else if (k == "CADEDOPO")
        s.cadeDopo = std::atol(valore.c_str());
    else if (k == "MONITOR")
        s.monitor = valore;
}

} // namespace

std::optional<Sistema> TrovaSistema(const std::string& nome) {
    std::ifstream f(FileSistemi());
    std::optional<Sistema> trovato;
    bool dentro = false;
    for (std::string riga; std::getline(f, riga);) {
        riga = Pulito(riga);
        if (riga.empty() || riga[0] == ';' || riga[0] == '#')
            continue;
        if (riga.front() == '[' && riga.back() == ']') {
            if (trovato)
                break;
            dentro = Maiuscolo(riga.substr(1, riga.size() - 2)) == Maiuscolo(nome);
            if (dentro) {
                trovato.emplace();
                trovato->nome = Maiuscolo(nome);
                trovato->rdb = trovato->nome;
            }
            continue;
        }
        const auto uguale = riga.find('=');
        if (dentro && uguale != std::string::npos)
            Imposta(*trovato, Pulito(riga.substr(0, uguale)), Pulito(riga.substr(uguale + 1)));
    }
    return trovato;
}

} // namespace ibmi
