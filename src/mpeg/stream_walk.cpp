// SPDX-License-Identifier: GPL-3.0-or-later
#include "mpeg/stream_walk.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "tags/appended_tags.h"
#include "tags/id3v2_access.h"
#include "tags/id3v2_stacked.h"
#include "tags/mpeg_frame_header.h"

namespace tavrin {

namespace {

using Reader = std::function<size_t(void* data, size_t size, long long offset)>;

uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint16_t be16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// Reads the whole of [offset, offset + size) or up to the end of the file.
size_t readFully(const Reader& read, void* data, size_t size, long long offset) {
    size_t got = 0;
    while (got < size) {
        size_t r = read(static_cast<uint8_t*>(data) + got, size - got,
                        offset + static_cast<long long>(got));
        if (r == 0)
            break;
        got += r;
    }
    return got;
}

// The bytes of [begin, end) in one forward pass, in blocks; a little look-ahead is kept so
// that a frame and the header after it are always in memory together.
class SeqReader {
  public:
    static constexpr size_t kBlock = 1 << 20;

    SeqReader(const Reader& read, long long begin, long long end)
        : read_(read), end_(end), bufStart_(begin) {}

    // The bytes before `pos` are not needed again (the walk looks ahead of it, never back).
    void anchor(long long pos) { anchor_ = pos; }

    // The bytes from `pos` that are in memory, at least min(want, end - pos) of them.
    const uint8_t* at(long long pos, size_t want, size_t* avail) {
        const long long bufEnd = bufStart_ + static_cast<long long>(len_);
        const long long need = std::min<long long>(end_, pos + static_cast<long long>(want));
        if (pos < bufStart_ || need > bufEnd) {
            const long long from = anchor_ >= bufStart_ && anchor_ <= pos ? anchor_ : pos;
            size_t keep = 0;
            if (from >= bufStart_ && from < bufEnd) {
                keep = static_cast<size_t>(bufEnd - from);
                std::memmove(buf_.data(), buf_.data() + (from - bufStart_), keep);
            }
            const size_t cap = std::max(kBlock, static_cast<size_t>(pos - from) + want);
            if (buf_.size() < cap)
                buf_.resize(cap);
            bufStart_ = from;
            const long long readFrom = from + static_cast<long long>(keep);
            const size_t toRead = static_cast<size_t>(std::max<long long>(
                0, std::min<long long>(static_cast<long long>(cap - keep), end_ - readFrom)));
            const size_t got =
                toRead == 0 ? 0 : readFully(read_, buf_.data() + keep, toRead, readFrom);
            len_ = keep + got;
            if (got < toRead)
                end_ = readFrom + static_cast<long long>(got); // the file got shorter
        }
        *avail = static_cast<size_t>(
            std::max<long long>(0, bufStart_ + static_cast<long long>(len_) - pos));
        return buf_.data() + (pos - bufStart_);
    }

    long long end() const { return end_; }

