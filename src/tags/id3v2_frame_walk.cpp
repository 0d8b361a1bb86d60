#include "tags/id3v2_frame_walk.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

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

Id3v2Image WalkId3v2Tag(const uint8_t* tag, size_t size) {
    Id3v2Image img;
    uint64_t complete = Id3v2CompleteSize(tag, size);
    if (complete == 0)
        return img;
    img.version = tag[3];
    img.flags = tag[5];
    img.completeSize = complete;

    // The body as given: the declared size, cut to the bytes present.
    uint64_t declared = ReadSynchsafe(tag + 6);
    size_t avail = size - 10;
    size_t bodySize = static_cast<size_t>(std::min<uint64_t>(declared, avail));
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
    if (img.version >= 3 && (img.flags & 0x40) && img.bodySize() >= 4) {
        uint64_t ext = img.version == 3 ? 4 + uint64_t(ReadBigEndian32(img.bodyData()))
                                        : uint64_t(ReadSynchsafe(img.bodyData()));
        if (ext >= 4 && ext <= img.bodySize()) {
            img.bodyBegin = static_cast<size_t>(ext);
            img.bodyLen -= static_cast<size_t>(ext);
        } else {
            img.bodyLen = 0; // an extended header larger than the tag: nothing readable
        }
    }

    const size_t headerSize = img.version == 2 ? 6 : 10;
    const size_t idSize = img.version == 2 ? 3 : 4;
    const uint8_t* b = img.bodyData();
    const size_t bodyLen = img.bodySize();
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
            f.dataSize = img.version == 3 ? ReadBigEndian32(h + 4) : ReadV4Size(h + 4);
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
    return img;
}

} // namespace tavrin
