#!/usr/bin/env bash
# Builds the plugin and the benchmarks (Release, -DPNGZUX_BENCH=ON) and runs
# every comparison in one process on the same data: the time of each case
# (median wall time and CPU time of all threads over the repetitions, cases
# interleaved at random), the tables of ratios for both, then the peak heap.
# Options:
#   --size=N          image side (default 2048)
#   --host=console    console host pictures instead of desktop ones
#   --repetitions=N   repetitions of each case (default 9)
#   --instructions    also count instructions with callgrind (slow: minutes)
#   --threads         also the writer on 1, 2, 4 and 8 threads (2048 and 4096,
#                     levels 1, 6, 9; wall clock; about 10 minutes)
#   --fast-decode     also libpng against libpng fed by the fast decode path
#                     and against the plugin's one-call decode with and
#                     without it (wall and all threads' CPU time, ratios),
#                     with Debian's gimp-help-en PNGs over 40 KiB (installed
#                     for it; about 10 minutes)
set -euo pipefail
cd "$(dirname "$0")/.."

size=2048 host=desktop repetitions=9 instructions= threads= fast=
for arg in "$@"; do
  case "$arg" in
    --size=*) size=${arg#--size=} ;;
    --host=*) host=${arg#--host=} ;;
    --repetitions=*) repetitions=${arg#--repetitions=} ;;
    --instructions) instructions=1 ;;
    --threads) threads=1 ;;
    --fast-decode) fast=1 ;;
    *) echo "bench.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

bash scripts/setup.sh --bench
dir=build-bench
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DPNGZUX_BENCH=ON -DPNGZUX_TESTS=OFF >/dev/null
cmake --build "$dir" -j4 --target pngzux_bench pngzux_memory pngzux_hostile pngzux_encode_threads \
  ${fast:+pngzux_fast_decode}

echo "=== machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), load $(cut -d' ' -f1-3 /proc/loadavg)"
"$dir/bench/pngzux_bench" --size="$size" --host="$host" --benchmark_repetitions="$repetitions" \
  --benchmark_enable_random_interleaving=true --benchmark_min_time=0.2
echo "=== load after the timing run: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
"$dir/bench/pngzux_memory" --size="$size"
echo
"$dir/bench/pngzux_hostile"
if [ -n "$threads" ]; then
  echo
  echo "=== the writer on threads, load $(cut -d' ' -f1-3 /proc/loadavg)"
  "$dir/bench/pngzux_encode_threads" --repetitions=3
  echo "=== load after: $(cut -d' ' -f1-3 /proc/loadavg)"
fi
if [ -n "$fast" ]; then
  # Real-world files for the benchmark alone, never for the tests.
  gimp=/usr/share/gimp/2.0/help/en
  if [ ! -d "$gimp" ]; then
    if [ "$(id -u)" -eq 0 ]; then as_root=(); else as_root=(sudo); fi
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends gimp-help-en >/dev/null
  fi
  echo
  echo "=== fast decode, load $(cut -d' ' -f1-3 /proc/loadavg)"
  "$dir/bench/pngzux_fast_decode" --gimp="$gimp" --benchmark_repetitions="$repetitions" \
    --benchmark_enable_random_interleaving=true --benchmark_min_time=0.2
  echo "=== load after: $(cut -d' ' -f1-3 /proc/loadavg)"
fi
if [ -n "$instructions" ]; then
  out=$(mktemp -d)
  echo
  valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out/cg" -q \
    "$dir/bench/pngzux_bench" --size="$size" --host="$host" --instructions="$out/cg"
  rm -rf "$out"
fi