  private:
    const Reader& read_;
    long long end_;
    std::vector<uint8_t> buf_;
    long long bufStart_;
    size_t len_ = 0;
    long long anchor_ = -1;
};

int samplesPerFrame(uint32_t h) {
    switch (MpegLayerNumber(h)) {
    case 1:
        return 384;
    case 2:
        return 1152;
    case 3:
        return MpegVersionNumber(h) == 1.0 ? 1152 : 576;
    default:
        return 0;
    }
}

bool isMono(uint32_t h) {
    return ((h >> 6) & 3) == 3;
}

int sideInfoSize(uint32_t h) {
    if (MpegVersionNumber(h) == 1.0)
        return isMono(h) ? 17 : 32;
    return isMono(h) ? 9 : 17;
}

bool isProtected(uint32_t h) {
    return ((h >> 16) & 1) == 0;
}

// Where a Xing/Info tag starts in a frame with this header.
int xingOffset(uint32_t h) {
    return 4 + (isProtected(h) ? 2 : 0) + sideInfoSize(h);
}

// Frames of one stream share version, layer, sample rate and channel count.
bool sameStream(uint32_t a, uint32_t b) {
    constexpr uint32_t mask = (3u << 19) | (3u << 17) | (3u << 10);
    return (a & mask) == (b & mask) && isMono(a) == isMono(b);
}

int frameLength(uint32_t h) {
    return MpegFrameLength(h, MpegTableBitrate(h));
}

// The size of an ID3v2 tag whose header is at `p` (10 bytes), or 0 when it is none.
long long id3v2Size(const uint8_t* p) {
    if (std::memcmp(p, "ID3", 3) != 0 || p[3] == 0xFF || p[4] == 0xFF)
        return 0;
    for (int i = 6; i < 10; ++i)
        if (p[i] & 0x80)
            return 0;
    long long s = (static_cast<long long>(p[6]) << 21) | (p[7] << 14) | (p[8] << 7) | p[9];
    return 10 + s + ((p[5] & 0x10) ? 10 : 0);
}

// LAME versions from 3.90 on store the CRCs; so do the encoders that copied the tag.
bool lameTagWithCrc(const uint8_t* v) {
    if (std::memcmp(v, "Lavf", 4) == 0 || std::memcmp(v, "Lavc", 4) == 0)
        return true;
    if (std::memcmp(v, "LAME", 4) != 0)
        return false;
    char version[6] = {};
    std::memcpy(version, v + 4, 5);
    int major = 0, minor = 0;
    if (std::sscanf(version, "%d.%d", &major, &minor) != 2)
        return false;
    return major > 3 || (major == 3 && minor >= 90);
}

std::string hex16(unsigned v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", v & 0xFFFF);
    return buf;
}

const char* headerName(VbrHeaderKind k) {
    switch (k) {
    case VbrHeaderKind::xing:
        return "Xing";
    case VbrHeaderKind::info:
        return "Info";
    case VbrHeaderKind::vbri:
        return "VBRI";
    case VbrHeaderKind::none:
        break;
    }
    return "";
}

class Sha256 {
  public:
    Sha256() : ctx_(EVP_MD_CTX_new()) {
        if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) != 1)
            ctx_.reset();
    }
    void update(const uint8_t* p, size_t n) {
        if (ctx_)
            EVP_DigestUpdate(ctx_.get(), p, n);
    }
    std::string hex16() {
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        if (!ctx_ || EVP_DigestFinal_ex(ctx_.get(), md, &n) != 1 || n < 8)
            return std::string();
        static const char* digits = "0123456789abcdef";
        std::string out;
        for (int i = 0; i < 8; ++i) {
            out += digits[md[i] >> 4];
            out += digits[md[i] & 15];
        }
        return out;
    }

  private:
    struct Free {
        void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> ctx_;
};

struct Walker {
    const Reader& read;
    const WalkOptions& options;
    StreamWalk w;

    long long junkStart = -1;
    int crcErrors = 0;
    long long firstCrcError = -1;
    bool musicCrcOn = false;
    uint16_t musicCrc = 0;
    Sha256 sha;
    std::vector<StreamIssue> changes; // stream changes inside the audio

    Walker(const Reader& r, const WalkOptions& o) : read(r), options(o) {}

    void parseVbrHeader(const uint8_t* f, int len, long long pos, uint32_t h) {
        VbrHeader& v = w.header;
        const int xo = xingOffset(h);
        if (len >= xo + 8 &&
            (std::memcmp(f + xo, "Xing", 4) == 0 || std::memcmp(f + xo, "Info", 4) == 0)) {
            v.kind = f[xo] == 'X' ? VbrHeaderKind::xing : VbrHeaderKind::info;
            v.frameOffset = pos;
            v.frameLength = len;
            v.tagOffset = xo;
            v.flags = be32(f + xo + 4);
            int off = xo + 8;
            if ((v.flags & 1) && off + 4 <= len) {
                v.hasFrames = true;
                v.frames = be32(f + off);
                off += 4;
            }
            if ((v.flags & 2) && off + 4 <= len) {
                v.hasBytes = true;
                v.bytes = be32(f + off);
                off += 4;
            }
            if ((v.flags & 4) && off + 100 <= len) {
                v.hasToc = true;
                off += 100;
            }
            if (v.flags & 8)
                off += 4;
            if (off + 36 <= len && lameTagWithCrc(f + off)) {
                v.lame = true;
                v.lameOffset = off;
                v.musicLength = be32(f + off + 28);
                v.musicCrc = be16(f + off + 32);
                v.tagCrc = be16(f + off + 34);
            }
            return;
        }
        if (len >= 36 + 18 && std::memcmp(f + 36, "VBRI", 4) == 0) {
            v.kind = VbrHeaderKind::vbri;
            v.frameOffset = pos;
            v.frameLength = len;
            v.tagOffset = 36;
            v.hasBytes = v.hasFrames = true;
            v.bytes = be32(f + 36 + 10);
            v.frames = be32(f + 36 + 14);
        }
    }

