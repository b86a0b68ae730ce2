#!/bin/bash
# A CUPS scheduler of the tests' own with the test print queue "velloran-test": a raw queue whose
# backend stores every job's document and title under /tmp/velloran-cups/jobs
# (tests/support/cups/capture-backend). Tests that need a printer failing part-way make queues of
# their own on the backend velloran-fail (tests/support/cups/failing-backend); tests that need a
# slow printer, or a scheduler of their own that they stop and start, use the backend velloran-wait
# (tests/support/cups/waiting-backend), which stores the jobs in a folder of the test.
#   cups.sh start   starts the scheduler unless it runs, installs the backend, adds the queue
#   cups.sh stop    stops the scheduler again
# The scheduler has its own configuration, spool and socket (/tmp/velloran-cups/cups.sock) and no
# network port, so it neither touches nor depends on a CUPS of the machine; tests reach it through
# CUPS_SERVER. Safe to run again; there is no systemd here, so cupsd runs directly.
set -euo pipefail
cd "$(dirname "$0")/../.."

QUEUE=velloran-test
STATE=/tmp/velloran-cups
SOCKET=$STATE/cups.sock
BACKEND=/usr/lib/cups/backend/velloran-capture
FAILING_BACKEND=/usr/lib/cups/backend/velloran-fail
WAITING_BACKEND=/usr/lib/cups/backend/velloran-wait
export CUPS_SERVER=$SOCKET
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

running() { [ -S "$SOCKET" ] && lpstat -r 2>/dev/null | grep -q "is running"; }

write_config() {
  local etc=$STATE/etc
  mkdir -p "$etc/ppd" "$STATE/spool/tmp" "$STATE/cache" "$STATE/run/certs" "$STATE/log"
  chmod 1777 "$STATE/spool/tmp"
  : >"$STATE/log/error_log"
  cat >"$etc/cupsd.conf" <<CONF
Listen $SOCKET
Browsing No
LogLevel warn
DefaultAuthType None
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
CONF
  cat >"$etc/cups-files.conf" <<CONF
ServerRoot $etc
RequestRoot $STATE/spool
TempDir $STATE/spool/tmp
CacheDir $STATE/cache
StateDir $STATE/run
AccessLog $STATE/log/access_log
ErrorLog $STATE/log/error_log
PageLog $STATE/log/page_log
CONF
}

start() {
  mkdir -p "$STATE/jobs"
  chmod 1777 "$STATE" "$STATE/jobs" 2>/dev/null || true
  # Test programs running side by side may all ask for the queue: one start at a time.
  exec 9>"$STATE/lock"
  flock 9
  # Jobs of earlier runs that no test picked up.
  find "$STATE/jobs" -type f -mmin +60 -delete 2>/dev/null || true
  # Mode 0700 owned by root: the scheduler runs the backend as root, so it may write anywhere.
  if ! $SUDO cmp -s tests/support/cups/capture-backend "$BACKEND"; then
    $SUDO install -m 0700 -o root -g root tests/support/cups/capture-backend "$BACKEND"
  fi
  if ! $SUDO cmp -s tests/support/cups/failing-backend "$FAILING_BACKEND"; then
    $SUDO install -m 0755 -o root -g root tests/support/cups/failing-backend "$FAILING_BACKEND"
  fi
  # Root as well: it writes into the folders of the tests that use it.
  if ! $SUDO cmp -s tests/support/cups/waiting-backend "$WAITING_BACKEND"; then
    $SUDO install -m 0700 -o root -g root tests/support/cups/waiting-backend "$WAITING_BACKEND"
  fi
  if ! running; then
    write_config
    rm -f "$SOCKET"
    $SUDO setsid cupsd -f -c "$STATE/etc/cupsd.conf" -s "$STATE/etc/cups-files.conf" \
      </dev/null >"$STATE/log/cupsd.out" 2>&1 9>&- &
    echo $! >"$STATE/cupsd.pid"
    for _ in $(seq 1 100); do
      running && break
      sleep 0.1
    done
    running || {
      echo "cups: the scheduler did not start"
      cat "$STATE/log/cupsd.out" "$STATE/log/error_log" 2>/dev/null
      return 1
    }
  fi
  if ! lpstat -p "$QUEUE" >/dev/null 2>&1; then
    lpadmin -p "$QUEUE" -E -v velloran-capture:/ -m raw 2>/dev/null
  fi
  cupsenable "$QUEUE"
  cupsaccept "$QUEUE"
}

stop() {
  [ -f "$STATE/cupsd.pid" ] || return 0
  pid=$(cat "$STATE/cupsd.pid")
  rm -f "$STATE/cupsd.pid"
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    $SUDO kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
  fi
  rm -f "$SOCKET"
}

case "${1:-}" in
start) start ;;
stop) stop ;;
*)
  echo "usage: $0 start|stop" >&2
  exit 2
  ;;
esac
