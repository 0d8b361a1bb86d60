// SPDX-License-Identifier: GPL-3.0-or-later
#include "mpeg/mpeg_audio_info.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "tags/id3v2_access.h"
#include "tags/id3v2_stacked.h"
#include "tags/mpeg_frame_header.h"

namespace tavrin {

namespace {

// Indexed by ChannelMode(), where 3 is Mono as in SideInfoSize(); the order must not change.
const char* const kModeNames[4] = {"Stereo", "Joint Stereo", "Dual Channel", "Mono"};
const char* const kEmphasisNames[4] = {"None", "50/15 ms", "reserved", "CCIT J.17"};

// The file's bytes by absolute offset: first the bytes the caller already holds, then blocks
// read on demand. Bytes at or past the end of the file (or missing from a short read) are 0.
class ByteWindow {
  public:
    ByteWindow(std::string_view head, long long fileSize, const ByteReader& reader)
        : head_(head), fileSize_(fileSize), reader_(reader) {}

    // A pointer to `n` bytes at `off` (n <= 64); valid until the next call.
    const unsigned char* at(long long off, size_t n) {
        // Only a range wholly inside the head is served from it. One that crosses its end goes to
        // the block, where fill() joins the head's tail to newly read bytes.
        if (off >= 0 && off + static_cast<long long>(n) <= static_cast<long long>(head_.size()))
            return reinterpret_cast<const unsigned char*>(head_.data()) + off;
        if (off >= blockStart_ &&
            off + static_cast<long long>(n) <= blockStart_ + static_cast<long long>(block_.size()))
            return block_.data() + (off - blockStart_);
        fill(off);
        return block_.data() + (off - blockStart_);
    }

    // The bytes from `off` that are in memory without another read (at least one).
    const unsigned char* span(long long off, size_t* avail) {
        long long headEnd = static_cast<long long>(head_.size());
        if (off >= 0 && off < headEnd) {
            *avail = static_cast<size_t>(headEnd - off);
            return reinterpret_cast<const unsigned char*>(head_.data()) + off;
        }
        long long blockEnd = blockStart_ + static_cast<long long>(block_.size());
        if (!(off >= blockStart_ && off < blockEnd)) {
            fill(off);
            blockEnd = blockStart_ + static_cast<long long>(block_.size());
        }
        *avail = static_cast<size_t>(blockEnd - off);
        return block_.data() + (off - blockStart_);
    }

    // Big-endian: the bytes FF FB 90 64 give 0xFFFB9064.
    uint32_t u32(long long off) {
        const unsigned char* b = at(off, 4);
        return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
    }

  private:
    // For off = 10000 the block starts at 5904 and holds at least 4160 bytes, enough for the 64
    // that at() may ask for. Pointers handed out earlier become invalid here.
    void fill(long long off) {
        // Start a little before the requested offset: the search asks for the header at a
        // position and then for bytes up to one frame further, so both stay in one block.
        long long start = std::max(0LL, off - 4096);
        // A whole block, or up to the end of the file; always enough for the bytes asked
        // for (up to 64 past `off`), missing ones reading as zero.
        size_t want = static_cast<size_t>(std::clamp<long long>(
            fileSize_ - start + 64, off - start + 64,
            std::max<long long>(off - start + 64, static_cast<long long>(nextBlock_))));
        // Doubling keeps the first reads small for files whose header is near, and cuts the number
        // of reads when the search runs far.
        nextBlock_ = std::min(nextBlock_ * 2, CMpegAudioInfo::kMaxBlockSize);
        block_.assign(want, 0);
        blockStart_ = start;
        size_t got = 0;
        if (start < fileSize_) {
            // Bytes still in the caller's buffer are copied, not read again.
            long long headEnd = static_cast<long long>(head_.size());
            if (start < headEnd) {
                size_t n = static_cast<size_t>(std::min<long long>(headEnd - start, want));
                std::memcpy(block_.data(), head_.data() + start, n);
                got = n;
            }
            long long limit = std::min<long long>(fileSize_ - start, want);
            if (reader_ && static_cast<long long>(got) < limit) {
                // The reader may deliver less than asked, so it is called until the range is full
                // or it returns 0. An error it throws passes through to AnalyzeBytes.
                while (static_cast<long long>(got) < limit) {
                    size_t r = reader_(block_.data() + got, static_cast<size_t>(limit) - got,
                                       start + static_cast<long long>(got));
                    if (r == 0)
                        break; // the file got shorter: the rest reads as zero bytes
                    got += r;
                }
            }
        }
        // Bytes past the end of the file stay zero.
        (void)got;
    }

