// Signing on: the connection string's keywords (a DSN's values under the
// same keywords' long names), the system's fate from the systems file, the
// profile's checks, and the libraries attached as SQLite databases.
#include "ibmi/driver.h"

#include <odbcinst.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

namespace ibmi {

namespace {

using Coppie = std::vector<std::pair<std::string, std::string>>;

// Analizza splits KEY=value pairs on ';'. A value opening with '{' runs to its closing '}', with
// '}}' standing for one '}', so it may hold ';' or '='. For example, "PWD={a;}}b};UID=x" gives PWD
// "a;}b" and UID "x". Values are kept as written, repeated keys are all kept, and parsing stops at
// the first piece without '='.
Coppie Analizza(const std::string& s) {
    Coppie coppie;
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t uguale = s.find('=', i);
        if (uguale == std::string::npos)
            break;
        std::string chiave = s.substr(i, uguale - i);
        std::string valore;
        std::size_t j = uguale + 1;
        if (j < s.size() && s[j] == '{') {
            for (++j; j < s.size(); ++j) {
                if (s[j] == '}' && j + 1 < s.size() && s[j + 1] == '}') {
                    valore += '}';
                    ++j;
                } else if (s[j] == '}') {
                    ++j;
                    break;
                } else {
                    valore += s[j];
                }
            }
            // Anything between the closing brace and the next ';' is skipped.
            j = s.find(';', j);
        } else {
            const std::size_t fine = s.find(';', j);
            valore = s.substr(j, fine == std::string::npos ? std::string::npos : fine - j);
            j = fine;
        }
        // Only leading blanks and semicolons come off the key before it is upper-cased.
        while (!chiave.empty() && (chiave.front() == ' ' || chiave.front() == ';'))
            chiave.erase(0, 1);
        coppie.emplace_back(Maiuscolo(chiave), valore);
        // npos ends the loop; otherwise scanning resumes just past the ';'.
        i = j == std::string::npos ? s.size() : j + 1;
    }
    return coppie;
}

// The keyword's value: the connection string's, else the DSN's under its
// long name.
std::string Valore(const Coppie& coppie, const char* chiave, const char* nomeDsn,
                   const std::string& difetto = {}) {
    // The first match wins, so a repeated keyword keeps its first value.
    for (const auto& [k, v] : coppie) {
        if (k == chiave)
            return v;
    }
    // Only then is the DSN consulted, under the keyword's long name in ODBC.INI; an empty entry
    // counts as absent and the default is returned.
    for (const auto& [k, v] : coppie) {
        if (k == "DSN") {
            char valore[1024] = {};
            SQLGetPrivateProfileString(v.c_str(), nomeDsn, "", valore, sizeof valore, "ODBC.INI");
            if (valore[0] != '\0')
                return valore;
        }
    }
    return difetto;
}

Opzioni Leggi(const Coppie& c) {
    Opzioni o;
    o.sistema = Valore(c, "SYSTEM", "System");
    // The user ID is upper-cased, and Accedi looks it up in the profiles as it is.
    o.utente = Maiuscolo(Valore(c, "UID", "UserID"));
    o.password = Valore(c, "PWD", "Password");
    const std::string elenco = Valore(c, "DBQ", "DefaultLibraries");
    std::string dbq = elenco;
    // Commas become blanks, so "LIB1, LIB2 LIB3" yields three libraries.
    for (char& ch : dbq) {
        if (ch == ',')
            ch = ' ';
    }
    std::istringstream librerie(dbq);
    for (std::string l; librerie >> l;)
        o.librerie.push_back(Maiuscolo(l));
    // A leading comma: no default schema.
    const auto primo = elenco.find_first_not_of(' ');
    // DBQ ",LIB1" gives the list "", "LIB1", where the empty first entry stands for no default
    // schema.
    if (primo != std::string::npos && elenco[primo] == ',')
        o.librerie.insert(o.librerie.begin(), std::string());
    // Only the exact text "1" turns system naming on.
    o.nomiDiSistema = Valore(c, "NAM", "Naming", "0") == "1";
    // atoi gives 0 for text that is not a number, so CMT=abc means commit mode 0; CONNTYPE works
    // the same way.
    o.commit = std::atoi(Valore(c, "CMT", "CommitMode", "2").c_str());
    o.tipo = std::atoi(Valore(c, "CONNTYPE", "ConnectionType", "0").c_str());
    o.traduci = Valore(c, "TRANSLATE", "ForceTranslation", "0") == "1";
    // Any value but "0", an empty one included, leaves query time-outs allowed.
    o.tempoMassimo = Valore(c, "QUERYTIMEOUT", "QueryTimeout", "1") != "0";
    return o;
}

// The security records' common tail.
std::string Coda(const Dbc& c) {
    // The password's length is counted in characters of its UTF-8 text; the password itself never
    // enters the message.
    const std::string n = std::to_string(Caratteri(c.opzioni.password));
    return c.testi.italiano
               ? ", Lunghezza password = " + n +
                     ", Modalità richiesta = Mai, Indirizzo IP del sistema = " + c.sistema.indirizzo
               : ", Password length = " + n +
                     ", Prompt Mode = Never, System IP Address = " + c.sistema.indirizzo;
}

// Accedi checks in a fixed order and returns the first failure: ID shape, profile exists,
// disabled, password, expiry. A disabled profile is reported even with a wrong password, and
// expiry only when the password is correct.
std::optional<Guasto> Accedi(const Dbc& c) {
    const Testi& t = c.testi;
    const std::string& u = c.opzioni.utente;
    const std::string& s = c.sistema.nome;
    const bool it = t.italiano;
    const auto rifiuto = [&](int rc, const char* id, const std::string& testo) {
        return Guasto{{t.Comunicazione("28000", rc, id, testo + Coda(c))}};
    };
    // size() counts bytes, so the limit is 10 bytes of the upper-cased ID.
    if (u.empty() || u.size() > 10)
        return rifiuto(8015, "CWBSY1006", it ? "ID utente non valido" : "User ID is invalid");
    const auto p = c.sistema.profili.find(u);
    if (p == c.sistema.profili.end())
        return rifiuto(8001, "CWBSY0001",
                       it ? "L'ID utente " + u + " non esiste sul sistema " + s
                          : "User ID " + u + " does not exist on system " + s);
    if (p->second.stato == "disabilitato")
        return rifiuto(8011, "CWBSY0011",
                       it ? "L'ID utente " + u + " sul sistema " + s + " è disabilitato"
                          : "User ID " + u + " on system " + s + " is disabled");
    // Both sides are upper-cased, so "secret" matches "SECRET".
    if (Maiuscolo(p->second.password) != Maiuscolo(c.opzioni.password))
        return rifiuto(8002, "CWBSY0002",
                       it ? "La password per l'utente " + u + " sul sistema " + s +
                                " non è corretta"
                          : "Password for user " + u + " on system " + s + " is not correct");
    if (p->second.stato == "scaduta")
        return rifiuto(8003, "CWBSY0003",
                       it ? "La password per l'utente " + u + " sul sistema " + s + " è scaduta"
                          : "Password for user " + u + " on system " + s + " has expired");
    return std::nullopt;
}

// The host servers' answer before any sign-on.
std::optional<Guasto> Raggiungi(const Dbc& c) {
    // Raggiungi returns the failure the systems file sets for this system; an empty esito, or any
    // value not tested below, lets sign-on go ahead.
    const Testi& t = c.testi;
    const bool it = t.italiano;
    const std::string& e = c.sistema.esito;
    // An empty name covers both a missing SYSTEM keyword and a system absent from the systems
    // file, since Connetti then stores a default Sistema.
    if (c.sistema.nome.empty() || e == "non_risolto")
        return Guasto{{t.Comunicazione("08S01", 11001, "CWBCO1004",
                                       it ? "Impossibile risolvere l'indirizzo remoto"
                                          : "Remote address could not be resolved")}};
    if (e == "rifiutato")
        return Guasto{{t.Comunicazione(
            "08004", 10061, "CWBCO1049",
            it ? "L'applicazione server IBM i non è avviata oppure la connessione è stata "
                 "bloccata da un firewall"
               : "The IBM i server application is not started, or the connection was blocked "
                 "by a firewall")}};
    const auto bloccato = [&] {
        return Guasto{{t.Comunicazione(
            "08S01", 10060, "CWBCO1048",
            it ? "Si è verificato un blocco del firewall o un timeout durante il tentativo di "
                 "connessione a IBM i"
               : "A firewall blockage or time-out occurred trying to connect to the IBM i")}};
    };
    if (e == "bloccato")
        return bloccato();
    if (e == "muto") {
        // The connect never completes: the login time-out ends it, or the
        // network's own after a minute.
        std::this_thread::sleep_for(std::chrono::seconds(c.attesaLogin > 0 ? c.attesaLogin : 60));
        // With attesaLogin 5 the wait lasts 5 s and ends in HYT00; with 0 it lasts 60 s and ends
        // as the firewall failure.
        if (c.attesaLogin == 0)
            return bloccato();
        return Guasto{{{"HYT00", 30189,
                        t.Driver() + (it ? "Tempo di accesso alla connessione scaduto."
                                         : "Connection login timed out.")}}};
    }
    return std::nullopt;
}

// Esegue runs one or more statements and reports only whether they all succeeded; SQLite's error
// text is discarded.
bool Esegue(sqlite3* db, const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A library whose file is empty is filled from its script, once: the first
// connection to take the lock does it.
void Riempi(const std::string& file, const std::string& script) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) == SQLITE_OK) {
        // The 30-second busy timeout lets a second connection wait for the first's exclusive
        // transaction instead of failing; by then it finds tables and skips the script.
        sqlite3_busy_timeout(db, 30000);
        if (Esegue(db, "BEGIN EXCLUSIVE")) {
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &s, nullptr);
            // Empty means sqlite_master lists nothing at all.
            const bool vuota = sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int(s, 0) == 0;
            sqlite3_finalize(s);
            if (vuota) {
                std::ifstream f(script);
                std::stringstream testo;
                testo << f.rdbuf();
                Esegue(db, testo.str());
            }
            Esegue(db, "COMMIT");
        }
    }
    sqlite3_close(db);
}

} // namespace

