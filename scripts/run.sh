#!/bin/bash
# Installs what is missing, builds, and starts the program on its default (embedded) database.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
exec build/dist/velloran