    std::string_view head_;
    long long fileSize_;
    // Held by reference, so the reader must outlive the window.
    const ByteReader& reader_;
    std::vector<unsigned char> block_;
    // With an empty block, -1 fails both range checks, so the first request outside the head leads
    // to fill().
    long long blockStart_ = -1;
    size_t nextBlock_ = CMpegAudioInfo::kBlockSize;
};

} // namespace

// Leaves the file size alone; the callers set it themselves.
void CMpegAudioInfo::reset() {
    header_ = 0;
    headerPosition_ = -1;
    xingFound_ = false;
    xingFrames_ = -1;
    std::memset(xingBuffer_, 0, sizeof xingBuffer_);
}

bool CMpegAudioInfo::IsValidHeader(const unsigned char b[4]) {
    return IsValidHeader((uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) |
                         b[3]);
}

// Stores the header even when it is invalid, because the accessors below decode header_. The
// search relies on this to get the frame length of a candidate, and has to put the first header
// back after testing a second.
bool CMpegAudioInfo::IsValidHeader(uint32_t h) {
    header_ = h;
    return IsValidMpegHeader(h);
}

double CMpegAudioInfo::VersionNumber() const {
    return MpegVersionNumber(header_);
}

int CMpegAudioInfo::LayerNumber() const {
    return MpegLayerNumber(header_);
}

int CMpegAudioInfo::SampleRate() const {
    return MpegSampleRate(header_);
}

int CMpegAudioInfo::TableBitrate() const {
    return MpegTableBitrate(header_);
}

// The 0 for an unknown layer is checked by Bitrate() before it divides.
int CMpegAudioInfo::SamplesPerFrame() const {
    switch (LayerNumber()) {
    case 1:
        return 384;
    case 2:
        return 1152;
    case 3:
        return VersionNumber() == 1.0 ? 1152 : 576;
    default:
        return 0;
    }
}

// The distance from the end of the 4-byte header to a Xing header: for MPEG 1 stereo it is looked
// for at 4 + 32 = 36 bytes into the frame.
int CMpegAudioInfo::SideInfoSize() const {
    bool mono = ChannelMode() == 3;
    if (VersionNumber() == 1.0)
        return mono ? 17 : 32;
    return mono ? 9 : 17;
}

int CMpegAudioInfo::frameLengthFor(int bitrateKbps) const {
    return MpegFrameLength(header_, bitrateKbps);
}

// Follows Bitrate(), so with a Xing average this is the length of an average frame, not of the
// first one. The search uses the table bitrate instead.
int CMpegAudioInfo::FrameLength() const {
    return frameLengthFor(Bitrate());
}

int CMpegAudioInfo::Bitrate() const {
    if (!usesXingAverage() || headerPosition_ < 0)
        return TableBitrate();
    // Average over the frames the Xing header counts: bytes * 8 / playing time.
    long long bytes = fileSize_ - headerPosition_;
    long long samples = SamplesPerFrame();
    long long sr = SampleRate();
    if (bytes <= 0 || samples == 0)
        return 0;
    // bytes < 2^63 / (8 * 48000) for any file a file system holds; the product stays in range.
    long long num = bytes * 8 * sr;
    long long den = xingFrames_ * samples * 1000;
    return static_cast<int>(std::min<long long>(num / den, INT_MAX));
}

long long CMpegAudioInfo::FrameCount() const {
    if (usesXingAverage())
        return xingFrames_;
    int len = frameLengthFor(TableBitrate());
    if (len == 0 || headerPosition_ < 0)
        return 0;
    // An estimate that treats everything from the first header to the end of the file as frames of
    // equal length: 3,600,000 bytes at 417 per frame give 8633, the rest being dropped.
    return (fileSize_ - headerPosition_) / len;
}

// Bits divided by bits per second, rounded down: 3,600,000 bytes at 128 kbps are 28,800,000 /
// 128,000 = 225 s. A zero bitrate gives 0 instead of a division by zero.
long long CMpegAudioInfo::LengthSeconds() const {
    int br = Bitrate();
    if (br == 0 || headerPosition_ < 0)
        return 0;
    return (fileSize_ - headerPosition_) * 8 / (static_cast<long long>(br) * 1000);
}

// `head` must hold the file's bytes from offset 0, not from `start`. A read error ends the search
// as if no header existed; the file size stays known.
void CMpegAudioInfo::AnalyzeBytes(std::string_view head, long long fileSize, long long start,
                                  const ByteReader& readMore) {
    reset();
    fileSize_ = std::max(0LL, fileSize);
    ByteWindow win(head, fileSize_, readMore);
    try {
        for (long long pos = std::max(0LL, start); pos < fileSize_; ++pos) {
            // Every valid header starts with 0xFF: skip to the next one without decoding.
            size_t avail = 0;
            const unsigned char* b = win.span(pos, &avail);
            // The block may hold zero padding past the end of the file; the limit keeps the search
            // inside the real size.
            size_t limit = static_cast<size_t>(
                std::min<long long>(static_cast<long long>(avail), fileSize_ - pos));
            const void* ff = std::memchr(b, 0xFF, limit);
            if (!ff) {
                // The loop's ++pos then lands on the first byte not searched yet: from 0 with a
                // limit of 100, pos becomes 99 and then 100.
                pos += static_cast<long long>(limit) - 1;
                continue;
            }
            // The offset is taken before u32(), which may refill the block and so invalidate `b`
            // and `ff`.
            pos += static_cast<const unsigned char*>(ff) - b;
            uint32_t h = win.u32(pos);
            if (!IsValidHeader(h))
                continue;
            // No Xing header is known yet: the table bitrate gives the distance.
            long long next = pos + frameLengthFor(TableBitrate());
            if (next >= fileSize_)
                return; // the search ends here; no later position is tried
            // A stray 0xFF pattern can look like a header, so a second one must follow at the
            // computed distance. It only has to be valid; its fields are not compared with the
            // first.
            if (!IsValidHeader(win.u32(next)))
                continue;
            // The check above left the second header in header_. SideInfoSize() on the next line
            // and all later accessors need the first.
            header_ = h;
            std::memcpy(xingBuffer_, win.at(pos + 4 + SideInfoSize(), 12), 12);
            if (std::memcmp(xingBuffer_, "Xing", 4) == 0) {
                xingFound_ = true;
                // The count is the four bytes after the first eight, high byte first: 00 00 27 10
                // is 10,000 frames. Widening before the shift keeps a set top bit from turning it
                // negative.
                xingFrames_ = (static_cast<long long>(xingBuffer_[8]) << 24) |
                              (static_cast<long long>(xingBuffer_[9]) << 16) |
                              (static_cast<long long>(xingBuffer_[10]) << 8) | xingBuffer_[11];
            } else {
                xingFound_ = false;
                xingFrames_ = -1;
            }
            headerPosition_ = pos;
            return;
        }
    } catch (const FileError&) {
        headerPosition_ = -1;
        xingFound_ = false;
        xingFrames_ = -1;
    }
}

void CMpegAudioInfo::Analyze(const std::string& path) {
    if (!HasMp3Extension(path))
        return;
    path_ = path;
    reset();
    fileSize_ = 0;
    UniqueFd fd;
    try {
        fd = UniqueFd::openRead(path);
    } catch (const FileError&) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            fileSize_ = st.st_size;
        return;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return; // no size: no header
    long long size = st.st_size;
    fileSize_ = size;
    int raw = fd.get();
    ByteReader reader = [raw, &path](void* data, size_t n, long long off) {
        return ReadAt(raw, data, n, off, path);
    };
    std::string head;
    auto bytes = [&head] { return reinterpret_cast<const uint8_t*>(head.data()); };
    try {
        head.resize(static_cast<size_t>(std::min<long long>(size, kBlockSize)));
        size_t got = head.empty() ? 0 : ReadAt(raw, head.data(), head.size(), 0, path);
        head.resize(got);
        // The whole leading tag, so that its extent is known as the load knows it.
        const long long needs = std::min<long long>(
            size, static_cast<long long>(Id3v2TagSizeNeeds(bytes(), head.size())));
        if (needs > static_cast<long long>(head.size())) {
            const size_t had = head.size();
            head.resize(static_cast<size_t>(needs));
            head.resize(had + ReadAt(raw, head.data() + had, head.size() - had,
                                     static_cast<long long>(had), path));
        }
    } catch (const FileError&) {
        return;
    }
    const uint64_t tagSize = Id3v2TagSize(bytes(), head.size());
    // The audio starts after the tags stacked behind the first one, if any.
    long long start = static_cast<long long>(tagSize);
    try {
        start = static_cast<long long>(
            FindStackedId3v2Tags(bytes(), head.size(), tagSize, static_cast<uint64_t>(size), reader)
                .end);
    } catch (const FileError&) {
        // Not readable past the first tag: the analysis below meets the same failure.
    }
    AnalyzeBytes(head, size, start, reader);
}

// 1234567 has seven digits, so commas go before the second and the fifth: "1,234,567 bytes". A
// negative size is shown as 0.
std::string CMpegAudioInfo::FormatFileSize(long long size) {
    std::string digits = std::to_string(size < 0 ? 0 : size);
    std::string out;
    int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out + " bytes";
}

// 225 gives "03:45" and 3725 gives "01:02:05"; the hours appear from 3600 seconds on.
std::string CMpegAudioInfo::FormatLength(long long seconds) {
    char buf[64];
    if (seconds < 3600)
        std::snprintf(buf, sizeof buf, "%02lld:%02lld", seconds / 60, seconds % 60);
    else
        std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", seconds / 3600, (seconds / 60) % 60,
                      seconds % 60);
    return buf;
}

