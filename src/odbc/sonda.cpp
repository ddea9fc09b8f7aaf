/*
 * Probes a host's server ports without signing on. SondaHost first resolves the name on a detached
 * thread. ConnettiTutte then starts a non-blocking TCP connection to every port in PorteHostIbmi
 * and polls them together. Each outcome's errno is turned into a word for its line. One deadline,
 * computed once, bounds both the resolution and the connections. The resolution's state lives in a
 * shared_ptr, so a late resolver thread writes into memory that is still alive after the caller
 * has given up.
 */
#include "odbc/sonda.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ado {

namespace {

using Orologio = std::chrono::steady_clock;

// The table order sets the order of the probe lines and of PorteHost. The tls flag splits the
// ports into PorteHost's two groups.
constexpr std::array<PortaHost, 5> PorteHostIbmi{{
    {449, "mappatore delle porte", false},
    {8471, "database", false},
    {8476, "sign-on", false},
    {9471, "database, TLS", true},
    {9476, "sign-on, TLS", true},
}};

// The name's first address (IPv4 first, as the drivers try it), looked up on
// a thread of its own: a resolver that does not answer is left behind when
// the time is up.
struct RisoluzioneNome {
    // guardia protects every field below. finita becomes true once the lookup ends, whether or not
    // it found anything.
    std::mutex guardia;
    std::condition_variable fatto;
    bool finita = false;
    bool trovata = false;
    sockaddr_storage indirizzo{};
    socklen_t lunghezza = 0;
};

std::shared_ptr<RisoluzioneNome> RisolviNome(const QByteArray& nome, Orologio::time_point fine) {
    auto r = std::make_shared<RisoluzioneNome>();
    // The thread holds its own copies of r and nome, so it can outlive RisolviNome.
    std::thread([r, nome] {
        addrinfo richiesta{};
        richiesta.ai_socktype = SOCK_STREAM;
        addrinfo* elenco = nullptr;
        const bool ok = getaddrinfo(nome.constData(), nullptr, &richiesta, &elenco) == 0;
        const addrinfo* scelto = nullptr;
        for (const addrinfo* a = ok ? elenco : nullptr; a; a = a->ai_next) {
            // Keeps the first address, replaced only by the first IPv4 one when the first was not
            // IPv4.
            if (!scelto || (a->ai_family == AF_INET && scelto->ai_family != AF_INET))
                scelto = a;
        }
        // The address, its length and finita are written under one lock, so a caller that sees
        // finita also sees the address.
        std::lock_guard blocco(r->guardia);
        if (scelto) {
            std::memcpy(&r->indirizzo, scelto->ai_addr, scelto->ai_addrlen);
            r->lunghezza = scelto->ai_addrlen;
            r->trovata = true;
        }
        if (elenco)
            freeaddrinfo(elenco);
        r->finita = true;
        r->fatto.notify_all();
    }).detach();
    std::unique_lock blocco(r->guardia);
    // Returns at fine even when the lookup is unfinished; the caller checks finita under the lock.
    r->fatto.wait_until(blocco, fine, [&] { return r->finita; });
    return r;
}

// Any family other than AF_INET is treated as IPv6.
void MettiPorta(sockaddr_storage& a, quint16 porta) {
    if (a.ss_family == AF_INET)
        reinterpret_cast<sockaddr_in&>(a).sin_port = htons(porta);
    else
        reinterpret_cast<sockaddr_in6&>(a).sin6_port = htons(porta);
}

QString IndirizzoTesto(const sockaddr_storage& a) {
    char testo[INET6_ADDRSTRLEN] = {};
    const void* dove =
        a.ss_family == AF_INET
            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in&>(a).sin_addr)
            : &reinterpret_cast<const sockaddr_in6&>(a).sin6_addr;
    inet_ntop(a.ss_family, dove, testo, sizeof testo);
    return QString::fromLatin1(testo);
}

// 0 means the connection was made.
QString EsitoPorta(int errore) {
    switch (errore) {
    case 0:
        return QStringLiteral("aperta");
    case ECONNREFUSED:
        return QStringLiteral("rifiutata");
    case ETIMEDOUT:
        return QStringLiteral("nessuna risposta");
    case EHOSTUNREACH:
    case ENETUNREACH:
        return QStringLiteral("rete irraggiungibile");
    default:
        return QStringLiteral("errore %1").arg(errore);
    }
}

struct TentativoPorta {
    int fd = -1;
    // A port still silent when the deadline passes keeps this value and reports "nessuna
    // risposta".
    int errore = ETIMEDOUT; // until it says otherwise
    bool finito = false;
};

