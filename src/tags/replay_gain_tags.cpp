// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/replay_gain_tags.h"

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/ascii.h"
#include "platform/file_ops.h"
#include "tags/id3v2_access.h"
#include "tags/mpeg_frame_header.h"

namespace tavrin {
namespace {

// The ASCII characters of one text of a frame in `encoding` (others become '?'), from `p` up
// to its terminator; `p` moves past the terminator.
std::string AsciiText(uint8_t encoding, const uint8_t*& p, const uint8_t* end) {
    std::string out;
    if (encoding == 1 || encoding == 2) {
        bool bigEndian = encoding == 2;
        if (encoding == 1 && end - p >= 2) {
            if (p[0] == 0xFE && p[1] == 0xFF) {
                bigEndian = true;
                p += 2;
            } else if (p[0] == 0xFF && p[1] == 0xFE) {
                p += 2;
            }
        }
        while (end - p >= 2) {
            const unsigned unit = bigEndian ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
            p += 2;
            if (unit == 0)
                return out;
            out += unit < 0x80 ? char(unit) : '?';
        }
        p = end;
        return out;
    }
    while (p < end) {
        const uint8_t c = *p++;
        if (c == 0)
            return out;
        out += c < 0x80 ? char(c) : '?';
    }
    return out;
}

void Take(int32_t value, GainSource from, int32_t& to, GainSource& toFrom) {
    if (toFrom != GainSource::none)
        return;
    to = value;
    toFrom = from;
}

// A user text's description and value.
void ReadUserText(const uint8_t* data, size_t size, ReplayGainShown& out) {
    if (size < 2)
        return;
    const uint8_t* p = data + 1;
    const uint8_t* end = data + size;
    const std::string description = AsciiText(data[0], p, end);
    const bool track = EqualsIgnoringAsciiCase(description, "REPLAYGAIN_TRACK_GAIN");
    const bool album = EqualsIgnoringAsciiCase(description, "REPLAYGAIN_ALBUM_GAIN");
    if (!track && !album)
        return;
    int32_t gain = 0;
    if (!ParseGainText(AsciiText(data[0], p, end), gain))
        return;
    if (track)
        Take(gain, GainSource::txxx, out.track, out.trackFrom);
    else
        Take(gain, GainSource::txxx, out.album, out.albumFrom);
}

// An RVA2 frame: identification, then channels (type, adjustment, peak bits, peak).
void ReadRelativeVolume(const uint8_t* data, size_t size, ReplayGainShown& out) {
    const uint8_t* p = data;
    const uint8_t* end = data + size;
    const std::string identification = AsciiText(0, p, end);
    bool found = false;
    int16_t adjustment = 0;
    while (end - p >= 4) {
        const uint8_t type = p[0];
        const auto value = int16_t(uint16_t(p[1] << 8 | p[2]));
        const size_t peakBytes = (size_t(p[3]) + 7) / 8;
        p += 4;
        if (size_t(end - p) < peakBytes)
            break;
        p += peakBytes;
        if (!found || type == 1) { // the master volume, else the first channel
            adjustment = value;
            found = true;
        }
        if (type == 1)
            break;
    }
    if (!found)
        return;
    const auto gain = int32_t(std::lround(adjustment * 100.0 / 512.0));
    if (EqualsIgnoringAsciiCase(identification, "album"))
        Take(gain, GainSource::rva2, out.album, out.albumFrom);
    else
        Take(gain, GainSource::rva2, out.track, out.trackFrom);
}

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Calls `item(key, value)` for each item of the APEv2 tag among `tags` within the tail bytes.
template <class Fn>
void ForEachApeItem(const uint8_t* tail, size_t size, uint64_t fileSize, const AppendedTags& tags,
                    Fn&& item) {
    if (fileSize < size)
        return;
    const uint64_t tailStart = fileSize - size;
    for (const AppendedPart& part : tags.parts) {
        if (part.kind != AppendedKind::ape || part.size < 32 || part.offset < tailStart ||
            part.offset + part.size > fileSize)
            continue;
        const uint8_t* begin = tail + (part.offset - tailStart);
        const uint8_t* footer = begin + part.size - 32;
        if (std::memcmp(footer, "APETAGEX", 8) != 0)
            continue;
        const uint32_t tagSize = Le32(footer + 12); // items and footer
        const uint32_t count = Le32(footer + 16);
        if (tagSize < 32 || tagSize > part.size)
            continue;
        const uint8_t* p = footer - (tagSize - 32);
        for (uint32_t i = 0; i < count && footer - p >= 9; ++i) {
            const uint32_t valueSize = Le32(p);
            const uint8_t* key = p + 8;
            const void* nul = std::memchr(key, 0, size_t(footer - key));
            if (!nul)
                break;
            const auto* value = static_cast<const uint8_t*>(nul) + 1;
            if (size_t(footer - value) < valueSize)
                break;
            item(std::string_view(reinterpret_cast<const char*>(key),
                                  size_t(static_cast<const uint8_t*>(nul) - key)),
                 std::string_view(reinterpret_cast<const char*>(value), valueSize));
            p = value + valueSize;
        }
    }
}

// A LAME header field: name code (bits 15-13: 1 track, 2 album), originator (12-10), sign
// (9) and the value in tenths of a dB (8-0).
void ReadLameField(const uint8_t* p, ReplayGainShown& out) {
    const unsigned field = unsigned(p[0]) << 8 | p[1];
    const unsigned name = field >> 13;
    const unsigned originator = (field >> 10) & 7;
    if (originator == 0 || (name != 1 && name != 2))
        return;
    int32_t gain = int32_t(field & 0x1FF) * 10;
    if (field & 0x200)
        gain = -gain;
    if (name == 1)
        Take(gain, GainSource::lame, out.track, out.trackFrom);
    else
        Take(gain, GainSource::lame, out.album, out.albumFrom);
}

} // namespace

void ReadId3v2ReplayGain(const Id3v2Image& img, ReplayGainShown& out) {
    if (img.version == 0 || img.tagUnsync())
        return;
    // The TXXX frames first: their values win over those of RVA2 wherever these stand.
    for (const bool users : {true, false})
        for (const Id3v2RawFrame& f : img.frames) {
            const bool user = f.id == "TXXX" || (img.version == 2 && f.id == "TXX");
            const bool volume = f.id == "RVA2";
            if ((users ? !user : !volume) || (f.flags & 0x00FF) || !f.parseable() ||
                f.offset + f.totalSize() > img.bodySize())
                continue;
            const uint8_t* data = img.frameBytes(f) + f.headerSize;
            if (user)
                ReadUserText(data, f.dataSize, out);
            else
                ReadRelativeVolume(data, f.dataSize, out);
        }
}

void ReadApeReplayGain(const uint8_t* tail, size_t size, uint64_t fileSize,
                       const AppendedTags& tags, ReplayGainShown& out) {
    if (!tags.ape)
        return;
    ForEachApeItem(tail, size, fileSize, tags, [&](std::string_view key, std::string_view value) {
        int32_t gain = 0;
        if (EqualsIgnoringAsciiCase(key, "REPLAYGAIN_TRACK_GAIN") && ParseGainText(value, gain))
            Take(gain, GainSource::ape, out.track, out.trackFrom);
        else if (EqualsIgnoringAsciiCase(key, "REPLAYGAIN_ALBUM_GAIN") &&
                 ParseGainText(value, gain))
            Take(gain, GainSource::ape, out.album, out.albumFrom);
    });
}

bool ApeHasMp3GainUndo(const uint8_t* tail, size_t size, uint64_t fileSize,
                       const AppendedTags& tags) {
    bool found = false;
    if (tags.ape)
        ForEachApeItem(tail, size, fileSize, tags, [&](std::string_view key, std::string_view) {
            found = found || EqualsIgnoringAsciiCase(key, "MP3GAIN_UNDO") ||
                    EqualsIgnoringAsciiCase(key, "MP3GAIN_MINMAX");
        });
    return found;
}

bool HasMp3GainUndo(const std::string& path) {
    UniqueFd fd = UniqueFd::openRead(path);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        throw FileError::fromErrno(errno, path);
    const auto fileSize = static_cast<uint64_t>(st.st_size);
    const AppendedTags tags = ReadAppendedTags(fd.get(), fileSize, path);
    if (!tags.ape || tags.size == 0 || tags.size > fileSize)
        return false;
    std::vector<uint8_t> tail(static_cast<size_t>(tags.size));
    tail.resize(ReadAt(fd.get(), tail.data(), tail.size(),
                       static_cast<long long>(fileSize - tags.size), path));
    return tail.size() == tags.size && ApeHasMp3GainUndo(tail.data(), tail.size(), fileSize, tags);
}

void ReadLameReplayGain(const uint8_t* frame, size_t size, ReplayGainShown& out) {
    if (size < 4)
        return;
    const uint32_t h =
        uint32_t(frame[0]) << 24 | uint32_t(frame[1]) << 16 | uint32_t(frame[2]) << 8 | frame[3];
    if (!IsValidMpegHeader(h) || MpegLayerNumber(h) != 3)
        return;
    const bool mono = ((h >> 6) & 3) == 3;
    const bool mpeg1 = MpegVersionNumber(h) == 1.0;
    const size_t sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    const size_t xing = 4 + ((h & 0x10000) ? 0 : 2) + sideInfo;
    if (size < xing + 8)
        return;
    const uint8_t* x = frame + xing;
    if (std::memcmp(x, "Xing", 4) != 0 && std::memcmp(x, "Info", 4) != 0)
        return;
    const uint32_t flags = uint32_t(x[4]) << 24 | uint32_t(x[5]) << 16 | uint32_t(x[6]) << 8 | x[7];
    size_t lame = xing + 8 + ((flags & 1) ? 4 : 0) + ((flags & 2) ? 4 : 0) +
                  ((flags & 4) ? 100 : 0) + ((flags & 8) ? 4 : 0);
    // The encoder's name (9 bytes), revision and method, lowpass, peak (4), then the fields.
    if (size < lame + 19 || std::memcmp(frame + lame, "LAME", 4) != 0)
        return;
    ReadLameField(frame + lame + 15, out);
    ReadLameField(frame + lame + 17, out);
}

void ReadFileReplayGain(const std::string& path, long long headerPosition, ReplayGainShown& out) {
    UniqueFd fd = UniqueFd::openRead(path);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        throw FileError::fromErrno(errno, path);
    const auto fileSize = static_cast<uint64_t>(st.st_size);
    const AppendedTags tags = ReadAppendedTags(fd.get(), fileSize, path);
    if (tags.ape && tags.size > 0 && tags.size <= fileSize) {
        std::vector<uint8_t> tail(static_cast<size_t>(tags.size));
        tail.resize(ReadAt(fd.get(), tail.data(), tail.size(),
                           static_cast<long long>(fileSize - tags.size), path));
        if (tail.size() == tags.size)
            ReadApeReplayGain(tail.data(), tail.size(), fileSize, tags, out);
    }
    if (headerPosition >= 0 && static_cast<uint64_t>(headerPosition) < fileSize) {
        std::vector<uint8_t> frame(kMaxMpegFrameLength);
        frame.resize(ReadAt(fd.get(), frame.data(), frame.size(), headerPosition, path));
        ReadLameReplayGain(frame.data(), frame.size(), out);
    }
}

std::vector<ReplayGainText> ReadReplayGainTexts(const std::string& path) {
    std::vector<ReplayGainText> found;
    const uint64_t size = PrependedTagSize(path);
    if (size == 0)
        return found;
    UniqueFd fd = UniqueFd::openRead(path);
    std::vector<uint8_t> tag(static_cast<size_t>(size));
    tag.resize(ReadAt(fd.get(), tag.data(), tag.size(), 0, path));
    const Id3v2Image img = WalkId3v2Tag(tag.data(), tag.size());
    if (img.version == 0 || img.tagUnsync())
        return found;
    for (const Id3v2RawFrame& f : img.frames) {
        const bool volume = f.id == "RVA2";
        if ((f.id != "TXXX" && !volume && !(img.version == 2 && f.id == "TXX")) ||
            (f.flags & 0x00FF) || !f.parseable() || f.offset + f.totalSize() > img.bodySize() ||
            f.dataSize < 2)
            continue;
        const uint8_t* data = img.frameBytes(f) + f.headerSize;
        if (volume) {
            const uint8_t* p = data;
            ReplayGainText text;
            text.description = "RVA2 " + AsciiText(0, p, data + f.dataSize);
            ReplayGainShown gain;
            ReadRelativeVolume(data, f.dataSize, gain);
            text.value = gain.trackFrom != GainSource::none
                             ? GainColumnText(gain.track, GainSource::txxx)
                             : GainColumnText(gain.album, GainSource::txxx);
            found.push_back(std::move(text));
            continue;
        }
        const uint8_t* p = data + 1;
        const uint8_t* end = data + f.dataSize;
        ReplayGainText text;
        text.description = AsciiText(data[0], p, end);
        if (text.description.size() < 11 ||
            !EqualsIgnoringAsciiCase(std::string_view(text.description).substr(0, 11),
                                     "REPLAYGAIN_"))
            continue;
        text.value = AsciiText(data[0], p, end);
        found.push_back(std::move(text));
    }
    return found;
}

bool ParseGainText(std::string_view text, int32_t& hundredths) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    double value = 0;
    bool digits = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 1e6) {
        value = value * 10 + (text[i++] - '0');
        digits = true;
    }
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        ++i;
        double scale = 0.1;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            value += (text[i++] - '0') * scale;
            scale /= 10;
            digits = true;
        }
    }
    if (!digits || value > 1000)
        return false;
    while (i < text.size() && text[i] == ' ')
        ++i;
    const std::string_view rest = text.substr(i);
    if (!rest.empty() && !EqualsIgnoringAsciiCase(rest, "dB"))
        return false;
    hundredths = int32_t(std::lround((negative ? -value : value) * 100));
    return true;
}

std::string GainColumnText(int32_t hundredths, GainSource from) {
    if (from == GainSource::none)
        return std::string();
    const int32_t magnitude = hundredths < 0 ? -hundredths : hundredths;
    std::string text = hundredths < 0 ? "-" : "+";
    text += std::to_string(magnitude / 100) + ".";
    text += char('0' + magnitude % 100 / 10);
    text += char('0' + magnitude % 10);
    text += " dB";
    switch (from) {
    case GainSource::rva2:
        return text + " (RVA2)";
    case GainSource::ape:
        return text + " (APEv2)";
    case GainSource::lame:
        return text + " (LAME)";
    default:
        return text;
    }
}

} // namespace tavrin
