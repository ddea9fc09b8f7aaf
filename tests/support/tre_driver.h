#pragma once
// Every real driver for a data-driven test: the SQLite3 driver and, when
// scripts/test started their servers, psqlODBC and MariaDB Connector/ODBC.
// Rows name their driver in a column "driver" ("sqlite", "postgres" or
// "mariadb").
#include "odbc/ado.h"

#include <QString>
#include <memory>

namespace zeltest {

// What the window or the command is given to reach a driver's data source.
struct Accesso {
    QString dsn, utente, password;
};

class TreDriver {
  public:
    // Prepares the private configuration and connects every driver; call it
    // in initTestCase. A driver without its server stays empty.
    void Connetti();
    // The column "driver" and one row for each driver.
    static void Righe();
    // The connection of a driver, or nullptr when it is missing.
    std::shared_ptr<ado::Connection> Per(const QString& driver) const;
    // The data source, user and password of a driver.
    static Accesso Di(const QString& driver);

    std::shared_ptr<ado::Connection> sqlite;
    std::shared_ptr<ado::Connection> pg;
    std::shared_ptr<ado::Connection> my;
};

} // namespace zeltest

// Inside a data-driven test function: `c` is the connection of the row's
// driver; the row is skipped when that driver has no server.
#define ZEL_CONNESSIONE_DEL_DRIVER(c, driver_)                                                     \
    QFETCH(QString, driver);                                                                       \
    const std::shared_ptr<ado::Connection> c = (driver_).Per(driver);                              \
    if (!c)                                                                                        \
    QSKIP("Server del driver non disponibile.")
