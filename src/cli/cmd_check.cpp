// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli check: every MPEG frame of each file walked, what is wrong with the stream said.
#include <cstdio>

#include "cli/cli_common.h"
#include "mpeg/stream_walk.h"
#include "ops/export_json.h"
#include "ops/export_list.h"
#include "platform/file_error.h"

namespace tavrin::cli {
namespace {

// One file's walk as a JSON object: its path, "ok", the stream's figures and its problems.
std::string jsonOfWalk(const std::string& path, const StreamWalk& walk) {
    std::string out = "{\"path\":" + JsonString(path) + ",\"ok\":" + (walk.ok() ? "true" : "false");
    out += ",\"frames\":" + std::to_string(walk.frames);
    out += ",\"length_ms\":" +
           std::to_string(static_cast<long long>(walk.lengthSeconds() * 1000 + 0.5));
    out += ",\"bitrate_kbps\":" + std::to_string(walk.averageBitrate());
    out += ",\"sample_rate_hz\":" + std::to_string(walk.sampleRate);
    out += ",\"vbr\":" + std::string(walk.vbr() ? "true" : "false");
    out += ",\"audio_hash\":" + JsonString(walk.audioHash) + ",\"problems\":[";
    for (size_t k = 0; k < walk.issues.size(); ++k) {
        const StreamIssue& issue = walk.issues[k];
        out += k == 0 ? "{" : ",{";
        out += "\"kind\":" + JsonString(StreamFindingName(issue.kind)) +
               ",\"offset\":" + std::to_string(issue.offset) +
               ",\"bytes\":" + std::to_string(issue.bytes) +
               ",\"detail\":" + JsonString(issue.detail) + "}";
    }
    return out + "]}";
}

int runCheck(Context& ctx) {
    TrackCatalogue cat;
    LoadPaths(ctx, cat, ListId::v1, LoadFor::reading);
    const std::vector<int> rows = AllRows(cat, ListId::v1);
    const bool json = ctx.args.has("json");
    ctx.progress.beginProgress(static_cast<int>(rows.size()), "Checking");
    int status = exitOk;
    if (json)
        std::fputs("[\n", stdout);
    for (size_t k = 0; k < rows.size(); ++k) {
        const std::string path = cat.refOfRow(ListId::v1, rows[k]).path;
        const std::string shown = TabDelimitedText(path);
        std::string text;
        try {
            // The audio hash costs a pass of SHA-256 over the frames: only the JSON carries it.
            const StreamWalk walk = WalkStream(path, WalkOptions{json, false});
            if (json) {
                text = jsonOfWalk(path, walk);
            } else {
                if (walk.ok() && !ctx.quiet())
                    text = "OK\t" + shown + "\n";
                for (const StreamIssue& issue : walk.issues)
                    text += "PROBLEM\t" + shown + "\t" + StreamFindingName(issue.kind) + ": " +
                            TabDelimitedText(issue.detail) + "\n";
            }
            if (!walk.ok())
                status = exitRowFailed;
        } catch (const FileError& e) {
            text =
                json ? "{\"path\":" + JsonString(path) + ",\"error\":" + JsonString(e.what()) + "}"
                     : "ERROR\t" + shown + "\t" + TabDelimitedText(e.what()) + "\n";
            status = exitRowFailed;
        }
        if (json)
            text += k + 1 < rows.size() ? ",\n" : "\n";
        std::fwrite(text.data(), 1, text.size(), stdout);
        ctx.progress.stepProgress();
    }
    if (json)
        std::fputs("]\n", stdout);
    return status;
}

const Registration reg({
    "check",
    "Check Streams: walk every MPEG frame of each file and say what is wrong (read only)",
    {{"json", "",
      "write one JSON array, one object per file: path, ok, frames, length_ms, bitrate_kbps, "
      "sample_rate_hz, vbr, audio_hash and its problems (kind, offset, bytes, detail)"}},
    "Walks every MPEG audio frame of each file by its header, reading the file once from the\n"
    "end of its leading tags to the start of its trailing tags, and prints per file either\n"
    "  OK <path>\n"
    "or one line per finding\n"
    "  PROBLEM <path> <kind>: <detail>\n"
    "(fields separated by tabs; offsets count bytes from the start of the file). The kinds:\n"
    "  no-vbr-header      the bitrate changes and no Xing or VBRI header says so\n"
    "  vbr-header-frames  the Xing/Info/VBRI header's frame count is not the stream's\n"
    "  vbr-header-bytes   its byte count is not the stream's\n"
    "  xing-on-cbr        a \"Xing\" header on a constant-bitrate stream (should be \"Info\")\n"
    "  info-on-vbr        an \"Info\" header on a stream whose bitrate changes\n"
    "  two-streams        a second Xing/Info frame, or the sample rate, channel count, layer or\n"
    "                     MPEG version changes inside the audio (files joined together)\n"
    "  resync             bytes that are no frame between frames (junk, zeros)\n"
    "  truncated          the last frame is cut short\n"
    "  tail-junk          bytes after the last frame that are no known tag\n"
    "  lame-crc           the LAME tag's CRC of the music or of the tag does not match\n"
    "  frame-crc          a frame's CRC-16 (Layer III, protection bit set) does not match\n"
    "  id3-in-audio       an ID3v2 tag between the frames\n"
    "  no-frames          not one MPEG audio frame\n"
    "A file that cannot be read gives \"ERROR <path> <cause>\". Exit status 1 when any file\n"
    "has a problem or cannot be read, else 0. Nothing is changed.",
    &runCheck,
});

} // namespace
} // namespace tavrin::cli
