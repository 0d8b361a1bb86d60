#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Whole-process benchmark of a folder load and of a batch, warm (the files in the page cache):
#   tavrin-cli export --recurse (on every core, and on one with taskset)  vs  python3-mutagen
#   reading the same facts  vs  the floor probe (on one thread, and on as many as the load uses),
#   over the varied corpus (bench/corpus/files-N) and the small-file corpus (small-N);
#   tavrin-cli write --list v1 over small files (a copy of the corpus), time per file.
# The three readers run interleaved (one run of each, round after round; the best of ROUNDS
# runs is kept), so a busy machine slows them alike. Peak RSS of the export: /usr/bin/time.
# Usage: bench/run.sh [--rounds N] [--varied "N..."] [--small "N..."] [--write "N..."]
#   defaults: 3 rounds, varied 20000, small "20000 100000", write "5000 20000 100000"
# The corpora are made when missing (bench/make_corpus.py; Debian's python3, lame, mutagen).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BENCH_BUILD_DIR:-$root/build/bench}"
rounds=3 varied="20000" small="20000 100000" writes="5000 20000 100000"
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds="$2"; shift 2;;
    --varied) varied="$2"; shift 2;;
    --small) small="$2"; shift 2;;
    --write) writes="$2"; shift 2;;
    *) echo "unknown option $1" >&2; exit 2;;
  esac
done
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRIN_BUILD_BENCH=ON \
  -DTAVRIN_BUILD_GUI=OFF -DTAVRIN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target tavrin-cli floor_probe bench_header_search -j "${BENCH_JOBS:-2}" >/dev/null
export XDG_STATE_HOME="$build/state" # the undo journal of the write runs, not the user's
py=/usr/bin/python3
cli="$build/src/cli/tavrin-cli"
: > "$build/empty.ini"
corpus() { # corpus KIND N -> folder (made when missing)
  local dir
  if [ "$1" = varied ]; then
    dir="$root/bench/corpus/files-$2"
    [ -d "$dir" ] || "$py" "$root/bench/make_corpus.py" "$2" >/dev/null
  else
    dir="$root/bench/corpus/small-$2"
    [ -d "$dir" ] || "$py" "$root/bench/make_corpus.py" --small "$2" >/dev/null
  fi
  echo "$dir"
}
now() { date +%s.%N; }
ratio() { echo "$1 / $2" | bc -l | cut -c1-5; }
min() { if [ -z "$1" ] || [ "$(echo "$2 < $1" | bc -l)" = 1 ]; then echo "$2"; else echo "$1"; fi; }
timed() { # seconds one run of the command takes
  local s e
  s=$(now); "$@" >/dev/null 2>&1 || true; e=$(now)
  echo "$e - $s" | bc -l
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); cores: $(nproc)"
readers=$(( $(nproc) < 4 ? $(nproc) : 4 )) # the readers a load uses here
read_bench() { # read_bench KIND N
  local dir n="$2" t_cli= t_one= t_floor= t_floorn= t_mut= rss
  dir=$(corpus "$1" "$2")
  # one warm-up run of each, then interleaved rounds
  "$cli" --settings "$build/empty.ini" export --recurse "$dir" >/dev/null 2>&1 || true
  "$build/bench/floor_probe" "$dir" >/dev/null 2>&1
  "$py" "$root/bench/mutagen_read.py" "$dir" >/dev/null 2>&1
  for _ in $(seq "$rounds"); do
    t_cli=$(min "$t_cli" "$(timed "$cli" --settings "$build/empty.ini" export --recurse "$dir")")
    # the same on one core (the load reads on every core; the floor probe and mutagen use one)
    t_one=$(min "$t_one" "$(timed taskset -c 0 "$cli" --settings "$build/empty.ini" export --recurse "$dir")")
    t_floor=$(min "$t_floor" "$(timed "$build/bench/floor_probe" "$dir")")
    t_floorn=$(min "$t_floorn" "$(timed "$build/bench/floor_probe" --threads "$readers" "$dir")")
    t_mut=$(min "$t_mut" "$(timed "$py" "$root/bench/mutagen_read.py" "$dir")")
  done
  rss=$(/usr/bin/time -f %M "$cli" --settings "$build/empty.ini" export --recurse "$dir" 2>&1 >/dev/null | tail -1)
  printf '%-6s files=%-6s tavrin-cli=%.3fs (one core %.3fs) floor=%.3fs (%s threads %.3fs) mutagen=%.3fs tavrin/floor=%s (one core %s; vs %s-thread floor %s) mutagen/tavrin=%s (one core %s) peakRSS=%s B/file\n' \
    "$1" "$n" "$t_cli" "$t_one" "$t_floor" "$readers" "$t_floorn" "$t_mut" "$(ratio "$t_cli" "$t_floor")" \
    "$(ratio "$t_one" "$t_floor")" "$readers" "$(ratio "$t_cli" "$t_floorn")" \
    "$(ratio "$t_mut" "$t_cli")" "$(ratio "$t_mut" "$t_one")" "$(echo "$rss * 1024 / $n" | bc)"
}
for n in $varied; do read_bench varied "$n"; done
for n in $small; do read_bench small "$n"; done

# write --list v1 over a copy of the small files (every run writes a new comment, so every file
# is written).
work="$build/write-work"
for n in $writes; do
  src=$(corpus small "$n")
  rm -rf "$work"; cp -r "$src" "$work"
  "$cli" --settings "$build/empty.ini" write --list v1 --recurse --comment warm "$work" >/dev/null 2>&1 || true
  best=
  for r in $(seq "$rounds"); do
    best=$(min "$best" "$(timed "$cli" --settings "$build/empty.ini" write --list v1 --recurse --comment "run $r" "$work")")
  done
  printf 'write --list v1 files=%-6s %.3fs  %.1f us/file\n' "$n" "$best" "$(echo "$best * 1000000 / $n" | bc -l)"
done
rm -rf "$work"
"$build/bench/bench_header_search" --benchmark_min_time=0.5
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
