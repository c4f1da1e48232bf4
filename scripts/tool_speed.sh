#!/usr/bin/env bash
# Whole runs of the tool against whole runs of a bare libpng program on the
# same files: pngzux decode (console and desktop host) and encode of a
# W x H RGBA image, and the start-up of each. Median wall time of N runs;
# for the encode on the automatic threads, also the tool's own share of it
# (pngzux --timings: reading the PAM and filling the pictures).
# The files live in DIR (default: a folder in /dev/shm where there is one),
# so that what is timed is the programs' work, not the disk's.
#   scripts/tool_speed.sh [--width=3000] [--height=2000] [--runs=11] [--dir=DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

width=3000 height=2000 runs=11 base_dir=
[ -d /dev/shm ] && [ -w /dev/shm ] && base_dir=/dev/shm
for arg in "$@"; do
  case "$arg" in
    --width=*) width=${arg#--width=} ;;
    --height=*) height=${arg#--height=} ;;
    --runs=*) runs=${arg#--runs=} ;;
    --dir=*) base_dir=${arg#--dir=} ;;
    *) echo "tool_speed.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

bash scripts/setup.sh --bench >/dev/null
dir=build-bench
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DPNGZUX_BENCH=ON -DPNGZUX_TESTS=OFF >/dev/null
cmake --build "$dir" -j6 --target pngzux raw_png >/dev/null
tool=$dir/pngzux raw=$dir/bench/raw_png
work=$(mktemp -d ${base_dir:+-p "$base_dir"})
trap 'rm -rf "$work"' EXIT

# Median milliseconds of $runs runs of the command.
median_ms() {
  local times=()
  for ((i = 0; i < runs; i++)); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    times+=($(((end - start) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.1f", a[int((NR+1)/2)]/1000}'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

# The tool's own work in a run of pngzux --timings: the median over $runs
# runs of its "tool:" phases, the median wall time and the share.
tool_share() {
  local own=() walls=()
  for ((i = 0; i < runs; i++)); do
    local start end
    start=$(date +%s%N)
    "$tool" --timings "$@" 2>"$work/timings" >/dev/null
    end=$(date +%s%N)
    walls+=($(((end - start) / 1000)))
    own+=($(awk -F': ' '/^pngzux timing: tool: / {sum += $NF} END {printf "%d", sum * 1000}' "$work/timings"))
  done
  local o w
  o=$(printf '%s\n' "${own[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.1f", a[int((NR+1)/2)]/1000}')
  w=$(printf '%s\n' "${walls[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.1f", a[int((NR+1)/2)]/1000}')
  printf '%-34s %8s ms  of %s ms: %s%%\n' "  of which the tool's own work" "$o" "$w" \
    "$(awk -v a="$o" -v b="$w" 'BEGIN {printf "%.0f", 100 * a / b}')"
}

"$raw" pattern "$work/in.pam" "$width" "$height"
"$raw" encode "$work/in.pam" "$work/in.png"
echo "=== $width x $height RGBA, $runs runs each, median wall time, files in $(df --output=fstype "$work" | tail -1); $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"

base=$(median_ms "$raw" decode "$work/in.png" "$work/raw.pam")
printf '%-34s %8s ms\n' "libpng decode to PAM" "$base"
for host in console desktop; do
  t=$(median_ms "$tool" --host "$host" decode "$work/in.png" "$work/$host.pam")
  cmp -s "$work/raw.pam" "$work/$host.pam" || { echo "pngzux --host $host decode: not the same PAM" >&2; exit 1; }
  printf '%-34s %8s ms  %sx\n' "pngzux --host $host decode" "$t" "$(ratio "$t" "$base")"
done

# libpng's default compression, and level 0, where the tool's own work shows:
# the encoder on one thread as libpng, then on its automatic threads.
for level in default 0; do
  raw_level=() tool_level=()
  if [ "$level" != default ]; then raw_level=("$level") tool_level=(--level "$level"); fi
  base=$(median_ms "$raw" encode "$work/in.pam" "$work/raw.png" "${raw_level[@]}")
  printf '%-34s %8s ms\n' "libpng encode from PAM, level $level" "$base"
  for host in console desktop; do
    t=$(median_ms "$tool" --host "$host" encode "$work/in.pam" "$work/$host.png" "${tool_level[@]}" --threads 1)
    cmp -s "$work/raw.png" "$work/$host.png" || echo "note: pngzux --host $host encode wrote other bytes than libpng" >&2
    printf '%-34s %8s ms  %sx\n' "pngzux --host $host encode" "$t" "$(ratio "$t" "$base")"
  done
  t=$(median_ms "$tool" encode "$work/in.pam" "$work/threads.png" "${tool_level[@]}")
  printf '%-34s %8s ms  %sx\n' "pngzux encode, automatic threads" "$t" "$(ratio "$t" "$base")"
  for host in console desktop; do
    echo "  --host $host:"
    tool_share --host "$host" encode "$work/in.pam" "$work/threads.png" "${tool_level[@]}"
  done
done

base=$(median_ms "$raw" version)
t=$(median_ms "$tool" version)
printf '%-34s %8s ms\n' "start-up: libpng program" "$base"
printf '%-34s %8s ms  %sx\n' "start-up: pngzux version" "$t" "$(ratio "$t" "$base")"
