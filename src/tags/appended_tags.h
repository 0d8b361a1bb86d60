#pragma once
// The tags after the audio of an MP3 file, read from the end of the file backwards: the
// ID3v1 trailer, Lyrics3 v2.00 and v1.00, APEv2 and MusicMatch. Sizes read from the file are
// checked against the file: a malformed size never reaches beyond the file's start.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tavrin {

struct AppendedTags {
    uint64_t size = 0; // bytes of all appended tags, the ID3v1 trailer included
    bool id3v1 = false, lyrics3 = false, ape = false, musicMatch = false;
    std::string lyrics; // Lyrics3 lyrics (v2: the LYR field, v1: the text), UTF-8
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
