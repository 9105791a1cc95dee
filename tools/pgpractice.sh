#!/usr/bin/env bash
# A practice's database on this machine's PostgreSQL server (run by `tools/setup.sh postgres HOME`, as root
# or through sudo): the Debian cluster (created and started when missing), TLS with a certificate authority
# of its own, two roles with generated passwords and a database: the owner (set-up, structure upgrade,
# migration; its password is kept in a file only root reads, never on a workstation) and the workstation
# role (the rows of the tables and nothing else, granted by `zelkorctl server-grant`). The home's data is
# copied over by the owner with `zelkorctl migrate --to postgresql --owner`; then the home's Zelkor.ini (readable
# by its owner only) holds the workstation role's connection. Changes of the access rules are loaded with
# a reload: open workstations stay connected.
#
# Environment (optional):
#   ZELKOR_PG_ROLE / ZELKOR_PG_DB   owner role and database name (default: zelkor)
#   ZELKOR_PG_WSROLE                the workstations' role (default: the owner's name followed by _ws)
#   ZELKOR_PG_LISTEN                addresses the server listens on (default: localhost); '*' for the network
#   ZELKOR_PG_ALLOW                 a network the workstations connect from, e.g. 192.168.1.0/24 (TLS only)
# The password is never printed: it is written into the home's settings only. Run again, it keeps the
# role's password while the home still holds it.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
HOME_DIR=${1:?usage: pgpractice.sh HOME}
ROLE=${ZELKOR_PG_ROLE:-zelkor}
WSROLE=${ZELKOR_PG_WSROLE:-${ROLE}_ws}
DB=${ZELKOR_PG_DB:-zelkor}
LISTEN=${ZELKOR_PG_LISTEN:-localhost}
ALLOW=${ZELKOR_PG_ALLOW:-}
CTL="$ROOT/build/bin/zelkorctl"

die() {
    echo "pgpractice: $*" >&2
    exit 1
}
as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }
as_postgres() { as_root runuser -u postgres -- "$@"; }

[[ $ROLE =~ ^[a-z_][a-z0-9_]{0,62}$ ]] || die "role name not usable: $ROLE"
[[ $WSROLE =~ ^[a-z_][a-z0-9_]{0,62}$ ]] || die "role name not usable: $WSROLE"
[ "$WSROLE" != "$ROLE" ] || die "the workstation role must differ from the owner"
[[ $DB =~ ^[a-z_][a-z0-9_]{0,62}$ ]] || die "database name not usable: $DB"
[ -x "$CTL" ] || die "build/bin/zelkorctl is missing (tools/setup.sh build)"

# Settings of the home (section Database); the password reaches zelkorctl on standard input.
setting() { printf '%s\n' "$2" | "$CTL" --home "$HOME_DIR" setting Database "$1"; }
current_setting() { "$CTL" --home "$HOME_DIR" setting Database "$1" --print 2>/dev/null || true; }

ver=$(ls /usr/lib/postgresql 2>/dev/null | sort -V | tail -n 1)
[ -n "$ver" ] || die "the PostgreSQL server is not installed (package postgresql)"
conf=/etc/postgresql/$ver/main
if ! as_root test -d "$conf"; then
    echo "== creating the PostgreSQL cluster $ver/main"
    as_root pg_createcluster "$ver" main >/dev/null
fi

