// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two tag regions of an MP3 file, what the undo journal keeps of a file before a change:
// the bytes before the audio (the leading ID3v2 tag and anything up to the first frame) and
// the bytes after it (Lyrics3, APE, MusicMatch and the ID3v1 trailer). Every changing
// operation of Tavrin changes only these regions, the file's name or its place; the audio
// between them stays, so putting the regions back around the audio as it is now restores the
// file.
#include <cstdint>
#include <ctime>
#include <string>

namespace tavrin {

struct TagRegions {
    uint64_t fileSize = 0;
    timespec modified{};
    std::string prefix; // the bytes before the audio
    std::string suffix; // the bytes after the audio

    uint64_t audioSize() const { return fileSize - prefix.size() - suffix.size(); }
    // A hash of both regions and the file size: what "the state a batch left" is checked by.
    uint64_t stateHash() const;
};

// Reads the regions of the file. Throws FileError.
TagRegions ReadTagRegions(const std::string& path);

// Puts `prefix` and `suffix` back around the file's audio as it is now, as one crash-safe
// step (a temporary file beside it that replaces it). Returns false, and writes nothing, when
// the file already has exactly these regions. Throws FileError.
bool RestoreTagRegions(const std::string& path, const std::string& prefix,
                       const std::string& suffix);

} // namespace tavrin