// Connects to every port at once and waits until each has answered or the
// time is up.
std::vector<TentativoPorta> ConnettiTutte(sockaddr_storage indirizzo, socklen_t lunghezza,
                                          Orologio::time_point fine) {
    std::vector<TentativoPorta> t(PorteHostIbmi.size());
    for (std::size_t i = 0; i < PorteHostIbmi.size(); ++i) {
        MettiPorta(indirizzo, PorteHostIbmi[i].numero);
        // The same indirizzo is reused, with only its port rewritten before each socket.
        t[i].fd = socket(indirizzo.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (t[i].fd < 0) {
            // No descriptor was opened, so the attempt is already finished with its errno and
            // there is nothing to close.
            t[i] = {-1, errno, true};
            continue;
        }
        // An immediate success or an immediate failure is final. Only EINPROGRESS is left for
        // poll.
        if (connect(t[i].fd, reinterpret_cast<const sockaddr*>(&indirizzo), lunghezza) == 0)
            t[i] = {t[i].fd, 0, true};
        else if (errno != EINPROGRESS)
            t[i] = {t[i].fd, errno, true};
    }
    // Each round rebuilds the poll set from the unfinished attempts and recomputes the
    // milliseconds left. The loop ends when all attempts are finished or the time is up.
    for (;;) {
        std::vector<pollfd> attesi;
        std::vector<std::size_t> quale;
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (!t[i].finito) {
                attesi.push_back({t[i].fd, POLLOUT, 0});
                quale.push_back(i);
            }
        }
        const auto resto =
            std::chrono::duration_cast<std::chrono::milliseconds>(fine - Orologio::now()).count();
        if (attesi.empty() || resto <= 0)
            break;
        // EINTR simply starts another round. Any other poll error stops the wait, and the
        // unfinished ports keep ETIMEDOUT.
        if (poll(attesi.data(), attesi.size(), static_cast<int>(resto)) < 0 && errno != EINTR)
            break;
        for (std::size_t j = 0; j < attesi.size(); ++j) {
            if (attesi[j].revents == 0)
                continue;
            TentativoPorta& x = t[quale[j]];
            socklen_t n = sizeof x.errore;
            // SO_ERROR gives the outcome of the non-blocking connect: 0 when open, otherwise the
            // reason.
            if (getsockopt(x.fd, SOL_SOCKET, SO_ERROR, &x.errore, &n) != 0)
                x.errore = errno;
            x.finito = true;
        }
    }
    // Every socket is closed, connected or not; nothing is sent on it.
    for (TentativoPorta& x : t) {
        if (x.fd >= 0)
            close(x.fd);
    }
    return t;
}

} // namespace

std::span<const PortaHost> PorteDaSondare() { return PorteHostIbmi; }

QString PorteHost() {
    QStringList chiare, tls;
    for (const PortaHost& p : PorteHostIbmi)
        (p.tls ? tls : chiare) << QString::number(p.numero);
    // Takes the last element, which needs a non-empty list; both groups in the table have ports.
    // For example, 449, 8471 and 8476 become "449, 8471 e 8476".
    const auto elenco = [](QStringList l) {
        const QString ultimo = l.takeLast();
        return l.isEmpty() ? ultimo : l.join(QStringLiteral(", ")) + QStringLiteral(" e ") + ultimo;
    };
    return elenco(chiare) + QStringLiteral(" (") + elenco(tls) + QStringLiteral(" con TLS)");
}

QStringList SondaHost(const QString& sistema, qint32 secondi) {
    // The probe gets at least one second even when secondi is zero or negative.
    const auto fine = Orologio::now() + std::chrono::seconds(qMax(secondi, 1));
    const auto r = RisolviNome(sistema.trimmed().toUtf8(), fine);
    sockaddr_storage indirizzo{};
    socklen_t lunghezza = 0;
    {
        std::lock_guard blocco(r->guardia);
        // The resolver thread is left running here; the probe returns its single line.
        if (!r->finita)
            return {QStringLiteral("Il nome %1 non si è risolto in un indirizzo entro %2 s: "
                                   "nessuna porta provata.")
                        .arg(sistema)
                        .arg(qMax(secondi, 1))};
        if (!r->trovata)
            return {QStringLiteral("Il nome %1 non corrisponde a nessun indirizzo: nessuna porta "
                                   "provata.")
                        .arg(sistema)};
        // The address is copied out so the rest of the probe runs without the lock.
        indirizzo = r->indirizzo;
        lunghezza = r->lunghezza;
    }
    QStringList righe{QStringLiteral("Server host di %1 (%2), senza collegarsi:")
                          .arg(sistema, IndirizzoTesto(indirizzo))};
    const std::vector<TentativoPorta> esiti = ConnettiTutte(indirizzo, lunghezza, fine);
    // esiti follows the table order, so index i matches port i.
    for (std::size_t i = 0; i < PorteHostIbmi.size(); ++i)
        righe << QStringLiteral("porta %1 (%2): %3")
                     .arg(PorteHostIbmi[i].numero)
                     .arg(QLatin1String(PorteHostIbmi[i].servizio), EsitoPorta(esiti[i].errore));
    return righe;
}

} // namespace ado
