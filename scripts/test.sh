#!/bin/bash
# Installs what is missing, builds with warnings as errors and runs the whole test suite.
# Services the tests need (scripts/services/*.sh) are started first and stopped at the end.
set -uo pipefail
cd "$(dirname "$0")/.."
export LANG=${LANG:-C.UTF-8}

bash scripts/setup.sh || exit 1
bash scripts/build.sh -DVELLORAN_WERROR=ON || exit 1

services=("$PWD"/scripts/services/*.sh)
stop_services() {
  for s in "${services[@]}"; do [ -f "$s" ] && bash "$s" stop; done
}
trap stop_services EXIT
for s in "${services[@]}"; do
  [ -f "$s" ] || continue
  bash "$s" start || { echo "test: $s could not start its service"; exit 1; }
done

cd build
ctest --output-on-failure -j"$(nproc)" --timeout 600
rc=$?
exit $rc
