// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The 32-bit header of an MPEG audio frame: its validity, the fields the frame length depends
// on, and the length itself. The tag layer needs it to find where the audio starts inside a
// tag that declares too large a size; CMpegAudioInfo builds its analysis on the same code, so
// the two never disagree about what a frame header is.
#include <cstddef>
#include <cstdint>

namespace tavrin {

// Largest distance from a frame start to the end of the next frame's header plus the Xing
// bytes (MPEG 2.5 Layer II, 160 kbps, 8000 Hz, padded).
constexpr int kMaxMpegFrameLength = 2881;

// Sync bits, no reserved version, layer, bitrate (free and bad excluded), sampling frequency
// or emphasis.
bool IsValidMpegHeader(uint32_t h);

double MpegVersionNumber(uint32_t h); // 1.0, 2.0, 2.5 (0 for the reserved code)
int MpegLayerNumber(uint32_t h);      // 1, 2, 3 (0 for the reserved code)
int MpegSampleRate(uint32_t h);       // Hz (0 for the reserved codes)
int MpegTableBitrate(uint32_t h);     // kbps from the bitrate index
// Frame length in bytes at the given bitrate (the header's padding bit counts); 0 when the
// header gives no sampling frequency or the bitrate is not positive.
int MpegFrameLength(uint32_t h, int bitrateKbps);

// True when audio runs from `p` past `distance` bytes: valid frame headers follow each other
// (each one frame length, at its table bitrate, after the last) from `p` up to the first at or
// beyond `distance`, all inside the `size` bytes from `p`. At least two headers are checked.
bool MpegFramesRunPast(const uint8_t* p, size_t size, size_t distance);

} // namespace tavrin
