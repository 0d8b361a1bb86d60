#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Generates the benchmark corpus: bench/corpus/files-20000 (folders of 200 files, like
artist/album trees) and bench/corpus/files-2000 (hard links to the first 2,000 of them).

The audio comes from a few lame encodings (CBR and VBR; MPEG 1, 2 and 2.5; stereo, joint
stereo and mono); the files vary in their tags (none, ID3v1 only, ID3v2.3, ID3v2.4, both),
some carry a cover picture (20-120 KB) and some have junk bytes before the first frame.
Run with Debian's python3 (python3-mutagen):  /usr/bin/python3 bench/make_corpus.py [COUNT]
With --small COUNT: bench/corpus/small-COUNT, files of about 5 KB (see make_small).
"""
import math
import os
import random
import shutil
import struct
import subprocess
import sys

from mutagen.id3 import APIC, COMM, ID3, TALB, TCON, TDRC, TIT2, TPE1, TRCK, USLT

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")
BASE = os.path.join(CORPUS, ".base")

VARIANTS = [
    ("cbr128", ["-b", "128"], 44100),
    ("cbr320", ["-b", "320"], 44100),
    ("vbr_v2", ["-V", "2"], 44100),
    ("vbr_v6", ["-V", "6"], 44100),
    ("abr96", ["--abr", "96"], 44100),
    ("mono64", ["-b", "64", "-m", "m"], 44100),
    ("js160_48k", ["-b", "160", "-m", "j"], 48000),
    ("mpeg2_64", ["--resample", "22.05", "-b", "64"], 44100),
    ("mpeg2_vbr", ["--resample", "24", "-V", "5"], 44100),
    ("mpeg25_32", ["--resample", "11.025", "-b", "32", "-m", "m"], 44100),
]


def make_base():
    os.makedirs(BASE, exist_ok=True)
    bases = []
    for name, opts, rate in VARIANTS:
        out = os.path.join(BASE, name + ".mp3")
        if not os.path.exists(out):
            raw = os.path.join(BASE, name + ".raw")
            rnd = random.Random(name)
            seconds = 4
            with open(raw, "wb") as f:
                frames = bytearray()
                for i in range(rate * seconds):
                    v = int(6000 * math.sin(2 * math.pi * 330 * i / rate) + rnd.randint(-800, 800))
                    frames += struct.pack("<hh", v, v)
                f.write(frames)
            subprocess.run(["lame", "--quiet", "-r", "-s", str(rate / 1000), "--bitwidth", "16"]
                           + opts + [raw, out], check=True, stderr=subprocess.DEVNULL)
            os.remove(raw)
        with open(out, "rb") as f:
            bases.append(f.read())
    return bases


def tag_file(path, i, rnd):
    kind = i % 5  # 0 none, 1 ID3v1 only, 2 ID3v2.3, 3 ID3v2.4, 4 ID3v2.3 + ID3v1
    if kind == 0:
        return
    if kind == 1:
        trailer = (b"TAG" + ("Title %d" % i).encode().ljust(30, b"\0") + b"Artist".ljust(30, b"\0")
                   + b"Album".ljust(30, b"\0") + b"2001" + b"Comment".ljust(28, b"\0")
                   + bytes([0, i % 256, i % 148]))
        with open(path, "ab") as f:
            f.write(trailer)
        return
    tags = ID3()
    tags.add(TIT2(encoding=3 if i % 3 == 0 else 0, text="Title %d ünï" % i if i % 3 == 0 else "Title %d" % i))
    tags.add(TPE1(encoding=0, text="Artist %d" % (i // 200)))
    tags.add(TALB(encoding=0, text="Album %d" % (i // 20)))
    tags.add(TDRC(encoding=0, text=str(1970 + i % 50)))
    tags.add(TRCK(encoding=0, text="%d/20" % (i % 20 + 1)))
    tags.add(TCON(encoding=0, text="Rock"))
    tags.add(COMM(encoding=0, lang="eng", desc="", text="comment %d" % i))
    if i % 10 == 2:
        tags.add(APIC(encoding=0, mime="image/jpeg", type=3, desc="cover",
                      data=b"\xff\xd8\xff\xe0" + rnd.randbytes(rnd.randint(20000, 120000))))
    if i % 17 == 3:
        tags.add(USLT(encoding=0, lang="eng", desc="", text="la la la\n" * 50))
    tags.save(path, v2_version=3 if kind in (2, 4) else 4, v1=2 if kind == 4 else 0,
              padding=lambda info: 1024)


def id3v23_text_frame(fid, text):
    data = b"\x00" + text.encode("latin-1")
    return fid.encode() + struct.pack(">I", len(data)) + b"\x00\x00" + data


def synchsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def audio_frames(mp3, count):
    """The first `count` MPEG frames of an encoding (the Xing/Info frame is the first)."""
    pos = 0
    if mp3[:3] == b"ID3":
        pos = 10 + ((mp3[6] << 21) | (mp3[7] << 14) | (mp3[8] << 7) | mp3[9])
    start = pos
    rates = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320]
    freqs = [44100, 48000, 32000]
    for _ in range(count):
        h = mp3[pos:pos + 4]
        bitrate = rates[h[2] >> 4] * 1000
        freq = freqs[(h[2] >> 2) & 3]
        pos += 144 * bitrate // freq + ((h[2] >> 1) & 1)
    return mp3[start:pos]


def make_small(count):
    """bench/corpus/small-COUNT: files of about 5 KB, the worst case of a large collection: an
    ID3v2.3 tag of 7 text frames, a Xing frame and a few lame frames, ID3v1 on every second."""
    bases = make_base()
    audio = audio_frames(bases[2], 12)  # vbr_v2: MPEG 1 layer III, Xing frame first
    root = os.path.join(CORPUS, "small-%d" % count)
    if os.path.isdir(root):
        shutil.rmtree(root)
    for i in range(count):
        folder = os.path.join(root, "Artist %03d" % (i // 1000), "Album %03d" % (i // 200))
        if i % 200 == 0:
            os.makedirs(folder, exist_ok=True)
        body = b"".join([
            id3v23_text_frame("TIT2", "Title %d" % i),
            id3v23_text_frame("TPE1", "Artist %d" % (i // 200)),
            id3v23_text_frame("TALB", "Album %d" % (i // 20)),
            id3v23_text_frame("TYER", str(1970 + i % 50)),
            id3v23_text_frame("TRCK", "%d/20" % (i % 20 + 1)),
            id3v23_text_frame("TCON", "(17)"),
            id3v23_text_frame("TENC", "LAME"),
        ])
        tag = b"ID3\x03\x00\x00" + synchsafe(len(body)) + body
        with open(os.path.join(folder, "%02d Track %d.mp3" % (i % 200, i)), "wb") as f:
            f.write(tag + audio)
            if i % 2 == 0:
                f.write(b"TAG" + ("Title %d" % i).encode().ljust(30, b"\0") +
                        b"Artist".ljust(30, b"\0") + b"Album".ljust(30, b"\0") + b"2001" +
                        b"Comment".ljust(28, b"\0") + bytes([0, i % 256, 17]))
    print("corpus ready:", root)


def main():
    if len(sys.argv) > 2 and sys.argv[1] == "--small":
        make_small(int(sys.argv[2]))
        return
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 20000
    bases = make_base()
    rnd = random.Random(1)
    big = os.path.join(CORPUS, "files-%d" % count)
    if os.path.isdir(big):
        shutil.rmtree(big)
    paths = []
    for i in range(count):
        folder = os.path.join(big, "Artist %03d" % (i // 1000), "Album %03d" % (i // 200))
        if i % 200 == 0:
            os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "%02d Track %d.mp3" % (i % 200, i))
        audio = bases[i % len(bases)]
        with open(path, "wb") as f:
            if i % 7 == 0:
                f.write(rnd.randbytes(rnd.randint(1, 3000)).replace(b"\xff", b"\x00"))
            f.write(audio)
        tag_file(path, i, rnd)
        paths.append(path)
    small = os.path.join(CORPUS, "files-2000")
    if count >= 2000:
        if os.path.isdir(small):
            shutil.rmtree(small)
        for path in paths[:2000]:
            rel = os.path.relpath(path, big)
            os.makedirs(os.path.dirname(os.path.join(small, rel)), exist_ok=True)
            os.link(path, os.path.join(small, rel))
    print("corpus ready:", big, "and", small)


if __name__ == "__main__":
    main()
