#pragma once
// A stand-in for the IBM i Access ODBC driver, for the tests: a real ODBC
// driver library that unixODBC loads by the name "IBM i Access ODBC Driver"
// from the tests' private odbcinst.ini. The real driver cannot be installed
// here, and no IBM i can be reached: this one keeps each library of a
// system in a SQLite file and answers as the real one is documented or has
// been seen to answer (keywords, diagnostics' shapes and codes, types). It
// is test equipment, tested only through the program.
//
// What it does (systems, profiles and their fates come from the systems
// file, see sistemi.cpp):
// - keywords SYSTEM, UID/PWD, DBQ, NAM, CMT, CONNTYPE, TRANSLATE,
//   QUERYTIMEOUT (and a DSN's long names); others are ignored;
// - before signing on: a name that does not resolve (08S01, comm rc 11001,
//   CWBCO1004), host servers not started (08004, 10061, CWBCO1049), a
//   firewall (08S01, 10060, CWBCO1048), a system that never answers (HYT00,
//   native 30189, at SQL_ATTR_LOGIN_TIMEOUT);
// - signing on: 28000 with comm rc and CWBSY ids for a wrong password (8002,
//   CWBSY0002), an expired one (8003, CWBSY0003), a disabled profile (8011,
//   CWBSY0011) and an unknown one (8001, CWBSY0001; 8015, CWBSY1006 for an
//   empty or over-long user ID);
// - statements: SQL0204 (42S02, -204) as the naming mode and library list
//   resolve names, SQL0206, SQL0104 (42000, -104, with a second record
//   PWS0005) for syntax and for a trailing ";", SQL0666 when the statement's
//   estimate exceeds SQL_ATTR_QUERY_TIMEOUT (nothing runs), SQL7008 (55019,
//   -7008) for changes under CMT other than 0 to a table not journaled;
//   SQLRowCount -1 after a SELECT;
// - while rows are read, the link can drop (08S01, 10054, CWBCO1047);
//   SQLCancel from another thread ends a running statement or fetch;
// - messages in English or, for a system whose job language is Italian,
//   in Italian, brackets included.
//
// Choices where what the real driver does is not known:
// - the unknown profile's and the disabled profile's comm rc (8001, 8011);
//   the Italian texts and bracket names; the expired and disabled texts;
// - SQL0666 comes as HY000; a cancelled statement as HY008 with SQL0952
//   (reason code 10); CONNTYPE refusals as 25000 with SQL0817;
// - DECFLOAT is SQL_VARCHAR (size 42, or 24 for DECFLOAT(16)); GRAPHIC(n) is
//   SQL_CHAR of size n padded with the DBCS blank U+3000; TIMESTAMP has size
//   26 and 6 digits; TRANSLATE=1 reports CCSID 65535 columns as SQL_CHAR /
//   SQL_VARCHAR text; an expression without a declared type is INTEGER,
//   DOUBLE or VARCHAR(32739) from its first value;
// - passwords compare without case, as at password level 0 or 1;
// - QUERYTIMEOUT=0 refuses a non-zero SQL_ATTR_QUERY_TIMEOUT with HYC00;
// - with no login time-out a silent system fails after 60 s as a firewall.
#include <sql.h>
#include <sqlext.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace ibmi {

struct Diagnostica {
    std::string stato;
    SQLINTEGER nativo = 0;
    std::string testo; // UTF-8, prefixes included
};

struct Diagnostiche {
    std::vector<Diagnostica> record;
    void Azzera() { record.clear(); }
};

// Everything that fails: the records to leave on the handle.
struct Guasto {
    std::vector<Diagnostica> record;
};

// A user profile of a system.
struct Profilo {
    std::string password;
    std::string stato; // "", "scaduta" or "disabilitato"
};

// A system as the configuration file describes it.
struct Sistema {
    std::string nome;
    // How a connection to it ends: "" signs on; "non_risolto", "rifiutato",
    // "bloccato", "muto" (never answers) fail before signing on.
    std::string esito;
    bool italiano = false; // the job's (and the client's) language
    std::string indirizzo = "127.0.0.1";
    std::string rdb;
    std::map<std::string, std::string> librerie; // library -> SQLite file
    std::map<std::string, std::string> origini;  // library -> SQL script that fills it
    std::map<std::string, Profilo> profili;
    std::map<std::string, long> stime;  // LIB.TABLE -> optimizer's estimate (s)
    std::map<std::string, long> durate; // LIB.TABLE -> seconds a statement takes
    std::set<std::string> senzaJournal; // LIB.TABLE
    long cadeDopo = -1;                 // rows read before the connection drops
    std::string monitor;                // one line per statement that started
};

// The systems file named by the driver's odbcinst.ini entry (key Sistemi).
std::optional<Sistema> TrovaSistema(const std::string& nome);

// The words of the language of a system's messages.
struct Testi {
    bool italiano = false;
    std::string Driver() const; // "[IBM][System i Access ODBC Driver]"
    std::string Db2() const;    // Driver() + "[DB2 for i5/OS]"
    Diagnostica Comunicazione(const char* stato, int rc, const std::string& id,
                              const std::string& testo) const;
};

struct Env {
    Diagnostiche diag;
    SQLINTEGER versione = SQL_OV_ODBC3;
};

// Connection-string keywords the stand-in acts on.
struct Opzioni {
    std::string sistema, utente, password;
    std::vector<std::string> librerie; // DBQ
    bool nomiDiSistema = false;        // NAM=1
    int commit = 2;                    // CMT
    int tipo = 0;                      // CONNTYPE
    bool traduci = false;              // TRANSLATE
    bool tempoMassimo = true;          // QUERYTIMEOUT
};

