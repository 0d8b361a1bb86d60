#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build in $1 into a temporary prefix and checks the installed tree: the two
# programs, the help, the icons, the .desktop file (desktop-file-validate when present) and
# the man page.
set -eu
build=${1:?usage: check_install.sh BUILD_DIR}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail=0
need() {
    if [ ! -e "$prefix/$1" ]; then
        echo "missing after install: $1" >&2
        fail=1
    fi
}
need bin/tavrin-cli
if grep -q '^TAVRIN_BUILD_GUI:BOOL=ON' "$build/CMakeCache.txt"; then
    need bin/tavrin
fi
for page in index main-window formats operations preferences command-line settings differences; do
    need share/tavrin/help/$page.html
done
need share/tavrin/help/style.css
need share/icons/hicolor/scalable/apps/tavrin.svg
for size in 16 32 48 64 128 256; do
    need share/icons/hicolor/${size}x${size}/apps/tavrin.png
done
need share/applications/tavrin.desktop
need share/man/man1/tavrin-cli.1

# Every link between the help pages points at an installed page.
for link in $(grep -ho 'href="[a-z-]*\.html' "$prefix"/share/tavrin/help/*.html | sed 's/href="//' | sort -u); do
    need share/tavrin/help/$link
done

if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$prefix/share/applications/tavrin.desktop" || fail=1
else
    echo "desktop-file-validate not found: .desktop file not validated" >&2
fi
if [ -x "$prefix/bin/tavrin-cli" ]; then
    "$prefix/bin/tavrin-cli" --help >/dev/null || { echo "installed tavrin-cli does not run" >&2; fail=1; }
fi
exit $fail
