// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The container of MP3 files (an MPEG stream with a leading ID3v2 tag, tags appended after the
// audio and an ID3v1 trailer), and the one place that gives the container of every kind. The
// MP3 container lives here rather than in the tags layer because its record and its regions
// need the MPEG analysis (where the first frame starts).
#include "tags/container.h"

namespace tavrin {

// The container of a kind (tags/container.h); never null.
const Container& ContainerFor(ContainerKind kind);

// The regions the journal keeps of an MP3 file: the bytes before the audio (the leading ID3v2
// tags and anything up to the first frame: one region at offset 0) and after it (Lyrics3, APE,
// MusicMatch, the ID3v1 trailer: one region ending at the file's end). Throws FileError.
KeptRegions ReadMp3Regions(int fd, const std::string& path);

} // namespace tavrin
