// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Stacked ID3v2 tags: a writer that prepended a new tag instead of replacing the old one
// leaves two or more ID3v2 tags before the audio, each right after the one before it (after
// its padding). Readers show the first; the others are found here, counted and removed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace tavrin {

struct StackedId3v2Tags {
    int count = 0;    // tags right after the first one (at most 255 are counted)
    uint64_t end = 0; // where the last of them ends: the first tag's end when there are none
};

// Reads `size` bytes at `offset` of the file; fewer only at its end.
using StackedTagReader = std::function<size_t(void* data, size_t size, long long offset)>;

// The tags stacked after the leading tag, which ends at `firstEnd` (Id3v2TagSize; 0: no tag,
// nothing stacked). `head` holds the file's first bytes (usually the first tag and what
// follows it); bytes beyond it are read with `read`. Each stacked tag starts with a valid
// ID3v2 header exactly where the one before it ends, and ends where its header says (or,
// as for the first tag, where the audio starts when that size runs into the audio); a tag
// that would end beyond the file is not counted. Throws FileError when `read` does.
StackedId3v2Tags FindStackedId3v2Tags(const uint8_t* head, size_t headSize, uint64_t firstEnd,
                                      uint64_t fileSize, const StackedTagReader& read);
// The same for a file. Throws FileError.
StackedId3v2Tags FindStackedId3v2Tags(const std::string& path);

// Removes the tags stacked after the first one: the first tag and everything from the end of
// the last stacked tag on (the audio, the tags after it) keep their bytes. The rest of the
// file is written to a temporary file beside it that replaces it in one step (AtomicReplace).
// Returns false, and changes nothing, when there is none or the name fails HasMp3Extension.
// The caller makes the file writable first (MakeWritable). Throws FileError.
bool RemoveStackedId3v2Tags(const std::string& path);

} // namespace tavrin
