#pragma once
// Which of an IBM i's host servers answer: a TCP connection to each of their
// ports, all at once, closed as soon as it is made (nobody signs on). Asked
// only after a connection that failed.
#include <QString>
#include <QStringList>
#include <span>

namespace ado {

struct PortaHost {
    quint16 numero;
    const char* servizio; // as the lines name it
    bool tls;
};

// The ports, in the order the lines list them.
std::span<const PortaHost> PorteDaSondare();
// "449, 8471 e 8476 (9471 e 9476 con TLS)", for the messages.
QString PorteHost();

// A heading line, then one line a port ("porta 8471 (database):
// rifiutata"); one line alone when the name resolves to no address. Takes
// at most `secondi` (name resolution included).
QStringList SondaHost(const QString& sistema, qint32 secondi);

} // namespace ado
