#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What python3-mutagen needs to read the same facts tavrin-cli export lists: walks the folder
tree, and per MP3 file reads the ID3v2 tag, the ID3v1 trailer and the MPEG audio information.
Usage: /usr/bin/python3 bench/mutagen_read.py FOLDER"""
import os
import sys

import mutagen.mp3

count = 0
for root, dirs, files in os.walk(sys.argv[1]):
    for name in files:
        if not name.lower().endswith(".mp3"):
            continue
        try:
            f = mutagen.mp3.MP3(os.path.join(root, name))
            info = f.info
            _ = (info.length, info.bitrate, info.sample_rate, info.mode, info.version, info.layer)
            if f.tags is not None:
                _ = [f.tags.get(k) for k in ("TIT2", "TPE1", "TALB", "TDRC", "TRCK", "TCON")]
        except mutagen.MutagenError:
            pass
        count += 1
print(count, "files")
