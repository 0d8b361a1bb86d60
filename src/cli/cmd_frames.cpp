// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli frames: every frame of each file's ID3v2 tag, read only.
#include <cstdio>

#include "cli/cli_common.h"
#include "ops/export_json.h"
#include "ops/frame_lines.h"
#include "platform/file_error.h"

namespace tavrin::cli {
namespace {

// One file as a JSON object (a line): its path, the tag's version, size and frames.
std::string jsonOfListing(const std::string& path, const Id3v2FrameListing& listing) {
    std::string out = "{\"path\":" + JsonString(path) + ",\"version\":";
    out += listing.version == 0 ? "null" : JsonString(Id3v2VersionText(listing));
    out += ",\"tag_bytes\":" + std::to_string(listing.tagSize);
    if (!listing.note.empty())
        out += ",\"note\":" + JsonString(listing.note);
    out += ",\"frames\":[";
    for (size_t k = 0; k < listing.frames.size(); ++k) {
        const Id3v2FrameInfo& f = listing.frames[k];
        out += k == 0 ? "{" : ",{";
        out += "\"id\":" + JsonString(f.id) + ",\"description\":" + JsonString(f.description) +
               ",\"language\":" + JsonString(f.language) +
               ",\"encoding\":" + JsonString(f.encoding) + ",\"size\":" + std::to_string(f.size) +
               ",\"flags\":" + JsonString(f.flags) + ",\"value\":" + JsonString(f.value) + "}";
    }
    return out + "]}";
}

int runFrames(Context& ctx) {
    TrackCatalogue cat;
    LoadPaths(ctx, cat, ListId::v2, LoadFor::reading);
    const bool json = ctx.args.has("json");
    int status = exitOk;
    std::string text = json ? "[\n" : "";
    const std::vector<int> rows = AllRows(cat, ListId::v2);
    for (size_t k = 0; k < rows.size(); ++k) {
        const std::string path = cat.refOfRow(ListId::v2, rows[k]).path;
        try {
            const Id3v2FrameListing listing = ListId3v2Frames(path);
            if (json) {
                text += jsonOfListing(path, listing);
            } else {
                text += FramesFileLine(path, listing) + "\n";
                for (const Id3v2FrameInfo& frame : listing.frames)
                    text += FrameLine(frame) + "\n";
            }
        } catch (const FileError& e) {
            if (json)
                text +=
                    "{\"path\":" + JsonString(path) + ",\"error\":" + JsonString(e.what()) + "}";
            else
                text += "FILE\t" + path + "\tERROR: " + e.what() + "\n";
            status = exitRowFailed;
        }
        if (json)
            text += k + 1 < rows.size() ? ",\n" : "\n";
    }
    if (json)
        text += "]\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    return status;
}

const Registration reg({
    "frames",
    "Show All Frames: every frame of each file's ID3v2 tag (read only)",
    {{"json", "", "write one JSON array, one object per file with its frames (see below)"}},
    "Lists every frame of each file's leading ID3v2 tag, in file name order, fields separated\n"
    "by tabs (a tab or line break inside a text is written as a space):\n"
    "  FILE <path> <ID3v2.3 | No ID3v2 tag> <tag bytes> <frame count> [<note>]\n"
    "  FRAME <id> <description> <language> <encoding> <size> <flags> <value>\n"
    "one FRAME line per frame, in tag order. <size> counts the bytes after the frame header as\n"
    "stored; <flags> names the frame's flags (compressed, encrypted, unsynchronised, ...).\n"
    "<value>: the text (values of a multi-value frame joined by \" / \"), the URL, the counter,\n"
    "\"Front Cover (3), image/jpeg, 1234 bytes\" for a picture, the first 32 bytes in hex for\n"
    "other frames; cut to 200 characters. A file that cannot be read gives\n"
    "\"FILE <path> ERROR: <cause>\" and exit status 1. Nothing is changed.\n"
    "--json: [ then one object per file, a line each, then ]: {\"path\", \"version\" "
    "(\"ID3v2.3\",\n"
    "null without a tag), \"tag_bytes\", \"note\" (when there is one), \"frames\": [{\"id\",\n"
    "\"description\", \"language\", \"encoding\", \"size\" (a number), \"flags\", \"value\"}]};\n"
    "a file that cannot be read gives {\"path\", \"error\"}.",
    &runFrames,
});

} // namespace
} // namespace tavrin::cli
