// SQLGetInfo and SQLGetFunctions: what the driver says of itself and of
// the system it is signed on to.
#include "ibmi/driver.h"

#include <cstring>
#include <variant>

using namespace ibmi;

namespace {

using Info = std::variant<std::string, SQLUSMALLINT, SQLUINTEGER>;

// Cerca maps an information type to the value SQLGetInfoW hands back, and the variant alternative
// chosen decides the wire size: text answers are strings, 16-bit answers SQLUSMALLINT, bitmasks
// and 32-bit answers SQLUINTEGER. An unlisted type yields nullopt, which the caller turns into
// HY096.
std::optional<Info> Cerca(const Dbc& c, SQLUSMALLINT tipo) {
    switch (tipo) {
    case SQL_DRIVER_NAME:
        return Info(std::string("libcwbodbc.so"));
    case SQL_DRIVER_VER:
        return Info(std::string("07.01.0260"));
    case SQL_DRIVER_ODBC_VER:
        return Info(std::string("03.51"));
    case SQL_DBMS_NAME:
        return Info(std::string("DB2/400 SQL"));
    case SQL_DBMS_VER:
        return Info(std::string("07.05.0000"));
    case SQL_SERVER_NAME:
        // Connection-dependent answers come from the system and options Connetti stored, so before
        // a successful connect they are the Dbc's defaults, such as empty strings.
        return Info(c.sistema.nome);
    case SQL_USER_NAME:
        return Info(c.opzioni.utente);
    case SQL_DATABASE_NAME:
        return Info(c.sistema.rdb);
    case SQL_DATA_SOURCE_NAME:
        return Info(std::string());
    case SQL_DATA_SOURCE_READ_ONLY:
        // Read-only only when CONNTYPE is 2; every other value, 1 included, answers "N".
        return Info(std::string(c.opzioni.tipo == 2 ? "Y" : "N"));
    case SQL_IDENTIFIER_QUOTE_CHAR:
        return Info(std::string("\""));
    case SQL_CATALOG_NAME_SEPARATOR:
        // The separator follows the naming mode: NAM=1 gives "/" as in LIB/TABLE, otherwise ".".
        return Info(std::string(c.opzioni.nomiDiSistema ? "/" : "."));
    case SQL_SEARCH_PATTERN_ESCAPE:
        return Info(std::string("\\"));
    case SQL_SCHEMA_TERM:
        return Info(std::string("Library"));
    case SQL_MULT_RESULT_SETS:
        return Info(std::string("Y"));
    case SQL_NEED_LONG_DATA_LEN:
    case SQL_ROW_UPDATES:
        return Info(std::string("N"));
    case SQL_GETDATA_EXTENSIONS:
        // The extensions are OR'd into one bitmask returned as a single SQLUINTEGER.
        return Info(
            SQLUINTEGER(SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER | SQL_GD_BLOCK | SQL_GD_BOUND));
    case SQL_POS_OPERATIONS:
        return Info(SQLUINTEGER(SQL_POS_POSITION));
    case SQL_SCROLL_OPTIONS:
        return Info(SQLUINTEGER(SQL_SO_FORWARD_ONLY));
    case SQL_ASYNC_MODE:
        return Info(SQLUINTEGER(SQL_AM_NONE));
    case SQL_DEFAULT_TXN_ISOLATION:
        return Info(SQLUINTEGER(SQL_TXN_READ_UNCOMMITTED));
    case SQL_TXN_ISOLATION_OPTION:
        return Info(SQLUINTEGER(SQL_TXN_READ_UNCOMMITTED | SQL_TXN_READ_COMMITTED |
                                SQL_TXN_REPEATABLE_READ | SQL_TXN_SERIALIZABLE));
    case SQL_ODBC_INTERFACE_CONFORMANCE:
        return Info(SQLUINTEGER(SQL_OIC_CORE));
    // Only next-row fetching and positioning are claimed, matching SQLFetchScroll, which accepts
    // only SQL_FETCH_NEXT, and SQLSetPos, which accepts only SQL_POSITION.
    case SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1:
        return Info(SQLUINTEGER(SQL_CA1_NEXT | SQL_CA1_POS_POSITION));
    case SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2:
    // The attributes of cursor types never offered, and bookmark and sensitivity support, all
    // answer an empty bitmask.
    case SQL_STATIC_CURSOR_ATTRIBUTES1:
    case SQL_STATIC_CURSOR_ATTRIBUTES2:
    case SQL_KEYSET_CURSOR_ATTRIBUTES1:
    case SQL_KEYSET_CURSOR_ATTRIBUTES2:
    case SQL_DYNAMIC_CURSOR_ATTRIBUTES1:
    case SQL_DYNAMIC_CURSOR_ATTRIBUTES2:
    case SQL_BOOKMARK_PERSISTENCE:
    case SQL_STATIC_SENSITIVITY:
        return Info(SQLUINTEGER(0));
    case SQL_TXN_CAPABLE:
        return Info(SQLUSMALLINT(SQL_TC_ALL));
    case SQL_CURSOR_COMMIT_BEHAVIOR:
    case SQL_CURSOR_ROLLBACK_BEHAVIOR:
        return Info(SQLUSMALLINT(SQL_CB_PRESERVE));
    // In ODBC, 0 here means no stated limit.
    case SQL_MAX_CONCURRENT_ACTIVITIES:
    case SQL_MAX_DRIVER_CONNECTIONS:
        return Info(SQLUSMALLINT(0));
    case SQL_MAX_COLUMN_NAME_LEN:
    case SQL_MAX_TABLE_NAME_LEN:
        return Info(SQLUSMALLINT(128));
    // Library (schema) names are capped at 10, against 128 for column and table names.
    case SQL_MAX_SCHEMA_NAME_LEN:
        return Info(SQLUSMALLINT(10));
    default:
        return std::nullopt;
    }
}

// Each API id reported as present, whether one id is asked about or the whole bitmap, is built
// from this list alone, so an id added here appears in both answers.
constexpr SQLUSMALLINT Funzioni[] = {
    SQL_API_SQLALLOCHANDLE,   SQL_API_SQLFREEHANDLE,     SQL_API_SQLSETENVATTR,
    SQL_API_SQLGETENVATTR,    SQL_API_SQLSETCONNECTATTR, SQL_API_SQLGETCONNECTATTR,
    SQL_API_SQLDRIVERCONNECT, SQL_API_SQLCONNECT,        SQL_API_SQLDISCONNECT,
    SQL_API_SQLENDTRAN,       SQL_API_SQLGETDIAGREC,     SQL_API_SQLGETDIAGFIELD,
    SQL_API_SQLGETINFO,       SQL_API_SQLGETFUNCTIONS,   SQL_API_SQLSETSTMTATTR,
    SQL_API_SQLGETSTMTATTR,   SQL_API_SQLEXECDIRECT,     SQL_API_SQLPREPARE,
    SQL_API_SQLEXECUTE,       SQL_API_SQLNUMRESULTCOLS,  SQL_API_SQLDESCRIBECOL,
    SQL_API_SQLCOLATTRIBUTE,  SQL_API_SQLBINDCOL,        SQL_API_SQLFETCH,
    SQL_API_SQLFETCHSCROLL,   SQL_API_SQLGETDATA,        SQL_API_SQLSETPOS,
    SQL_API_SQLROWCOUNT,      SQL_API_SQLMORERESULTS,    SQL_API_SQLCLOSECURSOR,
    SQL_API_SQLFREESTMT,      SQL_API_SQLCANCEL,
};

} // namespace

