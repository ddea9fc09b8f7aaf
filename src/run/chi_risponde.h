#pragma once
// Who answered a connection, as lines for the status box's tooltip and the
// command's outputs.
#include "odbc/ado.h"

#include <QStringList>

// "Server: PostgreSQL 15.10", "Driver: psqlodbcw.so 16.00.0000", "Nome del
// server: localhost", "Utente: mario"; a part the driver did not give is
// left out, and so is a line left empty.
QStringList RigheChi(const ado::Identita& chi);
