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
#include <vector>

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
// The same from an open descriptor of the file at `path` (left open).
TagRegions ReadTagRegions(int fd, const std::string& path);

// Puts `prefix` and `suffix` back around the file's audio as it is now, as one crash-safe
// step (a temporary file beside it that replaces it). Returns false, and writes nothing, when
// the file already has exactly these regions. Throws FileError.
bool RestoreTagRegions(const std::string& path, const std::string& prefix,
                       const std::string& suffix);

// A change of the audio itself (a stream repair): at `offset` of the file before the change,
// the bytes `removed` were replaced by `inserted`. A change is a list of them in ascending
// order of offset, none overlapping another.
struct AudioPatch {
    uint64_t offset = 0;
    std::string removed;
    std::string inserted;
};

// The file with the patches applied, as one crash-safe step (a temporary file beside it that
// replaces it). Throws FileError; FileError::refused when the file does not hold the removed
// bytes where the patches say (it changed since they were made): then nothing is written.
void WritePatched(const std::string& path, const std::vector<AudioPatch>& patches);

// The patches that take the patched file back (offsets in the patched file).
std::vector<AudioPatch> InvertedPatches(const std::vector<AudioPatch>& patches);

// Whether the file holds the removed bytes of every patch where it says, at the size it had
// before them ("before"); or the inserted bytes, at the size after them ("after").
enum class PatchedState { before, after, neither };
PatchedState PatchStateOf(const std::string& path, const std::vector<AudioPatch>& patches);

// A hash of every byte of the file (FNV-1a, 64 bits): what an audio change is checked by.
// Throws FileError.
uint64_t FileContentHash(const std::string& path);

// The patches stored as one blob, and back. ParseAudioPatches returns false for a blob that
// is none.
std::string SerializeAudioPatches(const std::vector<AudioPatch>& patches);
bool ParseAudioPatches(const std::string& blob, std::vector<AudioPatch>& out);

} // namespace tavrin