    bool isXingFrame(const uint8_t* f, int len, uint32_t h) {
        const int xo = xingOffset(h);
        return len >= xo + 8 &&
               (std::memcmp(f + xo, "Xing", 4) == 0 || std::memcmp(f + xo, "Info", 4) == 0);
    }

    void accept(const uint8_t* f, long long pos, uint32_t h, int len) {
        if (w.firstFrame < 0) {
            w.firstFrame = pos;
            w.firstHeader = h;
            parseVbrHeader(f, len, pos, h);
            if (w.header.kind != VbrHeaderKind::none) {
                if (w.header.lame) {
                    musicCrcOn = true;
                    const uint16_t tagCrc =
                        LameCrc16(f, static_cast<size_t>(w.header.lameOffset + 34));
                    if (tagCrc != w.header.tagCrc)
                        add(StreamFinding::lameCrc, pos, 0,
                            "LAME tag CRC " + hex16(w.header.tagCrc) + ", the tag gives " +
                                hex16(tagCrc));
                }
                w.lastFrameEnd = pos + len;
                return;
            }
        }
        if (isXingFrame(f, len, h)) {
            // Another stream's header (files joined): no audio, as the first one.
            w.extraHeaders.push_back({GapKind::junk, pos, len});
            w.lastFrameEnd = pos + len;
            return;
        }
        ++w.frames;
        w.frameBytes += len;
        w.samples += samplesPerFrame(h);
        if (w.sampleRate == 0)
            w.sampleRate = MpegSampleRate(h);
        const int br = MpegTableBitrate(h);
        if (w.minBitrate == 0 || br < w.minBitrate)
            w.minBitrate = br;
        if (br > w.maxBitrate)
            w.maxBitrate = br;
        if (options.hash)
            sha.update(f, static_cast<size_t>(len));
        if (musicCrcOn)
            musicCrc = LameCrc16(f, static_cast<size_t>(len), musicCrc);
        if (isProtected(h) && MpegLayerNumber(h) == 3) {
            const int si = sideInfoSize(h);
            if (len >= 6 + si) {
                uint16_t c = MpegFrameCrc16(f + 2, 2);
                c = MpegFrameCrc16(f + 6, static_cast<size_t>(si), c);
                if (c != be16(f + 4)) {
                    if (crcErrors++ == 0)
                        firstCrcError = pos;
                }
            }
        }
        if (options.keepFrameOffsets)
            w.frameOffsets.push_back(pos);
        w.lastFrameEnd = pos + len;
    }

    void add(StreamFinding kind, long long offset, long long bytes, std::string detail) {
        w.issues.push_back({kind, offset, bytes, std::move(detail)});
    }

    // True when frames of the same stream follow the one at `pos` (`depth` of them, or up to
    // the end of the audio).
    bool confirmed(SeqReader& rd, long long pos, uint32_t h, int depth) {
        long long p = pos;
        uint32_t cur = h;
        for (int i = 0; i < depth; ++i) {
            const long long next = p + frameLength(cur);
            if (next + 4 > rd.end())
                return next <= rd.end();
            size_t avail = 0;
            const uint8_t* b = rd.at(next, 10, &avail);
            if (avail < 4)
                return true;
            const uint32_t nh = be32(b);
            if (!IsValidMpegHeader(nh) || !sameStream(cur, nh) || frameLength(nh) == 0)
                return i > 0 && avail >= 10 && id3v2Size(b) > 0;
            cur = nh;
            p = next;
        }
        return true;
    }

    void closeJunk(long long at) {
        if (junkStart >= 0 && at > junkStart)
            w.gaps.push_back({GapKind::junk, junkStart, at - junkStart});
        junkStart = -1;
    }