// Rebuilds the state from a saved record. Without a Xing header the frame count becomes -1, the
// same mark that reset() sets, whatever the record holds.
CMpegAudioInfo::CMpegAudioInfo(const MpegFields& numbers)
    : header_(numbers.header), fileSize_(std::max(0LL, numbers.fileSize)),
      headerPosition_(numbers.headerPosition), xingFound_(numbers.xingFound),
      xingFrames_(numbers.xingFound ? static_cast<long long>(numbers.xingFrames) : -1) {}

MpegFields CMpegAudioInfo::Numbers() const {
    MpegFields f;
    f.fileSize = fileSize_;
    if (headerPosition_ < 0)
        return f; // the search leaves the last header it tried; a record keeps none
    f.headerPosition = headerPosition_;
    f.header = header_;
    f.xingFound = xingFound_;
    // A count found by the search was built from four bytes, so it fits in 32 bits; the -1 mark is
    // saved as 0.
    f.xingFrames = xingFound_ ? static_cast<uint32_t>(xingFrames_) : 0;
    return f;
}

MpegFields CMpegAudioInfo::NoHeaderFields(long long fileSize) {
    MpegFields none;
    none.fileSize = std::max(0LL, fileSize);
    return none;
}

// Each case tests `found` before decoding, because a failed search can leave the last header it
// tried in header_.
std::string CMpegAudioInfo::FormatText(MpegItem item) const {
    const bool found = headerPosition_ >= 0;
    switch (item) {
    case MpegItem::fileSize:
        return FormatFileSize(fileSize_);
    case MpegItem::headerPosition:
        return std::to_string(found ? headerPosition_ : 0) + " bytes";
    case MpegItem::length:
        return found ? FormatLength(LengthSeconds()) : "0 bytes";
    case MpegItem::version: {
        if (!found)
            return "MPEG 0 Layer 0";
        char buf[64];
        std::snprintf(buf, sizeof buf, "MPEG %.1f Layer %d", VersionNumber(), LayerNumber());
        return buf;
    }
    case MpegItem::bitrate:
        if (!found)
            return "0 kbps";
        return std::to_string(Bitrate()) + (xingFound_ ? " kbps VBR" : " kbps");
    case MpegItem::frames:
        return std::to_string(found ? FrameCount() : 0);
    case MpegItem::frequency:
        return std::to_string(found ? SampleRate() : 0) + " Hz";
    case MpegItem::mode:
        return found ? kModeNames[ChannelMode()] : "Invalid";
    case MpegItem::crc:
        return found && Protected() ? "Yes" : "No";
    case MpegItem::copyright:
        return found && Copyright() ? "Yes" : "No";
    case MpegItem::original:
        return found && Original() ? "Yes" : "No";
    case MpegItem::emphasis:
        return found ? kEmphasisNames[Emphasis()] : "Invalid";
    case MpegItem::invalid:
        return found ? "No" : "Yes";
    }
    return std::string();
}

