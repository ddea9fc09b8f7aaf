/*
 * Holds one connection per real driver for data-driven tests. Connetti always fills sqlite, and
 * fills pg and my only when their servers' variables are present. Righe adds a row for each driver
 * name, Per maps a row's name back to its connection, and Di gives the data source and credentials
 * for the same names.
 */
#include "support/tre_driver.h"

#include "support/odbc_privato.h"

#include <QTest>

namespace zeltest {

void TreDriver::Connetti() {
    PreparaOdbc();
    sqlite = zeltest::Connetti(StringaSqlite());
    if (postgresDisponibile())
        pg = zeltest::Connetti(StringaPostgres());
    if (mariadbDisponibile())
        my = zeltest::Connetti(StringaMariadb());
}

void TreDriver::Righe() {
    QTest::addColumn<QString>("driver");
    // Rows are added for every driver whether or not its server exists; a row is skipped only
    // later, when Per returns null.
    for (const char* d : {"sqlite", "postgres", "mariadb"})
        QTest::newRow(d) << QString::fromLatin1(d);
}

std::shared_ptr<ado::Connection> TreDriver::Per(const QString& driver) const {
    // Any name other than "sqlite" or "postgres" yields my, which is null when MariaDB is
    // unavailable.
    return driver == u"sqlite" ? sqlite : driver == u"postgres" ? pg : my;
}

Accesso TreDriver::Di(const QString& driver) {
    if (driver == u"postgres")
        return {QStringLiteral("ZELTEST_PG"), qEnvironmentVariable("ZEL_PG_USER"),
                qEnvironmentVariable("ZEL_PG_PASSWORD")};
    if (driver == u"mariadb")
        return {QStringLiteral("ZELTEST_MY"), qEnvironmentVariable("ZEL_MY_USER"),
                qEnvironmentVariable("ZEL_MY_PASSWORD")};
    // The SQLite row gets a fixed, non-empty user and password.
    return {QStringLiteral("ZELTEST_SQLITE"), QStringLiteral("u"), QStringLiteral("x")};
}

} // namespace zeltest
