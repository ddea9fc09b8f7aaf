# shellcheck shell=bash
# A throw-away MariaDB server for the tests and the benchmark.
#
#   source scripts/lib/mariadb.sh
#   my_avvia      # starts it, exports ZEL_MY_HOST ZEL_MY_PORT ZEL_MY_DB ZEL_MY_USER ZEL_MY_PASSWORD
#   ...
#   my_ferma      # stops the server it started and removes its folder
#
# The server has its own data folder, socket and log in a temporary folder,
# listens on 127.0.0.1 only, on a free port, and reads no configuration
# file; small InnoDB files keep it to about 40 MB of disk. User zeltest (password zelpass) owns database zeltest. As root, the
# server runs as user mysql.

source "$(dirname "${BASH_SOURCE[0]}")/porta.sh"

my_avvia() {
    if [ -n "${ZEL_MY_CARTELLA:-}" ]; then
        echo "my_avvia: il server è già avviato in $ZEL_MY_CARTELLA" >&2
        return 1
    fi
    local cartella porta utente=()
    if ! command -v mariadbd >/dev/null && [ ! -x /usr/sbin/mariadbd ]; then
        echo "my_avvia: server MariaDB non trovato (manca il pacchetto mariadb-server?)" >&2
        return 1
    fi
    cartella=$(mktemp -d "${TMPDIR:-/tmp}/zelmy.XXXXXX") || return 1
    if [ "$(id -u)" -eq 0 ]; then
        chown mysql: "$cartella"
        utente=(--user=mysql)
    fi
    if ! mariadb-install-db --no-defaults "${utente[@]}" --datadir="$cartella/dati" \
        --auth-root-authentication-method=normal --skip-test-db --innodb-log-file-size=16M \
        >"$cartella/install.log" 2>&1; then
        echo "my_avvia: mariadb-install-db non riuscito:" >&2
        cat "$cartella/install.log" >&2
        rm -rf "$cartella"
        return 1
    fi
    porta=$(porta_libera) || { rm -rf "$cartella"; return 1; }
    "$(command -v mariadbd || echo /usr/sbin/mariadbd)" --no-defaults "${utente[@]}" \
        --datadir="$cartella/dati" --socket="$cartella/sock" --pid-file="$cartella/pid" \
        --port="$porta" --bind-address=127.0.0.1 --log-error="$cartella/server.log" \
        --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
        --innodb-flush-log-at-trx-commit=0 --innodb-buffer-pool-size=64M \
        --innodb-log-file-size=16M \
        --skip-log-bin --performance-schema=OFF >/dev/null 2>&1 &
    ZEL_MY_PID=$!
    ZEL_MY_CARTELLA=$cartella
    local pronto=0
    for _ in $(seq 1 600); do
        if mariadb --no-defaults --socket="$cartella/sock" -u root -e 'SELECT 1' >/dev/null 2>&1; then
            pronto=1
            break
        fi
        kill -0 "$ZEL_MY_PID" 2>/dev/null || break
        sleep 0.1
    done
    if [ $pronto -ne 1 ] || ! mariadb --no-defaults --socket="$cartella/sock" -u root <<'SQL'; then
CREATE DATABASE zeltest CHARACTER SET utf8mb4;
CREATE USER 'zeltest'@'127.0.0.1' IDENTIFIED BY 'zelpass';
CREATE USER 'zeltest'@'localhost' IDENTIFIED BY 'zelpass';
GRANT ALL ON zeltest.* TO 'zeltest'@'127.0.0.1';
GRANT ALL ON zeltest.* TO 'zeltest'@'localhost';
SQL
        echo "my_avvia: il server non parte:" >&2
        cat "$cartella/server.log" >&2
        my_ferma
        return 1
    fi
    export ZEL_MY_HOST=127.0.0.1 ZEL_MY_PORT=$porta ZEL_MY_DB=zeltest ZEL_MY_USER=zeltest \
        ZEL_MY_PASSWORD=zelpass ZEL_MY_CARTELLA ZEL_MY_PID
}

my_ferma() {
    if [ -z "${ZEL_MY_CARTELLA:-}" ]; then
        return 0
    fi
    if [ -n "${ZEL_MY_PID:-}" ] && kill -0 "$ZEL_MY_PID" 2>/dev/null; then
        kill -TERM "$ZEL_MY_PID"
        for _ in $(seq 1 300); do
            kill -0 "$ZEL_MY_PID" 2>/dev/null || break
            sleep 0.1
        done
    fi
    rm -rf "$ZEL_MY_CARTELLA"
    unset ZEL_MY_CARTELLA ZEL_MY_PID ZEL_MY_HOST ZEL_MY_PORT ZEL_MY_DB ZEL_MY_USER ZEL_MY_PASSWORD
}
