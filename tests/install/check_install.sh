#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build in $1 into a temporary prefix and checks the installed tree: the two
# programs (--version, -V and -h), the help, the icons, the desktop entry (desktop-file-validate),
# the man pages, the AppStream file (appstreamcli validate when present) and the package's
# documents (the licence and the README among them).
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
need share/icons/hicolor/scalable/apps/io.github.tavrin.Tavrin.svg
for size in 16 32 48 64 128 256; do
    need share/icons/hicolor/${size}x${size}/apps/io.github.tavrin.Tavrin.png
done
need share/applications/io.github.tavrin.Tavrin.desktop
need share/man/man1/tavrin-cli.1.gz
need share/doc/tavrin/copyright
need share/doc/tavrin/changelog.gz
need share/doc/tavrin/LICENSE
need share/doc/tavrin/README.md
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

desktop="$prefix/share/applications/io.github.tavrin.Tavrin.desktop"
if [ -e "$desktop" ]; then
    # desktop-file-validate is part of the build's packages (scripts/deps.sh): never skipped.
    desktop-file-validate "$desktop" || fail=1
    grep -qx 'Exec=tavrin %F' "$desktop" || { echo "the desktop entry does not hand files to tavrin" >&2; fail=1; }
    grep -qx 'Icon=io.github.tavrin.Tavrin' "$desktop" || { echo "the desktop entry names another icon" >&2; fail=1; }
    for type in audio/mpeg inode/directory; do
        grep -q "^MimeType=.*$type;" "$desktop" || { echo "the desktop entry does not open $type" >&2; fail=1; }
    done
fi
if [ -e "$prefix/share/doc/tavrin/LICENSE" ]; then
    grep -q 'GNU GENERAL PUBLIC LICENSE' "$prefix/share/doc/tavrin/LICENSE" ||
        { echo "share/doc/tavrin/LICENSE is not the GPL" >&2; fail=1; }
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
# --version of both programs: the project's version and the licence; -V the same, -h the help.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
check_version() {
    program=$1
    shift
    out=$("$@" --version) || { echo "$program --version failed" >&2; fail=1; return 0; }
    [ "$(printf '%s\n' "$out" | head -n 1)" = "$program $version" ] ||
        { echo "$program --version says: $out" >&2; fail=1; }
    printf '%s\n' "$out" | grep -q 'GPL version 3 or later' ||
        { echo "$program --version does not name the licence" >&2; fail=1; }
    [ "$("$@" -V)" = "$out" ] || { echo "$program -V differs from --version" >&2; fail=1; }
    [ "$("$@" -h)" = "$("$@" --help)" ] || { echo "$program -h differs from --help" >&2; fail=1; }
}
if [ -x "$prefix/bin/tavrin-cli" ]; then
    check_version tavrin-cli "$prefix/bin/tavrin-cli"
    # A command's -h is its --help, not a path.
    [ "$("$prefix/bin/tavrin-cli" export -h)" = "$("$prefix/bin/tavrin-cli" export --help)" ] ||
        { echo "tavrin-cli export -h is not its help" >&2; fail=1; }
fi
if [ -x "$prefix/bin/tavrin" ]; then
    # --version and --help need no display at all.
    check_version tavrin env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/tavrin"
    if env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen "$prefix/bin/tavrin" --bogus \
        >/dev/null 2>&1; then
        echo "tavrin took an unknown option" >&2
        fail=1
    fi
fi
exit $fail
