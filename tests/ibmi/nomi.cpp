// Names as the job resolves them. SQL naming (NAM=0): an unqualified table
// is in the default schema, the first library of DBQ or else the user
// profile's name. System naming (NAM=1): LIB/TABLE is qualified, and an
// unqualified table is looked up along the library list (DBQ, then QGPL).
// SQLite would look through every attached library: the statement's text is
// qualified here before SQLite sees it.
#include "ibmi/driver.h"

#include <cctype>
#include <set>

namespace ibmi {

namespace {

struct Parola {
    std::size_t inizio, fine;
    bool nome; // an identifier (plain or quoted)
};

std::vector<Parola> Parole(const std::string& sql) {
    std::vector<Parola> parole;
    const auto lettera = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#' ||
               c == '@' || (static_cast<unsigned char>(c) & 0x80);
    };
    for (std::size_t i = 0; i < sql.size();) {
        const char c = sql[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '\'' || c == '"') {
            std::size_t j = i + 1;
            while (j < sql.size() && !(sql[j] == c && (j + 1 >= sql.size() || sql[j + 1] != c)))
                j += sql[j] == c ? 2 : 1;
            parole.push_back({i, std::min(j + 1, sql.size()), c == '"'});
            i = j + 1;
        } else if (lettera(c)) {
            std::size_t j = i;
            while (j < sql.size() && lettera(sql[j]))
                ++j;
            parole.push_back({i, j, !std::isdigit(static_cast<unsigned char>(c))});
            i = j;
        } else {
            parole.push_back({i, i + 1, false});
            ++i;
        }
    }
    return parole;
}

bool HaTabella(sqlite3* db, const std::string& libreria, const std::string& tabella) {
    sqlite3_stmt* s = nullptr;
    const std::string sql = "SELECT 1 FROM \"" + libreria +
                            "\".sqlite_master WHERE type IN ('table', 'view') AND upper(name) = ?1";
    bool trovata = false;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(s, 1, tabella.c_str(), -1, SQLITE_TRANSIENT);
        trovata = sqlite3_step(s) == SQLITE_ROW;
    }
    sqlite3_finalize(s);
    return trovata;
}

} // namespace

std::string SchemaPredefinito(const Dbc& c) {
    const auto& l = c.opzioni.librerie;
    return !l.empty() && !l.front().empty() ? l.front() : c.opzioni.utente;
}

std::optional<Guasto> Qualifica(const Dbc& c, std::string& sql) {
    const std::vector<Parola> parole = Parole(sql);
    const auto testo = [&](std::size_t i) {
        return i < parole.size()
                   ? Maiuscolo(sql.substr(parole[i].inizio, parole[i].fine - parole[i].inizio))
                   : std::string();
    };
    // Common table expressions' names ("WITH X AS (", ", Y AS ("): never a
    // library's tables.
    std::set<std::string> comuni;
    for (std::size_t i = 1; i + 2 < parole.size(); ++i) {
        const std::string prima = testo(i - 1);
        if ((prima == "WITH" || prima == ",") && parole[i].nome && testo(i + 1) == "AS" &&
            testo(i + 2) == "(")
            comuni.insert(testo(i));
    }
    std::vector<std::pair<std::size_t, std::string>> modifiche; // position -> text to put there
    bool attesa = false;                                        // the next name is a table's
    bool elenco = false; // inside a FROM list, where a comma brings another table
    for (std::size_t i = 0; i < parole.size(); ++i) {
        const std::string p = testo(i);
        if (attesa && (p == "IF" || p == "NOT" || p == "EXISTS"))
            continue; // DROP TABLE IF EXISTS, CREATE TABLE IF NOT EXISTS
        if (attesa && parole[i].nome) {
            attesa = false;
            if (testo(i + 1) == ".")
                continue;
            if (testo(i + 1) == "/" && c.opzioni.nomiDiSistema) {
                modifiche.emplace_back(parole[i + 1].inizio, ".");
                continue;
            }
            if (comuni.contains(p))
                continue;
            std::string tabella = p;
            if (tabella.front() == '"')
                tabella = tabella.substr(1, tabella.size() - 2);
            std::string libreria = SchemaPredefinito(c);
            if (c.opzioni.nomiDiSistema) {
                std::vector<std::string> lista = c.opzioni.librerie;
                lista.push_back("QGPL");
                libreria.clear();
                for (const std::string& l : lista) {
                    const std::string vera = l == "*USRLIBL" ? "QGPL" : l;
                    if (!vera.empty() && HaTabella(c.db, vera, tabella)) {
                        libreria = vera;
                        break;
                    }
                }
                if (libreria.empty())
                    return Guasto{{{"42S02", -204,
                                    c.testi.Db2() + "SQL0204 - " + tabella + " in *LIBL " +
                                        (c.testi.italiano ? "di tipo *FILE non trovato."
                                                          : "type *FILE not found.")}}};
            }
            modifiche.emplace_back(parole[i].inizio, "\"" + libreria + "\".");
            continue;
        }
        attesa = false;
        if (p == "FROM")
            elenco = attesa = true;
        else if (p == "JOIN" || p == "INTO" || p == "UPDATE" || p == "TABLE")
            attesa = true;
        else if (p == "," && elenco)
            attesa = true;
        else if (p == "WHERE" || p == "GROUP" || p == "ORDER" || p == "HAVING" || p == "UNION" ||
                 p == "FETCH" || p == "LIMIT" || p == "ON" || p == "SET" || p == "VALUES" ||
                 p == "SELECT" || p == ")" || p == "(")
            elenco = false;
    }
    for (auto m = modifiche.rbegin(); m != modifiche.rend(); ++m) {
        if (m->second == ".")
            sql.replace(m->first, 1, ".");
        else
            sql.insert(m->first, m->second);
    }
    return std::nullopt;
}

} // namespace ibmi