MpegTexts CMpegAudioInfo::FormatTexts() const {
    MpegTexts t;
    t.fileSize = FormatText(MpegItem::fileSize);
    t.headerPosition = FormatText(MpegItem::headerPosition);
    t.length = FormatText(MpegItem::length);
    t.version = FormatText(MpegItem::version);
    t.bitrate = FormatText(MpegItem::bitrate);
    t.frames = FormatText(MpegItem::frames);
    t.frequency = FormatText(MpegItem::frequency);
    t.mode = FormatText(MpegItem::mode);
    t.crc = FormatText(MpegItem::crc);
    t.copyright = FormatText(MpegItem::copyright);
    t.original = FormatText(MpegItem::original);
    t.emphasis = FormatText(MpegItem::emphasis);
    t.invalid = FormatText(MpegItem::invalid);
    return t;
}

// Uses the same zero fallbacks as FormatText(), so a number agrees with the text shown for it.
// Items outside the four cases give 0.
long long CMpegAudioInfo::ShownNumber(MpegItem item) const {
    const bool found = headerPosition_ >= 0;
    switch (item) {
    case MpegItem::fileSize:
        return fileSize_;
    case MpegItem::headerPosition:
        return found ? headerPosition_ : 0;
    case MpegItem::bitrate:
        return found ? Bitrate() : 0;
    case MpegItem::frames:
        return found ? FrameCount() : 0;
    default:
        return 0;
    }
}

