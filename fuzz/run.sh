#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds and runs one libFuzzer target for a while:  fuzz/run.sh TARGET SECONDS
# TARGET: id3v1 | appended | mpeg | id3v2 | id3v2diff | format | case | ini | replace. The corpus grows in fuzz/work/corpus/TARGET (not kept in
# git), starting from fuzz/seeds/TARGET; a crashing input is copied to fuzz/regressions/TARGET/,
# which the unit tests replay. Runs at the lowest priority (the machine is shared).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
target="${1:?usage: fuzz/run.sh TARGET SECONDS}"
seconds="${2:?usage: fuzz/run.sh TARGET SECONDS}"
case "$target" in id3v1|appended|mpeg|id3v2|id3v2diff|format|case|ini|replace) ;; *) echo "unknown target: $target" >&2; exit 2;; esac
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVRIN_FUZZ=ON -DTAVRIN_BUILD_GUI=OFF -DTAVRIN_BUILD_TESTS=OFF >/dev/null
nice -n 19 cmake --build "$build" --target "fuzz_$target" -j "${FUZZ_JOBS:-1}"
corpus="$root/fuzz/work/corpus/$target"
artifacts="$build/artifacts/$target"
mkdir -p "$corpus" "$artifacts" "$root/fuzz/regressions/$target"
seeds=()
[ -d "$root/fuzz/seeds/$target" ] && seeds+=("$root/fuzz/seeds/$target")
status=0
nice -n 19 "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=1048576 -timeout=10 \
  -rss_limit_mb=2048 -artifact_prefix="$artifacts/" "$corpus" "${seeds[@]}" || status=$?
# Keep what it found as regression inputs.
for f in "$artifacts"/*; do
  [ -f "$f" ] || continue
  cp "$f" "$root/fuzz/regressions/$target/"
  echo "kept $(basename "$f") in fuzz/regressions/$target/"
done
exit "$status"