    void walk() {
        SeqReader rd(read, w.audioStart, w.audioEnd);
        long long pos = w.audioStart;
        bool synced = false;
        uint32_t ref = 0;
        while (pos < rd.end()) {
            rd.anchor(pos);
            size_t avail = 0;
            const uint8_t* p = rd.at(pos, 4 + kMaxMpegFrameLength, &avail);
            if (avail >= 4) {
                const uint32_t h = be32(p);
                const int len = IsValidMpegHeader(h) ? frameLength(h) : 0;
                if (len > 0 && pos + len <= rd.end()) {
                    const bool same = ref != 0 && sameStream(ref, h);
                    if ((synced && same) || confirmed(rd, pos, h, 2)) {
                        closeJunk(pos);
                        if (ref != 0 && !same)
                            changes.push_back(
                                {StreamFinding::twoStreams, pos, 0, describeChange(ref, h, pos)});
                        p = rd.at(pos, static_cast<size_t>(len), &avail);
                        accept(p, pos, h, len);
                        ref = h;
                        synced = true;
                        pos += len;
                        continue;
                    }
                } else if (len > 0 && synced && ref != 0 && sameStream(ref, h)) {
                    w.gaps.push_back({GapKind::cutFrame, pos, rd.end() - pos});
                    add(StreamFinding::truncated, pos, rd.end() - pos,
                        "last frame at " + std::to_string(pos) + ": " +
                            std::to_string(rd.end() - pos) + " of " + std::to_string(len) +
                            " bytes");
                    pos = rd.end();
                    break;
                }
                p = rd.at(pos, 10, &avail);
                if (avail >= 10 && p[0] == 'I') {
                    const long long size = id3v2Size(p);
                    if (size > 0 && pos + size <= rd.end()) {
                        closeJunk(pos);
                        w.gaps.push_back({GapKind::id3v2, pos, size});
                        synced = false;
                        pos += size;
                        continue;
                    }
                }
            }
            if (junkStart < 0) {
                junkStart = pos;
                synced = false;
            }
            // On to the next byte that may start a frame header or an ID3v2 tag.
            p = rd.at(pos, 1, &avail);
            const uint8_t* from = p + 1;
            const size_t n = avail > 0 ? avail - 1 : 0;
            const void* ff = std::memchr(from, 0xFF, n);
            const void* id =
                std::memchr(from, 'I', ff ? static_cast<const uint8_t*>(ff) - from : n);
            const void* hit = id ? id : ff;
            pos = hit ? pos + 1 + (static_cast<const uint8_t*>(hit) - from)
                      : pos + static_cast<long long>(std::max<size_t>(avail, 1));
        }
        if (junkStart >= 0) {
            if (w.firstFrame >= 0)
                w.gaps.push_back({GapKind::tail, junkStart, rd.end() - junkStart});
            junkStart = -1;
        }
        w.audioEnd = rd.end();
    }

    std::string describeChange(uint32_t from, uint32_t to, long long pos) {
        std::string what;
        auto item = [&what](const std::string& s) { what += (what.empty() ? "" : ", ") + s; };
        if (MpegVersionNumber(from) != MpegVersionNumber(to) ||
            MpegLayerNumber(from) != MpegLayerNumber(to)) {
            char a[32], b[32];
            std::snprintf(a, sizeof a, "MPEG %.1f Layer %d", MpegVersionNumber(from),
                          MpegLayerNumber(from));
            std::snprintf(b, sizeof b, "MPEG %.1f Layer %d", MpegVersionNumber(to),
                          MpegLayerNumber(to));
            item(std::string(a) + " to " + b);
        }
        if (MpegSampleRate(from) != MpegSampleRate(to))
            item(std::to_string(MpegSampleRate(from)) + " Hz to " +
                 std::to_string(MpegSampleRate(to)) + " Hz");
        if (isMono(from) != isMono(to))
            item(isMono(from) ? "mono to stereo" : "stereo to mono");
        return what + " at " + std::to_string(pos);
    }

