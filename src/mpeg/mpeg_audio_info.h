// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The MPEG audio properties of an MP3 file: the first frame whose header is confirmed by a
// second valid header one frame length further, its decoded header fields, a Xing VBR header
// in that frame; the numbers a catalogue record keeps (MpegFields) and the texts shown from them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "tags/mpeg_frame_header.h"
#include "tags/track_records.h"

namespace tavrin {

// Reads up to `size` bytes at `offset` into `data`; returns the number read (short only at
// the end of the file). Throws FileError on a read error.
using ByteReader = std::function<size_t(void* data, size_t size, long long offset)>;

// The 13 display texts of a file's MPEG audio.
struct MpegTexts {
    std::string fileSize, headerPosition, length, version, bitrate, frames, frequency, mode, crc,
        copyright, original, emphasis, invalid;
};

class CMpegAudioInfo {
  public:
    CMpegAudioInfo() = default;
    // The analysis as a record keeps it: its texts and values are those of the analysed file.
    explicit CMpegAudioInfo(const MpegFields& numbers);

    // Largest distance from a frame start to the end of the next frame's header plus the
    // Xing bytes: the search needs this many bytes past a candidate position.
    static constexpr int kMaxFrameLength = kMaxMpegFrameLength;
    // The search reads the file in blocks: the first of kBlockSize bytes (most files need
    // at most that much beyond the bytes already in memory), each further one twice as large
    // up to kMaxBlockSize (a long run of junk).
    static constexpr size_t kBlockSize = 64 * 1024;
    static constexpr size_t kMaxBlockSize = 1024 * 1024;

    // Analyses the file: nothing happens when the path fails HasMp3Extension. The search
    // starts after the leading ID3v2 tag. Never throws: an unreadable file has no header.
    void Analyze(const std::string& path);

    // The same search over bytes already in memory: `head` holds the file's bytes from
    // offset 0 (any length), `fileSize` is the size of the whole file and `start` the size of
    // the leading tags. Bytes beyond `head` are fetched through `readMore` (in blocks) only
    // when the search gets there; an empty `readMore` treats them as missing. A FileError
    // from `readMore` ends the search with no header.
    void AnalyzeBytes(std::string_view head, long long fileSize, long long start,
                      const ByteReader& readMore);

    // True when the 4 bytes form a valid frame header; the value becomes the current header.
    bool IsValidHeader(const unsigned char bytes[4]);
    bool IsValidHeader(uint32_t h);

    long long FileSize() const { return fileSize_; }
    int FrameLength() const;
    int Bitrate() const;
    int SampleRate() const;
    long long FrameCount() const;
    long long LengthSeconds() const;

    // Decoded fields of the current header.
    double VersionNumber() const; // 1.0, 2.0, 2.5 (0 for the reserved code)
    int LayerNumber() const;      // 1, 2, 3 (0 for the reserved code)
    int TableBitrate() const;     // kbps
    int SamplesPerFrame() const;
    int SideInfoSize() const;
    int ChannelMode() const { return (header_ >> 6) & 3; }
    int Emphasis() const { return header_ & 3; }
    bool Protected() const { return ((header_ >> 16) & 1) == 0; }
    bool Copyright() const { return ((header_ >> 3) & 1) != 0; }
    bool Original() const { return ((header_ >> 2) & 1) != 0; }
    bool Padding() const { return ((header_ >> 9) & 1) != 0; }

    uint32_t header() const { return header_; }
    long long headerPosition() const { return headerPosition_; }
    bool xingFound() const { return xingFound_; }
    long long xingFrames() const { return xingFrames_; }
    const std::string& path() const { return path_; }

    // The numbers a catalogue record keeps.
    MpegFields Numbers() const;
    // The numbers of a file of `fileSize` bytes in which no frame header was found.
    static MpegFields NoHeaderFields(long long fileSize);

    // The text shown for one item ("3,363,450 bytes", "128 kbps VBR", "MPEG 1.0 Layer 3", ...).
    std::string FormatText(MpegItem item) const;
    // All 13 texts.
    MpegTexts FormatTexts() const;
    // The number an item's text begins with (file size, header position, bitrate, frames);
    // 0 for the items shown as words.
    long long ShownNumber(MpegItem item) const;

    // Shared helpers for the texts.
    static std::string FormatFileSize(long long size);  // "3,363,450 bytes"
    static std::string FormatLength(long long seconds); // "01:02:05" / "00:59"

  private:
    void reset();
    // True when the frame length of the current header is computed with the Xing average.
    bool usesXingAverage() const { return xingFound_ && xingFrames_ > 0; }
    int frameLengthFor(int bitrateKbps) const;

    std::string path_;
    uint32_t header_ = 0;
    long long fileSize_ = 0;
    long long headerPosition_ = -1;
    bool xingFound_ = false;
    long long xingFrames_ = -1;
    unsigned char xingBuffer_[12] = {};
};

// The text and the leading number of `item` for a record's numbers.
std::string MpegText(const MpegFields& numbers, MpegItem item);
long long MpegNumber(const MpegFields& numbers, MpegItem item);

} // namespace tavrin