struct Dbc {
    Env* env = nullptr;
    Diagnostiche diag;
    SQLULEN attesaLogin = 0;
    SQLULEN autocommit = SQL_AUTOCOMMIT_ON;
    sqlite3* db = nullptr;
    Sistema sistema;
    Opzioni opzioni;
    Testi testi;
    std::atomic<bool> caduta = false;
    long righeLette = 0;
    bool Aperta() const { return db != nullptr; }
};

enum class Genere { Testo, Numero, Decimale, Binario, Data, Ora, Istante, Grafico, Lob };

struct Colonna {
    std::string nome;
    std::string nomeTipo; // as IBM i names it: CHAR, DECIMAL...
    SQLSMALLINT tipo = SQL_VARCHAR;
    SQLULEN dimensione = 0;
    SQLSMALLINT cifre = 0;
    SQLSMALLINT nullabile = SQL_NULLABLE_UNKNOWN;
    Genere genere = Genere::Testo;
    bool riempi = false; // fixed length: blank-padded
};

using Cella = std::optional<std::string>; // text in UTF-8, or raw bytes for binary columns

struct Legame {
    SQLSMALLINT tipoC = 0;
    SQLPOINTER dati = nullptr;
    SQLLEN capienza = 0;
    SQLLEN* indicatore = nullptr;
};

struct Stmt {
    Dbc* dbc = nullptr;
    Diagnostiche diag;
    sqlite3_stmt* s = nullptr;
    std::vector<Colonna> colonne;
    std::optional<std::vector<Cella>> prossima; // the row sqlite3_step left, not yet fetched
    bool aperto = false;                        // a cursor on rows
    bool preparata = false;
    bool eseguibile = false;          // prepared text without a result set yet
    std::vector<std::string> tabelle; // LIB.TABLE the statement reads or writes
    bool scrive = false;
    SQLLEN righeToccate = -1;
    // Attributes.
    SQLULEN attesa = 0; // SQL_ATTR_QUERY_TIMEOUT
    SQLULEN righePerBlocco = 1;
    SQLULEN* ottenute = nullptr;
    SQLUSMALLINT* statoRighe = nullptr;
    SQLULEN tipoLegame = SQL_BIND_BY_COLUMN;
    SQLULEN* scostamento = nullptr;
    SQLULEN cursore = SQL_CURSOR_FORWARD_ONLY;
    std::map<SQLUSMALLINT, Legame> legami;
    // The rows of the last fetch, the current one and SQLGetData's progress.
    std::vector<std::vector<Cella>> blocco;
    std::size_t corrente = 0;
    SQLUSMALLINT colonnaLetta = 0;
    std::size_t giaLetti = 0; // bytes of the value's text already handed out
    // SQLCancel from another thread.
    std::atomic<bool> inCorso = false;
    std::atomic<bool> annullata = false;
    std::mutex guardia;
    std::condition_variable sveglia;
    // What SQLGetStmtAttr hands the driver manager for the four descriptors.
    char descrittori[4] = {};
};

// Entry-point helpers.
SQLRETURN Errore(Diagnostiche& d, const Guasto& g);
SQLRETURN Errore(Diagnostiche& d, const char* stato, const std::string& testo,
                 SQLINTEGER nativo = 0);
SQLRETURN CopiaW(const std::string& utf8, SQLWCHAR* dove, SQLLEN capienzaByte,
                 SQLSMALLINT* lunghezza, Diagnostiche* d);
SQLRETURN CopiaW(const std::string& utf8, SQLWCHAR* dove, SQLLEN capienzaByte,
                 SQLINTEGER* lunghezza, Diagnostiche* d);
std::string DaW(const SQLWCHAR* testo, SQLINTEGER lunghezza);
std::u16string Utf16(const std::string& utf8);
std::size_t Caratteri(const std::string& utf8);
std::string Maiuscolo(std::string s);

// Connection and statement work.
SQLRETURN Connetti(Dbc& c, const std::string& stringa);
void Disconnetti(Dbc& c);
SQLRETURN Prepara(Stmt& s, const std::string& sql);
SQLRETURN Esegui(Stmt& s);
SQLRETURN Scorri(Stmt& s);
SQLRETURN Chiudi(Stmt& s);
SQLRETURN LeggiDato(Stmt& s, SQLUSMALLINT colonna, SQLSMALLINT tipoC, SQLPOINTER dati,
                    SQLLEN capienza, SQLLEN* indicatore);
void Annulla(Stmt& s);
void Sorveglia(Stmt& s, bool attiva); // SQLCancel can interrupt SQLite meanwhile

// Names: the statement's unqualified tables qualified as the job resolves
// them (see nomi.cpp).
std::string SchemaPredefinito(const Dbc& c);
std::optional<Guasto> Qualifica(const Dbc& c, std::string& sql);

// Types: a column from SQLite's declared type and first value, and a value's
// text as the IBM i column gives it.
Colonna Descrivi(const char* nome, const char* dichiarato, int tipoPrimo, bool traduci);
Cella Valore(const Colonna& c, sqlite3_stmt* s, int i);
std::string Esadecimale(const std::string& byte);
std::vector<Cella> Riga(Stmt& s); // the row sqlite3_step left
void Nullabile(Stmt& s, int i);   // from the column's table, when it has one

// Failures more than one place gives.
Guasto Caduta(const Testi& t);     // the link dropped
Guasto Interrotta(const Testi& t); // SQLCancel ended the statement
Guasto Errata(const Dbc& c, const std::string& messaggioSqlite);

} // namespace ibmi
