// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the 16 fields of the field table (tags/tag_fields.h) live in the tags of the other
// containers: one row per field and format, with the keys read in order (the first that holds a
// value is shown), as Kid3 and Picard map them. WAV and AIFF hold an ID3v2 tag, read as an MP3's.
#include <array>
#include <span>

#include "tags/tag_fields.h"

namespace tavrin {

// How an MP4 item holds the value: text, a number (tmpo), a number pair (trkn, disk: "3/12").
enum class FieldShape : uint8_t { text, number, pair };

struct FieldKeys {
    TagField field;
    // Vorbis field names (upper case) or MP4 atom names; null ends the list early.
    std::array<const char*, 3> keys;
    // Vorbis: the fields that hold the total joined to the number ("3" and "12": "3/12").
    std::array<const char*, 2> totalKeys;
    FieldShape shape;
};

// Vorbis comments (FLAC, Ogg Vorbis, Opus); a field without a Vorbis name has no row.
std::span<const FieldKeys> VorbisFieldKeys();
// The MP4 item list; a field without an MP4 atom has no row.
std::span<const FieldKeys> Mp4FieldKeys();

} // namespace tavrin
