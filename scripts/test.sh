#!/usr/bin/env bash
# Builds and runs every test: x86_64 with AddressSanitizer and UBSan, then the
# 32-bit i386 build, the writer tests under ThreadSanitizer, then (when the
# fuzz targets exist) a short fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
jobs=$(nproc)

stage() {
  local name=$1 dir=$2
  shift 2
  local start=$SECONDS
  echo "=== $name ($dir)"
  cmake -S . -B "$dir" "$@"
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && ctest --output-on-failure -j"$jobs")
  echo "=== $name passed in $((SECONDS - start)) s"
}

stage "x86_64, ASan+UBSan" build-asan -DPNGZUX_SANITIZE=ON
stage "i386" build-i386 -DCMAKE_TOOLCHAIN_FILE=cmake/i386.cmake

# The writer compresses image data on threads: its tests once more under
# ThreadSanitizer.
start=$SECONDS
echo "=== writer tests, ThreadSanitizer (build-tsan)"
cmake -S . -B build-tsan -DPNGZUX_TSAN=ON
cmake --build build-tsan -j"$jobs" --target unit_tests plugin_tests
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/unit_tests --gtest_filter='ImageData*:EncoderThreads*'
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/plugin_tests --gtest_filter='*Writer*:*Save*'
echo "=== writer tests, ThreadSanitizer passed in $((SECONDS - start)) s"

if [ -f fuzz/run.sh ]; then
  if command -v clang++ >/dev/null 2>&1; then
    start=$SECONDS
    echo "=== fuzz smoke"
    bash fuzz/run.sh 60
    echo "=== fuzz smoke passed in $((SECONDS - start)) s"
  else
    echo "=== fuzz smoke skipped: clang++ is not installed"
  fi
fi
echo "=== all tests passed"
