#!/bin/bash
# A Firebird 3 server on 127.0.0.1:3050 for the tests labelled server.
#   firebird.sh start   sets SYSDBA's password to the program's default and starts the server,
#                       unless a server already listens
#   firebird.sh stop    stops the server again if this script started it
# Safe to run again; there is no systemd here, so the guard process is started directly, as the
# server's own user "firebird" (the test databases must be readable and writable for it).
set -uo pipefail

PASSWORD=pinewheel
SECURITY_DB=/var/lib/firebird/3.0/system/security3.fdb
RUN_DIR=/run/firebird3.0
STATE=/tmp/velloran-firebird-server
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

listening() { (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; }
as_firebird() { $SUDO setpriv --reuid=firebird --regid=firebird --init-groups "$@"; }

start() {
  listening && return 0
  # The server binds to "localhost" (Debian's firebird.conf) and the tests connect to it by that
  # name; a minimal root may come without /etc/hosts.
  if ! getent hosts localhost >/dev/null; then
    echo "127.0.0.1 localhost" | $SUDO tee -a /etc/hosts >/dev/null
  fi
  mkdir -p "$STATE"
  $SUDO install -d -o firebird -g firebird -m 0770 "$RUN_DIR"
  # The security database can only be changed while no server holds it.
  if ! echo "CREATE OR ALTER USER SYSDBA PASSWORD '$PASSWORD' USING PLUGIN Srp; COMMIT;" |
    as_firebird isql-fb -q -user SYSDBA "$SECURITY_DB" >"$STATE/isql.log" 2>&1 ||
    grep -q "Statement failed" "$STATE/isql.log"; then
    echo "firebird: cannot set the SYSDBA password:"
    cat "$STATE/isql.log"
    return 1
  fi
  $SUDO setpriv --reuid=firebird --regid=firebird --init-groups \
    /usr/sbin/fbguard -forever -pidfile "$RUN_DIR/firebird.pid" </dev/null >"$STATE/fbguard.log" 2>&1 &
  echo $! >"$STATE/fbguard.pid"
  for _ in $(seq 1 100); do
    listening && return 0
    sleep 0.1
  done
  echo "firebird: the server did not start"
  cat "$STATE/fbguard.log"
  return 1
}

stop() {
  [ -f "$STATE/fbguard.pid" ] || return 0
  guard=$(cat "$STATE/fbguard.pid")
  server=$($SUDO cat "$RUN_DIR/firebird.pid" 2>/dev/null || true)
  rm -f "$STATE/fbguard.pid"
  # The guard first, or it would start the server again.
  for pid in $guard $server; do
    if kill -0 "$pid" 2>/dev/null || $SUDO kill -0 "$pid" 2>/dev/null; then
      $SUDO kill "$pid" 2>/dev/null || true
      for _ in $(seq 1 100); do
        $SUDO kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
    fi
  done
}

case "${1:-}" in
start) start ;;
stop) stop ;;
*)
  echo "usage: $0 start|stop" >&2
  exit 2
  ;;
esac
