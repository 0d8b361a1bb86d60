// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/id3v2_frame_walk.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

#include "tags/mpeg_frame_header.h"

namespace tavrin {

namespace {

uint32_t ReadBigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// v2.4 sizes are synchsafe; a size with a byte above 0x7F was written plain by a careless
// writer and is read plain (as TagLib reads it, so both agree on the frame boundaries).
uint32_t ReadV4Size(const uint8_t* p) {
    if ((p[0] | p[1] | p[2] | p[3]) & 0x80)
        return ReadBigEndian32(p);
    return ReadSynchsafe(p);
}

bool IsIdChar(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Removes the 0x00 that unsynchronisation put after every 0xFF.
std::vector<uint8_t> Resynchronise(const uint8_t* p, size_t n) {
    std::vector<uint8_t> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        out.push_back(p[i]);
        if (p[i] == 0xFF && i + 1 < n && p[i + 1] == 0x00)
            ++i;
    }
    return out;
}

// True when the zlib stream inflates to more than `limit` bytes (counted, never kept).
bool InflatesBeyond(const uint8_t* data, size_t size, uint64_t limit) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return false;
    std::vector<uint8_t> scratch(64 * 1024);
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(std::min<size_t>(size, UINT32_MAX));
    uint64_t total = 0;
    bool beyond = false;
    for (;;) {
        zs.next_out = scratch.data();
        zs.avail_out = static_cast<uInt>(scratch.size());
        int rc = inflate(&zs, Z_NO_FLUSH);
        total += scratch.size() - zs.avail_out;
        if (total > limit) {
            beyond = true;
            break;
        }
        if (rc != Z_OK)
            break; // end of stream, or a damaged stream (TagLib then reads nothing)
        if (zs.avail_in == 0 && zs.avail_out != 0)
            break;
    }
    inflateEnd(&zs);
    return beyond;
}

// Marks compressed frames whose declared or real inflated size is too large.
void CheckCompression(int version, const uint8_t* frame, Id3v2RawFrame& f) {
    const uint8_t* data = frame + f.headerSize;
    size_t n = f.dataSize;
    std::vector<uint8_t> decoded;
    if (version == 4 && (f.flags & 0x0002)) { // frame unsynchronised: undo it first
        decoded = Resynchronise(data, n);
        data = decoded.data();
        n = decoded.size();
    }
    if (n < 4) // no room for the declared size: TagLib reads such a frame as empty
        return;
    uint64_t declared = version == 4 ? ReadV4Size(data) : ReadBigEndian32(data);
    if (declared > kMaxInflatedFrameSize || InflatesBeyond(data + 4, n - 4, kMaxInflatedFrameSize))
        f.bomb = true;
}

} // namespace

uint32_t ReadSynchsafe(const uint8_t* p) {
    return (uint32_t(p[0] & 0x7F) << 21) | (uint32_t(p[1] & 0x7F) << 14) |
           (uint32_t(p[2] & 0x7F) << 7) | (p[3] & 0x7F);
}

void WriteSynchsafe(uint8_t* p, uint32_t value) {
    p[0] = static_cast<uint8_t>((value >> 21) & 0x7F);
    p[1] = static_cast<uint8_t>((value >> 14) & 0x7F);
    p[2] = static_cast<uint8_t>((value >> 7) & 0x7F);
    p[3] = static_cast<uint8_t>(value & 0x7F);
}

uint64_t Id3v2CompleteSize(const uint8_t* head, size_t size) {
    if (!head || size < 10)
        return 0;
    if (head[0] != 'I' || head[1] != 'D' || head[2] != '3')
        return 0;
    if (head[3] < 2 || head[3] > 4 || head[4] == 0xFF)
        return 0;
    if ((head[6] | head[7] | head[8] | head[9]) & 0x80)
        return 0;
    uint64_t total = 10 + uint64_t(ReadSynchsafe(head + 6));
    if (head[3] == 4 && (head[5] & 0x10))
        total += 10; // footer
    return total;
}

std::vector<uint8_t> Id3v2Image::normalisedHeader() const {
    std::vector<uint8_t> h(10, 0);
    h[0] = 'I';
    h[1] = 'D';
    h[2] = '3';
    h[3] = static_cast<uint8_t>(version);
    h[4] = 0;
    h[5] = version == 4 ? static_cast<uint8_t>(flags & 0x80) : 0;
    WriteSynchsafe(h.data() + 6, static_cast<uint32_t>(bodySize()));
    return h;
}

