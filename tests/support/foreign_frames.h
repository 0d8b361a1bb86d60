// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Frames another tool wrote into an ID3v2.3 tag (a user text and a private frame), to show that
// writes keep them byte for byte; and the frames of a file as python3-mutagen reads them, URLs
// and text encodings included.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/bytes.h"
#include "support/mutagen.h"

namespace tavrin::test {

// TXXX "REPLAYGAIN_TRACK_GAIN" = "-6.20 dB" and a PRIV frame, as stored ID3v2.3 frames.
inline Bytes ForeignFrames() {
    auto frame = [](const std::string& id, const std::string& data) {
        Bytes f = ToBytes(id);
        const uint32_t n = uint32_t(data.size());
        for (uint32_t shift : {24u, 16u, 8u, 0u})
            f.push_back(uint8_t(n >> shift));
        f.push_back(0);
        f.push_back(0);
        f.insert(f.end(), data.begin(), data.end());
        return f;
    };
    return Concat(frame("TXXX", std::string("\0REPLAYGAIN_TRACK_GAIN\0-6.20 dB", 31)),
                  frame("PRIV", std::string("WM/MediaClassPrimaryID\0\xBC\x7D\x60\xD1\x23", 28)));
}

inline bool Contains(const Bytes& haystack, const Bytes& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

// One line per frame, sorted: "ID=text|encoding" for text frames, "WXXX[desc]=url", and the
// bare id for TXXX, PRIV and other frames.
inline std::vector<std::string> MutagenView(const std::string& path) {
    static const char* script = R"PY(
import sys
from mutagen.id3 import ID3
t = ID3(sys.argv[1], translate=False, load_v1=False)
out = []
for f in t.values():
    if f.FrameID == "WXXX":
        out.append("WXXX[%s]=%s" % (f.desc, f.url))
    elif f.FrameID != "TXXX" and f.FrameID.startswith("T"):
        out.append("%s=%s|%d" % (f.FrameID, "/".join(str(x) for x in f.text), f.encoding))
    else:
        out.append(f.FrameID)
for line in sorted(out):
    print(line)
)PY";
    ProcessResult r = RunPython(script, {path});
    std::vector<std::string> lines;
    if (r.exitStatus != 0)
        return {"mutagen failed: " + r.err};
    for (size_t pos = 0, nl; pos < r.out.size(); pos = nl + 1) {
        nl = r.out.find('\n', pos);
        if (nl == std::string::npos)
            nl = r.out.size();
        lines.push_back(r.out.substr(pos, nl - pos));
    }
    return lines;
}

} // namespace tavrin::test
