#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a tracked source file lacks an SPDX licence line ("SPDX-License-Identifier:
# GPL-3.0-or-later"; the AppStream file's metadata is CC0-1.0) in its first five lines. Source
# files: C++, CMake, shell and Python scripts (any file starting with "#!"), templates, the
# help pages, style sheet, man pages, the desktop entry, XML and the resource list; the Debian
# changelog template holds no comment. Usage: check_spdx.sh [REPOSITORY] (default: this one).
set -eu
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    list() { git ls-files; }
else
    list() { find . -path ./build -prune -o -path ./.git -prune -o -type f -print | sed 's|^\./||'; }
fi
missing=0
checked=0
list | {
    while IFS= read -r f; do
        [ -f "$f" ] || continue
        case "$f" in
            data/changelog.in) continue ;;
            *.cpp | *.h | *.in | *.cmake | CMakeLists.txt | */CMakeLists.txt | *.sh | *.py | \
                *.html | *.css | *.1 | *.desktop | *.qrc | *.xml) ;;
            *) head -c 2 "$f" | grep -q '^#!' || continue ;;
        esac
        checked=$((checked + 1))
        if ! head -n 5 "$f" | grep -q 'SPDX-License-Identifier: [A-Za-z0-9.+-]'; then
            echo "no SPDX licence line: $f" >&2
            missing=1
        fi
    done
    if [ "$checked" -eq 0 ]; then
        echo "no source file found under $root" >&2
        exit 1
    fi
    exit $missing
}
