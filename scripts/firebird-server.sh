#!/usr/bin/env bash
# Installs (when missing) and starts a Firebird 3 server on this machine and
# gives its SYSDBA the test password (ZIRE_DB_PASSWORD, default "quietfrog"),
# which the test suite logs in with. "--keep-password" (a depot's server)
# leaves SYSDBA the password the package gave it. Safe to run again: a
# running server is left running.
set -euo pipefail

keep_password=0
[ "${1:-}" = --keep-password ] && keep_password=1

password="${ZIRE_DB_PASSWORD:-quietfrog}"
sudo_cmd=(); [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo -n)

if [ ! -x /usr/sbin/fbguard ]; then
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends \
    firebird3.0-server firebird3.0-utils
fi

listening() { (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; }

if ! listening; then
  # The server keeps its locks in its own runtime folder: files that an
  # embedded engine run by root leaves in /tmp/firebird would shut it out.
  "${sudo_cmd[@]}" install -d -m 0770 -o firebird -g firebird /run/firebird3.0
  "${sudo_cmd[@]}" runuser -u firebird -- env FIREBIRD_LOCK=/run/firebird3.0 \
    /usr/sbin/fbguard -daemon -forever -pidfile /run/firebird3.0/firebird.pid
  for _ in $(seq 1 50); do listening && break; sleep 0.2; done
  listening || { echo "firebird-server: the server did not start" >&2; exit 1; }
fi

if [ "$keep_password" = 1 ]; then
  echo "firebird-server: Firebird 3 server listening on localhost:3050"
  exit 0
fi

# The security database takes no remote connections; the password is set
# over a connection to a small database of the server's own.
admin_db=/var/lib/firebird/3.0/data/zire-admin.fdb
# isql reads the password from the environment, so it never shows in ps.
isql_as() { ISC_USER=SYSDBA ISC_PASSWORD="$1" isql-fb -q -b "${@:2}"; }
try_password() { echo "quit;" | isql_as "$1" "localhost:$admin_db" >/dev/null 2>&1; }
if ! try_password "$password"; then
  current="$("${sudo_cmd[@]}" sed -n 's/^ISC_PASSWORD=//p' /etc/firebird/3.0/SYSDBA.password | tr -d '"')"
  if ! try_password "$current"; then
    echo "create database 'localhost:$admin_db';" | isql_as "$current" >/dev/null
  fi
  escaped="${password//\'/\'\'}"
  echo "alter user SYSDBA password '${escaped}';" | isql_as "$current" "localhost:$admin_db" >/dev/null
  try_password "$password" || { echo "firebird-server: cannot set the SYSDBA password" >&2; exit 1; }
  # Keep the package's note of the password true for its maintenance scripts.
  printf '%s' "$password" | "${sudo_cmd[@]}" perl -i -pe \
    'BEGIN { $pw = <STDIN> } s/^ISC_PASSWORD=.*/ISC_PASSWORD="$pw"/' /etc/firebird/3.0/SYSDBA.password
fi
echo "firebird-server: Firebird 3 server listening on localhost:3050"
