#!/usr/bin/env bash
# Checks the code's layout (clang-format-14), then builds and runs every
# test: x86_64 with AddressSanitizer and UBSan, then
# every target of the package (scripts/targets.sh) with its own toolchain,
# the cross-built ones under their emulator (qemu-user, wine), and those that
# cannot run here (macOS, Windows on ARM) built and their libraries checked;
# the writer
# tests under ThreadSanitizer; then writes and checks the package, then
# (when the fuzz targets exist) a short fuzz run.
# PNGZUX_JOBS sets the parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/targets.sh

bash scripts/setup.sh
jobs=${PNGZUX_JOBS:-$(nproc)}
export PNGZUX_JOBS=$jobs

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

total=$SECONDS
# The code's layout first: it takes seconds, and a wrong one fails the run.
echo "=== format"
bash scripts/check-format.sh
stage "x86_64, ASan+UBSan" build-asan -DPNGZUX_SANITIZE=ON
for entry in "${PNGZUX_TARGETS[@]}"; do
  read -r name dir toolchain _ <<<"$entry"
  args=(-DCMAKE_BUILD_TYPE=Release -DPNGZUX_TESTS=ON)
  # Absolute: a build that configures itself again runs from its own folder.
  [ "$toolchain" = - ] || args+=(-DCMAKE_TOOLCHAIN_FILE="$PWD/$toolchain")
  stage "$name" "$dir" "${args[@]}"
done

# The writer compresses image data on threads, the fast decode path
# inflates on a second thread, the stand-in fills and
# gives back large pictures on threads and lets its rows be moved on them,
# and the tool fills and reads pictures on threads: their tests once more
# under ThreadSanitizer; so do host threads calling the plugin at once.
start=$SECONDS
echo "=== writer and fast decode tests, ThreadSanitizer (build-tsan)"
cmake -S . -B build-tsan -DPNGZUX_TSAN=ON
cmake --build build-tsan -j"$jobs" --target unit_tests plugin_tests standin_tests pngzux
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/unit_tests --gtest_filter='ImageData*:EncoderThreads*:FastDecode*:Ways/ReaderFastPath*'
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/plugin_tests \
  --gtest_filter='*Writer*:*Save*:FastPathTest.*:HostThreads*:ToolTest.Batch*:ToolCodecTest.LargeImages*:ToolCodecTest.EncodeReadsAPamFromAPipe'
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/standin/standin_tests --gtest_filter='PictureRows*'
echo "=== writer and fast decode tests, ThreadSanitizer passed in $((SECONDS - start)) s"

start=$SECONDS
echo "=== package"
bash scripts/package.sh
echo "=== package passed in $((SECONDS - start)) s"

# The help as a browser shows it: every page rendered, every link and anchor
# inside the folder, nothing from the network; index.html kept as a picture.
start=$SECONDS
echo "=== help, rendered in Chromium"
bash scripts/setup.sh --chromium
python3 scripts/check-help.py dist/PNGZUX.xojo_plugin --screenshot dist/help-index.png
echo "=== help passed in $((SECONDS - start)) s"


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
echo "=== all tests passed in $((SECONDS - total)) s"