    void findings() {
        std::vector<StreamIssue> found;
        auto addf = [&found](StreamFinding k, long long off, long long bytes, std::string d) {
            found.push_back({k, off, bytes, std::move(d)});
        };
        if (w.firstFrame < 0) {
            w.issues.clear();
            addf(StreamFinding::noFrames, w.audioStart, 0, "no MPEG audio frame");
            w.issues = std::move(found);
            return;
        }
        const VbrHeader& v = w.header;
        const std::string name = headerName(v.kind);
        const std::string where = " header at " + std::to_string(v.frameOffset);
        if (w.vbr() && v.kind == VbrHeaderKind::none)
            addf(StreamFinding::noVbrHeader, w.firstFrame, 0,
                 "bitrate " + std::to_string(w.minBitrate) + ".." + std::to_string(w.maxBitrate) +
                     " kbps, no Xing or VBRI header");
        if (v.hasFrames && v.frames != w.frames && v.frames != w.frames + 1)
            addf(StreamFinding::vbrHeaderFrames, v.frameOffset, 0,
                 name + where + " counts " + std::to_string(v.frames) + " frames, the stream has " +
                     std::to_string(w.frames));
        if (v.hasBytes && v.bytes != w.streamBytes() && v.bytes != w.frameBytes)
            addf(StreamFinding::vbrHeaderBytes, v.frameOffset, 0,
                 name + where + " counts " + std::to_string(v.bytes) + " bytes, the stream has " +
                     std::to_string(w.streamBytes()));
        if (v.kind == VbrHeaderKind::xing && !w.vbr() && w.frames >= 2)
            addf(StreamFinding::xingOnCbr, v.frameOffset, 0,
                 "\"Xing\" on a constant " + std::to_string(w.maxBitrate) + " kbps stream");
        if (v.kind == VbrHeaderKind::info && w.vbr())
            addf(StreamFinding::infoOnVbr, v.frameOffset, 0,
                 "\"Info\" on a stream of " + std::to_string(w.minBitrate) + ".." +
                     std::to_string(w.maxBitrate) + " kbps");
        for (const StreamGap& x : w.extraHeaders)
            addf(StreamFinding::twoStreams, x.offset, 0,
                 "another Xing/Info header at " + std::to_string(x.offset));
        for (StreamIssue& c : changes)
            found.push_back(std::move(c));
        for (const StreamGap& g : w.gaps)
            if (g.kind == GapKind::junk)
                addf(StreamFinding::resync, g.offset, g.size,
                     "at " + std::to_string(g.offset) + ", " + std::to_string(g.size) + " bytes");
        for (StreamIssue& i : w.issues)
            if (i.kind == StreamFinding::truncated)
                found.push_back(std::move(i));
        for (const StreamGap& g : w.gaps)
            if (g.kind == GapKind::tail)
                addf(StreamFinding::tailJunk, g.offset, g.size,
                     "at " + std::to_string(g.offset) + ", " + std::to_string(g.size) + " bytes");
        for (StreamIssue& i : w.issues)
            if (i.kind == StreamFinding::lameCrc)
                found.push_back(std::move(i));
        if (musicCrcOn && musicCrc != v.musicCrc)
            addf(StreamFinding::lameCrc, v.frameOffset, 0,
                 "LAME music CRC " + hex16(v.musicCrc) + ", the frames give " + hex16(musicCrc));
        if (crcErrors > 0)
            addf(StreamFinding::frameCrc, firstCrcError, 0,
                 std::to_string(crcErrors) + (crcErrors == 1 ? " frame" : " frames") +
                     ", the first at " + std::to_string(firstCrcError));
        for (const StreamGap& g : w.gaps)
            if (g.kind == GapKind::id3v2)
                addf(StreamFinding::id3InAudio, g.offset, g.size,
                     "at " + std::to_string(g.offset) + ", " + std::to_string(g.size) + " bytes");
        std::stable_sort(
            found.begin(), found.end(),
            [](const StreamIssue& a, const StreamIssue& b) { return a.kind < b.kind; });
        w.issues = std::move(found);
    }
};

StreamWalk walkWith(const Reader& read, long long fileSize, const WalkOptions& options) {
    Walker walker(read, options);
    StreamWalk& w = walker.w;
    w.fileSize = fileSize;
    // The leading tags: the ID3v2 tag and those stacked after it.
    std::string head(static_cast<size_t>(std::min<long long>(fileSize, 64 * 1024)), '\0');
    head.resize(readFully(read, head.data(), head.size(), 0));
    auto bytes = [&head] { return reinterpret_cast<const uint8_t*>(head.data()); };
    const long long needs = std::min<long long>(
        fileSize, static_cast<long long>(Id3v2TagSizeNeeds(bytes(), head.size())));
    if (needs > static_cast<long long>(head.size())) {
        const size_t had = head.size();
        head.resize(static_cast<size_t>(needs));
        head.resize(had + readFully(read, head.data() + had, head.size() - had,
                                    static_cast<long long>(had)));
    }
    const uint64_t tagSize = Id3v2TagSize(bytes(), head.size());
    long long start = static_cast<long long>(
        FindStackedId3v2Tags(bytes(), head.size(), tagSize, static_cast<uint64_t>(fileSize), read)
            .end);
    // The tags after the audio.
    size_t tailSize = static_cast<size_t>(std::min<long long>(fileSize, 64 * 1024));
    AppendedTags appended;
    for (int round = 0; round < 8; ++round) {
        std::vector<uint8_t> tail(tailSize);
        tail.resize(
            readFully(read, tail.data(), tail.size(), fileSize - static_cast<long long>(tailSize)));
        size_t more = 0;
        appended =
            ParseAppendedTags(tail.data(), tail.size(), static_cast<uint64_t>(fileSize), &more);
        if (more == 0 || more <= tailSize || static_cast<long long>(more) > fileSize)
            break;
        tailSize = more;
    }
    w.audioStart = std::min(start, fileSize);
    w.audioEnd = std::max(w.audioStart, fileSize - static_cast<long long>(appended.size));
    walker.walk();
    if (options.hash)
        w.audioHash = walker.sha.hex16();
    w.framesCrc = walker.musicCrc;
    walker.findings();
    return std::move(w);
}

} // namespace

