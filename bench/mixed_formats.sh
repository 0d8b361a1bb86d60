#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A mixed library read warm: COUNT files (default 20000), a quarter each MP3, FLAC, M4A and Opus,
# in folders of 200, each a short tone tagged by mutagen (fields, a two-valued artist, a cover).
# Prints the wall time of `tavrin-cli export --list v2` (the default columns) over them and of
# python3-mutagen reading the same files' tags and lengths, and their ratio.
#   bench/mixed_formats.sh [COUNT] [TAVRIN_CLI]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
count="${1:-20000}"
cli="${2:-$here/../build/test/src/cli/tavrin-cli}"
corpus="$here/corpus/mixed-$count"
if [ ! -d "$corpus" ]; then
    seed="$(mktemp -d)"
    trap 'rm -rf "$seed"' EXIT
    ffmpeg -nostdin -loglevel error -f lavfi -i "sine=frequency=440:duration=30" -ac 2 -ar 44100 "$seed/t.wav"
    ffmpeg -nostdin -loglevel error -i "$seed/t.wav" -c:a libmp3lame -b:a 192k "$seed/s.mp3"
    flac -s -f "$seed/t.wav" -o "$seed/s.flac"
    ffmpeg -nostdin -loglevel error -i "$seed/t.wav" -c:a aac -b:a 128k -f ipod "$seed/s.m4a"
    opusenc --quiet "$seed/t.wav" "$seed/s.opus"
    /usr/bin/python3 - "$seed" <<'PY'
import base64, sys
from mutagen import File
from mutagen.flac import Picture
from mutagen.mp4 import MP4Cover
from mutagen.id3 import APIC, TALB, TIT2, TPE1, TRCK
seed = sys.argv[1]
png = base64.b64decode("iVBORw0KGgoAAAANSUhEUgAAAAIAAAADCAIAAAA2iEnWAAAAEklEQVR4nGP4z8DAwMDAwMDAAAA7AAXT8cQkAAAAAElFTkSuQmCC") + b"\0" * 40000
for ext in ("mp3", "flac", "m4a", "opus"):
    f = File(f"{seed}/s.{ext}")
    if ext == "mp3":
        if f.tags is None:
            f.add_tags()
        f.tags.add(TIT2(encoding=3, text="Title")); f.tags.add(TPE1(encoding=3, text=["A", "B"]))
        f.tags.add(TALB(encoding=3, text="Album")); f.tags.add(TRCK(encoding=3, text="3/12"))
        f.tags.add(APIC(encoding=3, mime="image/png", type=3, desc="", data=png))
    elif ext == "m4a":
        f["\xa9nam"] = "Title"; f["\xa9ART"] = ["A", "B"]; f["\xa9alb"] = "Album"
        f["trkn"] = [(3, 12)]; f["covr"] = [MP4Cover(png, MP4Cover.FORMAT_PNG)]
    else:
        f["TITLE"] = "Title"; f["ARTIST"] = ["A", "B"]; f["ALBUM"] = "Album"; f["TRACKNUMBER"] = "3"
        p = Picture(); p.type = 3; p.mime = "image/png"; p.data = png
        if ext == "flac":
            f.add_picture(p)
        else:
            f["METADATA_BLOCK_PICTURE"] = [base64.b64encode(p.write()).decode()]
    f.save()
PY
    exts=(mp3 flac m4a opus)
    for ((i = 0; i < count; i++)); do
        d="$corpus/$((i / 200))"
        [ $((i % 200)) -eq 0 ] && mkdir -p "$d"
        ext="${exts[$((i % 4))]}"
        cp "$seed/s.$ext" "$d/$i.$ext"
    done
fi
settings="$(mktemp)"
printf '[Preferences]\n' > "$settings"
run_tavrin() { "$cli" --settings "$settings" export --list v2 --recurse "$corpus" > /dev/null; }
run_mutagen() {
    /usr/bin/python3 - "$corpus" <<'PY'
import os, sys
from mutagen import File
n = 0
for root, _, names in os.walk(sys.argv[1]):
    for name in names:
        f = File(os.path.join(root, name))
        if f is not None:
            _ = (dict(f.tags or {}), f.info.length)
            n += 1
PY
}
run_tavrin # warm the page cache
t0=$(date +%s.%N); run_tavrin; t1=$(date +%s.%N)
run_mutagen
t2=$(date +%s.%N); run_mutagen; t3=$(date +%s.%N)
rm -f "$settings"
python3 -c "
t=$t1-$t0; m=$t3-$t2; n=$count
print(f'files: {n}')
print(f'tavrin-cli export --list v2: {t:.2f} s ({t/n*1e6:.0f} us/file)')
print(f'python3-mutagen tags+length: {m:.2f} s ({m/n*1e6:.0f} us/file)')
print(f'ratio mutagen/tavrin: {m/t:.1f}x')
"
