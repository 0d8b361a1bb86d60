// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files of the other containers for tests: a short tone encoded by the Debian encoders (flac,
// oggenc, opusenc, ffmpeg for M4A, WAV and AIFF), tagged by python3-mutagen with every field
// the lists map, an unknown field, a two-valued artist, lyrics and a 2x3 PNG front cover.
#include <string>

namespace tavrin::test {

enum class AudioFormat { flac, oggVorbis, opus, m4a, wav, aiff };

// Whether the encoders and mutagen are there (tests skip otherwise), with the reason when not.
bool AudioToolsAvailable(std::string* missing = nullptr);

// Encodes 3.5 s of a 440 Hz stereo tone at 44.1 kHz into `path` (the name's extension is the
// caller's: an Opus stream may be named .ogg). Throws std::runtime_error when an encoder fails.
void EncodeTone(const std::string& path, AudioFormat format);

// Tags the file with mutagen: Title "Tone Title", Artist "Ann" and "Bob", Album "Album X",
// Year 2021, Track 3 of 12, Genre Jazz, Album Artist "Various", Comment "A comment", lyrics
// "la la" and the PNG front cover; FLAC, Ogg and MP4 also Disc 1 of 2, Composer "Cee", BPM 120,
// Publisher "Label Co" and an unknown field (MYSTERYFIELD / a freeform atom / TXXX).
void TagWithMutagen(const std::string& path, AudioFormat format);

// What mutagen reads of the stream: its length in seconds and sample rate (Opus: 48000).
struct MutagenStream {
    double length = 0;
    int sampleRate = 0;
};
MutagenStream ReadStreamWithMutagen(const std::string& path);

} // namespace tavrin::test
