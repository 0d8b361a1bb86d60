// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tavrin's own walk over the frame headers of an ID3v2 tag image. TagLib is never trusted with
// a size it has not been checked for: the walk finds every frame (10-byte headers, 6 in
// ID3v2.2; plain sizes in v2.3, synchsafe in v2.4), undoes the tag-wide unsynchronisation of
// v2.2/v2.3, drops the extended header, skips zero-size frames and marks the frames TagLib must
// not be given (compression bombs, encrypted frames, frames with an invalid id). It reads the
// common writer bugs other readers accept: v2.4 frame sizes stored as plain integers, an
// extended-header flag with no extended header, a declared tag size that runs into the audio.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tags/mpeg_frame_header.h"

namespace tavrin {

// A compressed frame that inflates beyond this is never handed to the zlib of TagLib.
constexpr uint64_t kMaxInflatedFrameSize = 16u * 1024 * 1024;

struct Id3v2RawFrame {
    std::string id;        // as stored: 4 characters (3 in ID3v2.2)
    size_t offset = 0;     // of the frame header in the image's body
    size_t headerSize = 0; // 10 (6 in ID3v2.2)
    size_t dataSize = 0;   // bytes after the header
    uint16_t flags = 0;    // the two flag bytes (0 in ID3v2.2)
    bool validId = false;  // upper-case letters and digits only
    bool compressed = false;
    bool encrypted = false;
    bool bomb = false; // compressed, declared or inflating above kMaxInflatedFrameSize

    size_t totalSize() const { return headerSize + dataSize; }
    // True when TagLib may parse the frame.
    bool parseable() const { return validId && !encrypted && !bomb; }
};

struct Id3v2Image {
    int version = 0;   // 2, 3 or 4; 0 when the bytes hold no valid ID3v2 header
    uint8_t flags = 0; // the header's flags as stored
    // Bytes the tag occupies in the file (header, body, footer): the declared size, or where
    // the audio starts when that size runs into the audio (`audioInside`).
    uint64_t completeSize = 0;
    // The body (frames and padding; unsynchronisation of v2.2/v2.3 undone, extended header
    // dropped; cut to the bytes that were given). It points into the bytes given to the walk
    // unless they had to be decoded: an image never outlives those bytes.
    const uint8_t* bodyData() const { return (owned ? decoded.data() : external) + bodyBegin; }
    size_t bodySize() const { return bodyLen; }
    std::vector<Id3v2RawFrame> frames; // every frame found, in file order
    bool junk = false;                 // non-zero bytes after the last frame that are not a frame
    // No frame can be read and the tag must not be rewritten: a v2.2 tag marked compressed, an
    // extended header larger than the tag.
    bool unreadable = false;
    size_t framesEnd = 0;               // offset in the body after the last frame
    bool plainFrameSizes = false;       // v2.4 sizes stored plain; the body holds them synchsafe
    bool extendedHeaderMissing = false; // flagged, but a frame starts right after the header
    bool audioInside = false;           // the declared size ran into the audio

    // Whether v2.4 frames must be decoded with the tag-wide unsynchronisation flag.
    bool tagUnsync() const { return version == 4 && (flags & 0x80); }
    // A 10-byte header describing `body` as TagLib must see it (extended header and, below
    // v2.4, unsynchronisation flags cleared; footer flag cleared).
    std::vector<uint8_t> normalisedHeader() const;
    // The bytes of one frame (header and data) in `body`.
    const uint8_t* frameBytes(const Id3v2RawFrame& f) const { return bodyData() + f.offset; }

    std::vector<uint8_t> decoded;      // the body decoded, when `owned`
    const uint8_t* external = nullptr; // the body in the given bytes, when not `owned`
    bool owned = false;
    size_t bodyBegin = 0; // after the extended header
    size_t bodyLen = 0;
};

// Size of the leading tag as its header declares it (0 when not a valid header).
uint64_t Id3v2CompleteSize(const uint8_t* head, size_t size);

// Bytes beyond the declared tag a reader gives the walk, so that a frame header inside the
// declared tag can be confirmed by the next one.
constexpr size_t kId3v2AudioCheckBytes = kMaxMpegFrameLength + 4;

// Walks the tag image that starts at `tag` (header included); never reads beyond `size`.
// With the declared tag and kId3v2AudioCheckBytes after it, the image also knows where the
// audio starts when the declared size runs into it.
Id3v2Image WalkId3v2Tag(const uint8_t* tag, size_t size);

// Where the audio starts: the size of the leading tag (WalkId3v2Tag's completeSize) from the
// file's first bytes, 0 when they hold no valid ID3v2 header. Bytes that do not cover the
// declared tag give the declared size.
uint64_t Id3v2TagExtent(const uint8_t* bytes, size_t size);

// Bytes to a synchsafe 28-bit integer and back.
uint32_t ReadSynchsafe(const uint8_t* p);
void WriteSynchsafe(uint8_t* p, uint32_t value);

} // namespace tavrin
