// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Builds small MP3 files from parts: raw bytes (an ID3v2 tag, junk), runs of MPEG audio frames
// with valid headers and zero payload, an optional Xing header in the first frame of a run,
// and raw bytes after the audio (an ID3v1 trailer, other appended tags).
//
//   Bytes mp3 = Mp3Builder()
//                   .raw(Id3v2Tag(3, Id3v2TextFrame("TIT2", "Song")))
//                   .frames(FrameSpec{}, 10)
//                   .raw(Id3v1Trailer({.title = "Song", .track = 3}))
//                   .build();
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/bytes.h"

namespace tavrin::test {

enum class MpegVersion { v1, v2, v25 };

// The fields of one frame header. The defaults make MPEG 1 Layer III, 128 kbps, 44100 Hz,
// stereo, no CRC: a 417-byte frame.
struct FrameSpec {
    MpegVersion version = MpegVersion::v1;
    int layer = 3;          // 1..3
    int bitrateIndex = 9;   // 1..14 (0 free and 15 bad are invalid)
    int frequencyIndex = 0; // 0..2 (3 reserved)
    bool padding = false;
    bool privateBit = false;
    int channelMode = 0; // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
    int modeExtension = 0;
    bool copyright = false;
    bool original = false;
    int emphasis = 0; // 0 none, 1 50/15 ms, 2 reserved, 3 CCITT J.17
    bool crc = false; // true: protected (protection bit 0), two CRC bytes follow the header
};

// Standard tables and formulas.
int BitrateKbps(const FrameSpec& f);
int SampleRate(const FrameSpec& f);
// Layer I (12*br/sr + pad)*4; Layer II, and Layer III of MPEG 1, 144*br/sr + pad;
// Layer III of MPEG 2/2.5 72*br/sr + pad (br in bit/s).
int FrameLength(const FrameSpec& f);
// Side information size: MPEG 1 32 (mono 17), MPEG 2/2.5 17 (mono 9).
int SideInfoSize(const FrameSpec& f);
// The 32-bit header and its 4 bytes (big-endian).
uint32_t FrameHeader(const FrameSpec& f);
Bytes HeaderBytes(uint32_t header);

// A Xing (or "Info") header: id, flags, then the fields the flags announce
// (1 frames, 2 bytes, 4 a 100-byte table of zeros, 8 quality).
struct XingSpec {
    uint32_t frames = 0;
    uint32_t bytes = 0;
    uint32_t flags = 3;
    uint32_t quality = 0;
    std::string id = "Xing";
};
Bytes XingBytes(const XingSpec& x);
// Offset of the Xing header from the frame start: 4 (header) + side information size.
int XingOffset(const FrameSpec& f);

// A raw 128-byte ID3v1 trailer. Texts are raw bytes, cut to their field size and padded with
// zero bytes. With a track the trailer is ID3v1.1 (byte 125 zero, byte 126 the track);
// without one it is ID3v1.0 and the comment may run 30 bytes.
struct Id3v1Spec {
    std::string title{}, artist{}, album{}, year{}, comment{};
    std::optional<int> track = 0;
    int genre = 12;
};
Bytes Id3v1Trailer(const Id3v1Spec& t);

// A minimal ID3v2 tag: 10-byte header (version 2, 3 or 4, revision 0, no flags, synchsafe size)
// + frames + zero padding.
Bytes Id3v2Tag(int version, const Bytes& frames, size_t padding = 0);
// A text frame with ISO-8859-1 encoding (v2.3 plain size, v2.4 synchsafe size).
Bytes Id3v2TextFrame(const std::string& id, const std::string& latin1, int version = 3);

class Mp3Builder {
  public:
    // Bytes as given, at the current end.
    Mp3Builder& raw(const Bytes& bytes);
    Mp3Builder& raw(const std::string& bytes) { return raw(ToBytes(bytes)); }
    // `count` frames; with a Xing header in the first of them.
    Mp3Builder& frames(const FrameSpec& spec, int count,
                       const std::optional<XingSpec>& xing = std::nullopt);
    Mp3Builder& id3v1(const Id3v1Spec& t) { return raw(Id3v1Trailer(t)); }

    const Bytes& build() const { return bytes_; }
    size_t size() const { return bytes_.size(); }
    // Writes the bytes to `path` (created or replaced); returns the path.
    const std::string& writeTo(const std::string& path) const;

  private:
    Bytes bytes_;
};

// One frame as `spec` describes it, with a zero payload (and the Xing header when given).
Bytes Frame(const FrameSpec& spec, const std::optional<XingSpec>& xing = std::nullopt);

} // namespace tavrin::test
