// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/mp3_fixture.h"

#include <algorithm>
#include <stdexcept>

#include "support/temp_dir.h"

namespace tavrin::test {

namespace {

// kbps by [table][index]; tables: MPEG 1 Layer I, II, III; MPEG 2/2.5 Layer I, Layer II/III.
const int kBitrates[5][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
};
// Rows are picked by the numeric value of the spec's MpegVersion, so their order must match the
// enumerators.
const int kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

// Overwrites in place: `out` must already hold at least at + 4 bytes.
void putBigEndian(Bytes& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v >> 24);
    out[at + 1] = static_cast<uint8_t>(v >> 16);
    out[at + 2] = static_cast<uint8_t>(v >> 8);
    out[at + 3] = static_cast<uint8_t>(v);
}

void appendBigEndian(Bytes& out, uint32_t v) {
    out.resize(out.size() + 4);
    putBigEndian(out, out.size() - 4, v);
}

// Seven bits per byte with the top bit clear: 300 becomes 00 00 02 2C. Bits above the 28th are
// lost.
void appendSynchsafe(Bytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>((v >> 21) & 0x7F));
    out.push_back(static_cast<uint8_t>((v >> 14) & 0x7F));
    out.push_back(static_cast<uint8_t>((v >> 7) & 0x7F));
    out.push_back(static_cast<uint8_t>(v & 0x7F));
}

// Longer text is cut without a terminator; shorter text leaves the bytes behind it as they were,
// so the caller's zero-filled buffer supplies the padding.
void putField(Bytes& out, size_t at, const std::string& text, size_t size) {
    std::copy_n(text.begin(), std::min(text.size(), size), out.begin() + at);
}

} // namespace

int BitrateKbps(const FrameSpec& f) {
    if (f.bitrateIndex < 0 || f.bitrateIndex > 15 || f.layer < 1 || f.layer > 3)
        return 0;
    // MPEG 1 Layer III uses table 2; MPEG 2 Layer II and III share table 4.
    int table = f.version == MpegVersion::v1 ? f.layer - 1 : (f.layer == 1 ? 3 : 4);
    return kBitrates[table][f.bitrateIndex];
}

int SampleRate(const FrameSpec& f) {
    if (f.frequencyIndex < 0 || f.frequencyIndex > 2)
        return 0;
    return kRates[static_cast<int>(f.version)][f.frequencyIndex];
}

// Integer division drops the fraction before padding is added: MPEG 1 Layer III at 128 kbps and
// 44100 Hz gives 417 bytes, or 418 padded. A bitrate or rate of 0 gives length 0.
int FrameLength(const FrameSpec& f) {
    long br = BitrateKbps(f) * 1000L;
    long sr = SampleRate(f);
    if (br == 0 || sr == 0)
        return 0;
    int pad = f.padding ? 1 : 0;
    if (f.layer == 1)
        return static_cast<int>((12 * br / sr + pad) * 4);
    // These frames hold 576 samples instead of 1152, hence half the factor.
    if (f.layer == 3 && f.version != MpegVersion::v1)
        return static_cast<int>(72 * br / sr + pad);
    return static_cast<int>(144 * br / sr + pad);
}

int SideInfoSize(const FrameSpec& f) {
    bool mono = f.channelMode == 3;
    if (f.version == MpegVersion::v1)
        return mono ? 17 : 32;
    return mono ? 9 : 17;
}

int XingOffset(const FrameSpec& f) {
    return 4 + SideInfoSize(f);
}

// Each field is masked to its width, so a bad value cannot spill into its neighbours. MPEG 1 Layer
// III with bitrate index 9 and everything else zero or off gives FFFB9000.
uint32_t FrameHeader(const FrameSpec& f) {
    uint32_t versionBits = f.version == MpegVersion::v1 ? 3 : f.version == MpegVersion::v2 ? 2 : 0;
    uint32_t layerBits = static_cast<uint32_t>(4 - f.layer) & 3;
    uint32_t h = 0xFFE00000u;
    h |= versionBits << 19;
    h |= layerBits << 17;
    // The bit is inverted: set means that no CRC follows.
    h |= (f.crc ? 0u : 1u) << 16;
    h |= (static_cast<uint32_t>(f.bitrateIndex) & 15) << 12;
    h |= (static_cast<uint32_t>(f.frequencyIndex) & 3) << 10;
    h |= (f.padding ? 1u : 0u) << 9;
    h |= (f.privateBit ? 1u : 0u) << 8;
    h |= (static_cast<uint32_t>(f.channelMode) & 3) << 6;
    h |= (static_cast<uint32_t>(f.modeExtension) & 3) << 4;
    h |= (f.copyright ? 1u : 0u) << 3;
    h |= (f.original ? 1u : 0u) << 2;
    h |= static_cast<uint32_t>(f.emphasis) & 3;
    return h;
}

