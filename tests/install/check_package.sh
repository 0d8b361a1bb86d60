#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package of the build in $1 (cpack -G DEB), unpacks it into a scratch root
# with dpkg -x and checks it as a clean machine would get it: the files it must hold, programs
# stripped and without a search path into the build, a Depends that names the package of every
# library the programs link, apt able to install it, the programs running from the scratch root
# with the system's libraries only, and lintian (when present) without an error or a warning.
# Exit 77 (skipped) where the Debian tools that make a package are missing.
set -eu
build=${1:?usage: check_package.sh BUILD_DIR}
for tool in dpkg-deb dpkg-shlibdeps readelf ldd; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool not found: no Debian package made" >&2
        exit 77
    fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    echo "cpack -G DEB failed" >&2
    exit 1
fi
deb=$(ls "$work"/out/*.deb)
root="$work/root"
dpkg -x "$deb" "$root"
gui=0
if grep -q '^TAVRIN_BUILD_GUI:BOOL=ON' "$build/CMakeCache.txt"; then gui=1; fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

fail=0
bad() {
    echo "$*" >&2
    fail=1
}

[ "$(dpkg-deb -f "$deb" Package)" = tavrin ] || bad "package name: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || bad "package version: $(dpkg-deb -f "$deb" Version), not $version"
[ "$(basename "$deb")" = "tavrin_${version}_$(dpkg --print-architecture).deb" ] || bad "file name: $(basename "$deb")"

programs="usr/bin/tavrin-cli"
[ $gui = 1 ] && programs="$programs usr/bin/tavrin"
files="$programs usr/share/man/man1/tavrin-cli.1.gz usr/share/doc/tavrin/copyright
       usr/share/doc/tavrin/changelog.gz usr/share/lintian/overrides/tavrin
       usr/share/bash-completion/completions/tavrin-cli usr/share/zsh/vendor-completions/_tavrin-cli
       usr/share/fish/vendor_completions.d/tavrin-cli.fish"
if [ $gui = 1 ]; then
    files="$files usr/share/man/man1/tavrin.1.gz usr/share/metainfo/io.github.tavrin.Tavrin.metainfo.xml
           usr/share/doc/tavrin/screenshots/main-window.png usr/share/tavrin/help/index.html"
fi
for f in $files; do
    [ -e "$root/$f" ] || bad "missing from the package: $f"
done

# The programs: stripped, no RPATH or RUNPATH, and each library they need comes from a package
# the Depends line names.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
names() { tr ',|' '\n\n' | sed 's/^ *//; s/[ :].*//' | grep -v '^$'; }
# The packages Depends names and those they depend on themselves (libtag1v5 brings the
# libtag1v5-vanilla that holds libtag.so.1).
depends_closure=$(
    for d in $(printf '%s\n' "$depends" | names); do
        echo "$d"
        dpkg-query -W -f='${Depends}, ${Pre-Depends}\n' "$d" 2>/dev/null | names
    done | sort -u)
for p in $programs; do
    [ -x "$root/$p" ] || continue
    if readelf -S "$root/$p" | grep -Eq '\.symtab|\.debug_'; then
        bad "$p is not stripped"
    fi
    if readelf -d "$root/$p" | grep -Eq '\((RPATH|RUNPATH)\)'; then
        bad "$p has a library search path: $(readelf -d "$root/$p" | grep -E 'RPATH|RUNPATH')"
    fi
    for lib in $(readelf -d "$root/$p" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
        # "libz.so.1 => /lib/.../libz.so.1 (0x...)", the loader as "/lib64/ld-linux-x86-64.so.2 (0x...)"
        path=$(env -u LD_LIBRARY_PATH ldd "$root/$p" |
               awk -v l="$lib" '$1 == l { print $3; exit } $1 ~ ("/" l "$") { print $1; exit }')
        if [ -z "$path" ] || [ "$path" = "not" ]; then
            bad "$p: $lib is not found on this system"
            continue
        fi
        # dpkg knows a file by the path its package installs it to (/lib or /usr/lib).
        owner=""
        for candidate in "$path" "$(readlink -f "$path")" "/usr$path" "${path#/usr}"; do
            owner=$(dpkg -S "$candidate" 2>/dev/null | head -n 1 | cut -d: -f1) && [ -n "$owner" ] && break
        done
        if [ -z "$owner" ]; then
            bad "$p: no package holds $lib ($path)"
        elif ! printf '%s\n' "$depends_closure" | grep -qx "$owner"; then
            bad "$p links $lib of package $owner, which Depends does not bring"
        fi
    done
done
if [ $gui = 1 ]; then
    printf '%s\n' "$depends" | names | grep -qx qt6-qpa-plugins ||
        bad "Depends does not name qt6-qpa-plugins (the window's platform plugins)"
fi

# apt can install it here: every dependency, with its version, is installed or in the archive.
if command -v apt-get >/dev/null 2>&1; then
    apt-get -s -o Debug::NoLocking=1 --no-install-recommends install "$deb" >"$work/apt.log" 2>&1 &&
        grep -q '^Conf tavrin ' "$work/apt.log" ||
        bad "apt-get cannot install the package: $(grep -E '^(E:| )' "$work/apt.log")"
fi

# The unpacked programs run with the system's libraries alone.
if out=$(env -u LD_LIBRARY_PATH "$root/usr/bin/tavrin-cli" --version 2>&1); then
    printf '%s\n' "$out" | grep -q "$version" || bad "tavrin-cli --version does not say $version: $out"
elif printf '%s\n' "$out" | grep -q "unknown option --version"; then
    # A tavrin-cli older than --version.
    env -u LD_LIBRARY_PATH "$root/usr/bin/tavrin-cli" --help >/dev/null || bad "tavrin-cli --help from the package failed"
else
    bad "tavrin-cli --version from the package failed: $out"
fi
if [ $gui = 1 ]; then
    env -u LD_LIBRARY_PATH QT_QPA_PLATFORM=offscreen "$root/usr/bin/tavrin" --help >/dev/null 2>&1 ||
        bad "tavrin --help from the package failed"
fi

# The manual pages are compressed the Debian way and format without a warning.
for page in "$root"/usr/share/man/man1/*.gz; do
    gzip -t "$page" || bad "$page is no gzip file"
    if command -v groff >/dev/null 2>&1; then
        warnings=$(zcat "$page" | LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 2>&1)
        [ -z "$warnings" ] || bad "$(basename "$page"): $warnings"
    fi
done

if command -v lintian >/dev/null 2>&1; then
    # Errors and warnings fail; the notes (I:) left are those a Debian build's debhelper
    # would settle (strip of .comment, the distribution's hardening flags).
    status=0
    lintian --display-info --tag-display-limit 0 --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
        status=$?
    grep -v '^running with root privileges' "$work/lintian.log" || true
    [ $status = 0 ] || bad "lintian found errors or warnings (exit status $status)"
else
    echo "lintian not found: the package was not checked with it" >&2
fi
exit $fail
