// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every frame of a file's leading ID3v2 tag, for reading only: what Tavrin keeps untouched when
// it writes the fields it knows. Each frame is found by Tavrin's own frame walk and decoded by
// TagLib (texts of plain text frames by Tavrin's own decoder, so they read as stored); a frame
// that cannot be decoded safely (encrypted, a compression bomb, an invalid id) is still listed
// with its id, size and flags.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavrin {

struct Id3v2FrameInfo {
    std::string id;          // as stored (3 characters in ID3v2.2); unprintable bytes as '?'
    std::string description; // TXXX/WXXX/COMM/USLT/APIC/GEOB description, PRIV/UFID owner
    std::string language;    // COMM, USLT, SYLT
    std::string encoding;    // "ISO-8859-1", "UTF-16", "UTF-16BE", "UTF-8"; "" without texts
    uint64_t size = 0;       // bytes after the frame header, as stored
    // "compressed", "encrypted", "unsynchronised", "grouped", "data length", "read only",
    // "discard on tag change", "discard on file change", joined by ", ".
    std::string flags;
    // A readable value: the text (values of a multi-value frame joined by " / "), the URL, the
    // counter, "Front Cover (3), image/jpeg, 1234 bytes" for a picture, hex for the rest;
    // cut to kFrameValueMaxChars characters (then ending in "...").
    std::string value;
};

constexpr size_t kFrameValueMaxChars = 200;
constexpr size_t kFrameHexMaxBytes = 32;

struct Id3v2FrameListing {
    int version = 0;      // 2, 3 or 4; 0: no ID3v2 tag
    uint64_t tagSize = 0; // bytes of the tag in the file (header, frames, padding)
    std::vector<Id3v2FrameInfo> frames;
    std::string note; // what could not be read ("the tag is compressed...")
};

// The frames of a tag image (the bytes from the header on).
Id3v2FrameListing ListId3v2Frames(const uint8_t* tag, size_t size);
// The frames of the file's leading tag. Throws FileError when the file cannot be read.
Id3v2FrameListing ListId3v2Frames(const std::string& path);

// "ID3v2.3", or "No ID3v2 tag".
std::string Id3v2VersionText(const Id3v2FrameListing& listing);

} // namespace tavrin
