#!/bin/bash
# Installs every Debian package the program and its tests need, when it is missing.
# Safe to run again; works as root and through sudo.
set -euo pipefail

PACKAGES=(
  cmake g++ ninja-build pkg-config
  qt6-base-dev libqt6sql6-odbc qt6-translations-l10n
  libfbclient2 firebird3.0-server-core firebird-dev firebird3.0-utils firebird3.0-server
  unixodbc-dev tdsodbc odbcinst libsqliteodbc
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation2 poppler-utils libfreexl-dev
  xvfb xauth xdotool xclip xdg-utils openbox cups-daemon cups-client cups-bsd libcups2-dev
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -q
  # Services are started by the test script when it needs them, not by the packages. A policy the
  # machine has of its own is set aside meanwhile and put back as it was (same file, mode and
  # owner); only the file this script wrote is removed.
  POLICY=/usr/sbin/policy-rc.d
  KEPT_POLICY=""
  POLICY_WRITTEN=0
  restore_policy() {
    if [ "$POLICY_WRITTEN" = 1 ]; then
      $SUDO rm -f "$POLICY"
    fi
    if [ -n "$KEPT_POLICY" ]; then
      $SUDO mv -f "$KEPT_POLICY" "$POLICY"
    fi
  }
  trap restore_policy EXIT
  if [ -e "$POLICY" ] || [ -L "$POLICY" ]; then
    kept=$($SUDO mktemp "$POLICY.kept-XXXXXX")
    if ! $SUDO mv -f "$POLICY" "$kept"; then
      $SUDO rm -f "$kept"
      exit 1
    fi
    KEPT_POLICY=$kept
  fi
  POLICY_WRITTEN=1
  echo exit 101 | $SUDO tee "$POLICY" >/dev/null
  $SUDO chmod +x "$POLICY"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
