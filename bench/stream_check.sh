#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Whole-process benchmark of tavrin-cli check (every frame of every file walked, read once)
# against reading the same bytes (cat to /dev/null) and against mp3val on the same files, over
# the varied corpus (bench/corpus/files-N, made when missing by bench/make_corpus.py).
# Warm: one run of each first, then ROUNDS interleaved rounds (one run of each program per
# round, the best kept), so a busy machine slows them alike. Cold: with --cold (root only) the
# page cache is dropped before one more run of check and of cat.
# Usage: bench/stream_check.sh [--files N] [--rounds R] [--cold]   (default 20000 files, 3 rounds)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BENCH_BUILD_DIR:-$root/build/bench}"
files=20000 rounds=3 cold=0
while [ $# -gt 0 ]; do
  case "$1" in
    --files) files="$2"; shift 2;;
    --rounds) rounds="$2"; shift 2;;
    --cold) cold=1; shift;;
    *) echo "unknown option $1" >&2; exit 2;;
  esac
done
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRIN_BUILD_BENCH=ON \
  -DTAVRIN_BUILD_GUI=OFF -DTAVRIN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target tavrin-cli -j "${BENCH_JOBS:-2}" >/dev/null
cli="$build/src/cli/tavrin-cli"
dir="$root/bench/corpus/files-$files"
[ -d "$dir" ] || /usr/bin/python3 "$root/bench/make_corpus.py" "$files" >/dev/null
: > "$build/empty.ini"
list="$build/stream-files.txt"
find "$dir" -type f -name '*.mp3' | sort > "$list"
count=$(wc -l < "$list")
bytes=$(xargs -d '\n' -a "$list" stat -c %s | awk '{s += $1} END {print s}')

now() { date +%s.%N; }
# time_of CMD...: the seconds one run takes (its output thrown away; a problem found is no
# failure here).
time_of() { local t0 t1; t0=$(now); "$@" >/dev/null 2>&1 || true; t1=$(now); echo "$t1 - $t0" | bc -l; }
run_check() { "$cli" --settings "$build/empty.ini" check --recurse "$dir"; }
run_cat() { xargs -d '\n' -a "$list" cat > /dev/null; }
run_mp3val() { xargs -d '\n' -a "$list" -n 500 mp3val > /dev/null; }

echo "files: $count, $(echo "$bytes / 1048576" | bc) MiB; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
run_check >/dev/null 2>&1 || true; run_cat; run_mp3val >/dev/null 2>&1 || true # warm up
best_check=999999 best_cat=999999 best_mp3val=999999
for ((r = 0; r < rounds; r++)); do
  t=$(time_of run_check); best_check=$(echo "if ($t < $best_check) $t else $best_check" | bc -l)
  t=$(time_of run_cat); best_cat=$(echo "if ($t < $best_cat) $t else $best_cat" | bc -l)
  t=$(time_of run_mp3val); best_mp3val=$(echo "if ($t < $best_mp3val) $t else $best_mp3val" | bc -l)
done
printf 'warm, best of %d: check %.3f s (%.0f MiB/s), cat %.3f s, mp3val %.3f s\n' "$rounds" \
  "$best_check" "$(echo "$bytes / 1048576 / $best_check" | bc -l)" "$best_cat" "$best_mp3val"
printf 'check / cat = %.2f (goal at most 1.5), mp3val / check = %.2f (goal at least 1)\n' \
  "$(echo "$best_check / $best_cat" | bc -l)" "$(echo "$best_mp3val / $best_check" | bc -l)"
if [ "$cold" = 1 ]; then
  sync; echo 3 > /proc/sys/vm/drop_caches
  t_check=$(time_of run_check)
  sync; echo 3 > /proc/sys/vm/drop_caches
  t_cat=$(time_of run_cat)
  printf 'cold: check %.3f s, cat %.3f s, check / cat = %.2f\n' "$t_check" "$t_cat" \
    "$(echo "$t_check / $t_cat" | bc -l)"
fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
