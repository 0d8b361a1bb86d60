// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a listed file holds, judged by its bytes as well as by its name: the one place that
// decides whether a file named *.mp3 (through a symbolic link, the file it points at) is an MP3
// stream that Tavrin may change. The load judges every file from the bytes it reads anyway;
// every changing command judges the file again as it is just before it changes it (a link may
// point elsewhere by then), and leaves a file that is not an MP3 stream as it is.
#include <cstdint>
#include <string>

#include "tags/track_records.h"

namespace tavrin {

enum class FileKind {
    // An ID3v2 tag at the start, or MPEG audio frames that the analysis confirms (a frame
    // header and a second one a frame length further, after any junk: the test that decides
    // whether the lists show an audio header); also an empty file, which holds nothing a tag
    // could damage.
    mp3,
    // Anything else: a text, a picture, junk.
    notMp3,
    // A file that starts (after an ID3v2 tag, if any) with the signature of another audio
    // container (FLAC, Ogg, RIFF/WAVE, AIFF, MP4, ...), even when its data happens to hold byte
    // patterns that read as MPEG frame headers a frame apart: an ID3v1 trailer appended to it,
    // or its "junk" before such a pattern cut away, would damage it.
    otherAudio,
};

// The Status reasons of a file that is not an MP3 stream (notMp3, otherAudio).
extern const char* const kNotAnMp3File;
extern const char* const kOtherAudioFile;

// The reason a file of `kind` is left alone; nullptr for an MP3 stream.
const char* NotMp3Reason(FileKind kind);

// The kind of a file from what the load found in it: its size, its first bytes (the ID3v2 tag
// header, if any, and what follows the tag as far as they reach) and the MPEG analysis of its
// bytes.
FileKind KindOfContent(long long fileSize, const uint8_t* head, size_t headSize,
                       const MpegFields& mpeg);

// The kind of the file at `path` as it is now. The name is looked at before it is opened, so a
// FIFO, a device or a socket (or a link to one) is never opened; those and other files that are
// not regular files fail with FileError (causeInvalidFile), as does a read error.
FileKind KindOfFile(const std::string& path);

// Throws FileError::refused with the reason when a changing command must leave the file alone
// (its bytes are not an MP3 stream; its path is too long for the system to change the file by
// name), and FileError when it cannot be looked at. Does nothing for a file that may change.
void CheckChangeable(const std::string& path);

} // namespace tavrin
