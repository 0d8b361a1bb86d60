// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/appended_tags.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/codepage.h"
#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "tags/id3v2_access.h"

namespace tavrin {

namespace {

// Sizes read from a file above these are taken as damage, not as a tag.
constexpr uint64_t kMaxApeSize = 64u * 1024 * 1024;
constexpr uint64_t kMaxMusicMatchImage = 64u * 1024 * 1024;
// Bytes asked for beyond a tag that does not fit in the given tail.
constexpr uint64_t kSlack = 16 * 1024;
// Lyrics3 v1.00 lyrics are at most 5100 bytes.
constexpr uint64_t kMaxLyrics3v1 = 5100;

uint32_t ReadLittleEndian32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

bool Starts(const uint8_t* p, const char* text) {
    return std::memcmp(p, text, std::strlen(text)) == 0;
}

// Decimal digits only; -1 otherwise.
long long Digits(const uint8_t* p, size_t n) {
    long long v = 0;
    for (size_t i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// The last bytes of a file, addressed by their offset in the file.
class Tail {
  public:
    Tail(const uint8_t* bytes, size_t size, uint64_t fileSize, size_t* needMore)
        : bytes_(bytes), size_(std::min<uint64_t>(size, fileSize)), fileSize_(fileSize),
          needMore_(needMore) {}

    // The bytes [offset, offset + n), or null when they are not among the given bytes (then
    // the number of tail bytes that would hold them is noted).
    const uint8_t* at(uint64_t offset, uint64_t n) {
        if (offset + n > fileSize_)
            return nullptr;
        uint64_t start = fileSize_ - size_;
        if (offset >= start)
            return bytes_ + (offset - start);
        missing_ = true;
        // Some bytes more, for the checks of a tag further before.
        if (needMore_)
            *needMore_ = std::max<size_t>(
                *needMore_, static_cast<size_t>(std::min(fileSize_, fileSize_ - offset + kSlack)));
        return nullptr;
    }
    // True once a tag reached before the given bytes: parsing stops there.
    bool missing() const { return missing_; }

  private:
    const uint8_t* bytes_;
    uint64_t size_;
    uint64_t fileSize_;
    size_t* needMore_;
    bool missing_ = false;
};

// APEv2 (or v1) ending at `end`: its total size, 0 when there is none.
uint64_t ApeSize(Tail& t, uint64_t end) {
    if (end < 32)
        return 0;
    const uint8_t* f = t.at(end - 32, 32);
    if (!f || !Starts(f, "APETAGEX"))
        return 0;
    uint64_t size = ReadLittleEndian32(f + 12); // items + footer
    uint32_t count = ReadLittleEndian32(f + 16);
    uint32_t flags = ReadLittleEndian32(f + 20);
    bool header = flags & 0x80000000u;
    uint64_t total = size + (header ? 32 : 0);
    if (size < 32 || size > kMaxApeSize || total > end)
        return 0;
    const uint8_t* whole = t.at(end - total, total);
    if (!whole)
        return 0;
    if (header && !Starts(whole, "APETAGEX"))
        return 0;
    // Walk the items: they must fill the space before the footer exactly.
    const uint8_t* items = whole + (header ? 32 : 0);
    size_t n = static_cast<size_t>(size - 32), pos = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (n - pos < 9)
            return 0;
        uint64_t valueSize = ReadLittleEndian32(items + pos);
        pos += 8;
        const void* nul = std::memchr(items + pos, 0, n - pos);
        if (!nul)
            return 0;
        pos = static_cast<size_t>(static_cast<const uint8_t*>(nul) - items) + 1;
        if (valueSize > n - pos)
            return 0;
        pos += static_cast<size_t>(valueSize);
    }
    if (pos != n)
        return 0;
    return total;
}

// Lyrics3 v2.00 ending at `end`: its size (0 when none) and its LYR field.
uint64_t Lyrics3v2Size(Tail& t, uint64_t end, std::string* lyrics) {
    if (end < 15 + 11)
        return 0;
    const uint8_t* f = t.at(end - 15, 15);
    if (!f || !Starts(f + 6, "LYRICS200"))
        return 0;
    long long size = Digits(f, 6); // from "LYRICSBEGIN" to the size field
    if (size < 11 || uint64_t(size) + 15 > end)
        return 0;
    uint64_t start = end - 15 - uint64_t(size);
    const uint8_t* p = t.at(start, uint64_t(size));
    if (!p || !Starts(p, "LYRICSBEGIN"))
        return 0;
    // Fields: a 3-letter id, a 5-digit size, the data.
    size_t pos = 11, n = static_cast<size_t>(size);
    while (n - pos >= 8) {
        long long len = Digits(p + pos + 3, 5);
        if (len < 0 || uint64_t(len) > n - pos - 8)
            break;
        if (Starts(p + pos, "LYR") && lyrics->empty())
            lyrics->assign(reinterpret_cast<const char*>(p + pos + 8), static_cast<size_t>(len));
        pos += 8 + static_cast<size_t>(len);
    }
    return uint64_t(size) + 15;
}

// Lyrics3 v1.00 ending at `end`: "LYRICSBEGIN", up to 5100 bytes of lyrics, "LYRICSEND".
uint64_t Lyrics3v1Size(Tail& t, uint64_t end, std::string* lyrics) {
    if (end < 9 + 11)
        return 0;
    const uint8_t* f = t.at(end - 9, 9);
    if (!f || !Starts(f, "LYRICSEND"))
        return 0;
    uint64_t span = std::min<uint64_t>(end - 9, kMaxLyrics3v1 + 11);
    uint64_t from = end - 9 - span;
    const uint8_t* p = t.at(from, span);
    if (!p)
        return 0;
    static const char kBegin[] = "LYRICSBEGIN";
    const uint8_t* hit = std::search(p, p + span, kBegin, kBegin + 11);
    if (hit == p + span)
        return 0;
    uint64_t start = from + uint64_t(hit - p);
    if (lyrics->empty())
        lyrics->assign(reinterpret_cast<const char*>(hit + 11),
                       static_cast<size_t>(end - 9 - start - 11));
    return end - start;
}

// MusicMatch ending at `end`: [header 256] image extension (4), image (4 + size), unused (4),
// version section (256, starting "18273645"), meta-data, data offsets (20), footer (48,
// starting "Brava Software Inc.").
uint64_t MusicMatchSize(Tail& t, uint64_t end) {
    if (end < 48 + 20 + 256 + 7868)
        return 0;
    const uint8_t* f = t.at(end - 48, 48);
    if (!f || !Starts(f, "Brava Software Inc."))
        return 0;
    const uint8_t* offsets = t.at(end - 68, 20);
    if (!offsets)
        return 0;
    uint32_t imageExtOffset = ReadLittleEndian32(offsets);
    uint32_t versionOffset = ReadLittleEndian32(offsets + 12);
    // The meta-data section has one of four sizes; the version section before it tells which.
    uint64_t versionStart = 0;
    for (uint64_t meta : {7868u, 7936u, 8004u, 8132u}) {
        if (end < 68 + meta + 256)
            break;
        uint64_t at = end - 68 - meta - 256;
        const uint8_t* v = t.at(at, 8);
        if (t.missing())
            return 0;
        if (v && Starts(v, "18273645")) {
            versionStart = at;
            break;
        }
    }
    if (versionStart == 0)
        return 0;
    // Image extension, image and unused bytes: the offsets are often shifted as a whole, but
    // their difference holds.
    if (versionOffset < imageExtOffset)
        return 0;
    uint64_t imageBlock = versionOffset - imageExtOffset;
    if (imageBlock < 12 || imageBlock > kMaxMusicMatchImage + 12 || imageBlock > versionStart)
        return 0;
    uint64_t start = versionStart - imageBlock;
    if (start >= 256) {
        const uint8_t* h = t.at(start - 256, 8);
        if (t.missing())
            return 0;
        if (h && Starts(h, "18273645"))
            start -= 256;
    }
    return end - start;
}

// An appended ID3v2 tag ending at `end`: header "ID3", frames, footer "3DI" (only ID3v2.4
// has a footer); its size, 0 when there is none.
uint64_t AppendedId3v2Size(Tail& t, uint64_t end) {
    if (end < 20)
        return 0;
    const uint8_t* f = t.at(end - 10, 10);
    if (!f || !Starts(f, "3DI") || f[3] != 4 || f[4] == 0xFF || !(f[5] & 0x10))
        return 0;
    uint64_t body = 0;
    for (int i = 6; i < 10; ++i) {
        if (f[i] & 0x80)
            return 0;
        body = (body << 7) | f[i];
    }
    const uint64_t total = body + 20;
    if (total > end)
        return 0;
    const uint8_t* h = t.at(end - total, 10);
    if (!h || !Starts(h, "ID3") || std::memcmp(h + 3, f + 3, 7) != 0)
        return 0;
    return total;
}

} // namespace

AppendedTags ParseAppendedTags(const uint8_t* tail, size_t size, uint64_t fileSize,
                               size_t* needMore) {
    if (needMore)
        *needMore = 0;
    AppendedTags r;
    Tail t(tail, size, fileSize, needMore);
    uint64_t end = fileSize;
    std::string lyrics;

    if (end >= 128) {
        const uint8_t* p = t.at(end - 128, 3);
        if (p && Starts(p, "TAG")) {
            r.id3v1 = true;
            end -= 128;
            r.parts.push_back({AppendedKind::id3v1, end, 128});
        }
    }
    // The other tags may follow each other in any order before the trailer.
    for (;;) {
        uint64_t n = 0;
        AppendedKind kind = AppendedKind::lyrics3;
        if ((n = Lyrics3v2Size(t, end, &lyrics)) || t.missing()) {
            r.lyrics3 = r.lyrics3 || n;
        } else if ((n = Lyrics3v1Size(t, end, &lyrics)) || t.missing()) {
            r.lyrics3 = r.lyrics3 || n;
        } else if ((n = ApeSize(t, end)) || t.missing()) {
            kind = AppendedKind::ape;
            r.ape = r.ape || n;
        } else if ((n = MusicMatchSize(t, end)) || t.missing()) {
            kind = AppendedKind::musicMatch;
            r.musicMatch = r.musicMatch || n;
        } else if ((n = AppendedId3v2Size(t, end)) || t.missing()) {
            kind = AppendedKind::id3v2;
            r.id3v2 = r.id3v2 || n;
        }
        if (n == 0 || t.missing())
            break;
        end -= n;
        r.parts.push_back({kind, end, n});
    }
    std::reverse(r.parts.begin(), r.parts.end());
    r.size = fileSize - end;
    r.lyrics = Id3v1Decode(lyrics);
    return r;
}

AppendedTags ReadAppendedTags(int fd, uint64_t fileSize, const std::string& path) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(fileSize, 64 * 1024));
    std::vector<uint8_t> buf;
    for (int round = 0; round < 8; ++round) {
        buf.resize(want);
        size_t got = ReadAt(fd, buf.data(), want, static_cast<long long>(fileSize - want), path);
        if (got != want)
            throw FileError::endOfFile(path);
        size_t need = 0;
        AppendedTags r = ParseAppendedTags(buf.data(), buf.size(), fileSize, &need);
        if (need <= want)
            return r;
        want = static_cast<size_t>(std::min<uint64_t>(need, fileSize));
    }
    return ParseAppendedTags(buf.data(), buf.size(), fileSize, nullptr);
}

AppendedTags ReadAppendedTags(const std::string& path) {
    UniqueFd fd = UniqueFd::openRead(path);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        throw FileError::fromErrno(errno, path);
    return ReadAppendedTags(fd.get(), static_cast<uint64_t>(st.st_size), path);
}

} // namespace tavrin
