// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Real MP3 streams for the stream tests: a generated sound encoded with lame, and the byte
// surgery that damages such a stream the way real files are damaged.
#include <string>
#include <vector>

#include "support/bytes.h"

namespace tavrin::test {

// A few seconds of sound whose content changes (tone, noise, silence), 16-bit PCM as a WAV
// file: lame's VBR modes give it frames of several bitrates.
Bytes ToneWav(int seconds, int sampleRate, int channels);

// The sound encoded by lame with these options ("-V", "2" / "-b", "128" / "-t" / "-p");
// encoded once per set of options and process. Throws std::runtime_error when lame fails.
Bytes LameEncode(const std::vector<std::string>& options, int seconds = 3, int sampleRate = 44100,
                 int channels = 2);

// The offsets of the MPEG 1/2 Layer III frames of a clean stream, found by their headers from
// `start` (an independent reading: no code of the program under test).
std::vector<size_t> LayerThreeFrameOffsets(const Bytes& mp3, size_t start = 0);

// Where the Xing/Info tag of a stream's first frame starts (-1 when there is none).
long XingTagOffset(const Bytes& mp3, size_t frameStart = 0);

// Stores the LAME tag CRC again after the first frame's bytes were edited.
void FixLameTagCrc(Bytes& mp3, size_t frameStart = 0);

// `what` inserted at `at`.
Bytes InsertedAt(const Bytes& mp3, size_t at, const Bytes& what);

// SHA-256 of the bytes, in hex (sha256sum).
std::string Sha256Hex(const std::string& path);

} // namespace tavrin::test