namespace {

bool IsFrameId(const uint8_t* p) {
    return IsIdChar(p[0]) && IsIdChar(p[1]) && IsIdChar(p[2]) && IsIdChar(p[3]);
}

// Where a v2.4 frame of `dataSize` bytes at `pos` would end: true when that is the end of the
// body, the start of another frame id, or padding that runs to the end of the body.
bool LandsOnFrameOrPadding(const uint8_t* b, size_t bodyLen, size_t pos, uint64_t dataSize) {
    const uint64_t next = uint64_t(pos) + 10 + dataSize;
    if (next > bodyLen)
        return false;
    if (next == bodyLen)
        return true;
    if (bodyLen - next >= 4 && IsFrameId(b + next))
        return true;
    return std::all_of(b + next, b + bodyLen, [](uint8_t c) { return c == 0; });
}

// The size of the v2.4 frame whose header is at `pos`. Sizes are synchsafe, but a common
// writer bug stores them as plain 32-bit integers. Like TagLib: a size whose synchsafe
// reading does not end on the next frame (or the padding, or the end of the tag) while its
// plain reading does is plain.
uint32_t V4FrameSize(const uint8_t* b, size_t bodyLen, size_t pos) {
    const uint8_t* sizeBytes = b + pos + 4;
    const uint32_t synchsafe = ReadV4Size(sizeBytes);
    const uint32_t asInteger = ReadBigEndian32(sizeBytes);
    if (synchsafe == asInteger || LandsOnFrameOrPadding(b, bodyLen, pos, synchsafe))
        return synchsafe;
    if (LandsOnFrameOrPadding(b, bodyLen, pos, asInteger))
        return asInteger;
    return synchsafe;
}

// True when the four bytes are `value` written synchsafe. A v2.4 size read otherwise was
// stored plain: a size with a byte above 0x7F, or one whose plain reading was taken.
bool IsSynchsafeOf(const uint8_t* p, uint32_t value) {
    uint8_t expected[4];
    WriteSynchsafe(expected, value);
    return std::memcmp(p, expected, 4) == 0;
}

// The number of stored bytes that resynchronise into the first `decodedCount` bytes.
size_t StoredLength(const uint8_t* p, size_t n, size_t decodedCount) {
    size_t i = 0;
    for (size_t out = 0; i < n && out < decodedCount; ++out, ++i) {
        if (p[i] == 0xFF && i + 1 < n && p[i + 1] == 0x00)
            ++i;
    }
    return i;
}

// Walks a tag whose body (after the 10-byte header) is taken to be `bodyDeclared` bytes long
// and which occupies `completeSize` bytes of the file.
Id3v2Image WalkBody(const uint8_t* tag, size_t size, uint64_t bodyDeclared, uint64_t completeSize) {
    Id3v2Image img;
    img.version = tag[3];
    img.flags = tag[5];
    img.completeSize = completeSize;

    // The body as given: the declared size, cut to the bytes present.
    size_t avail = size - 10;
    size_t bodySize = static_cast<size_t>(std::min<uint64_t>(bodyDeclared, avail));
    const uint8_t* body = tag + 10;

    if (img.version < 4 && (img.flags & 0x80)) {
        img.decoded = Resynchronise(body, bodySize);
        img.owned = true;
        img.bodyLen = img.decoded.size();
    } else {
        img.external = body;
        img.bodyLen = bodySize;
    }

    if (img.version == 2 && (img.flags & 0x40)) {
        // ID3v2.2 "compression" has no defined scheme: nothing in the tag can be read.
        img.unreadable = true;
        img.junk = std::any_of(img.bodyData(), img.bodyData() + img.bodySize(),
                               [](uint8_t b) { return b != 0; });
        return img;
    }

    // Drop the extended header (v2.3: size excludes its own 4 bytes; v2.4: synchsafe, includes).
    // Some writers set the flag with no extended header: a frame id where its size would be
    // means the frames start right after the tag header (as TagLib and mutagen read them).
    if (img.version >= 3 && (img.flags & 0x40) && img.bodySize() >= 4) {
        const uint8_t* e = img.bodyData();
        uint64_t ext =
            img.version == 3 ? 4 + uint64_t(ReadBigEndian32(e)) : uint64_t(ReadSynchsafe(e));
        if (IsFrameId(e)) {
            img.extendedHeaderMissing = true;
        } else if (ext >= 4 && ext <= img.bodySize()) {
            img.bodyBegin = static_cast<size_t>(ext);
            img.bodyLen -= static_cast<size_t>(ext);
        } else {
            // An extended header larger than the tag: nothing can be read, nothing rewritten.
            img.unreadable = true;
            img.junk = true;
            img.bodyLen = 0;
            return img;
        }
    }

    const size_t headerSize = img.version == 2 ? 6 : 10;
    const size_t idSize = img.version == 2 ? 3 : 4;
    const uint8_t* b = img.bodyData();
    const size_t bodyLen = img.bodySize();
    // Offsets of the v2.4 frames whose size was stored plain. Readers take one rule for the
    // whole tag (mutagen: synchsafe or plain for every frame), so a tag written with some
    // sizes plain and others synchsafe loses frames: every such size is rewritten below.
    std::vector<size_t> plainSized;
    size_t pos = 0;
    while (pos < bodyLen) {
        if (b[pos] == 0)
            break; // padding
        if (bodyLen - pos < headerSize)
            break;
        const uint8_t* h = b + pos;
        Id3v2RawFrame f;
        f.id.assign(reinterpret_cast<const char*>(h), idSize);
        f.offset = pos;
        f.headerSize = headerSize;
        if (img.version == 2) {
            f.dataSize = (size_t(h[3]) << 16) | (size_t(h[4]) << 8) | h[5];
            f.validId = IsIdChar(h[0]) && IsIdChar(h[1]) && IsIdChar(h[2]);
        } else {
            f.dataSize = img.version == 3 ? ReadBigEndian32(h + 4) : V4FrameSize(b, bodyLen, pos);
            f.flags = static_cast<uint16_t>((h[8] << 8) | h[9]);
            bool three = IsIdChar(h[0]) && IsIdChar(h[1]) && IsIdChar(h[2]);
            // An ID3v2.2 id in a v2.3 tag ("TT2\0", written by some players) is read too.
            f.validId = three && (IsIdChar(h[3]) || (img.version == 3 && h[3] == 0));
        }
        if (f.dataSize > bodyLen - pos - headerSize)
            break; // runs past the tag: not a frame
        if (f.dataSize == 0) {
            pos += headerSize; // an empty frame holds nothing; TagLib would stop here
            continue;
        }
        if (img.version == 4 && !IsSynchsafeOf(h + 4, static_cast<uint32_t>(f.dataSize)))
            plainSized.push_back(pos);
        if (img.version == 3) {
            f.compressed = f.flags & 0x0080;
            f.encrypted = f.flags & 0x0040;
        } else if (img.version == 4) {
            f.compressed = f.flags & 0x0008;
            f.encrypted = f.flags & 0x0004;
        }
        if (f.compressed && !f.encrypted)
            CheckCompression(img.version, h, f);
        img.frames.push_back(f);
        pos += f.totalSize();
    }
    img.framesEnd = pos;
    img.junk = std::any_of(b + pos, b + bodyLen, [](uint8_t c) { return c != 0; });
    if (img.junk) {
        // Keep the unreadable rest as it is, so a rewrite does not lose it.
        Id3v2RawFrame rest;
        rest.id.clear();
        rest.offset = pos;
        rest.headerSize = 0;
        rest.dataSize = bodyLen - pos;
        // Trailing zero bytes are padding, not part of the rest.
        while (rest.dataSize > 0 && b[pos + rest.dataSize - 1] == 0)
            --rest.dataSize;
        img.frames.push_back(rest);
    }
    if (!plainSized.empty()) {
        // The frames as they must be written: the same bytes with synchsafe sizes.
        if (!img.owned) {
            img.decoded.assign(img.external, img.external + img.bodyBegin + img.bodyLen);
            img.owned = true;
        }
        for (const Id3v2RawFrame& f : img.frames)
            if (std::find(plainSized.begin(), plainSized.end(), f.offset) != plainSized.end())
                WriteSynchsafe(img.decoded.data() + img.bodyBegin + f.offset + 4,
                               static_cast<uint32_t>(f.dataSize));
        img.plainFrameSizes = true;
    }
    return img;
}

} // namespace

