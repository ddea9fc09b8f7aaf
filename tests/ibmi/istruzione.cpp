// A statement's life: prepared (its text checked and its tables known),
// executed (the governor's estimate, commitment control, how long it runs,
// the monitor's line) and closed. Rows are read in lettura.cpp.
#include "ibmi/driver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>

namespace ibmi {

namespace {

// Picks the Italian or the English literal by t.italiano, so every message built below follows the
// language of the system the connection reached.
std::string Traduci(const Testi& t, const char* en, const char* it) { return t.italiano ? it : en; }

// Builds two diagnostic records: a 42000 syntax record naming the bad token and the tokens valid
// in its place, then an HY000 host-server record. For example, a trailing ";" gives "Token ; was
// not valid. Valid tokens: <END-OF-STATEMENT>." followed by the PWS0005 record.
Guasto Sintassi(const Testi& t, const std::string& token, const std::string& validi) {
    return {{{"42000", -104,
              t.Db2() + "SQL0104 - Token " + token +
                  Traduci(t, " was not valid. Valid tokens: ", " non valido. Token validi: ") +
                  validi + "."},
             {"HY000", 69898,
              t.Driver() + "PWS0005 - " +
                  Traduci(t, "Error occurred in the database host server code.",
                          "Errore nel codice del server host del database.")}}};
}

// SQLite's complaint as the database would put it.
Guasto DaSqlite(const Dbc& c, const std::string& messaggio) {
    const Testi& t = c.testi;
    std::smatch m;
    // Captures an optional schema (quoted or bare, ending at the dot) and then the table. For "no
    // such table: qiws.conta", m[1] is "qiws" and m[2] is "conta", which gives "CONTA in QIWS".
    // With no schema, the default schema from SchemaPredefinito is used instead.
    static const std::regex tabella(R"re(no such table: (?:"?([^".]+)"?\.)?(\S+))re");
    static const std::regex colonna(R"(no such column: (\S+))");
    static const std::regex funzione(R"(no such function: (\S+))");
    static const std::regex vicino(R"re(near "([^"]*)": syntax error)re");
    if (std::regex_search(messaggio, m, tabella))
        return {{{"42S02", -204,
                  t.Db2() + "SQL0204 - " + Maiuscolo(m[2]) + " in " +
                      (m[1].matched ? Maiuscolo(m[1]) : SchemaPredefinito(c)) +
                      Traduci(t, " type *FILE not found.", " di tipo *FILE non trovato.")}}};
    if (std::regex_search(messaggio, m, colonna))
        return {{{"42S22", -206,
                  t.Db2() + "SQL0206 - " +
                      Traduci(t, "Column or global variable ", "Colonna o variabile globale ") +
                      Maiuscolo(m[1]) + Traduci(t, " not found.", " non trovata.")}}};
    if (std::regex_search(messaggio, m, funzione))
        return {{{"42S02", -204,
                  t.Db2() + "SQL0204 - " + Maiuscolo(m[1]) +
                      Traduci(t, " in *LIBL type *N not found.",
                              " in *LIBL di tipo *N non trovato.")}}};
    // SQLite's "near" token is upper-cased and paired with a fixed list of valid tokens; the real
    // parser's list is not reproduced.
    if (std::regex_search(messaggio, m, vicino))
        return Sintassi(t, Maiuscolo(m[1]), "( + - ? : <IDENTIFIER>");
    // This also covers Prepara's case where preparing succeeds but yields no statement, such as
    // blank text.
    if (messaggio.find("incomplete input") != std::string::npos)
        return Sintassi(t, "<END-OF-STATEMENT>", "<IDENTIFIER>");
    // The search is case-sensitive on "UNIQUE", as in SQLite's "UNIQUE constraint failed" message;
    // every such failure is reported as a duplicate key.
    if (messaggio.find("UNIQUE") != std::string::npos)
        return {{{"23505", -803,
                  t.Db2() + "SQL0803 - " +
                      Traduci(t, "Duplicate key value specified.",
                              "Specificato valore chiave duplicato.")}}};
    // Any SQLite message that none of the patterns above recognise falls back to this generic
    // system error.
    return {{{"HY000", -901,
              t.Db2() + "SQL0901 - " + Traduci(t, "SQL system error.", "Errore di sistema SQL.")}}};
}

// Skips leading blanks and opening parentheses, so "(SELECT 1)" and "values(1)" yield SELECT and
// VALUES. Text that is empty or all blank yields an empty string.
std::string PrimaParola(const std::string& sql) {
    const auto inizio = sql.find_first_not_of(" \t\r\n(");
    if (inizio == std::string::npos)
        return {};
    auto fine = sql.find_first_of(" \t\r\n(", inizio);
    return Maiuscolo(
        sql.substr(inizio, fine == std::string::npos ? std::string::npos : fine - inizio));
}

// Runs as SQLite's authorizer while Prepara compiles a statement. For reads and writes, `a` is the
// table and `db` its schema, joined as "SCHEMA.TABLE". Reads are reported once per column, hence
// the duplicate check. Any non-read marks the statement as writing. It always allows the action.
int Autorizza(void* dati, int azione, const char* a, const char*, const char* db, const char*) {
    auto* s = static_cast<Stmt*>(dati);
    if ((azione == SQLITE_READ || azione == SQLITE_INSERT || azione == SQLITE_UPDATE ||
         azione == SQLITE_DELETE) &&
        a && db) {
        const std::string nome = Maiuscolo(std::string(db) + "." + a);
        if (std::find(s->tabelle.begin(), s->tabelle.end(), nome) == s->tabelle.end())
            s->tabelle.push_back(nome);
        if (azione != SQLITE_READ)
            s->scrive = true;
    }
    return SQLITE_OK;
}

// A nonzero return makes SQLite abandon the running step with SQLITE_INTERRUPT. This is how
// Annulla reaches a step already in progress.
int Avanzamento(void* dati) { return static_cast<Stmt*>(dati)->annullata ? 1 : 0; }

// Returns the largest value configured for any of the statement's tables, or 0 when none has an
// entry. With stime {QIWS.GRANDE: 120} and tables QIWS.GRANDE and QIWS.ALTRA, the result is 120.
long Massimo(const std::map<std::string, long>& valori, const std::vector<std::string>& tabelle) {
    long m = 0;
    for (const std::string& t : tabelle) {
        if (const auto v = valori.find(t); v != valori.end())
            m = std::max(m, v->second);
    }
    return m;
}

Guasto Annullata(const Testi& t) {
    return {{{"HY008", -952,
              t.Db2() + "SQL0952 - " +
                  Traduci(t, "Processing of the SQL statement ended.  Reason code 10.",
                          "Elaborazione dell'istruzione SQL terminata.  Codice motivo 10.")}}};
}

} // namespace

Guasto Caduta(const Testi& t) {
    return {{t.Comunicazione("08S01", 10054, "CWBCO1047",
                             t.italiano
                                 ? "L'applicazione server IBM i ha interrotto la connessione"
                                 : "The IBM i server application  disconnected the connection")}};
}

// Resets every piece of per-statement state so the next Prepara starts clean. Emptying tabelle
// matters because Autorizza appends to it. Finalizing a null statement is harmless in SQLite.
SQLRETURN Chiudi(Stmt& s) {
    sqlite3_finalize(s.s);
    s.s = nullptr;
    s.aperto = s.preparata = s.eseguibile = false;
    s.prossima.reset();
    s.blocco.clear();
    s.colonne.clear();
    s.tabelle.clear();
    s.scrive = false;
    return SQL_SUCCESS;
}

SQLRETURN Prepara(Stmt& s, const std::string& testo) {
    Dbc& c = *s.dbc;
    // Closing first means a failed prepare never leaves the previous statement runnable.
    Chiudi(s);
    if (c.caduta)
        return Errore(s.diag, Caduta(c.testi));
    std::string sql = testo;
    const auto fine = sql.find_last_not_of(" \t\r\n");
    // Only a semicolon that is the last non-blank character is caught here; text after a semicolon
    // is caught once SQLite reports `resto`.
    if (fine != std::string::npos && sql[fine] == ';')
        return Errore(s.diag, Sintassi(c.testi, ";", "<END-OF-STATEMENT>"));
    const std::string verbo = PrimaParola(sql);
    const bool lettura = verbo == "SELECT" || verbo == "WITH" || verbo == "VALUES";
    // tipo 2 admits only queries. tipo 1 admits queries and CALL. Any other value skips this
    // check, so with tipo 1 "CALL P" passes and "DELETE FROM T" is refused.
    if ((c.opzioni.tipo == 2 && !lettura) || (c.opzioni.tipo == 1 && !lettura && verbo != "CALL"))
        return Errore(s.diag, "25000",
                      c.testi.Db2() + "SQL0817 - " +
                          Traduci(c.testi, "Update operation not allowed.",
                                  "Operazione di aggiornamento non consentita."),
                      -817);
    // Qualifica may rewrite sql in place, prefixing tables with their library, and fails when a
    // table is on no library in the list.
    if (auto g = Qualifica(c, sql))
        return Errore(s.diag, *g);
    // The authorizer is installed only around the prepare, so tabelle and scrive are known before
    // Esegui and later statements on the connection do not touch this Stmt.
    sqlite3_set_authorizer(c.db, Autorizza, &s);
    const char* resto = nullptr;
    const int rc =
        sqlite3_prepare_v2(c.db, sql.c_str(), static_cast<int>(sql.size()), &s.s, &resto);
    sqlite3_set_authorizer(c.db, nullptr, nullptr);
    if (rc != SQLITE_OK || !s.s) {
        // A successful prepare with no statement means the text held nothing to run; it is
        // reported as incomplete input, which becomes an END-OF-STATEMENT syntax error.
        const std::string messaggio = rc == SQLITE_OK ? "incomplete input" : sqlite3_errmsg(c.db);
        sqlite3_finalize(s.s);
        s.s = nullptr;
        return Errore(s.diag, DaSqlite(c, messaggio));
    }
    // A non-blank remainder means a second statement, as in "SELECT 1; SELECT 2". Chiudi discards
    // the first one that was already compiled.
    if (resto && std::string(resto).find_first_not_of(" \t\r\n") != std::string::npos) {
        Chiudi(s);
        return Errore(s.diag, Sintassi(c.testi, ";", "<END-OF-STATEMENT>"));
    }
    // No row exists yet, so each column's storage type is given as SQLITE_NULL; Esegui describes
    // the columns again from the first row.
    for (int i = 0; i < sqlite3_column_count(s.s); ++i)
        s.colonne.push_back(Descrivi(sqlite3_column_name(s.s, i), sqlite3_column_decltype(s.s, i),
                                     SQLITE_NULL, c.opzioni.traduci));
    s.preparata = s.eseguibile = true;
    return SQL_SUCCESS;
}

SQLRETURN Esegui(Stmt& s) {
    Dbc& c = *s.dbc;
    // Executing before a successful Prepara is a sequence error.
    if (!s.preparata)
        return Errore(s.diag, "HY010", c.testi.Driver() + "Function sequence error.");
    if (c.caduta)
        return Errore(s.diag, Caduta(c.testi));
    s.aperto = false;
    s.prossima.reset();
    s.blocco.clear();
    // Resetting lets a prepared statement run again from its first row.
    sqlite3_reset(s.s);
    // The governor refuses what it estimates over the limit: nothing runs.
    const long stima = Massimo(c.sistema.stime, s.tabelle);
    // The check applies only when the statement has a timeout and the connection enables it. For
    // example, an estimate of 120 against attesa 60 is refused with SQL0666, while attesa 0
    // disables the check.
    if (s.attesa > 0 && c.opzioni.tempoMassimo && stima > static_cast<long>(s.attesa))
        return Errore(s.diag, "HY000",
                      c.testi.Db2() + "SQL0666 - " +
                          (c.testi.italiano
                               ? "Il tempo di elaborazione previsto per la query " +
                                     std::to_string(stima) + " supera il limite " +
                                     std::to_string(s.attesa) + "."
                               : "Estimated query processing time " + std::to_string(stima) +
                                     " exceeds limit " + std::to_string(s.attesa) + "."),
                      -666);
    // Only writing statements under commitment control are checked. The first of the statement's
    // tables listed in senzaJournal, for example QIWS.CONTA, gives "CONTA in QIWS". Names from
    // Autorizza always contain the dot.
    if (s.scrive && c.opzioni.commit != 0) {
        for (const std::string& t : s.tabelle) {
            if (!c.sistema.senzaJournal.contains(t))
                continue;
            const auto punto = t.find('.');
            return Errore(
                s.diag, "55019",
                c.testi.Db2() + "SQL7008 - " + t.substr(punto + 1) + " in " + t.substr(0, punto) +
                    Traduci(c.testi, " not valid for operation.", " non valido per l'operazione."),
                -7008);
        }
    }
    if (!c.sistema.monitor.empty()) {
        // The line is written only after both refusals above, so refused statements leave no
        // trace. It holds the text as prepared, after Qualifica.
        std::ofstream(c.sistema.monitor, std::ios::app) << sqlite3_sql(s.s) << '\n';
    }
    // The flag is cleared and inCorso set before the wait, so an Annulla during the simulated run
    // time is not lost.
    s.annullata = false;
    s.inCorso = true;
    if (const long durata = Massimo(c.sistema.durate, s.tabelle); durata > 0) {
        std::unique_lock blocco(s.guardia);
        // The wait lasts up to the longest Durata of the statement's tables and ends early when
        // Annulla sets the flag; the predicate also absorbs spurious wakeups.
        s.sveglia.wait_for(blocco, std::chrono::seconds(durata),
                           [&s] { return s.annullata.load(); });
    }
    Sorveglia(s, true);
    // A cancel during the wait skips the step entirely.
    const int rc = s.annullata ? SQLITE_INTERRUPT : sqlite3_step(s.s);
    Sorveglia(s, false);
    s.inCorso = false;
    // The flag is checked again because a cancel can land after the step has already succeeded.
    if (rc == SQLITE_INTERRUPT || s.annullata)
        return Errore(s.diag, Annullata(c.testi));
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return Errore(s.diag, DaSqlite(c, sqlite3_errmsg(c.db)));
    const int n = sqlite3_column_count(s.s);
    // Result sets report -1; other statements report the changes the last statement made.
    s.righeToccate = n > 0 ? -1 : sqlite3_changes(c.db);
    if (n > 0) {
        s.colonne.clear();
        for (int i = 0; i < n; ++i) {
            // When a row came back, its storage types refine each column's description.
            s.colonne.push_back(Descrivi(
                sqlite3_column_name(s.s, i), sqlite3_column_decltype(s.s, i),
                rc == SQLITE_ROW ? sqlite3_column_type(s.s, i) : SQLITE_NULL, c.opzioni.traduci));
            Nullabile(s, i);
        }
        s.aperto = true;
        if (rc == SQLITE_ROW)
            s.prossima = Riga(s);
    }
    return SQL_SUCCESS;
}

// Only a statement inside Esegui or Scorri can be cancelled. Setting the flag under the lock keeps
// Esegui's wait from missing it between its predicate check and its sleep.
void Annulla(Stmt& s) {
    if (!s.inCorso)
        return;
    {
        std::lock_guard blocco(s.guardia);
        s.annullata = true;
    }
    s.sveglia.notify_all();
}

Guasto Interrotta(const Testi& t) { return Annullata(t); }

void Sorveglia(Stmt& s, bool attiva) {
    if (attiva)
        sqlite3_progress_handler(s.dbc->db, 1000, Avanzamento, &s);
    else
        sqlite3_progress_handler(s.dbc->db, 0, nullptr, nullptr);
}
Guasto Errata(const Dbc& c, const std::string& messaggio) { return DaSqlite(c, messaggio); }

} // namespace ibmi
