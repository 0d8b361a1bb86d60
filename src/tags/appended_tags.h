// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tags after the audio of an MP3 file, read from the end of the file backwards: the
// ID3v1 trailer, Lyrics3 v2.00 and v1.00, APEv2, MusicMatch and an appended ID3v2 tag (one
// with a footer, "3DI", at its end). Sizes read from the file are
// checked against the file: a malformed size never reaches beyond the file's start.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavrin {

enum class AppendedKind { id3v1, id3v2, lyrics3, ape, musicMatch };

// One tag after the audio: where it starts in the file and its size.
struct AppendedPart {
    AppendedKind kind = AppendedKind::id3v1;
    uint64_t offset = 0;
    uint64_t size = 0;
};

struct AppendedTags {
    uint64_t size = 0; // bytes of all appended tags, the ID3v1 trailer included
    bool id3v1 = false, lyrics3 = false, ape = false, musicMatch = false, id3v2 = false;
    std::string lyrics;              // Lyrics3 lyrics (v2: the LYR field, v1: the text), UTF-8
    std::vector<AppendedPart> parts; // in file order
};

// From the last `size` bytes of a file of `fileSize` bytes; when a tag reaches before the
// given bytes, `*needMore` gets how many tail bytes are needed (call again with more), else 0.
// `needMore` may be null: the tags that need more bytes are then left out.
AppendedTags ParseAppendedTags(const uint8_t* tail, size_t size, uint64_t fileSize,
                               size_t* needMore);

// Path-based: reads as much of the file's end as the tags need. Throws FileError.
AppendedTags ReadAppendedTags(const std::string& path);
// The same on an open file of `fileSize` bytes (`path` names it in errors).
AppendedTags ReadAppendedTags(int fd, uint64_t fileSize, const std::string& path);

} // namespace tavrin
