#!/bin/bash
# Installs what is missing, builds with warnings as errors and runs the whole test suite twice:
# the normal build (build/) and a build with AddressSanitizer and UBSan (build-asan/), both against
# the same services. Services the tests need (scripts/services/*.sh) are started first and stopped
# at the end. Fails when either suite fails; the output ends with the two suites' summaries.
set -uo pipefail
cd "$(dirname "$0")/.."
export LANG=${LANG:-C.UTF-8}
# The Firebird client library keeps memory until the process ends by design: no leak report.
# Every other finding of the sanitizers fails the program or test that made it; locals used after
# their function returned are found too.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

bash scripts/setup.sh || exit 1
bash scripts/build.sh -DVELLORAN_WERROR=ON || exit 1
VELLORAN_BUILD_DIR=build-asan bash scripts/build.sh -DVELLORAN_WERROR=ON -DVELLORAN_SANITIZE=ON || exit 1

services=("$PWD"/scripts/services/*.sh)
stop_services() {
  for s in "${services[@]}"; do [ -f "$s" ] && bash "$s" stop; done
}
trap stop_services EXIT
for s in "${services[@]}"; do
  [ -f "$s" ] || continue
  bash "$s" start || { echo "test: $s could not start its service"; exit 1; }
done

# Runs one build folder's suite, keeps its output and its summary (from the pass rate on).
run_suite() {
  local dir=$1
  echo "test: suite of $dir"
  (cd "$dir" && ctest --output-on-failure -j"$(nproc)" --timeout 600) 2>&1 | tee "$dir/ctest-output.log"
  local rc=${PIPESTATUS[0]}
  sed -n '/% tests passed/,$p' "$dir/ctest-output.log" >"$dir/ctest-summary.log"
  return "$rc"
}

run_suite build
rc_plain=$?
run_suite build-asan
rc_asan=$?

echo
echo "test: summary of build (normal)"
cat build/ctest-summary.log
echo "test: summary of build-asan (AddressSanitizer and UBSan)"
cat build-asan/ctest-summary.log
[ "$rc_plain" -eq 0 ] && [ "$rc_asan" -eq 0 ]
