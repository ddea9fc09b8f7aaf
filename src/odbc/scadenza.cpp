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
        fatto_.wait(l, [&] { return annullando_ != &c; });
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
            Connection::Handles* scaduta = nullptr;
            for (Connection::Handles* c : sorvegliate_) {
                qint64 s = c->scadenza.load();
                if (s == 0)
                    continue;
                if (s <= ora && c->scadenza.compare_exchange_strong(s, 0)) {
                    scaduta = c;
                    break;
                }
                prossima = std::min(prossima, s);
            }
            if (scaduta) {
                Annulla(*scaduta, l);
                continue;
            }
            prossima_.store(prossima);
            if (prossima == kMai)
                cv_.wait(l);
            else
                cv_.wait_until(l, Orologio::time_point(std::chrono::nanoseconds(prossima)));
        }
    }

    // Cancels the connection's running statement without holding the lock:
    // a cancel may take long, and the other connections keep their watch.
    void Annulla(Connection::Handles& c, std::unique_lock<std::mutex>& l) {
        annullando_ = &c;
        l.unlock();
        {
            std::lock_guard g(c.guardia);
            c.scaduta = true;
            if (c.attiva != SQL_NULL_HSTMT)
                SQLCancel(c.attiva);
        }
        l.lock();
        annullando_ = nullptr;
        fatto_.notify_all();
    }

    std::mutex m_;
    std::condition_variable cv_;
    std::condition_variable fatto_;
    std::vector<Connection::Handles*> sorvegliate_;
    Connection::Handles* annullando_ = nullptr;
    std::atomic<qint64> prossima_ = kMai;
    std::thread filo_;
};

} // namespace

InTempo::InTempo(Connection::Handles& c, qint32 secondi) : c_(c) {
    if (secondi <= 0)
        return;
    c.attesa = secondi;
    Sorvegliante::Unico().Arma(c, Ora() + qint64(secondi) * 1000000000);
    armato_ = true;
}

InTempo::~InTempo() {
    if (armato_)
        c_.scadenza.store(0);
}

void DimenticaConnessione(Connection::Handles& c) noexcept {
    if (c.sorvegliata)
        Sorvegliante::Unico().Dimentica(c);
}

} // namespace ado
