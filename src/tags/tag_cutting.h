// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Cutting tags out of an MP3 file: the bytes before the audio, and the tags after it. Both
// leave either the old or the new file when a step fails or the machine stops.
//
// Every function throws FileError when the file cannot be opened, read or written.
#include <cstdint>
#include <string>

namespace tavrin {

// Removes the first `count` bytes of the file (the ID3v2 tag and anything before the first
// audio frame). Returns false and does nothing when count is 0 or the name fails
// HasMp3Extension, or when count is beyond the file's length. MakeWritable first; the rest of
// the file is written to a temporary file beside it, which replaces it in one step (a count
// equal to the length leaves an empty file).
bool StripLeadingBytes(const std::string& path, uint64_t count);

// Removes every tag after the audio that is not ID3 (Lyrics3 v1/v2, APEv2, MusicMatch) and
// keeps the ID3 tags there, in their order: the 128-byte ID3v1 trailer that ended the file and
// an appended ID3v2 tag (with a footer). MakeWritable first; a new file with the audio and the
// kept tags replaces the old one in one step (AtomicReplace: a file with hard links, or whose
// owner or attributes a new file cannot keep, is rewritten in place under a recovery copy), so
// a failure or a crash leaves the old or the new file. Returns true (false, and nothing done,
// when the name fails HasMp3Extension).
bool RemoveNonId3Tags(const std::string& path);

} // namespace tavrin
