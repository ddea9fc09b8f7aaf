#pragma once
// What a Connection holds, shared with the recordsets that run statements on it.
#include "odbc/ado.h"
#include "odbc/odbc.h"

#include <atomic>
#include <functional>
#include <mutex>

namespace ado {

struct Connection::Handles {
    odbc::Handle ambiente;
    odbc::Handle connessione;
    bool aperta = false;
    // The driver's SQL_GETDATA_EXTENSIONS: where SQLGetData may complete
    // a bound value (0 when the driver does not say).
    SQLUINTEGER estensioniGetData = 0;
    // Text is asked as narrow UTF-8 rather than UTF-16 (connection.cpp).
    bool testoUtf8 = false;

    // The statement running now, for Cancel from another thread. Guarded by
    // `guardia`; a statement leaves it before its handle is freed.
    std::mutex guardia;
    SQLHSTMT attiva = SQL_NULL_HSTMT;
    std::atomic<bool> annullata = false;

    // The command time-out held by the program (scadenza.h): when the
    // blocking call under watch must have returned (steady clock,
    // nanoseconds; 0 when none is), whether a call ran out of time since
    // the statement began, and the time-out it had, in seconds.
    std::atomic<qint64> scadenza = 0;
    std::atomic<bool> scaduta = false;
    std::atomic<qint32> attesa = 0;
    bool sorvegliata = false; // known to the watcher
    // When a cancelled call must have returned, 0 when none is pending; what
    // to call, on another thread, when it has not; the watcher's work on
    // this connection under way (guarded by the watcher's lock).
    std::atomic<qint64> limite = 0;
    std::function<void(qint32 secondi)> nonInterrotta;
    int impegni = 0;

    ~Handles();
};

// Makes a statement handle the connection's running one for its lifetime.
class IstruzioneAttiva {
  public:
    explicit IstruzioneAttiva(Connection::Handles& c);
    ~IstruzioneAttiva();
    IstruzioneAttiva(const IstruzioneAttiva&) = delete;
    IstruzioneAttiva& operator=(const IstruzioneAttiva&) = delete;

    const odbc::Handle& handle() const { return stmt_; }
    SQLHSTMT get() const { return stmt_.get(); }
    // Throws Errore when Cancel was asked since the statement began, or a
    // call ran out of time.
    void VerificaAnnullamento() const;

  private:
    Connection::Handles& c_;
    odbc::Handle stmt_;
};

} // namespace ado
