#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Tavrin needs to build and test, and nothing when
# they are all present already (a second run costs no apt call).
set -euo pipefail
PKGS=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-svg-dev libtag1-dev zlib1g-dev libsqlite3-dev
      libjpeg62-turbo-dev libpng-dev libicu-dev libre2-dev
      googletest libgtest-dev libgmock-dev libbenchmark-dev
      lame python3-mutagen xvfb xauth xdotool imagemagick desktop-file-utils attr acl)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