extern "C" {

SQLRETURN SQL_API SQLGetInfoW(SQLHDBC h, SQLUSMALLINT tipo, SQLPOINTER valore, SQLSMALLINT capienza,
                              SQLSMALLINT* lunghezza) {
    auto* c = static_cast<Dbc*>(h);
    // Cleared first so that a success leaves no records from an earlier call on the same
    // connection.
    c->diag.Azzera();
    const std::optional<Info> i = Cerca(*c, tipo);
    if (!i)
        return Errore(c->diag, "HY096", c->testi.Driver() + "Information type out of range.");
    // Strings go through CopiaW, which takes capienza as a byte count and handles truncation and
    // the reported length itself.
    if (const auto* testo = std::get_if<std::string>(&*i))
        return CopiaW(*testo, static_cast<SQLWCHAR*>(valore), capienza, lunghezza, &c->diag);
    if (const auto* breve = std::get_if<SQLUSMALLINT>(&*i)) {
        // A null value pointer still lets the caller learn the length; only the write is skipped.
        if (valore)
            std::memcpy(valore, breve, sizeof *breve);
        if (lunghezza)
            *lunghezza = sizeof *breve;
    } else {
        // Neither a string nor a short, so this is the only remaining alternative and std::get
        // cannot throw here.
        const SQLUINTEGER lungo = std::get<SQLUINTEGER>(*i);
        if (valore)
            std::memcpy(valore, &lungo, sizeof lungo);
        if (lunghezza)
            *lunghezza = sizeof lungo;
    }
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetFunctions(SQLHDBC h, SQLUSMALLINT funzione, SQLUSMALLINT* presente) {
    static_cast<Dbc*>(h)->diag.Azzera();
    // With nowhere to write there is nothing to answer; SQL_ERROR is returned without any
    // diagnostic record.
    if (!presente)
        return SQL_ERROR;
    if (funzione == SQL_API_ODBC3_ALL_FUNCTIONS) {
        // The whole bitmap is cleared first so that every function missing from Funzioni reads 0.
        std::memset(presente, 0, SQL_API_ODBC3_ALL_FUNCTIONS_SIZE * sizeof(SQLUSMALLINT));
        for (const SQLUSMALLINT f : Funzioni)
            presente[f >> 4] = static_cast<SQLUSMALLINT>(presente[f >> 4] | (1u << (f & 0xF)));
        return SQL_SUCCESS;
    }
    *presente = SQL_FALSE;
    for (const SQLUSMALLINT f : Funzioni) {
        if (f == funzione)
            *presente = SQL_TRUE;
    }
    return SQL_SUCCESS;
}

} // extern "C"
