#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan+UBSan), writes their seed corpora
# and runs every target (or those in PNGZUX_FUZZ_TARGETS) for SECONDS
# seconds (default 60), all at once, one core each. Corpora and crash files stay in $PNGZUX_FUZZ_BUILD/fuzz-work.
# A target that finds a crash, a leak or a host problem fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${PNGZUX_FUZZ_BUILD:-build-fuzz}
# PNGZUX_FUZZ_TARGETS: the targets to run (default all).
read -r -a targets <<<"${PNGZUX_FUZZ_TARGETS:-loaders reader cgbi writer differential}"

CC=clang CXX=clang++ cmake -S . -B "$build" -DPNGZUX_FUZZ=ON -DPNGZUX_SANITIZE=ON -DPNGZUX_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
mkdir -p "$build"
if ! cmake --build "$build" -j"$(nproc)" --target make_seeds "${targets[@]/%/_fuzzer}" >"$build/fuzz-build.log" 2>&1; then
  tail -n 40 "$build/fuzz-build.log" >&2
  exit 1
fi

export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
work="$build/fuzz-work"
rm -rf "$work/seeds"
mkdir -p "$work"
"$build/fuzz/make_seeds" "$work/seeds" tests/data/pngsuite/png

# The stand-in host keeps a record of every handle it ever issued, so one
# process runs a bounded number of inputs and the next goes on from the
# corpus it left. Those records also make every input look leaky to
# libFuzzer, whose own leak check would give up at once: the targets look
# for leaked memory themselves every 64 inputs (fuzz/harness.cpp).
# A leak found by the harness leaves the inputs since its last look in
# $suspects; each is replayed alone to name the one that leaks.
replay_suspects() {
  local name=$1 suspects=$2 crashes=$3 input
  for input in "$suspects"/suspect-*; do
    [ -e "$input" ] || continue
    if ! PNGZUX_FUZZ_LEAK_EVERY=1 PNGZUX_FUZZ_SUSPECTS="$suspects/replay" \
      "$build/fuzz/${name}_fuzzer" "$input" >"$suspects/replay/${input##*/}.log" 2>&1; then
      cp "$input" "$crashes/leak-$(sha1sum "$input" | cut -c1-40)"
      echo "fuzz: $name: this input leaks ($crashes):" >&2
      grep -A12 'Direct leak\|Indirect leak' "$suspects/replay/${input##*/}.log" | head -n 30 >&2
      return
    fi
  done
}

run_target() {
  local name=$1 corpus="$work/corpus/$1" crashes="$work/crashes/$1" suspects="$work/suspects/$1"
  rm -rf "$suspects"
  mkdir -p "$corpus" "$crashes" "$suspects/replay"
  export PNGZUX_FUZZ_SUSPECTS="$suspects"
  local end=$((SECONDS + seconds)) runs=0 log="$work/$name.log"
  : >"$log"
  while ((SECONDS < end)); do
    if ! "$build/fuzz/${name}_fuzzer" -runs=20000 -max_total_time=$((end - SECONDS)) -max_len=65536 \
      -timeout=30 -rss_limit_mb=4096 -detect_leaks=0 -print_final_stats=1 -artifact_prefix="$crashes/" \
      "$corpus" "$work/seeds/$name" >>"$log" 2>&1; then
      echo "fuzz: $name failed; the crash input is in $crashes" >&2
      tail -n 60 "$log" >&2
      replay_suspects "$name" "$suspects" "$crashes"
      return 1
    fi
    runs=$((runs + $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -n1 | grep -o '[0-9]*$')))
  done
  local cov
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -n1)
  echo "fuzz: $name: $runs inputs in $seconds s ($((runs / seconds)) exec/s), $cov, corpus $(ls "$corpus" | wc -l)"
}

status=0
pids=()
for name in "${targets[@]}"; do
  run_target "$name" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
exit $status
