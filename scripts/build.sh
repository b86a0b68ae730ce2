#!/bin/bash
# Configures and builds into build/ (or the folder named by VELLORAN_BUILD_DIR); the runnable
# program folder is <build folder>/dist/. Further arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${VELLORAN_BUILD_DIR:-build}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
