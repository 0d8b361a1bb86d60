#!/usr/bin/env bash
# Whole-process benchmark of a folder load, warm (the files in the page cache):
#   tavrin-cli export --recurse  vs  python3-mutagen reading the same facts  vs  the floor probe
# Usage: bench/run.sh [COUNT...]   (default: 2000 20000; the corpus is made when missing)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BENCH_BUILD_DIR:-$root/build-bench}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRIN_BUILD_BENCH=ON \
  -DTAVRIN_BUILD_GUI=OFF -DTAVRIN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target tavrin-cli floor_probe bench_header_search -j "${BENCH_JOBS:-2}" >/dev/null
counts=("$@")
[ ${#counts[@]} -eq 0 ] && counts=(2000 20000)
py=/usr/bin/python3
if [ ! -d "$root/bench/corpus/files-20000" ]; then
  "$py" "$root/bench/make_corpus.py" 20000
fi
best() { # best wall time of 3 runs (after one warm-up run), in seconds
  local t bestT=
  "$@" >/dev/null 2>&1 || true
  for _ in 1 2 3; do
    local s e
    s=$(date +%s.%N); "$@" >/dev/null 2>&1 || true; e=$(date +%s.%N)
    t=$(echo "$e - $s" | bc -l)
    if [ -z "$bestT" ] || [ "$(echo "$t < $bestT" | bc -l)" = 1 ]; then bestT=$t; fi
  done
  printf '%.3f' "$bestT"
}
for n in "${counts[@]}"; do
  dir="$root/bench/corpus/files-$n"
  [ -d "$dir" ] || { echo "missing corpus $dir" >&2; exit 1; }
  : > "$build/empty.ini"
  t_cli=$(best "$build/src/cli/tavrin-cli" --settings "$build/empty.ini" export --recurse "$dir")
  t_floor=$(best "$build/bench/floor_probe" "$dir")
  t_mut=$(best "$py" "$root/bench/mutagen_read.py" "$dir")
  echo "files=$n tavrin-cli=${t_cli}s floor=${t_floor}s mutagen=${t_mut}s" \
       "mutagen/tavrin=$(echo "$t_mut / $t_cli" | bc -l | cut -c1-5)" \
       "tavrin/floor=$(echo "$t_cli / $t_floor" | bc -l | cut -c1-5)"
done
"$build/bench/bench_header_search" --benchmark_min_time=0.5
