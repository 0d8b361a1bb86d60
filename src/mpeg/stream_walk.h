// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The whole MPEG audio stream of a file, frame by frame: every frame found by its header in one
// sequential read of the bytes between the leading and the trailing tags; what lies between the
// frames and is not a frame; the Xing/Info (or VBRI) header and the LAME tag of the first frame
// checked against what the frames hold; the CRC-16 of protected Layer III frames; the stream's
// true length; and a hash of the audio frames.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tags/track_records.h"

namespace tavrin {

// What a walk can find wrong with a stream.
enum class StreamFinding : int {
    noVbrHeader,     // the bitrate changes and no Xing/VBRI header says so
    vbrHeaderFrames, // the header's frame count is not the stream's
    vbrHeaderBytes,  // the header's byte count is not the stream's
    xingOnCbr,       // a "Xing" header on a constant-bitrate stream
    infoOnVbr,       // an "Info" header on a stream whose bitrate changes
    twoStreams,      // a second Xing/Info frame, or a change of sample rate, layer, version or
                     // channel count inside the audio
    resync,          // bytes that are no frame between frames
    truncated,       // the last frame is cut short
    tailJunk,        // bytes after the last frame that are no known tag
    lameCrc,         // the LAME tag's CRC of the music or of the tag does not match
    frameCrc,        // a protected frame's CRC-16 does not match
    id3InAudio,      // an ID3v2 tag between frames
    noFrames,        // not one MPEG audio frame
};

// "no-vbr-header", "two-streams", ... as the check prints them.
const char* StreamFindingName(StreamFinding kind);
// The words of the Stream column: "no VBR header", "2 resyncs", ...
std::string StreamFindingWords(StreamFinding kind, int count);

struct StreamIssue {
    StreamFinding kind = StreamFinding::resync;
    long long offset = 0; // where it is in the file
    long long bytes = 0;  // how many bytes it concerns (0 when not a range)
    std::string detail;   // "at 8358, 1500 bytes", "header 232, stream 116", ...
};

enum class VbrHeaderKind { none, xing, info, vbri };

// The VBR header of the first frame and its LAME tag, as stored.
struct VbrHeader {
    VbrHeaderKind kind = VbrHeaderKind::none;
    long long frameOffset = -1; // the frame that holds it
    int frameLength = 0;
    int tagOffset = 0; // "Xing"/"Info"/"VBRI" from the frame's start
    uint32_t flags = 0;
    bool hasFrames = false, hasBytes = false, hasToc = false;
    uint32_t frames = 0, bytes = 0;
    bool lame = false;  // a LAME tag follows (with the CRCs checked)
    int lameOffset = 0; // from the frame's start
    uint32_t musicLength = 0;
    uint16_t musicCrc = 0, tagCrc = 0;
};

// A byte range inside the audio that is not an audio frame.
enum class GapKind { junk, id3v2, cutFrame, tail };
struct StreamGap {
    GapKind kind = GapKind::junk;
    long long offset = 0;
    long long size = 0;
};

struct StreamWalk {
    long long fileSize = 0;
    long long audioStart = 0, audioEnd = 0; // the bytes between the leading and trailing tags
    long long firstFrame = -1;              // the first frame (the VBR header's, if any)
    uint32_t firstHeader = 0;               // its header
    long long lastFrameEnd = -1;
    long long frames = 0;     // audio frames, the first frame's VBR header excluded
    long long frameBytes = 0; // their bytes
    long long samples = 0;    // their samples per channel
    int sampleRate = 0;       // of the first audio frame
    int minBitrate = 0, maxBitrate = 0;
    VbrHeader header;
    std::vector<StreamGap> extraHeaders; // further Xing/Info frames (no audio, as the first)
    std::vector<StreamGap> gaps;         // in file order
    std::vector<StreamIssue> issues;     // in the order of StreamFinding, each kind by offset
    std::vector<long long> frameOffsets; // every audio frame, when WalkOptions asks
    std::string audioHash;               // 16 hex digits of SHA-256 of the audio frames
    uint16_t framesCrc = 0;              // the LAME CRC of the audio frames (with a LAME tag)

    bool ok() const { return issues.empty(); }
    bool vbr() const { return minBitrate != maxBitrate; }
    // The playing time of the audio frames, and their average bitrate (kbps).
    double lengthSeconds() const;
    int averageBitrate() const;
    // The bytes the stream's header should count: the header frame and every audio frame.
    long long streamBytes() const;
    bool has(StreamFinding kind) const;
    // "OK", or the findings in words joined by "; " ("no VBR header; 2 resyncs").
    std::string summary() const;
};

struct WalkOptions {
    bool hash = true;
    bool keepFrameOffsets = false;
};

// Walks the file. Throws FileError when it cannot be opened or read.
StreamWalk WalkStream(const std::string& path, const WalkOptions& options = {});
// The same on an open file (`path` names it in errors).
StreamWalk WalkStreamFd(int fd, const std::string& path, const WalkOptions& options = {});
// The same over a whole file in memory.
StreamWalk WalkStreamBytes(std::string_view file, const WalkOptions& options = {});

// What a record keeps of a walk: the summary, one line per finding ("resync: at 8358, 1500
// bytes"), the true length and average bitrate, the audio hash.
StreamReport ReportOfWalk(const StreamWalk& walk);

// CRC-16 as the LAME tag stores it (polynomial 0x8005, reflected, starting at 0).
uint16_t LameCrc16(const uint8_t* data, size_t size, uint16_t crc = 0);
// CRC-16 of an MPEG frame (polynomial 0x8005, from 0xFFFF, most significant bit first).
uint16_t MpegFrameCrc16(const uint8_t* data, size_t size, uint16_t crc = 0xFFFF);

} // namespace tavrin
