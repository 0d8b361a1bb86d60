// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Export Data as JSON, for scripts: one array, one object per row (a line each), valid UTF-8.
//
//   [
//   {"list":"v2","path":"/music/a.mp3","file_name":"a.mp3","title":"Song",...,"size_bytes":3363450,...},
//   ...
//   ]
//
// Every object starts with "list" ("v1" or "v2") and "path" (the file's path), then one key
// per export column in column order, named after the column in snake case (JsonKeyOfColumn).
// Tag fields and words are strings as the list shows them; the audio properties are raw
// numbers: size_bytes, header_position (null without a frame header), length_ms, bitrate_kbps
// (with "vbr": true/false beside it), sample_rate_hz, frames (null without a header); CRC,
// Copyright and Original are true/false. A file of another container (FLAC, Ogg, MP4, WAV,
// AIFF) gives its reader's exact length, average bitrate and sample rate, null for the MPEG-
// only header position and frames, false for the MPEG flags. The texts are those the list shows (a
// file name that is not UTF-8 read in the ID3v1 code page); in "path" a byte that is not UTF-8 is
// U+FFFD.
#include <string>
#include <vector>

#include "catalogue/track_catalogue.h"
#include "ops/export_list.h"

namespace tavrin {

// The key of a column: its header name in lower case with every run of other characters as
// one '_' ("Album Artist" -> "album_artist", "FileName" -> "file_name"); the audio properties
// named by their unit ("size_bytes", "length_ms", "bitrate_kbps", "sample_rate_hz").
std::string JsonKeyOfColumn(const TrackCatalogue& cat, ListId list, int column);

// A JSON string literal of `text` (quotes, backslash and control characters escaped; bytes
// that are not UTF-8 become U+FFFD).
std::string JsonString(const std::string& text);

// The whole array handed to `sink` piece by piece, as WriteExport does (an empty selection
// gives "[]").
void WriteJsonExport(const TrackCatalogue& cat, ListId list, const std::vector<int>& columns,
                     const std::vector<int>& selectedRows, const ExportSink& sink);

} // namespace tavrin
