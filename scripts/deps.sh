#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Tavrin needs, and nothing when they are all present already (a
# second run costs no apt call):
#   scripts/deps.sh          what building and running Tavrin needs (./run.sh)
#   scripts/deps.sh --test   that and what the tests, the screenshot and the package checks
#                            need (./test.sh)
# apt waits up to two minutes for a package run already going on (an update at first boot)
# instead of failing. Everything it prints goes to stderr.
set -euo pipefail
exec 1>&2

# Building and running: the compiler and build tools, Qt, TagLib and the libraries Tavrin links.
BUILD_PKGS=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-svg-dev libtag1-dev zlib1g-dev
            libsqlite3-dev libjpeg62-turbo-dev libpng-dev libicu-dev libre2-dev libssl-dev
            libmpg123-dev libebur128-dev)
# The tests only: GoogleTest, the benchmarks' library, encoders and an independent tag reader
# for fixtures (lame, flac, oggenc, opusenc, ffmpeg; mp3val as a second opinion on streams,
# loudgain and ffmpeg's ebur128 filter on loudness; jq reads the JSON output), Xvfb and X
# tools for the window tests and screenshots, the validators of the desktop entry and the
# AppStream file, extended attributes and ACLs, the Debian package tools
# (dpkg-shlibdeps of dpkg-dev and file for cpack -G DEB, lintian), and the pinned C++
# formatter (scripts/check_format.sh).
TEST_PKGS=(googletest libgtest-dev libgmock-dev libbenchmark-dev
           lame python3-mutagen xvfb xauth xdotool imagemagick desktop-file-utils appstream
           attr acl dpkg-dev file lintian clang-format-14
           flac vorbis-tools opus-tools ffmpeg mp3val loudgain jq)

case "${1:-}" in
  "") PKGS=("${BUILD_PKGS[@]}") ;;
  --test) PKGS=("${BUILD_PKGS[@]}" "${TEST_PKGS[@]}") ;;
  *) echo "usage: scripts/deps.sh [--test]"; exit 2 ;;
esac

missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=()
if [ "$(id -u)" -ne 0 ]; then SUDO=(sudo); fi
APT=("${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=120)
# The lock timeout covers dpkg's lock; apt-get update takes the package lists' lock, which it
# does not wait for: try again while another apt holds it, up to the same two minutes.
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
waited=0
until "${APT[@]}" update -qq 2>"$errors"; do
  if ! grep -q "Could not get lock" "$errors" || [ $waited -ge 120 ]; then
    cat "$errors"
    exit 1
  fi
  [ $waited -eq 0 ] && echo "Waiting for another apt to release the package lists..."
  sleep 5
  waited=$((waited + 5))
done
"${APT[@]}" install -y -qq --no-install-recommends "${missing[@]}"
