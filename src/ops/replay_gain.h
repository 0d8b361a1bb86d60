// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ReplayGain over the selected rows: the files are measured first (loudness/loudness.h, on
// every core), then the values go into each file's tags as an ordinary tag operation of the
// batch loop (plan, dry run, journal, undo, Status):
//   TXXX REPLAYGAIN_TRACK_GAIN "+5.00 dB", REPLAYGAIN_TRACK_PEAK "0.070812",
//   TXXX REPLAYGAIN_ALBUM_GAIN, REPLAYGAIN_ALBUM_PEAK
// with the descriptions in upper case (players match them so), replacing the ReplayGain TXXX
// frames of any letter case, in the tag's own ID3v2 version; nothing else in the file changes.
// A file that holds these values already is not written. Only MP3 files are written for now.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ops/batch_plan.h"

namespace tavrin {

// Which files form an album: those of one folder, those with the same Album Artist and Album
// (a file without an Album gets no album values), or none (no album values are written).
enum class AlbumBy { folder, album, none };

struct ReplayGainOptions {
    AlbumBy albumBy = AlbumBy::folder;
    bool truePeak = false; // the peaks are true peaks rather than sample peaks
};

// The texts one file's tags will hold. `album` false: the album values are left as they are.
struct ReplayGainValues {
    bool measured = false;
    std::string error; // why the file was not measured
    std::string trackGain, trackPeak;
    bool album = false;
    std::string albumGain, albumPeak;
};
// By the file's path.
using ReplayGainResults = std::map<std::string, ReplayGainValues>;

// The four TXXX descriptions as they are written.
inline constexpr const char* kTrackGainKey = "REPLAYGAIN_TRACK_GAIN";
inline constexpr const char* kTrackPeakKey = "REPLAYGAIN_TRACK_PEAK";
inline constexpr const char* kAlbumGainKey = "REPLAYGAIN_ALBUM_GAIN";
inline constexpr const char* kAlbumPeakKey = "REPLAYGAIN_ALBUM_PEAK";

// What the run and the plan say of a file whose values are there already.
inline constexpr const char* kReplayGainUnchanged = "ReplayGain values unchanged";

// Measures the files of `rows` (each once) and computes their values. `tick` (may be empty)
// is called on this thread while the files are measured, with the files done and the total;
// false stops the measure (the files not measured then are refused with "stopped").
ReplayGainResults MeasureReplayGain(const TrackCatalogue& cat, ListId list,
                                    const std::vector<int>& rows, const ReplayGainOptions& options,
                                    const std::function<bool(int done, int total)>& tick = {});

// Writes the measured values ("ReplayGain Written"). A file without a result, or one that
// could not be measured, is refused with the reason.
TagOperation ReplayGainOperation(ListId list, std::shared_ptr<const ReplayGainResults> results);

// Removes every ReplayGain value of the ID3v2 tag: the TXXX REPLAYGAIN_* frames of any
// letter case and the RVA2 frames ("Removed ReplayGain"). The APEv2 tag after the audio and
// the LAME header are left as they are.
TagOperation RemoveReplayGainOperation(ListId list);

} // namespace tavrin
