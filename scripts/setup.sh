#!/bin/bash
# Installs every Debian package the program and its tests need, when it is missing.
# Safe to run again; works as root and through sudo.
set -euo pipefail

PACKAGES=(
  cmake g++ ninja-build pkg-config
  qt6-base-dev libqt6sql6-odbc
  libfbclient2 firebird3.0-server-core firebird-dev firebird3.0-utils firebird3.0-server
  unixodbc-dev tdsodbc odbcinst libsqliteodbc
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation2 poppler-utils libfreexl-dev
  xvfb xauth xdotool xdg-utils cups-daemon cups-client cups-bsd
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
  # Services are started by the test script when it needs them, not by the packages.
  echo exit 101 | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
  $SUDO chmod +x /usr/sbin/policy-rc.d
  trap '$SUDO rm -f /usr/sbin/policy-rc.d' EXIT
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