const char* StreamFindingName(StreamFinding kind) {
    switch (kind) {
    case StreamFinding::noVbrHeader:
        return "no-vbr-header";
    case StreamFinding::vbrHeaderFrames:
        return "vbr-header-frames";
    case StreamFinding::vbrHeaderBytes:
        return "vbr-header-bytes";
    case StreamFinding::xingOnCbr:
        return "xing-on-cbr";
    case StreamFinding::infoOnVbr:
        return "info-on-vbr";
    case StreamFinding::twoStreams:
        return "two-streams";
    case StreamFinding::resync:
        return "resync";
    case StreamFinding::truncated:
        return "truncated";
    case StreamFinding::tailJunk:
        return "tail-junk";
    case StreamFinding::lameCrc:
        return "lame-crc";
    case StreamFinding::frameCrc:
        return "frame-crc";
    case StreamFinding::id3InAudio:
        return "id3-in-audio";
    case StreamFinding::noFrames:
        return "no-frames";
    }
    return "";
}

std::string StreamFindingWords(StreamFinding kind, int count) {
    const std::string n = count > 1 ? std::to_string(count) + " " : "";
    const std::string s = count > 1 ? "s" : "";
    switch (kind) {
    case StreamFinding::noVbrHeader:
        return "no VBR header";
    case StreamFinding::vbrHeaderFrames:
        return "wrong frame count";
    case StreamFinding::vbrHeaderBytes:
        return "wrong byte count";
    case StreamFinding::xingOnCbr:
        return "Xing on CBR";
    case StreamFinding::infoOnVbr:
        return "Info on VBR";
    case StreamFinding::twoStreams:
        return "two streams";
    case StreamFinding::resync:
        return n + "resync" + s;
    case StreamFinding::truncated:
        return "truncated";
    case StreamFinding::tailJunk:
        return "junk at the end";
    case StreamFinding::lameCrc:
        return "LAME CRC";
    case StreamFinding::frameCrc:
        return "frame CRC";
    case StreamFinding::id3InAudio:
        return n + "ID3 tag" + s + " in the audio";
    case StreamFinding::noFrames:
        return "no frames";
    }
    return std::string();
}

double StreamWalk::lengthSeconds() const {
    return sampleRate > 0 ? static_cast<double>(samples) / sampleRate : 0.0;
}

int StreamWalk::averageBitrate() const {
    const double secs = lengthSeconds();
    return secs > 0 ? static_cast<int>(frameBytes * 8 / secs / 1000 + 0.5) : 0;
}

