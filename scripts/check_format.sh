#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a tracked C++ file is not formatted as .clang-format says. The formatter's version
# is pinned (clang-format-14, from scripts/deps.sh --test): another version formats some
# constructs differently. Usage: check_format.sh [--fix] (--fix formats the files in place).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
tool=clang-format-14
command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed (scripts/deps.sh --test)" >&2; exit 1; }
if [ "${1:-}" = "--fix" ]; then
    git ls-files -z '*.cpp' '*.h' | xargs -0 "$tool" -i
    exit 0
fi
git ls-files -z '*.cpp' '*.h' | xargs -0 "$tool" --dry-run -Werror
