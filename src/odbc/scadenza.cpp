#include "odbc/scadenza.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <new>
#include <thread>
#include <vector>

namespace ado {

namespace {

using Orologio = std::chrono::steady_clock;
constexpr qint64 kMai = std::numeric_limits<qint64>::max();
// How long a cancelled call may take to return before the driver is taken
// not to honour the cancel.
constexpr qint64 kTolleranza = 1000000000;
// The watcher strikes this long after the time-out, so that a driver that
// holds the statement attribute itself ends the call first, with its own
// diagnostics, and the cancel is left to the drivers that ignore it.
constexpr qint64 kPrecedenzaAlDriver = 500000000;

qint64 Ora() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Orologio::now().time_since_epoch())
        .count();
}

class Sorvegliante {
  public:
    // Built in place and never destroyed: its thread may be waiting on a
    // driver's cancel when the program ends, and must not be joined then.
    static Sorvegliante& Unico() {
        alignas(Sorvegliante) static unsigned char spazio[sizeof(Sorvegliante)];
        static Sorvegliante* s = ::new (static_cast<void*>(spazio)) Sorvegliante;
        return *s;
    }

    void Arma(Connection::Handles& c, qint64 scadenza) {
        c.scadenza.store(scadenza);
        if (!c.sorvegliata) {
            std::lock_guard l(m_);
            c.sorvegliata = true;
            sorvegliate_.push_back(&c);
            if (!filo_.joinable())
                filo_ = std::thread([this] { Gira(); });
            cv_.notify_one();
            return;
        }
        // The watcher sleeps until an earlier deadline, or this one is new.
        if (scadenza < prossima_.load()) {
            std::lock_guard l(m_);
            cv_.notify_one();
        }
    }

    void Dimentica(Connection::Handles& c) {
        std::unique_lock l(m_);
        fatto_.wait(l, [&] { return c.impegni == 0; });
        sorvegliate_.erase(std::remove(sorvegliate_.begin(), sorvegliate_.end(), &c),
                           sorvegliate_.end());
    }

  private:
    Sorvegliante() = default;

    void Gira() {
        std::unique_lock l(m_);
        for (;;) {
            const qint64 ora = Ora();
            qint64 prossima = kMai;
            for (Connection::Handles* c : sorvegliate_) {
                qint64 s = c->scadenza.load();
                if (s != 0 && s <= ora && c->scadenza.compare_exchange_strong(s, 0)) {
                    c->scaduta = true;
                    c->limite.store(ora + kTolleranza);
                    // On a thread of its own: a cancel may never return, and
                    // the watch goes on.
                    ++c->impegni;
                    std::thread([this, c] { Fuori(*c, [c] { Annulla(*c); }); }).detach();
                } else if (s != 0) {
                    prossima = std::min(prossima, s);
                }
                qint64 t = c->limite.load();
                if (t != 0 && t <= ora && c->limite.compare_exchange_strong(t, 0)) {
                    ++c->impegni;
                    std::thread([this, c] {
                        Fuori(*c, [c] {
                            if (c->nonInterrotta)
                                c->nonInterrotta(c->attesa);
                        });
                    }).detach();
                } else if (t != 0) {
                    prossima = std::min(prossima, t);
                }
            }
            prossima_.store(prossima);
            if (prossima == kMai)
                cv_.wait(l);
            else
                cv_.wait_until(l, Orologio::time_point(std::chrono::nanoseconds(prossima)));
        }
    }

    static void Annulla(Connection::Handles& c) {
        std::lock_guard g(c.guardia);
        if (c.attiva != SQL_NULL_HSTMT)
            SQLCancel(c.attiva);
    }

    // Work on a connection away from the watcher's lock; the connection
    // outlives it (Dimentica waits).
    template <class Lavoro> void Fuori(Connection::Handles& c, Lavoro lavoro) {
        lavoro();
        std::lock_guard l(m_);
        --c.impegni;
        fatto_.notify_all();
    }

    std::mutex m_;
    std::condition_variable cv_;
    std::condition_variable fatto_;
    std::vector<Connection::Handles*> sorvegliate_;
    std::atomic<qint64> prossima_ = kMai;
    std::thread filo_;
};

} // namespace

InTempo::InTempo(Connection::Handles& c, qint32 secondi) : c_(c) {
    if (secondi <= 0)
        return;
    c.attesa = secondi;
    Sorvegliante::Unico().Arma(c, Ora() + qint64(secondi) * 1000000000 + kPrecedenzaAlDriver);
    armato_ = true;
}

InTempo::~InTempo() {
    if (armato_) {
        c_.scadenza.store(0);
        c_.limite.store(0);
    }
}

void DimenticaConnessione(Connection::Handles& c) noexcept {
    if (c.sorvegliata)
        Sorvegliante::Unico().Dimentica(c);
}

} // namespace ado
