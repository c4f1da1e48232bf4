#!/usr/bin/env bash
# Many files in one process: pngzux decode --jobs 1 and --jobs 8 over a set
# of real-world PNGs (Debian's gimp-help-en, the help's own screenshots and
# icons) against a bare libpng program decoding the same files one after
# another in one process; then eight host threads saving 4096² pictures at
# once against the same saves one after another. Median wall time of N runs.
# The files are copied into DIR (default: a folder in /dev/shm), so that
# what is timed is the programs' work, not the disk's.
#   scripts/batch_speed.sh [--runs=5] [--dir=DIR] [--pngs=FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5 base_dir= pngs=/usr/share/gimp/2.0/help/en
[ -d /dev/shm ] && [ -w /dev/shm ] && base_dir=/dev/shm
for arg in "$@"; do
  case "$arg" in
    --runs=*) runs=${arg#--runs=} ;;
    --dir=*) base_dir=${arg#--dir=} ;;
    --pngs=*) pngs=${arg#--pngs=} ;;
    *) echo "batch_speed.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done
if [ ! -d "$pngs" ]; then
  echo "batch_speed.sh: no PNGs in $pngs (apt-get install gimp-help-en, or give --pngs=FOLDER)" >&2
  exit 2
fi

bash scripts/setup.sh --bench >/dev/null
dir=build-bench
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DPNGZUX_BENCH=ON -DPNGZUX_TESTS=OFF >/dev/null
cmake --build "$dir" -j6 --target pngzux raw_png pngzux_concurrent_saves >/dev/null
tool=$dir/pngzux raw=$dir/bench/raw_png
work=$(mktemp -d ${base_dir:+-p "$base_dir"})
trap 'rm -rf "$work"' EXIT

# One flat folder, each file named after its path (names repeat across
# the help's folders).
mkdir -p "$work/in" "$work/out"
while IFS= read -r -d '' file; do
  name=${file#"$pngs"/}
  cp "$file" "$work/in/${name//\//_}"
done < <(find "$pngs" -name '*.png' -type f -print0)
files=("$work"/in/*.png)
bytes=$(du -sb "$work/in" | cut -f1)

median_ms() {
  local times=()
  for ((i = 0; i < runs; i++)); do
    rm -f "$work"/out/*
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true  # a file libpng refuses fails in both
    end=$(date +%s%N)
    times+=($(((end - start) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.1f", a[int((NR+1)/2)]/1000}'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

raw_ms=$(median_ms "$raw" decode-all "$work/out" "${files[@]}")
one_ms=$(median_ms "$tool" decode --jobs 1 --out-dir "$work/out" "${files[@]}")
eight_ms=$(median_ms "$tool" decode --jobs 8 --out-dir "$work/out" "${files[@]}")
# Every file the batch writes is what the bare program writes.
"$raw" decode-all "$work/out" "${files[@]}" || true
mkdir -p "$work/raw" && mv "$work"/out/* "$work/raw/"
"$tool" decode --jobs 8 --out-dir "$work/out" "${files[@]}" 2>/dev/null || true
same=$(cd "$work/raw" && for f in *.pam; do cmp -s "$f" "../out/$f" && echo; done | wc -l)

echo "${#files[@]} PNGs, $((bytes / 1024 / 1024)) MiB, from $pngs; $(nproc) CPUs; median of $runs runs"
echo
echo "| run | ms | per file ms | vs raw libpng | vs --jobs 1 |"
echo "|---|---|---|---|---|"
n=${#files[@]}
echo "| raw libpng, one after another | $raw_ms | $(awk -v a="$raw_ms" -v n="$n" 'BEGIN {printf "%.3f", a / n}') | 1.00 | |"
echo "| pngzux decode --jobs 1 | $one_ms | $(awk -v a="$one_ms" -v n="$n" 'BEGIN {printf "%.3f", a / n}') | $(ratio "$one_ms" "$raw_ms") | 1.00 |"
echo "| pngzux decode --jobs 8 | $eight_ms | $(awk -v a="$eight_ms" -v n="$n" 'BEGIN {printf "%.3f", a / n}') | $(ratio "$eight_ms" "$raw_ms") | $(ratio "$eight_ms" "$one_ms") ($(ratio "$one_ms" "$eight_ms")× faster) |"
echo
echo "$same of $(ls "$work/raw" | wc -l) PAMs the bare program wrote are byte for byte the batch's."
echo
"$dir/bench/pngzux_concurrent_saves" --size=4096 --saves=8 --repetitions=3
"$dir/bench/pngzux_concurrent_saves" --size=4096 --saves=8 --repetitions=3 --host-threads=off | tail -n 1
