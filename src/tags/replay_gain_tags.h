// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading the ReplayGain values a file already holds, from every place writers put them:
//  - TXXX frames REPLAYGAIN_TRACK_GAIN / REPLAYGAIN_ALBUM_GAIN (description in any letter
//    case; foobar2000, loudgain, Tavrin), text such as "+5.00 dB";
//  - RVA2 frames (ID3v2.4 relative volume; identification "album" for the album value, any
//    other for the track), the master volume channel's adjustment in 1/512 dB;
//  - an APEv2 tag after the audio with the REPLAYGAIN_* items (mp3gain);
//  - the LAME header of the first frame: its "radio" (track) and "audiophile" (album) fields
//    in tenths of a dB.
// A value found in an earlier place of that list wins. Every size is checked against the
// bytes given; malformed data reads as no value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tags/appended_tags.h"
#include "tags/id3v2_frame_walk.h"
#include "tags/track_records.h"

namespace tavrin {

// The TXXX and RVA2 frames of a walked ID3v2 tag.
void ReadId3v2ReplayGain(const Id3v2Image& img, ReplayGainShown& out);

// The REPLAYGAIN_* items of the APEv2 tag among `tags`, from the file's last `size` bytes
// (`tail`) of a file of `fileSize` bytes; values found already stay.
void ReadApeReplayGain(const uint8_t* tail, size_t size, uint64_t fileSize,
                       const AppendedTags& tags, ReplayGainShown& out);
// Whether that APEv2 tag holds mp3gain's undo data (MP3GAIN_UNDO, MP3GAIN_MINMAX): what
// mp3gain needs to put back the audio it changed.
bool ApeHasMp3GainUndo(const uint8_t* tail, size_t size, uint64_t fileSize,
                       const AppendedTags& tags);

// The same for the file at `path`. Throws FileError.
bool HasMp3GainUndo(const std::string& path);

// The LAME header's ReplayGain fields of the first audio frame (`frame` points at its header,
// `size` bytes of the file from there); values found already stay.
void ReadLameReplayGain(const uint8_t* frame, size_t size, ReplayGainShown& out);

// The APEv2 and LAME values of the file at `path`, whose first audio frame is at
// `headerPosition` (-1: none); values found already stay. Throws FileError.
void ReadFileReplayGain(const std::string& path, long long headerPosition, ReplayGainShown& out);

// The TXXX frames REPLAYGAIN_* (description in any letter case) and the RVA2 frames of the
// file's leading ID3v2 tag, in tag order: the description as stored and the value (ASCII;
// other characters read as '?'); an RVA2 frame as "RVA2 " + its identification and its
// adjustment ("-2.50 dB"). Throws FileError.
struct ReplayGainText {
    std::string description;
    std::string value;
};
std::vector<ReplayGainText> ReadReplayGainTexts(const std::string& path);

// A gain text ("+5.00 dB", "-3.2 dB", "2.5", "+1.234560 dB") in hundredths of a dB; false
// when the text is not a gain.
bool ParseGainText(std::string_view text, int32_t& hundredths);

// What the Track Gain / Album Gain columns show: "+5.00 dB", with where it was read from
// when that is not a TXXX frame ("-1.20 dB (RVA2)", "(APEv2)", "(LAME)"); "" for no value.
std::string GainColumnText(int32_t hundredths, GainSource from);

} // namespace tavrin