namespace {

// The texts of another container's audio: its codec, stream facts and size; the MPEG-only
// items (header position, frames, CRC, copyright, original, emphasis) are empty.
std::string containerAudioText(const MpegFields& numbers, MpegItem item) {
    switch (item) {
    case MpegItem::fileSize:
        return CMpegAudioInfo(numbers).FormatText(item);
    case MpegItem::length:
        if (numbers.codec == AudioCodec::unread)
            return std::string();
        return CMpegAudioInfo::FormatLength(static_cast<long long>(numbers.lengthMs / 1000));
    case MpegItem::version:
        switch (numbers.codec) {
        case AudioCodec::flac:
            return "FLAC";
        case AudioCodec::vorbis:
            return "Vorbis";
        case AudioCodec::opus:
            return "Opus";
        case AudioCodec::aacLc:
            return "AAC LC";
        case AudioCodec::aac:
            return "AAC";
        case AudioCodec::alac:
            return "ALAC";
        case AudioCodec::pcm:
            return numbers.bitsPerSample != 0
                       ? "PCM " + std::to_string(numbers.bitsPerSample) + "-bit"
                       : "PCM";
        case AudioCodec::unread:
            return std::string();
        case AudioCodec::mpeg:
        case AudioCodec::other:
            break;
        }
        return "Unknown";
    case MpegItem::bitrate:
        if (numbers.codec == AudioCodec::unread)
            return std::string();
        return std::to_string(numbers.bitrate) + " kbps";
    case MpegItem::frequency:
        if (numbers.codec == AudioCodec::unread)
            return std::string();
        return std::to_string(numbers.sampleRate) + " Hz";
    case MpegItem::mode:
        if (numbers.channels == 0 || numbers.codec == AudioCodec::unread)
            return std::string();
        if (numbers.channels == 1)
            return "Mono";
        if (numbers.channels == 2)
            return "Stereo";
        return std::to_string(numbers.channels) + " channels";
    case MpegItem::invalid:
        return numbers.codec == AudioCodec::unread ? "Yes" : "No";
    default:
        return std::string(); // the MPEG-only items
    }
}

} // namespace

std::string MpegText(const MpegFields& numbers, MpegItem item) {
    if (numbers.codec != AudioCodec::mpeg)
        return containerAudioText(numbers, item);
    // After a check the walk of every frame tells the length and the average bitrate.
    if (numbers.stream && numbers.stream->frames > 0) {
        if (item == MpegItem::length)
            return CMpegAudioInfo::FormatLength(numbers.stream->lengthMs / 1000);
        if (item == MpegItem::bitrate)
            return std::to_string(numbers.stream->averageBitrate) +
                   (numbers.stream->vbr ? " kbps VBR" : " kbps");
    }
    return CMpegAudioInfo(numbers).FormatText(item);
}

long long MpegNumber(const MpegFields& numbers, MpegItem item) {
    if (numbers.codec != AudioCodec::mpeg) {
        switch (item) {
        case MpegItem::fileSize:
            return numbers.fileSize;
        case MpegItem::bitrate:
            return numbers.bitrate;
        default:
            return 0;
        }
    }
    if (numbers.stream && numbers.stream->frames > 0 && item == MpegItem::bitrate)
        return numbers.stream->averageBitrate;
    return CMpegAudioInfo(numbers).ShownNumber(item);
}

} // namespace tavrin