Id3v2Image WalkId3v2Tag(const uint8_t* tag, size_t size) {
    const uint64_t complete = Id3v2CompleteSize(tag, size);
    if (complete == 0)
        return Id3v2Image();
    const uint64_t declared = ReadSynchsafe(tag + 6);
    Id3v2Image img = WalkBody(tag, size, declared, complete);
    if (!img.junk || img.unreadable || size < 10 + declared)
        return img;
    // A declared size that runs into the audio (a writer that counted the header, or worse):
    // where MPEG frames start after the tag's frames and run on, frame after frame, past the
    // declared end, the audio starts and the tag ends. Frames that stop inside the tag are
    // bytes of the tag.
    size_t from = img.bodyBegin + img.framesEnd;
    if (img.version < 4 && (img.flags & 0x80))
        from = StoredLength(tag + 10, static_cast<size_t>(declared), from);
    for (size_t at = 10 + from; at < 10 + declared; ++at) {
        const void* ff = std::memchr(tag + at, 0xFF, static_cast<size_t>(10 + declared - at));
        if (!ff)
            break;
        at = static_cast<size_t>(static_cast<const uint8_t*>(ff) - tag);
        if (MpegFramesRunPast(tag + at, size - at, static_cast<size_t>(10 + declared - at))) {
            Id3v2Image cut = WalkBody(tag, size, at - 10, at);
            cut.audioInside = true;
            return cut;
        }
    }
    return img;
}

uint64_t Id3v2TagExtent(const uint8_t* bytes, size_t size) {
    const uint64_t complete = Id3v2CompleteSize(bytes, size);
    if (complete == 0 || size < complete)
        return complete;
    return WalkId3v2Tag(bytes, size).completeSize;
}

} // namespace tavrin