long long StreamWalk::streamBytes() const {
    return frameBytes + (header.kind != VbrHeaderKind::none ? header.frameLength : 0);
}

bool StreamWalk::has(StreamFinding kind) const {
    return std::any_of(issues.begin(), issues.end(),
                       [kind](const StreamIssue& i) { return i.kind == kind; });
}

std::string StreamWalk::summary() const {
    if (issues.empty())
        return "OK";
    std::string out;
    for (size_t i = 0; i < issues.size();) {
        size_t j = i;
        while (j < issues.size() && issues[j].kind == issues[i].kind)
            ++j;
        out +=
            (out.empty() ? "" : "; ") + StreamFindingWords(issues[i].kind, static_cast<int>(j - i));
        i = j;
    }
    return out;
}

StreamReport ReportOfWalk(const StreamWalk& walk) {
    StreamReport r;
    r.summary = walk.summary();
    for (const StreamIssue& i : walk.issues)
        r.findings.push_back(std::string(StreamFindingName(i.kind)) + ": " + i.detail);
    r.lengthMs = static_cast<long long>(walk.lengthSeconds() * 1000);
    r.averageBitrate = walk.averageBitrate();
    r.vbr = walk.vbr();
    r.frames = walk.frames;
    r.audioHash = walk.audioHash;
    return r;
}

StreamWalk WalkStreamFd(int fd, const std::string& path, const WalkOptions& options) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw FileError::fromErrno(errno, path);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    Reader read = [fd, &path](void* data, size_t n, long long off) {
        return ReadAt(fd, data, n, off, path);
    };
    return walkWith(read, st.st_size, options);
}

StreamWalk WalkStream(const std::string& path, const WalkOptions& options) {
    UniqueFd fd = UniqueFd::openRead(path);
    return WalkStreamFd(fd.get(), path, options);
}

StreamWalk WalkStreamBytes(std::string_view file, const WalkOptions& options) {
    Reader read = [file](void* data, size_t n, long long off) -> size_t {
        if (off < 0 || off >= static_cast<long long>(file.size()))
            return 0;
        size_t k = std::min(n, file.size() - static_cast<size_t>(off));
        std::memcpy(data, file.data() + off, k);
        return k;
    };
    return walkWith(read, static_cast<long long>(file.size()), options);
}

uint16_t LameCrc16(const uint8_t* data, size_t size, uint16_t crc) {
    // CRC-16 (polynomial 0x8005, bits reflected: 0xA001), eight bytes a step ("slicing by
    // eight"): the music CRC runs over every audio byte, so the byte-a-step loop was most of
    // a check's time. tables[0] is the byte table; tables[k] advances a byte's effect k bytes.
    static const std::array<std::array<uint16_t, 256>, 8> tables = [] {
        std::array<std::array<uint16_t, 256>, 8> t{};
        for (unsigned i = 0; i < 256; ++i) {
            unsigned c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (c >> 1) ^ 0xA001 : c >> 1;
            t[0][i] = static_cast<uint16_t>(c);
        }
        for (unsigned i = 0; i < 256; ++i)
            for (size_t k = 1; k < 8; ++k)
                t[k][i] = static_cast<uint16_t>((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
        return t;
    }();
    size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= size; i += 8) {
            uint64_t v;
            std::memcpy(&v, data + i, 8);
            v ^= crc;
            crc = static_cast<uint16_t>(tables[7][v & 0xFF] ^ tables[6][(v >> 8) & 0xFF] ^
                                        tables[5][(v >> 16) & 0xFF] ^ tables[4][(v >> 24) & 0xFF] ^
                                        tables[3][(v >> 32) & 0xFF] ^ tables[2][(v >> 40) & 0xFF] ^
                                        tables[1][(v >> 48) & 0xFF] ^ tables[0][v >> 56]);
        }
    }
    for (; i < size; ++i)
        crc = static_cast<uint16_t>((crc >> 8) ^ tables[0][(crc ^ data[i]) & 0xFF]);
    return crc;
}

uint16_t MpegFrameCrc16(const uint8_t* data, size_t size, uint16_t crc) {
    for (size_t i = 0; i < size; ++i) {
        crc ^= static_cast<uint16_t>(data[i] << 8);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x8005)
                                 : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

} // namespace tavrin
