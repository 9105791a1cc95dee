#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for the tests and the benchmarks: initdb in a temporary folder as an
# unprivileged user, the server on 127.0.0.1 with a free port and TLS (a CA and a server certificate made
# here, so that sslmode=verify-full is what the tests use), one role with a generated password and one
# database it owns.
#
#   tools/pgtest.sh start DIR [--durable]   start a cluster in DIR (created, must be empty or absent) and
#                                           print its connection as `export ZELKOR_PG_...=...` lines
#   tools/pgtest.sh stop DIR                stop the cluster of DIR and remove DIR
#   tools/pgtest.sh halt DIR                stop the server of DIR, keeping the cluster (fast shutdown)
#   tools/pgtest.sh resume DIR              start the server of DIR again on its port
#   tools/pgtest.sh run [--durable] CMD...  start one in a temporary folder, run CMD with the connection in
#                                           its environment, stop and remove the cluster; CMD's exit status
#
# The variables: ZELKOR_PG_HOST, ZELKOR_PG_PORT, ZELKOR_PG_USER, ZELKOR_PG_PASSWORD, ZELKOR_PG_DB,
# ZELKOR_PG_CA (the CA file that signed the server certificate), ZELKOR_PG_WS_USER and ZELKOR_PG_WS_PASSWORD
# (a workstation role without rights of its own, as a practice's server has: `zelkorctl server-grant`
# gives it its rights on a database; like there, nobody but the superuser connects to `postgres`). The role may create databases, so a test
# can make a fresh database of its own. Without --durable the cluster skips fsync (tests only).
set -euo pipefail

die() {
    echo "pgtest: $*" >&2
    exit 1
}

pg_bindir() {
    local d
    if [ -n "${ZELKOR_PG_BINDIR:-}" ]; then
        echo "$ZELKOR_PG_BINDIR"
        return
    fi
    # Debian keeps the server programs per major version; take the newest one installed.
    d=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
    [ -n "$d" ] && [ -x "$d/initdb" ] || die "PostgreSQL server programs not found (package postgresql)"
    echo "$d"
}

# The server refuses to run as root: as root, run it as the unprivileged system user `nobody`.
server_user() {
    if [ "$(id -u)" = 0 ]; then echo "${ZELKOR_PG_OSUSER:-nobody}"; else id -un; fi
}

as_server() {
    if [ "$(id -u)" = 0 ]; then
        runuser -u "$(server_user)" -- "$@"
    else
        "$@"
    fi
}

make_certs() { # dir
    local d=$1
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=ZelKor test CA" \
        -keyout "$d/ca.key" -out "$d/ca.crt" -addext "basicConstraints=critical,CA:TRUE" \
        -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
    openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout "$d/server.key" \
        -out "$d/server.csr" 2>/dev/null
    printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' \
        >"$d/server.ext"
    openssl x509 -req -in "$d/server.csr" -CA "$d/ca.crt" -CAkey "$d/ca.key" -CAcreateserial -days 2 \
        -extfile "$d/server.ext" -out "$d/server.crt" 2>/dev/null
    rm -f "$d/server.csr" "$d/server.ext" "$d/ca.key" "$d/ca.srl"
    chmod 0600 "$d/server.key"
    chmod 0644 "$d/ca.crt" "$d/server.crt"
}

