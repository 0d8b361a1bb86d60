#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the screenshot of the main window that the AppStream file shows (screenshot.sh under
# Xvfb, the window alone) and checks it against data/screenshots/main-window.png, the copy that
# is installed: the same size (the AppStream file gives that size), and a real picture of the
# window with its lists filled, not an empty one.
# Usage: check_screenshot.sh TAVRIN INSTALLED.png. TAVRIN_SCREENSHOT_DIR=FOLDER keeps the new
# picture there (TAVRIN_SCREENSHOT_DIR=data/screenshots renews the installed copy).
# Exit 77 (skipped) without Xvfb, xdotool or ImageMagick.
set -eu
program=${1:?usage: check_screenshot.sh TAVRIN INSTALLED.png}
installed=${2:?usage: check_screenshot.sh TAVRIN INSTALLED.png}
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool import identify; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool not found: no screenshot taken" >&2
        exit 77
    fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shot="$work/main-window.png"
WINDOW_ONLY=1 bash "$here/screenshot.sh" "$program" "$shot" >/dev/null

fail=0
size=$(identify -format '%wx%h' "$shot")
want=$(identify -format '%wx%h' "$installed")
if [ "$size" != "$want" ]; then
    echo "the window is $size, the installed screenshot $want: renew it (TAVRIN_SCREENSHOT_DIR)" >&2
    fail=1
fi
# An empty or black window has a handful of colours; the filled lists and text have hundreds.
colours=$(identify -format '%k' "$shot")
if [ "$colours" -lt 200 ]; then
    echo "the screenshot has only $colours colours: the window was not drawn" >&2
    fail=1
fi
if [ -n "${TAVRIN_SCREENSHOT_DIR:-}" ]; then
    mkdir -p "$TAVRIN_SCREENSHOT_DIR"
    cp "$shot" "$TAVRIN_SCREENSHOT_DIR/main-window.png"
fi
exit $fail
