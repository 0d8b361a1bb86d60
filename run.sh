#!/usr/bin/env bash
# Installs what is missing, builds Tavrin (Release) and starts it on FOLDER.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/deps.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRIN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
if [ -x "$build/src/app/tavrin" ]; then
  exec "$build/src/app/tavrin" "$@"
elif [ -x "$build/src/cli/tavrin-cli" ]; then
  if [ $# -gt 0 ]; then exec "$build/src/cli/tavrin-cli" export --recurse "$@"; fi
  exec "$build/src/cli/tavrin-cli" --help
else
  echo "Built the core libraries in $build; no program yet."
fi
