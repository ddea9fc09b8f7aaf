#pragma once
// The command time-out held by the program, whatever the driver does with
// the statement attribute: a blocking call on a connection's running
// statement that has not returned when the time-out strikes is cancelled
// from a watcher thread (SQLCancel, which unixODBC lets through while the
// call runs), and the connection remembers that its statement ran out of
// time, so that the failure is described as a time-out.
//
// One watcher thread serves every connection; it starts with the first call
// watched. Arming costs a clock reading and two atomic stores: a fetch can
// afford it.
#include "odbc/connessione.h"

namespace ado {

// Watches one blocking call for its lifetime; `secondi` 0 watches nothing.
class InTempo {
  public:
    InTempo(Connection::Handles& c, qint32 secondi);
    ~InTempo();
    InTempo(const InTempo&) = delete;
    InTempo& operator=(const InTempo&) = delete;

  private:
    Connection::Handles& c_;
    bool armato_ = false;
};

// Called by Handles' destructor: the watcher forgets the connection, waiting
// for a cancel under way on it to return.
void DimenticaConnessione(Connection::Handles& c) noexcept;

} // namespace ado