start() { # dir [--durable]
    local dir=$1 durable=${2:-}
    local bin user pw port data log tries=0
    bin=$(pg_bindir)
    user=$(server_user)
    if [ -e "$dir" ] && [ -n "$(ls -A "$dir" 2>/dev/null)" ]; then die "$dir is not empty"; fi
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    chmod 0755 "$dir"
    data="$dir/data"
    log="$dir/server.log"
    make_certs "$dir"
    pw=$(openssl rand -hex 16)
    wspw=$(openssl rand -hex 16)
    if [ "$(id -u)" = 0 ]; then
        chown "$user" "$dir" "$dir/server.key" "$dir/server.crt"
    fi
    as_server "$bin/initdb" -D "$data" -U postgres --auth-local=trust --auth-host=reject \
        --encoding=UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 || {
        cat "$dir/initdb.log" >&2
        die "initdb failed"
    }
    as_server tee -a "$data/postgresql.conf" >/dev/null <<EOF
listen_addresses = '127.0.0.1'
unix_socket_directories = '$dir'
ssl = on
ssl_cert_file = '$dir/server.crt'
ssl_key_file = '$dir/server.key'
password_encryption = 'scram-sha-256'
max_connections = 200
$([ "$durable" = --durable ] || printf 'fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n')
EOF
    # Over TCP only TLS with a password; the owner's maintenance runs over the folder's socket.
    as_server tee "$data/pg_hba.conf" >/dev/null <<EOF
local   all all                trust
hostssl all all 127.0.0.1/32   scram-sha-256
EOF
    # A free port: take a random one, the server refuses it when it is taken, then try another.
    while :; do
        port=$((20000 + RANDOM % 40000))
        if as_server "$bin/pg_ctl" -D "$data" -l "$log" -o "-p $port" -w -t 60 start >/dev/null 2>&1; then
            break
        fi
        tries=$((tries + 1))
        [ $tries -lt 10 ] || {
            tail -n 20 "$log" >&2 || true
            die "the server did not start"
        }
    done
    echo "$port" >"$dir/port"
    as_server "$bin/psql" -h "$dir" -p "$port" -U postgres -d postgres -v ON_ERROR_STOP=1 -q \
        -v pw="$pw" -v wspw="$wspw" >/dev/null <<'EOF'
CREATE ROLE zelkor LOGIN CREATEDB PASSWORD :'pw';
CREATE DATABASE zelkor OWNER zelkor;
CREATE ROLE zelkor_ws LOGIN PASSWORD :'wspw';
REVOKE CONNECT ON DATABASE postgres FROM PUBLIC;
EOF
    cat >"$dir/env" <<EOF
export ZELKOR_PG_HOST=127.0.0.1
export ZELKOR_PG_PORT=$port
export ZELKOR_PG_USER=zelkor
export ZELKOR_PG_PASSWORD=$pw
export ZELKOR_PG_DB=zelkor
export ZELKOR_PG_CA=$dir/ca.crt
export ZELKOR_PG_WS_USER=zelkor_ws
export ZELKOR_PG_WS_PASSWORD=$wspw
EOF
    chmod 0600 "$dir/env"
    cat "$dir/env"
}

stop() { # dir
    local dir=$1 bin
    [ -d "$dir" ] || return 0
    bin=$(pg_bindir)
    if [ -f "$dir/data/postmaster.pid" ]; then
        as_server "$bin/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop >/dev/null 2>&1 ||
            as_server "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
}

halt() { # dir
    local dir=$1
    as_server "$(pg_bindir)/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop >/dev/null
}

resume() { # dir
    local dir=$1
    as_server "$(pg_bindir)/pg_ctl" -D "$dir/data" -l "$dir/server.log" -o "-p $(cat "$dir/port")" -w -t 60 \
        start >/dev/null
}

CLUSTER_DIR=
run() { # [--durable] cmd...
    local durable= rc=0
    if [ "${1:-}" = --durable ]; then
        durable=--durable
        shift
    fi
    [ $# -gt 0 ] || die "run: no command"
    CLUSTER_DIR=$(mktemp -d "${TMPDIR:-/tmp}/zelkor-pg.XXXXXX")
    trap 'stop "$CLUSTER_DIR"' EXIT
    trap 'exit 130' INT TERM
    eval "$(start "$CLUSTER_DIR" $durable)"
    "$@" || rc=$?
    return $rc
}

case "${1:-}" in
    start)
        [ $# -ge 2 ] || die "usage: $0 start DIR [--durable]"
        start "$2" "${3:-}"
        ;;
    stop)
        [ $# -ge 2 ] || die "usage: $0 stop DIR"
        stop "$2"
        ;;
    halt | resume)
        [ $# -ge 2 ] || die "usage: $0 $1 DIR"
        "$1" "$2"
        ;;
    run)
        shift
        run "$@"
        ;;
    *)
        echo "usage: $0 start DIR [--durable] | stop DIR | halt DIR | resume DIR | run [--durable] CMD..." >&2
        exit 2
        ;;
esac