// Connetti refuses an open handle, then parses the string, reads the options, finds the system,
// sets the language, checks reachability and sign-on, and only then builds the session database.
SQLRETURN Connetti(Dbc& c, const std::string& stringa) {
    if (c.Aperta())
        return Errore(c.diag, "08002", c.testi.Driver() + "Connection name in use.");
    const Coppie coppie = Analizza(stringa);
    c.opzioni = Leggi(coppie);
    c.sistema = TrovaSistema(c.opzioni.sistema).value_or(Sistema{});
    // This must come before Raggiungi and Accedi, whose messages read testi.italiano.
    c.testi.italiano = c.sistema.italiano;
    if (auto g = Raggiungi(c))
        return Errore(c.diag, *g);
    if (auto g = Accedi(c))
        return Errore(c.diag, *g);

    sqlite3* db = nullptr;
    // The session database lives in memory, and each library is attached to it under its own name.
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
        sqlite3_close(db);
        return Errore(c.diag, "HY001", c.testi.Driver() + "Memory allocation error.");
    }
    sqlite3_busy_timeout(db, 10000);
    for (const auto& [libreria, file] : c.sistema.librerie) {
        if (const auto o = c.sistema.origini.find(libreria); o != c.sistema.origini.end())
            Riempi(file, o->second);
        sqlite3_stmt* s = nullptr;
        // Bound parameters let ATTACH take the file and schema names without quoting.
        sqlite3_prepare_v2(db, "ATTACH ?1 AS ?2", -1, &s, nullptr);
        sqlite3_bind_text(s, 1, file.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, libreria.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(s);
        sqlite3_finalize(s);
    }
    // A one-row table under SYSIBM for statements that select from it.
    Esegue(db, "ATTACH ':memory:' AS SYSIBM; CREATE TABLE SYSIBM.SYSDUMMY1 (IBMREQD CHAR(1)); "
               "INSERT INTO SYSIBM.SYSDUMMY1 VALUES ('Y')");
    // db is set only here, so Aperta() stays false on every failure path above; caduta and
    // righeLette restart the count of rows read before a drop.
    c.db = db;
    c.caduta = false;
    c.righeLette = 0;
    return SQL_SUCCESS;
}

void Disconnetti(Dbc& c) {
    // Clearing db makes Aperta() false, so Connetti accepts the handle again.
    sqlite3_close_v2(c.db);
    c.db = nullptr;
}

} // namespace ibmi