Bytes HeaderBytes(uint32_t header) {
    Bytes b(4);
    putBigEndian(b, 0, header);
    return b;
}

// The flags alone decide which optional fields follow; with all four the block is 120 bytes.
Bytes XingBytes(const XingSpec& x) {
    Bytes b = ToBytes(x.id.substr(0, 4));
    b.resize(4, 0);
    appendBigEndian(b, x.flags);
    if (x.flags & 1)
        appendBigEndian(b, x.frames);
    if (x.flags & 2)
        appendBigEndian(b, x.bytes);
    if (x.flags & 4)
        b.resize(b.size() + 100, 0);
    if (x.flags & 8)
        appendBigEndian(b, x.quality);
    return b;
}

Bytes Frame(const FrameSpec& spec, const std::optional<XingSpec>& xing) {
    // An incomputable length still leaves room for the four header bytes.
    Bytes frame(static_cast<size_t>(std::max(FrameLength(spec), 4)), 0);
    putBigEndian(frame, 0, FrameHeader(spec));
    if (xing) {
        // The Xing header sits right after the side information (a CRC is not counted).
        Bytes x = XingBytes(*xing);
        size_t at = static_cast<size_t>(XingOffset(spec));
        // Small frames can be too short: 24 bytes at 8 kbps and 24000 Hz in MPEG 2 Layer III,
        // while stereo side information already ends at 21.
        if (at + x.size() > frame.size())
            throw std::invalid_argument("Xing header does not fit in the frame");
        std::copy(x.begin(), x.end(), frame.begin() + static_cast<long>(at));
    }
    return frame;
}

Bytes Id3v1Trailer(const Id3v1Spec& t) {
    Bytes b(128, 0);
    b[0] = 'T';
    b[1] = 'A';
    b[2] = 'G';
    putField(b, 3, t.title, 30);
    putField(b, 33, t.artist, 30);
    putField(b, 63, t.album, 30);
    putField(b, 93, t.year, 4);
    // ID3v1.1 takes the comment's last two bytes: a zero marks that a track number follows.
    if (t.track) {
        putField(b, 97, t.comment, 28);
        b[125] = 0;
        b[126] = static_cast<uint8_t>(*t.track);
    } else {
        putField(b, 97, t.comment, 30);
    }
    b[127] = static_cast<uint8_t>(t.genre);
    return b;
}

Bytes Id3v2Tag(int version, const Bytes& frames, size_t padding) {
    Bytes b = ToBytes("ID3");
    b.push_back(static_cast<uint8_t>(version));
    b.push_back(0);
    b.push_back(0);
    // The stored size includes the padding but not the ten-byte tag header.
    appendSynchsafe(b, static_cast<uint32_t>(frames.size() + padding));
    b.insert(b.end(), frames.begin(), frames.end());
    b.resize(b.size() + padding, 0);
    return b;
}

Bytes Id3v2TextFrame(const std::string& id, const std::string& latin1, int version) {
    Bytes b = ToBytes(id.substr(0, 4));
    b.resize(4, ' ');
    uint32_t size = static_cast<uint32_t>(latin1.size() + 1);
    // Version 2.4 sizes are synchsafe, and the two forms differ from 128 up: 201 is 00 00 00 C9 in
    // 2.3 but 00 00 01 49 in 2.4.
    if (version >= 4)
        appendSynchsafe(b, size);
    else
        appendBigEndian(b, size);
    b.push_back(0); // flags
    b.push_back(0);
    b.push_back(0); // ISO-8859-1
    b.insert(b.end(), latin1.begin(), latin1.end());
    return b;
}

Mp3Builder& Mp3Builder::raw(const Bytes& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

// Only the first frame of each call carries the Xing header; a count of 0 adds nothing.
Mp3Builder& Mp3Builder::frames(const FrameSpec& spec, int count,
                               const std::optional<XingSpec>& xing) {
    for (int i = 0; i < count; ++i)
        raw(Frame(spec, i == 0 ? xing : std::nullopt));
    return *this;
}

// Returns the caller's own `path`, so the result lives only as long as that argument.
const std::string& Mp3Builder::writeTo(const std::string& path) const {
    WriteFileBytes(path, bytes_);
    return path;
}

} // namespace tavrin::test
