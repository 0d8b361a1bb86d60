// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli replaygain: measure the loudness of the files and write their ReplayGain values.
#include <memory>

#include "cli/batch_command.h"
#include "ops/replay_gain.h"

namespace tavrin::cli {
namespace {

int runReplayGain(Context& ctx) {
    ReplayGainOptions options;
    const std::string by = ctx.args.value("album-by", "folder");
    if (by == "folder")
        options.albumBy = AlbumBy::folder;
    else if (by == "album")
        options.albumBy = AlbumBy::album;
    else if (by == "none")
        options.albumBy = AlbumBy::none;
    else
        throw UsageError("--album-by must be folder, album or none, not \"" + by + "\"");
    options.truePeak = ctx.args.has("true-peak");

    TrackCatalogue cat;
    LoadPaths(ctx, cat, ListId::v2);
    const std::vector<int> rows = AllRows(cat, ListId::v2);
    // The progress line while the files are measured (on a terminal only).
    bool begun = false;
    int shown = 0;
    auto results = std::make_shared<ReplayGainResults>(
        MeasureReplayGain(cat, ListId::v2, rows, options, [&](int done, int total) {
            if (!begun) {
                ctx.progress.beginProgress(total, "Measuring");
                begun = true;
            }
            for (; shown < done; ++shown)
                ctx.progress.stepProgress();
            return true;
        }));
    if (auto* terminal = dynamic_cast<TerminalProgress*>(&ctx.progress))
        terminal->finish();
    return RunTagCommandOn(ctx, cat, ReplayGainOperation(ListId::v2, results));
}

const Registration reg({
    "replaygain",
    "ReplayGain: measure the loudness (EBU R128) and write the ReplayGain 2.0 values",
    {
        {"album-by", "BY",
         "which files form an album: folder (those of one folder, the default), album\n"
         "                          (the same Album Artist and Album) or none (no album values)"},
        {"true-peak", "", "write the true peak (oversampled) instead of the sample peak"},
        PreserveTimesOption(),
        DryRunOption(),
    },
    "Decodes every MP3 file (on every core), measures its integrated loudness (EBU R128) and\n"
    "peak, and writes the ReplayGain 2.0 values into its ID3v2 tag as TXXX frames:\n"
    "REPLAYGAIN_TRACK_GAIN (\"+5.00 dB\": -18 LUFS minus the loudness), REPLAYGAIN_TRACK_PEAK\n"
    "(\"0.070812\"), and for the album the file belongs to REPLAYGAIN_ALBUM_GAIN and\n"
    "REPLAYGAIN_ALBUM_PEAK. ReplayGain TXXX frames of any letter case are replaced by these;\n"
    "the tag keeps its ID3v2 version, every other frame and the audio keep their bytes. A file\n"
    "that holds these values already is not written (\"OK: ReplayGain values unchanged\").\n"
    "A file that cannot be decoded is left as it is with the reason. Only MP3 files are\n"
    "written for now.\n"
    "Prints one line per file: its status (OK or ERROR: ...), a tab, its path.",
    &runReplayGain,
});

} // namespace
} // namespace tavrin::cli
