#include "comando/sorveglianza.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

namespace sorveglianza {
namespace {

// Where the command is: its start-up (a signal ends it at once), its run
// (a signal is a flag the rows check), or a blocking call of the run.
enum class Tratto { Avvio, Corsa, Blocco };

std::atomic<int> motivo{int(Motivo::Nessuno)};
std::atomic<int> tratto{int(Tratto::Avvio)};
std::atomic<bool> uscitaPresa{false};
bool (*annullaDalGestore)() = nullptr;
std::function<void()> annullaDalSorvegliante; // set before tratto leaves Avvio
std::mutex annullamento;                      // held while the run is cancelled
bool corsaFinita = false;                     // guarded by annullamento
// Written by the main thread only while no blocking call is under way and
// before the watcher starts.
Fine fini[3];
QByteArray temporaneo[3]; // each end's file + ".tmp", NUL-terminated
qint64 inizioCorsa = 0, inizioFase = 0;
termios terminale{};
std::atomic<bool> terminaleCambiato{false};

// Writes `n` with `decimali` digits after the point, async-signal-safely.
void ScriviNumero(int fd, qint64 n, int decimali) {
    char testo[32];
    char* p = testo + sizeof testo;
    for (int i = 0; i <= decimali || n > 0; ++i) {
        if (i == decimali && decimali > 0)
            *--p = '.';
        *--p = char('0' + n % 10);
        n /= 10;
    }
    ScriviTutto(fd, QByteArray::fromRawData(p, testo + sizeof testo - p));
}

// Writes the prepared output with the times up to now in place of their
// placeholders: milliseconds, and seconds in a check's line.
void ScriviConTempi(int fd, const QByteArray& b, qint64 totale, qint64 fase) {
    struct Segnaposto {
        const char* testo;
        bool ms, totale;
    };
    static constexpr Segnaposto segnaposti[] = {{"999999999.999", true, true},
                                                {"999999.999999", false, true},
                                                {"888888888.888", true, false},
                                                {"888888.888888", false, false}};
    const qsizetype lunghezza = 13;
    qsizetype da = 0;
    for (qsizetype i = 0; i + lunghezza <= b.size(); ++i) {
        const char* p = b.constData() + i;
        const auto* s =
            std::find_if(std::begin(segnaposti), std::end(segnaposti), [p](const Segnaposto& x) {
                return std::memcmp(p, x.testo, lunghezza) == 0;
            });
        if (s == std::end(segnaposti))
            continue;
        ScriviTutto(fd, QByteArray::fromRawData(b.constData() + da, i - da));
        ScriviNumero(fd, (s->totale ? totale : fase) / 1'000, s->ms ? 3 : 6); // microseconds
        da = i + lunghezza;
        i = da - 1;
    }
    ScriviTutto(fd, QByteArray::fromRawData(b.constData() + da, b.size() - da));
}

[[noreturn]] void Termina(Motivo m) {
    if (uscitaPresa.exchange(true)) {
        // The run writes its own output and exits.
        for (;;)
            pause();
    }
    if (terminaleCambiato.load())
        tcsetattr(STDIN_FILENO, TCSANOW, &terminale);
    const int i = int(m) - 1;
    const Fine& f = fini[i];
    const qint64 ora = Adesso();
    const qint64 totale = inizioCorsa ? ora - inizioCorsa : 0;
    const qint64 fase = inizioFase ? ora - inizioFase : 0;
    ScriviConTempi(STDERR_FILENO, f.err, totale, fase);
    if (f.file.isEmpty()) {
        ScriviConTempi(STDOUT_FILENO, f.out, totale, fase);
    } else {
        const int fd = ::open(temporaneo[i].constData(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd >= 0) {
            ScriviConTempi(fd, f.out, totale, fase);
            const bool scritto = ::close(fd) == 0;
            if (scritto)
                ::rename(temporaneo[i].constData(), f.file.constData());
        }
    }
    _exit(f.codice);
}

Motivo DaSegnale(int s) { return s == SIGINT ? Motivo::Sigint : Motivo::Sigterm; }

// The alarm set by a signal's cancel: the run did not end in time.
void Allarme(int) {
    if (!uscitaPresa.load())
        Termina(Motivo(motivo.load()));
}

// At start-up, the end at once; during the run a flag; inside a blocking
// call, the statement's cancel and an alarm half a second on, or at once
// the prepared output and _exit.
void Gestore(int s) {
    int nessuno = int(Motivo::Nessuno);
    const bool primo = motivo.compare_exchange_strong(nessuno, int(DaSegnale(s)));
    const auto t = Tratto(tratto.load());
    if (t == Tratto::Corsa || uscitaPresa.load())
        return;
    if (t == Tratto::Blocco && primo && annullaDalGestore) {
        // The alarm before the cancel: a cancel that never returns (the
        // driver waiting on a lock the interrupted call holds) still ends
        // the process on time.
        itimerval mezzo{};
        mezzo.it_value.tv_usec = 500'000;
        setitimer(ITIMER_REAL, &mezzo, nullptr);
        if (annullaDalGestore())
            return;
    }
    Termina(Motivo(motivo.load()));
}

timespec Istante(qint64 ns) {
    return {static_cast<time_t>(ns / 1'000'000'000LL), static_cast<long>(ns % 1'000'000'000LL)};
}

// Waits until `limite` (monotonic ns) for a signal; the signal, or 0.
int Aspetta(qint64 limite) {
    sigset_t segnali;
    sigemptyset(&segnali);
    sigaddset(&segnali, SIGINT);
    sigaddset(&segnali, SIGTERM);
    for (;;) {
        const qint64 resto = limite - Adesso();
        if (resto <= 0)
            return 0;
        const timespec attesa = Istante(resto);
        const int s = sigtimedwait(&segnali, nullptr, &attesa);
        if (s > 0)
            return s;
    }
}

// The run's cancel, on a thread of its own: a cancel that never returns
// (the driver waiting on a lock the blocked call holds) does not hold up
// the end. Once the run is over nothing is left to cancel.
void Annulla() {
    const std::lock_guard<std::mutex> blocco(annullamento);
    if (!corsaFinita)
        annullaDalSorvegliante();
}

void Osserva(qint64 annullo, qint64 fine) {
    const int s = Aspetta(annullo);
    int nessuno = int(Motivo::Nessuno);
    motivo.compare_exchange_strong(nessuno, int(s ? DaSegnale(s) : Motivo::Scadenza));
    if (Tratto(tratto.load()) == Tratto::Avvio)
        Termina(Motivo(motivo.load()));
    std::thread(Annulla).detach();
    // The run ends by itself once the statement is cancelled; a driver that
    // ignores the cancel gets up to the hard end, half a second after a
    // signal. A second signal ends at once.
    Aspetta(s ? std::min(fine, Adesso() + 500'000'000LL) : fine);
    Termina(Motivo(motivo.load()));
}

// When the process started, on the monotonic clock: the engine that runs
// a check counts from there, the dynamic loading before main included.
qint64 InizioProcesso() {
    const qint64 ora = Adesso();
    std::FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f)
        return ora;
    char testo[1024] = {};
    const size_t n = std::fread(testo, 1, sizeof testo - 1, f);
    std::fclose(f);
    testo[n] = '\0';
    // Field 22, counted after the command's name, which ends at the last ')'.
    const char* p = std::strrchr(testo, ')');
    for (int campo = 2; p && campo < 22; ++campo)
        p = std::strchr(p + 1, ' ');
    timespec avvio{};
    if (!p || clock_gettime(CLOCK_BOOTTIME, &avvio) != 0)
        return ora;
    const long long tic = std::strtoll(p + 1, nullptr, 10);
    const long hz = sysconf(_SC_CLK_TCK);
    const qint64 dalBoot = avvio.tv_sec * 1'000'000'000LL + avvio.tv_nsec;
    const qint64 trascorsi = dalBoot - tic * (1'000'000'000LL / (hz > 0 ? hz : 100));
    return trascorsi > 0 && trascorsi < 60'000'000'000LL ? ora - trascorsi : ora;
}

void Conserva(Fine interrotta, Fine terminata, Fine scaduta) {
    fini[0] = std::move(interrotta);
    fini[1] = std::move(terminata);
    fini[2] = std::move(scaduta);
    for (int i = 0; i < 3; ++i) {
        temporaneo[i] = fini[i].file.isEmpty() ? QByteArray() : fini[i].file + ".tmp";
        temporaneo[i].detach(); // its own NUL-terminated buffer
    }
}

} // namespace

Margini Calcola(double timeout) {
    // What the end needs after its moment, measured here: the watcher
    // waking up, the output written, the process torn down (a few
    // milliseconds, some tens on a loaded machine), and the engine's own
    // reading of the start. A quarter of a second, less for short limits.
    const double margine = std::min(0.25, timeout * 0.2);
    const double fine = timeout - margine;
    return {fine - std::min(0.5, fine * 0.3), fine};
}

void Avvia(std::optional<double> timeout, Fine interrotta, Fine terminata, Fine scaduta) {
    Conserva(std::move(interrotta), std::move(terminata), std::move(scaduta));
    if (!timeout) {
        struct sigaction a {};
        a.sa_handler = Gestore;
        sigemptyset(&a.sa_mask);
        sigaction(SIGINT, &a, nullptr);
        sigaction(SIGTERM, &a, nullptr);
        a.sa_handler = Allarme;
        sigaction(SIGALRM, &a, nullptr);
        return;
    }
    // The signals go to the watcher alone.
    sigset_t segnali;
    sigemptyset(&segnali);
    sigaddset(&segnali, SIGINT);
    sigaddset(&segnali, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &segnali, nullptr);
    const Margini m = Calcola(*timeout);
    const qint64 inizio = InizioProcesso();
    std::thread(Osserva, inizio + static_cast<qint64>(m.annullo * 1e9),
                inizio + static_cast<qint64>(m.fine * 1e9))
        .detach();
}

void InCorsa(std::function<void()> annulla, bool (*annullaNelGestore)()) {
    annullaDalSorvegliante = std::move(annulla);
    annullaDalGestore = annullaNelGestore;
    tratto.store(int(Tratto::Corsa));
}

void FineCorsa() {
    const std::lock_guard<std::mutex> blocco(annullamento);
    corsaFinita = true;
}

Motivo Attuale() { return Motivo(motivo.load(std::memory_order_relaxed)); }

void PreparaFine(Fine interrotta, Fine terminata, Fine scaduta, qint64 inizio, qint64 fase) {
    Conserva(std::move(interrotta), std::move(terminata), std::move(scaduta));
    inizioCorsa = inizio;
    inizioFase = fase;
}

qint64 Adesso() {
    timespec ora{};
    clock_gettime(CLOCK_MONOTONIC, &ora);
    return ora.tv_sec * 1'000'000'000LL + ora.tv_nsec;
}

void Dentro() {
    tratto.store(int(Tratto::Blocco));
    // A signal that came just before still ends the command now.
    if (Attuale() != Motivo::Nessuno && Attuale() != Motivo::Scadenza)
        Termina(Attuale());
}

void Fuori() {
    tratto.store(int(Tratto::Corsa));
    // The call came back after a cancel: the run ends by itself.
    const itimerval nessuno{};
    setitimer(ITIMER_REAL, &nessuno, nullptr);
}

void TerminaleDaRipristinare(const termios* prima) {
    if (prima)
        terminale = *prima;
    terminaleCambiato.store(prima != nullptr);
}

bool PrendiUscita() { return !uscitaPresa.exchange(true); }

bool ScriviTutto(int fd, const QByteArray& b) {
    const char* p = b.constData();
    qsizetype resto = b.size();
    while (resto > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(resto));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        resto -= n;
    }
    return true;
}

bool ScriviFile(const QByteArray& file, const QByteArray& b) {
    const QByteArray tmp = file + ".tmp";
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0)
        return false;
    const bool scritto = ScriviTutto(fd, b) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !scritto || ::rename(tmp.constData(), file.constData()) != 0) {
        ::unlink(tmp.constData());
        return false;
    }
    return true;
}

} // namespace sorveglianza
