#!/bin/bash
# A CUPS scheduler with the test print queue "velloran-test": a raw queue whose backend stores every
# job's document and title under /tmp/velloran-cups/jobs (tests/support/cups/capture-backend).
#   cups.sh start   starts cupsd when no scheduler runs, installs the backend, adds the queue
#   cups.sh stop    stops the scheduler again if this script started it
# Safe to run again; there is no systemd here, so cupsd runs directly.
set -euo pipefail
cd "$(dirname "$0")/../.."

QUEUE=velloran-test
STATE=/tmp/velloran-cups
BACKEND=/usr/lib/cups/backend/velloran-capture
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

running() { lpstat -r 2>/dev/null | grep -q "is running"; }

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
  if ! running; then
    $SUDO mkdir -p /run/cups
    $SUDO setsid cupsd -f </dev/null >/dev/null 2>&1 9>&- &
    echo $! >"$STATE/cupsd.pid"
    for _ in $(seq 1 100); do
      running && break
      sleep 0.1
    done
    running || { echo "cups: the scheduler did not start"; return 1; }
  fi
  if ! lpstat -p "$QUEUE" >/dev/null 2>&1; then
    $SUDO lpadmin -p "$QUEUE" -E -v velloran-capture:/ -m raw 2>/dev/null
  fi
  $SUDO cupsenable "$QUEUE"
  $SUDO cupsaccept "$QUEUE"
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
}

case "${1:-}" in
start) start ;;
stop) stop ;;
*)
  echo "usage: $0 start|stop" >&2
  exit 2
  ;;
esac
