#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing to build and run Tavrin (not the test tools), builds it (Release)
# and starts it, loading FOLDER when given.
# Without a display it lists FOLDER's ID3v2.x tags with tavrin-cli instead.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/deps.sh"
build="$root/build/release"
# The build's progress goes to stderr, so that stdout holds only what Tavrin prints.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRIN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >&2
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/src/app/tavrin" "$@"
fi
echo "No display: listing the ID3v2.x tags with tavrin-cli instead of starting the window." >&2
if [ $# -gt 0 ]; then
  exec "$build/src/cli/tavrin-cli" export --list v2 --recurse "$@"
fi
exec "$build/src/cli/tavrin-cli" --help
