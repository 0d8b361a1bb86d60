#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing to build Tavrin and run its tests, builds it and runs every test
# through ctest.
# BUILD_DIR and CMAKE_ARGS may be set by the caller (.ci/run builds a sanitizer build this way);
# JOBS (default: the number of cores) caps the parallel compile and test jobs on a shared machine.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/deps.sh" --test
build="${BUILD_DIR:-$root/build/test}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_ARGS:-} >/dev/null
jobs="${JOBS:-$(nproc)}"
cmake --build "$build" -j "$jobs"
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 300
