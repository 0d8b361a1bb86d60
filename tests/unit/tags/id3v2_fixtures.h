// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fixtures of the ID3v2 tests: hand-made frames and tags (every version, encoding and flag),
// and python3-mutagen to make files and to read back what Tavrin wrote.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>
#include <zlib.h>

#include "support/bytes.h"
#include "support/mp3_fixture.h"
#include "support/mutagen.h"
#include "support/temp_dir.h"

namespace tavrin::test {

// A few MPEG frames: the audio of every fixture.
inline Bytes Audio() {
    return Mp3Builder().frames(FrameSpec{}, 3).build();
}

inline void Append(Bytes& to, const Bytes& b) {
    to.insert(to.end(), b.begin(), b.end());
}

inline Bytes Be32(uint32_t v) {
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}
inline Bytes Synchsafe(uint32_t v) {
    return {uint8_t((v >> 21) & 0x7F), uint8_t((v >> 14) & 0x7F), uint8_t((v >> 7) & 0x7F),
            uint8_t(v & 0x7F)};
}

// One frame: id, size (v2.2: 3 bytes; v2.3 plain; v2.4 synchsafe), flags, data.
inline Bytes RawFrame(int version, const std::string& id, const Bytes& data, uint16_t flags = 0) {
    Bytes f = ToBytes(id);
    if (version == 2) {
        uint32_t n = static_cast<uint32_t>(data.size());
        Append(f, {uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    } else {
        Append(f, version == 3 ? Be32(static_cast<uint32_t>(data.size()))
                               : Synchsafe(static_cast<uint32_t>(data.size())));
        Append(f, {uint8_t(flags >> 8), uint8_t(flags)});
    }
    Append(f, data);
    return f;
}

// zlib-compressed bytes (the data of a frame with the compression flag, after its size).
inline Bytes Deflate(const Bytes& in) {
    uLongf n = compressBound(static_cast<uLong>(in.size()));
    Bytes out(n);
    EXPECT_EQ(compress(out.data(), &n, in.data(), static_cast<uLong>(in.size())), Z_OK);
    out.resize(n);
    return out;
}

// 0x00 after every 0xFF (tag-wide unsynchronisation of v2.3, frame-wise of v2.4).
inline Bytes Unsynchronise(const Bytes& in) {
    Bytes out;
    for (uint8_t b : in) {
        out.push_back(b);
        if (b == 0xFF)
            out.push_back(0);
    }
    return out;
}

// A tag: header (with `flags`) + body + zero padding.
inline Bytes RawTag(int version, const Bytes& body, size_t padding = 0, uint8_t flags = 0) {
    Bytes t = {'I', 'D', '3', uint8_t(version), 0, flags};
    Append(t, Synchsafe(static_cast<uint32_t>(body.size() + padding)));
    Append(t, body);
    t.resize(t.size() + padding, 0);
    return t;
}

// UTF-8 -> UTF-16 code units.
inline std::u16string Utf16(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        uint8_t c = static_cast<uint8_t>(s[i]);
        uint32_t cp;
        int n;
        if (c < 0x80) {
            cp = c;
            n = 1;
        } else if ((c >> 5) == 6) {
            cp = c & 0x1F;
            n = 2;
        } else if ((c >> 4) == 14) {
            cp = c & 0x0F;
            n = 3;
        } else {
            cp = c & 0x07;
            n = 4;
        }
        for (int k = 1; k < n; ++k)
            cp = (cp << 6) | (static_cast<uint8_t>(s[i + k]) & 0x3F);
        i += n;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
    }
    return out;
}

enum class Enc { latin1 = 0, utf16 = 1, utf16be = 2, utf8 = 3 };

// Encoded text without the encoding byte. UTF-16 (1) with a BOM in the given byte order;
// UTF-16BE (2) without BOM. Latin-1 text is given as UTF-8 and must fit.
inline Bytes EncodeText(const std::string& utf8, Enc enc, bool bigEndianBom = false) {
    Bytes b;
    if (enc == Enc::utf8)
        return ToBytes(utf8);
    std::u16string u = Utf16(utf8);
    if (enc == Enc::latin1) {
        for (char16_t c : u)
            b.push_back(static_cast<uint8_t>(c));
        return b;
    }
    bool be = enc == Enc::utf16be || bigEndianBom;
    if (enc == Enc::utf16)
        Append(b, be ? Bytes{0xFE, 0xFF} : Bytes{0xFF, 0xFE});
    for (char16_t c : u) {
        if (be)
            Append(b, {uint8_t(c >> 8), uint8_t(c)});
        else
            Append(b, {uint8_t(c), uint8_t(c >> 8)});
    }
    return b;
}

// The data of a text frame: encoding byte + text.
inline Bytes TextData(const std::string& utf8, Enc enc = Enc::latin1, bool bigEndianBom = false) {
    Bytes d = {uint8_t(enc)};
    Append(d, EncodeText(utf8, enc, bigEndianBom));
    return d;
}

// The data of a COMM or USLT frame (Latin-1).
inline Bytes CommentData(const std::string& desc, const std::string& text,
                         const std::string& lang = "eng") {
    Bytes d = {0};
    Append(d, ToBytes(lang));
    Append(d, ToBytes(desc));
    d.push_back(0);
    Append(d, ToBytes(text));
    return d;
}

// The data of an APIC frame (v2.3/v2.4; Latin-1 description).
inline Bytes PictureData(int type, const std::string& mime, const std::string& desc,
                         const Bytes& data) {
    Bytes d = {0};
    Append(d, ToBytes(mime));
    d.push_back(0);
    d.push_back(uint8_t(type));
    Append(d, ToBytes(desc));
    d.push_back(0);
    Append(d, data);
    return d;
}

// An MP3 file: tag + audio + what follows the audio.
inline std::string WriteMp3(const TempDir& dir, const std::string& name, const Bytes& tag,
                            const Bytes& after = {}) {
    Bytes file = tag;
    Append(file, Audio());
    Append(file, after);
    std::string path = dir.file(name);
    WriteFileBytes(path, file);
    return path;
}

// Runs a Python program; the test fails when it does not exit 0.
inline std::string Py(const std::string& script, const std::vector<std::string>& args) {
    ProcessResult r = RunPython(script, args);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    return r.out;
}

// Writes a tag with mutagen: `frames` is Python code evaluating to a list of mutagen frames
// (the classes of mutagen.id3 are in scope; `extra` are sys.argv[4:]), saved as ID3v2.`version`.
inline void MutagenWrite(const std::string& path, int version, const std::string& frames,
                         const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {path, std::to_string(version), frames};
    args.insert(args.end(), extra.begin(), extra.end());
    Py("import sys\nimport mutagen.id3 as m\n"
       "ns = dict(vars(m)); ns['sys'] = sys\n"
       "t = m.ID3()\n"
       "for f in eval(sys.argv[3], ns): t.add(f)\n"
       "t.save(sys.argv[1], v2_version=int(sys.argv[2]))\n",
       args);
}

// What mutagen reads from a file, frames as stored (no translation), one sorted line each:
// "version 2.X", then "ID<TAB>encoding<TAB>fields...".
inline std::string MutagenDump(const std::string& path) {
    return Py(R"(import sys
from mutagen.id3 import ID3
t = ID3(sys.argv[1], translate=False)
lines = []
for f in t.values():
    enc = getattr(f, 'encoding', None)
    enc = -1 if enc is None else int(enc)
    fid = f.FrameID
    if fid in ('COMM', 'USLT', 'COM', 'ULT'):
        text = f.text if isinstance(f.text, str) else '/'.join(f.text)
        lines.append('%s\t%d\t%s\t%s\t%s' % (fid, enc, f.lang, f.desc, text))
    elif fid in ('APIC', 'PIC'):
        lines.append('%s\t%d\t%d\t%s\t%s\t%s' % (fid, enc, int(f.type), f.mime, f.desc, f.data.hex()))
    elif hasattr(f, 'text'):
        lines.append('%s\t%d\t%s' % (fid, enc, '/'.join(str(x) for x in f.text)))
    else:
        lines.append('%s\t%d\t%r' % (fid, enc, f))
for u in getattr(t, 'unknown_frames', []):
    lines.append('unknown\t%s' % bytes(u).hex())
print('version 2.%d' % t.version[1])
for l in sorted(lines): print(l)
)",
              {path});
}

// The frames of a file's leading v2.3/v2.4 tag as stored, in order, one "ID hex-of-the-whole-frame"
// each, found by a walk of their headers in Python (no unsynchronisation or extended header).
inline std::vector<std::string> StoredFrames(const std::string& path) {
    const std::string out = Py(R"(import sys
d = open(sys.argv[1], 'rb').read()
def ss(b): return (b[0] << 21) | (b[1] << 14) | (b[2] << 7) | b[3]
v = d[3]
body = d[10:10 + ss(d[6:10])]
pos = 0
while pos + 10 <= len(body) and body[pos] != 0:
    n = ss(body[pos + 4:pos + 8]) if v == 4 else int.from_bytes(body[pos + 4:pos + 8], 'big')
    print(body[pos:pos + 4].decode('latin1'), body[pos:pos + 10 + n].hex())
    pos += 10 + n
)",
                               {path});
    std::vector<std::string> frames;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        frames.push_back(out.substr(start, end - start));
        start = end == std::string::npos ? out.size() : end + 1;
    }
    return frames;
}

