#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build in $1 into a temporary prefix and checks the installed tree: the two
# programs, the help, the icons, the .desktop file (desktop-file-validate when present), the
# man pages, the AppStream file (appstreamcli validate when present) and the package's documents.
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
need share/man/man1/tavrin-cli.1.gz
need share/doc/tavrin/copyright
need share/doc/tavrin/changelog.gz
need share/lintian/overrides/tavrin
metainfo=share/metainfo/io.github.tavrin.Tavrin.metainfo.xml
if grep -q '^TAVRIN_BUILD_GUI:BOOL=ON' "$build/CMakeCache.txt"; then
    need share/man/man1/tavrin.1.gz
    need $metainfo
    need share/doc/tavrin/screenshots/main-window.png
fi

# Every link between the help pages points at an installed page.
for link in $(grep -ho 'href="[a-z-]*\.html' "$prefix"/share/tavrin/help/*.html | sed 's/href="//' | sort -u); do
    need share/tavrin/help/$link
done

if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$prefix/share/applications/tavrin.desktop" || fail=1
else
    echo "desktop-file-validate not found: .desktop file not validated" >&2
fi
if [ -e "$prefix/$metainfo" ]; then
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
    grep -q "<release version=\"$version\"" "$prefix/$metainfo" ||
        { echo "$metainfo: no release $version" >&2; fail=1; }
    # The media types it provides are those the desktop entry opens (folders aside).
    desktop=$(ls "$prefix"/share/applications/*.desktop | head -n 1)
    opens=$(sed -n 's/^MimeType=//p' "$desktop" | tr ';' '\n' | grep -v -e '^inode/' -e '^$' | sort)
    provides=$(sed -n 's|.*<mediatype>\(.*\)</mediatype>.*|\1|p' "$prefix/$metainfo" | sort)
    [ "$opens" = "$provides" ] ||
        { echo "$metainfo provides the media types [$provides], the desktop entry opens [$opens]" >&2; fail=1; }
    if command -v appstreamcli >/dev/null 2>&1; then
        appstreamcli validate --no-net "$prefix/$metainfo" >&2 || fail=1
        # With the desktop entry it launches, the icon and the rest of the installed tree.
        if [ -e "$prefix/share/applications/io.github.tavrin.Tavrin.desktop" ]; then
            appstreamcli validate-tree --no-net "$prefix" >&2 || fail=1
        fi
    else
        echo "appstreamcli not found: AppStream file not validated" >&2
    fi
fi
# The changelog names this version first (lintian and apt-listchangelogs read it).
if [ -e "$prefix/share/doc/tavrin/changelog.gz" ]; then
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
    gzip -dc "$prefix/share/doc/tavrin/changelog.gz" | head -n 1 | grep -q "^tavrin ($version) " ||
        { echo "changelog.gz does not start with version $version" >&2; fail=1; }
fi
if [ -x "$prefix/bin/tavrin-cli" ]; then
    "$prefix/bin/tavrin-cli" --help >/dev/null || { echo "installed tavrin-cli does not run" >&2; fail=1; }
fi
exit $fail
