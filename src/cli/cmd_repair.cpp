// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli repair: mend what check finds and can be mended without touching a frame.
#include <cstdio>

#include "cli/batch_command.h"
#include "ops/export_list.h"
#include "ops/stream_repair.h"
#include "platform/file_error.h"

namespace tavrin::cli {
namespace {

int runRepair(Context& ctx) {
    TrackCatalogue cat;
    LoadPaths(ctx, cat, ListId::v2, ctx.args.has("dry-run") ? LoadFor::reading : LoadFor::change);
    if (!ctx.args.has("dry-run")) {
        const Operation op = RepairStreamsOperation();
        return RunBatchCommandOn(
            ctx, cat, ListId::v2,
            [&op](BatchContext& batch, const std::vector<int>& rows) {
                op.run(batch, ListId::v2, rows);
                return true;
            },
            nullptr);
    }
    int status = exitOk;
    std::string text;
    for (int row : AllRows(cat, ListId::v2)) {
        const std::string path = cat.refOfRow(ListId::v2, row).path;
        const std::string shown = TabDelimitedText(path);
        try {
            const StreamRepairPlan plan = PlanStreamRepair(path);
            for (const std::string& r : plan.repairs)
                text += "REPAIR\t" + shown + "\t" + TabDelimitedText(r) + "\n";
            for (const std::string& l : plan.left)
                text += "SKIP\t" + shown + "\t" + TabDelimitedText(l) + "\n";
        } catch (const FileError& e) {
            text += "SKIP\t" + shown + "\t" + TabDelimitedText(e.what()) + "\n";
            status = exitRowFailed;
        }
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    return status;
}

const Registration reg({
    "repair",
    "Repair Streams: mend the headers, junk and cut frames check finds (no re-encoding)",
    {PreserveTimesOption(), DryRunOption()},
    "Walks every frame of each file as check does and mends what can be mended without\n"
    "touching a frame of audio: the Xing/Info header is rebuilt from the walk (frame and\n"
    "byte counts, TOC, the LAME tag's music length and CRCs), named \"Info\" on a constant\n"
    "and \"Xing\" on a variable bitrate; a VBR Layer III stream without a header gets a\n"
    "silent frame holding a Xing header before its first frame (players skip it, so they\n"
    "decode the same samples); junk and zeros between frames and after the last frame, a\n"
    "cut last frame and the header frames of streams joined after the first are removed, so\n"
    "one header counts the whole file. The tags and every frame kept keep their bytes.\n"
    "Not mended, and said after \"OK: \": frames with a wrong CRC (their data is damaged),\n"
    "an ID3v2 tag inside the audio, bytes before the first frame, and streams of another\n"
    "sample rate, channel count, layer or version joined (two-streams).\n"
    "Every repair is recorded in the undo journal before the file is written (as a\n"
    "temporary file that replaces it), so undo puts the file back byte for byte.\n"
    "Prints one line per file: its status (OK or ERROR: ...), a tab, its path.\n"
    "--dry-run prints instead, per file, one line per repair and per finding left:\n"
    "  REPAIR <path> <what> (<offset>, <bytes> bytes)\n"
    "  SKIP <path> <kind>: <why it is left>\n"
    "and changes nothing.",
    &runRepair,
});

} // namespace
} // namespace tavrin::cli
