// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Loudness of MP3 files as ReplayGain 2.0 measures it: the audio decoded to floating point
// (libmpg123), its integrated loudness (EBU R128, libebur128), its sample peak and, when
// asked, its true peak (the peak of the signal four times oversampled). A track's gain is
// the reference -18 LUFS minus its loudness; an album's loudness is measured over the blocks
// of all its tracks together, its peak is the highest of theirs.
//
// Nothing else in the program links libmpg123 or libebur128.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavrin {

// The ReplayGain 2.0 reference loudness.
inline constexpr double kReplayGainReference = -18.0; // LUFS

struct LoudnessOptions {
    bool truePeak = false; // the peak is the true peak rather than the sample peak
};

// What was measured of one file.
struct TrackLoudness {
    bool measured = false; // false: `error` says why
    std::string error;     // "cannot decode the MPEG audio: ...", "no audio", "stopped"
    double loudness = 0;   // integrated loudness, LUFS
    double peak = 0;       // the highest sample (or true peak) magnitude, 1.0 = full scale
    // The measuring state, kept so an album's loudness can be measured over its tracks.
    std::shared_ptr<void> state;

    double gain() const { return kReplayGainReference - loudness; }
};

// Measures one file. Never throws for a file it cannot read or decode: the result says why.
// `stop` (may be null) is looked at between blocks of audio; once it is set the measure ends
// with the error "stopped".
TrackLoudness MeasureFile(const std::string& path, const LoudnessOptions& options,
                          const std::atomic<bool>* stop = nullptr);

// Measures the files on every core this process may use (or on `threads` threads when it is
// above 0), each file on one thread. `tick` (may be empty) is called on the calling thread
// while the others work, about every 50 ms and after each file, with the number of files
// done; when it returns false the measure stops (the files not finished get the error
// "stopped"). The results are in the order of `paths`.
std::vector<TrackLoudness> MeasureFiles(const std::vector<std::string>& paths,
                                        const LoudnessOptions& options,
                                        const std::function<bool(int done)>& tick = {},
                                        int threads = 0);

// An album measured over the given tracks (each measured, not null).
struct AlbumLoudness {
    bool measured = false;
    double loudness = 0;
    double peak = 0;
    double gain() const { return kReplayGainReference - loudness; }
};
AlbumLoudness MeasureAlbum(const std::vector<const TrackLoudness*>& tracks);

// The texts ReplayGain tags hold: a gain with sign and two decimals ("+5.00 dB", "-0.37 dB";
// a gain that rounds to zero is "+0.00 dB") and a peak with six decimals ("0.070812").
std::string GainText(double gain);
std::string PeakText(double peak);

// The number of threads MeasureFiles uses by default: the cores this process may run on.
int LoudnessThreads();

} // namespace tavrin
