#!/bin/bash
# A Firebird 3 server on 127.0.0.1:3050 for the tests labelled server.
#   firebird.sh start   sets SYSDBA's password to the program's default and starts the server,
#                       unless a server already listens
#   firebird.sh stop    stops the server again if this script started it
# Before it starts the server it shortens the system's TCP keep-alive, as README's server section
# asks of an administrator: a client whose machine or line died is dropped within about a minute,
# not after two hours. The values in force before are put back by stop.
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

# 30 s of silence, then a probe every 10 s; after 3 unanswered probes the connection is dropped.
KEEPALIVE="net.ipv4.tcp_keepalive_time=30 net.ipv4.tcp_keepalive_intvl=10 net.ipv4.tcp_keepalive_probes=3"

listening() { (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; }

# The server's sockets use the system's keep-alive timing; it is read whenever a connection falls
# silent, so setting it before the start is enough. A container that may not change it only warns:
# the tests do not depend on it.
keepalive_apply() {
  local setting name
  if [ ! -f "$STATE/keepalive.saved" ]; then
    for setting in $KEEPALIVE; do
      name=${setting%%=*}
      echo "$name=$(sysctl -n "$name")"
    done >"$STATE/keepalive.saved"
  fi
  # shellcheck disable=SC2086
  if ! $SUDO sysctl -q -w $KEEPALIVE >/dev/null 2>&1; then
    echo "firebird: cannot shorten the TCP keep-alive here; a dead client is dropped after the system's default"
    rm -f "$STATE/keepalive.saved"
  fi
}

keepalive_restore() {
  [ -f "$STATE/keepalive.saved" ] || return 0
  # shellcheck disable=SC2046
  $SUDO sysctl -q -w $(cat "$STATE/keepalive.saved") >/dev/null 2>&1 || true
  rm -f "$STATE/keepalive.saved"
}
as_firebird() { $SUDO setpriv --reuid=firebird --regid=firebird --init-groups "$@"; }

start() {
  listening && return 0
  # The server binds to "localhost" (Debian's firebird.conf) and the tests connect to it by that
  # name; a minimal root may come without /etc/hosts.
  if ! getent hosts localhost >/dev/null; then
    echo "127.0.0.1 localhost" | $SUDO tee -a /etc/hosts >/dev/null
  fi
  mkdir -p "$STATE"
  keepalive_apply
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
  keepalive_restore
}

case "${1:-}" in
start) start ;;
stop) stop ;;
*)
  echo "usage: $0 start|stop" >&2
  exit 2
  ;;
esac
