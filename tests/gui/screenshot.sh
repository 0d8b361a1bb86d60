#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts tavrin under Xvfb on a generated folder of MP3 files and saves a screenshot of the
# whole screen. Usage: tests/gui/screenshot.sh [TAVRIN] [OUTPUT.png]
#   TAVRIN  the program (default: the first build/*/src/app/tavrin found)
#   OUTPUT  the picture (default: tavrin-screenshot.png in the current folder)
# Environment: SCREEN=WxH (default 1366x900); MAXIMIZE=1 sizes the window to the whole screen
# (there is no window manager to maximize it); WINDOW_ONLY=1 saves the window alone, not the
# whole screen; QT_SCALE_FACTOR passes on to the program.
# Needs: Xvfb, xdotool, ImageMagick's import, and /usr/bin/python3.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
program="${1:-}"
output="${2:-$PWD/tavrin-screenshot.png}"
if [ -z "$program" ]; then
  program="$(ls -t "$root"/build*/src/app/tavrin "$root"/build/*/src/app/tavrin 2>/dev/null | head -n 1 || true)"
fi
if [ ! -x "$program" ]; then
  echo "screenshot.sh: no tavrin program found (give its path)" >&2
  exit 2
fi
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "screenshot.sh: $tool is missing" >&2; exit 2; }
done

work="$(mktemp -d)"
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A folder of small MP3 files: MPEG-1 Layer III frames, most with an ID3v1.1 trailer.
mkdir -p "$work/music/Live" "$work/config" "$work/data" "$work/runtime"
chmod 700 "$work/runtime"
/usr/bin/python3 - "$work/music" <<'PY'
import sys, os
base = sys.argv[1]
def frame():
    return b'\xff\xfb\x90\x00' + b'\x00' * 413          # 128 kbps, 44100 Hz, 417 bytes
def trailer(title, artist, album, year, track, genre):
    f = lambda s, n: s.encode('latin-1')[:n].ljust(n, b'\0')
    return (b'TAG' + f(title, 30) + f(artist, 30) + f(album, 30) + f(year, 4)
            + f('', 28) + b'\0' + bytes([track]) + bytes([genre]))
songs = [
    ('Yesterday', 'The Beatles', 'Help!', '1965', 13, 17),
    ('Blue Monday', 'New Order', 'Power, Corruption & Lies', '1983', 2, 26),
    ('Hallelujah', 'Leonard Cohen', 'Various Positions', '1984', 5, 80),
    ('Heroes', 'David Bowie', '"Heroes"', '1977', 3, 17),
    ('So What', 'Miles Davis', 'Kind of Blue', '1959', 1, 8),
    ('Jolene', 'Dolly Parton', 'Jolene', '1973', 1, 2),
    ('Teardrop', 'Massive Attack', 'Mezzanine', '1998', 3, 26),
]
for i, (title, artist, album, year, track, genre) in enumerate(songs):
    with open(os.path.join(base, f'{artist} - {title}.mp3'), 'wb') as fh:
        fh.write(frame() * (200 + 37 * i) + trailer(title, artist, album, year, track, genre))
with open(os.path.join(base, 'untagged recording.mp3'), 'wb') as fh:
    fh.write(frame() * 60)
with open(os.path.join(base, 'Live', 'Encore.mp3'), 'wb') as fh:
    fh.write(frame() * 90 + trailer('Encore', 'Various', 'Live', '2001', 9, 12))
PY

# Xvfb picks a free display itself and writes its number (tests may run side by side).
Xvfb -displayfd 3 -screen 0 "${SCREEN:-1366x900}x24" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "screenshot.sh: Xvfb did not start" >&2
  exit 1
fi
display=":$(head -n 1 "$work/display")"

# The settings live in the temporary folder; the program loads the folder it is given, on
# the ID3v1.1 list (the generated files carry ID3v1.1 tags) unless TAB names another.
mkdir -p "$work/config/tavrin"
cat > "$work/config/tavrin/setup.ini" <<INI
[Preferences]
bAutoLoad=0
[CurrentTab]
nTab=${TAB:-0}
INI
DISPLAY="$display" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb \
  "$program" "$work/music" >"$work/tavrin.log" 2>&1 &
app_pid=$!

window="$(DISPLAY="$display" timeout 20 xdotool search --sync --onlyvisible --name 'Tavrin$' | head -n 1)"
if [ -z "$window" ]; then
  echo "screenshot.sh: the window did not appear" >&2
  cat "$work/tavrin.log" >&2
  exit 1
fi
sleep 2
if [ "${MAXIMIZE:-0}" = 1 ]; then
  size="${SCREEN:-1366x900}"
  DISPLAY="$display" xdotool windowmove "$window" 0 0 windowsize "$window" "${size%x*}" "${size#*x}"
  sleep 1
fi
# Focus a row so the MPEG panel and the path box show a file: click the second row.
# (at a scale factor, the same place in the window's own units).
scale="${QT_SCALE_FACTOR:-1}"
DISPLAY="$display" xdotool mousemove --window "$window" \
  "$(awk -v s="$scale" 'BEGIN { printf "%d", 200 * s }')" \
  "$(awk -v s="$scale" 'BEGIN { printf "%d", 140 * s }')" click 1 || true
sleep 1
if [ "${WINDOW_ONLY:-0}" = 1 ]; then
  DISPLAY="$display" import -window "$window" "$output"
else
  DISPLAY="$display" import -window root "$output"
fi
echo "screenshot.sh: saved $output"