# The server's certificate, signed by an authority of the practice's own; workstations verify the
# server with its certificate (verify-full), so the names they use must be in it.
tls=$conf/zelkor
if ! as_root test -f "$tls/server.crt"; then
    echo "== making the server certificate"
    as_root install -d -m 0750 -o postgres -g postgres "$tls"
    names="DNS:localhost,IP:127.0.0.1,DNS:$(hostname)"
    fqdn=$(hostname -f 2>/dev/null || true)
    [ -n "$fqdn" ] && [ "$fqdn" != "$(hostname)" ] && names="$names,DNS:$fqdn"
    for ip in $(hostname -I 2>/dev/null || true); do names="$names,IP:$ip"; done
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    openssl req -x509 -newkey rsa:3072 -nodes -days 3650 -subj "/CN=ZelKor practice CA" \
        -keyout "$work/ca.key" -out "$work/ca.crt" -addext "basicConstraints=critical,CA:TRUE" \
        -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
    openssl req -newkey rsa:3072 -nodes -subj "/CN=$(hostname)" -keyout "$work/server.key" \
        -out "$work/server.csr" 2>/dev/null
    printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$names" >"$work/ext"
    openssl x509 -req -in "$work/server.csr" -CA "$work/ca.crt" -CAkey "$work/ca.key" -CAcreateserial \
        -days 3650 -extfile "$work/ext" -out "$work/server.crt" 2>/dev/null
    as_root install -m 0600 -o postgres -g postgres "$work/server.key" "$tls/server.key"
    as_root install -m 0644 -o postgres -g postgres "$work/server.crt" "$tls/server.crt"
    as_root install -m 0644 -o postgres -g postgres "$work/ca.crt" "$tls/ca.crt"
    # The authority's key signs a new server certificate when the server's names change.
    as_root install -m 0600 -o root -g root "$work/ca.key" "$tls/ca.key"
fi

as_root install -d -m 0755 -o postgres -g postgres "$conf/conf.d"
new_conf="# ZelKor practice database (tools/pgpractice.sh)
listen_addresses = '$LISTEN'
ssl = on
ssl_cert_file = '$tls/server.crt'
ssl_key_file = '$tls/server.key'
password_encryption = 'scram-sha-256'"
# A new listening address needs a restart; everything else here is loaded by a reload.
needs_restart=
if [ "$(as_root cat "$conf/conf.d/zelkor.conf" 2>/dev/null || true)" != "$new_conf" ]; then
    printf '%s\n' "$new_conf" | as_root tee "$conf/conf.d/zelkor.conf" >/dev/null
    needs_restart=1
fi
if ! as_root grep -q "^include_dir = 'conf.d'" "$conf/postgresql.conf"; then
    echo "include_dir = 'conf.d'" | as_root tee -a "$conf/postgresql.conf" >/dev/null
fi
# Only the practice's role reaches its database, and only over TLS with a password: these lines go
# before the cluster's own (the first matching line decides).
hba=$conf/pg_hba.conf
# The owner only from this machine; the workstation role from the practice's network too, and to no
# other database.
rules="hostnossl $DB all all reject
hostssl $DB $ROLE 127.0.0.1/32 scram-sha-256
hostssl $DB $ROLE ::1/128 scram-sha-256
hostssl $DB $WSROLE 127.0.0.1/32 scram-sha-256
hostssl $DB $WSROLE ::1/128 scram-sha-256"
[ -z "$ALLOW" ] || rules="$rules
hostssl $DB $WSROLE $ALLOW scram-sha-256"
rules="$rules
hostssl $DB all all reject
host all $WSROLE all reject
hostssl all $WSROLE all reject"
new_hba=$(mktemp)
if ! as_root grep -qxF "# zelkor $DB begin" "$hba"; then
    {
        echo "# zelkor $DB begin"
        echo "$rules"
        echo "# zelkor $DB end"
        as_root cat "$hba"
    } >"$new_hba"
else
    # Replace the block written before (the allowed network may have changed).
    as_root awk -v b="# zelkor $DB begin" -v e="# zelkor $DB end" -v r="$rules" '
        $0 == b { print; print r; skip = 1; next }
        $0 == e { skip = 0 }
        !skip' "$hba" >"$new_hba"
fi
as_root install -m 0640 -o postgres -g postgres "$new_hba" "$hba"
rm -f "$new_hba"

if as_root pg_ctlcluster "$ver" main status >/dev/null 2>&1; then
    if [ -n "$needs_restart" ]; then
        echo "== the listening address changed: restarting the server (open workstations reconnect)"
        as_root pg_ctlcluster "$ver" main restart
    else
        as_root pg_ctlcluster "$ver" main reload
    fi
