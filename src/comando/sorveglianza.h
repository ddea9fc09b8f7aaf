#pragma once
// What ends a command early: SIGINT, SIGTERM and the --timeout.
//
// The handlers are in place from the first line of main, with an end for
// the start-up (Avvia). Until the run starts (InCorsa) a signal ends the
// command at once with that end. During the run, between two blocking
// calls, the run checks Attuale() before each row and ends as the window's
// stop does. During a blocking call (connecting, executing) the program
// cannot do that itself, so the end is prepared in advance: before each
// blocking call the program leaves its output for an end now (PreparaFine),
// and what ends the command writes it and exits.
//
// Without --timeout no thread is started (the SQLite3 driver is slower in a
// process that has a second thread): a signal during a statement cancels it
// from the handler (`annullaNelGestore`), and the run ends as a stop does,
// releasing the connection; if it has not ended half a second later (a
// driver that ignores the cancel, a connection being opened) an alarm writes
// the prepared output and exits. With --timeout one watcher thread, counting
// from the process's start, waits for a signal or the moment to cancel
// (Margini), cancels the statement (SQLCancel, on a thread of its own so that
// a cancel that never returns holds nothing up), and if the run has not ended
// by the hard end writes the prepared output and exits; a second signal
// meanwhile ends it at once.
//
// Whoever writes the output first (the run at its end, or the end above)
// writes it alone: PrendiUscita.
#include <QByteArray>
#include <functional>
#include <optional>
#include <termios.h>

namespace sorveglianza {

enum class Motivo { Nessuno, Sigint, Sigterm, Scadenza };

// The total the prepared output shows, in milliseconds, until the end
// writes it: its text there (milliseconds, or seconds in a check's line) is
// replaced by the time from the run's start to the end. The phase under way
// likewise, from the phase's start.
inline constexpr double TotaleDaScrivere = 999999999.999;
inline constexpr double FaseDaScrivere = 888888888.888;

// The output and exit code of an end now, one per reason. With a `file`,
// the output goes there whole (a temporary file beside it, renamed).
struct Fine {
    QByteArray out, err;
    int codice = 0;
    QByteArray file;
};

// Seconds from the process's start: the statement is cancelled at
// `annullo`, the command ends at `fine` whatever the driver does.
struct Margini {
    double annullo = 0, fine = 0;
};
Margini Calcola(double timeout);

// Installs the handlers with the start-up's ends; with a time-out, starts
// the watcher.
void Avvia(std::optional<double> timeout, Fine interrotta, Fine terminata, Fine scaduta);
// The run starts: `annulla` (from the watcher's thread) or
// `annullaNelGestore` (from the handler: true when it asked a statement to
// stop) cancel what it does.
void InCorsa(std::function<void()> annulla, bool (*annullaNelGestore)());
// The run is over: what it used may go (waits for a cancel under way).
void FineCorsa();
Motivo Attuale();
// Leaves the output of an end now for each reason, and when the run and
// its phase under way started (CLOCK_MONOTONIC, nanoseconds); then marks
// the blocking call that follows (Dentro) and its return (Fuori).
void PreparaFine(Fine interrotta, Fine terminata, Fine scaduta, qint64 inizio, qint64 inizioFase);
// The monotonic clock, nanoseconds.
qint64 Adesso();
void Dentro();
void Fuori();
// The terminal's settings (of stdin) that an end puts back while they are
// changed, as when the password is asked without echo; nullptr once they
// are back.
void TerminaleDaRipristinare(const termios* prima);
// The run's own output is about to be written: false when an end already
// writes its own (the caller then waits for the exit).
bool PrendiUscita();
// Writes `b` whole to `fd`, or to `file` through a temporary file and a
// rename; false on failure. Async-signal-safe.
bool ScriviTutto(int fd, const QByteArray& b);
bool ScriviFile(const QByteArray& file, const QByteArray& b);

} // namespace sorveglianza