// ---- Tags after the audio -----------------------------------------------------------------------

inline Bytes Le32(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// Lyrics3 v2.00: "LYRICSBEGIN", an IND field and a LYR field, 6-digit size, "LYRICS200".
inline Bytes Lyrics3v2(const std::string& lyrics) {
    std::string body = "LYRICSBEGIN";
    body += "IND0000210";
    char len[6];
    std::snprintf(len, sizeof len, "%05zu", lyrics.size() % 100000);
    body += "LYR" + std::string(len) + lyrics;
    char size[7];
    std::snprintf(size, sizeof size, "%06zu", body.size() % 1000000);
    return ToBytes(body + size + "LYRICS200");
}

// Lyrics3 v1.00: "LYRICSBEGIN" lyrics "LYRICSEND".
inline Bytes Lyrics3v1(const std::string& lyrics) {
    return ToBytes("LYRICSBEGIN" + lyrics + "LYRICSEND");
}

// APEv2 (with a header) or APEv1 (footer only) holding text items.
inline Bytes ApeTag(const std::vector<std::pair<std::string, std::string>>& items, bool header) {
    Bytes body;
    for (const auto& [key, value] : items) {
        Append(body, Le32(static_cast<uint32_t>(value.size())));
        Append(body, Le32(0));
        Append(body, ToBytes(key));
        body.push_back(0);
        Append(body, ToBytes(value));
    }
    auto block = [&](bool isHeader) {
        Bytes b = ToBytes("APETAGEX");
        Append(b, Le32(header ? 2000 : 1000));
        Append(b, Le32(static_cast<uint32_t>(body.size() + 32)));
        Append(b, Le32(static_cast<uint32_t>(items.size())));
        uint32_t flags = (header ? 0x80000000u : 0) | (isHeader ? 0x20000000u : 0);
        Append(b, Le32(flags));
        b.resize(b.size() + 8, 0);
        return b;
    };
    Bytes tag;
    if (header)
        tag = block(true);
    Append(tag, body);
    Append(tag, block(false));
    return tag;
}

// A MusicMatch tag: [header] image extension, image, unused, version section, meta-data of
// `metaSize` bytes, data offsets (absolute offsets from `base`), footer.
inline Bytes MusicMatchTag(size_t metaSize, size_t imageSize, bool withHeader,
                           uint32_t base = 5000) {
    Bytes t;
    if (withHeader) {
        t = ToBytes("18273645");
        t.resize(256, 0);
    }
    uint32_t imageExt = base + static_cast<uint32_t>(t.size());
    Append(t, ToBytes("jpg "));
    Append(t, Le32(static_cast<uint32_t>(imageSize)));
    t.resize(t.size() + imageSize, 0xD8);
    Append(t, Le32(0)); // unused
    uint32_t version = base + static_cast<uint32_t>(t.size());
    Bytes v = ToBytes("18273645");
    v.resize(256, ' ');
    Append(t, v);
    t.resize(t.size() + metaSize, ' ');
    Append(t, Le32(imageExt));
    Append(t, Le32(imageExt + 4));
    Append(t, Le32(version - 4));
    Append(t, Le32(version));
    Append(t, Le32(version + 256));
    Bytes footer = ToBytes("Brava Software Inc.             3.00");
    footer.resize(48, ' ');
    Append(t, footer);
    return t;
}

} // namespace tavrin::test