else
    as_root pg_ctlcluster "$ver" main start
fi
port=$(as_root pg_conftool -s "$ver" main show port 2>/dev/null || echo 5432)

"$CTL" --home "$HOME_DIR" init >/dev/null
cp_ca="$HOME_DIR/Data/pg-ca.crt"
as_root cat "$tls/ca.crt" >"$cp_ca"
chmod 0600 "$cp_ca"

# The owner's password lives in a file only root reads; the workstation role's in the home's settings.
newpw() { openssl rand -base64 48 | tr -dc 'A-Za-z0-9' | head -c 32; }
ownerpw_file=$tls/owner-$DB.pw
role_exists=$(as_postgres psql -XAtq -d postgres -c "SELECT 1 FROM pg_roles WHERE rolname = '$ROLE'")
pw=
if [ "$role_exists" != 1 ] || ! as_root test -s "$ownerpw_file"; then
    pw=$(newpw)
    printf '%s\n' "$pw" | as_root sh -c 'umask 077; cat >"$1"' sh "$ownerpw_file"
fi
ws_exists=$(as_postgres psql -XAtq -d postgres -c "SELECT 1 FROM pg_roles WHERE rolname = '$WSROLE'")
wspw=
if [ "$ws_exists" != 1 ] || [ "$(current_setting user)" != "$WSROLE" ] || [ -z "$(current_setting password)" ]; then
    wspw=$(newpw)
fi
echo "== roles $ROLE (owner), $WSROLE (workstations) and database $DB"
{
    echo "\\set role '$ROLE'"
    echo "\\set wsrole '$WSROLE'"
    echo "\\set db '$DB'"
    [ -z "$pw" ] || echo "\\set pw '$pw'"
    [ -z "$wspw" ] || echo "\\set wspw '$wspw'"
    cat <<'EOF'
SELECT format('CREATE ROLE %I LOGIN', :'role') WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :'role') \gexec
SELECT format('CREATE ROLE %I LOGIN', :'wsrole') WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :'wsrole') \gexec
\if :{?pw}
SELECT format('ALTER ROLE %I LOGIN PASSWORD %L', :'role', :'pw') \gexec
\endif
\if :{?wspw}
SELECT format('ALTER ROLE %I LOGIN PASSWORD %L', :'wsrole', :'wspw') \gexec
\endif
SELECT format('CREATE DATABASE %I OWNER %I ENCODING ''UTF8'' TEMPLATE template0', :'db', :'role')
    WHERE NOT EXISTS (SELECT 1 FROM pg_database WHERE datname = :'db') \gexec
SELECT format('REVOKE ALL ON DATABASE %I FROM PUBLIC', :'db') \gexec
REVOKE CONNECT ON DATABASE postgres FROM PUBLIC;
EOF
} | as_postgres psql -X -q -v ON_ERROR_STOP=1 -d postgres >/dev/null
ownerpw=$(as_root cat "$ownerpw_file")

setting host localhost
setting port "$port"
setting database "$DB"
setting cafile "$cp_ca"

# The home connects as the workstation role; the owner's password only ever goes to standard input.
setting user "$WSROLE"
[ -z "$wspw" ] || setting password "$wspw"
if [ "$(current_setting engine)" = postgresql ]; then
    echo "== the home already works on the server"
else
    # The copy makes the tables: the owner's work.
    echo "== copying the home's data to the server"
    printf '%s\n' "$ownerpw" | "$CTL" --home "$HOME_DIR" migrate --to postgresql --owner "$ROLE"
fi
echo "== the workstation role's rights"
printf '%s\n' "$ownerpw" | "$CTL" --home "$HOME_DIR" server-grant "$WSROLE" --owner "$ROLE"
echo "== done: $HOME_DIR works on PostgreSQL $ver (localhost:$port, database $DB) as $WSROLE."
echo "   The owner's password (structure upgrade, migration: zelkorctl, from standard input): $ownerpw_file"
echo "   The workstation role's password is in $HOME_DIR/Zelkor.ini (section Database, password)."
