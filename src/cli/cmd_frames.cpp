// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli frames: every frame of each file's ID3v2 tag, read only.
#include <cstdio>

#include "cli/cli_common.h"
#include "ops/frame_lines.h"
#include "platform/file_error.h"

namespace tavrin::cli {
namespace {

int runFrames(Context& ctx) {
    TrackCatalogue cat;
    LoadPaths(ctx, cat, ListId::v1, LoadFor::reading);
    int status = exitOk;
    std::string text;
    for (int row : AllRows(cat, ListId::v2)) {
        const std::string path = cat.refOfRow(ListId::v2, row).path;
        try {
            const Id3v2FrameListing listing = ListId3v2Frames(path);
            text += FramesFileLine(path, listing) + "\n";
            for (const Id3v2FrameInfo& frame : listing.frames)
                text += FrameLine(frame) + "\n";
        } catch (const FileError& e) {
            text += "FILE\t" + path + "\tERROR: " + e.what() + "\n";
            status = exitRowFailed;
        }
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    return status;
}

const Registration reg({
    "frames",
    "Show All Frames: every frame of each file's ID3v2 tag (read only)",
    {},
    "Lists every frame of each file's leading ID3v2 tag, in file name order, fields separated\n"
    "by tabs (a tab or line break inside a text is written as a space):\n"
    "  FILE <path> <ID3v2.3 | No ID3v2 tag> <tag bytes> <frame count> [<note>]\n"
    "  FRAME <id> <description> <language> <encoding> <size> <flags> <value>\n"
    "one FRAME line per frame, in tag order. <size> counts the bytes after the frame header as\n"
    "stored; <flags> names the frame's flags (compressed, encrypted, unsynchronised, ...).\n"
    "<value>: the text (values of a multi-value frame joined by \" / \"), the URL, the counter,\n"
    "\"Front Cover (3), image/jpeg, 1234 bytes\" for a picture, the first 32 bytes in hex for\n"
    "other frames; cut to 200 characters. A file that cannot be read gives\n"
    "\"FILE <path> ERROR: <cause>\" and exit status 1. Nothing is changed.",
    &runFrames,
});

} // namespace
} // namespace tavrin::cli
