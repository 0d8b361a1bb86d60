// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli lyrics: Write Tags on the Lyrics tab.
#include "cli/batch_command.h"
#include "ops/write_tags.h"
#include "platform/file_error.h"
#include "platform/file_ops.h"

namespace tavrin::cli {
namespace {

// The whole text file (UTF-8).
std::string readTextFile(const std::string& path) {
    UniqueFd fd = UniqueFd::openRead(path);
    std::string text;
    char buffer[65536];
    long long offset = 0;
    // Each read starts at an explicit offset, so a short read only moves the offset by the bytes
    // it returned and the loop goes on. Only a read of zero bytes ends it. A 70000-byte file can
    // arrive as 65536 bytes, then 4464, then 0.
    for (;;) {
        size_t got = ReadAt(fd.get(), buffer, sizeof buffer, offset, path);
        if (got == 0)
            break;
        text.append(buffer, got);
        offset += static_cast<long long>(got);
    }
    return text;
}

int runLyrics(Context& ctx) {
    const bool hasText = ctx.args.has("text");
    const bool hasFile = ctx.args.has("file");
    if (hasText == hasFile)
        throw UsageError("lyrics needs exactly one of --text T and --file F");
    std::string lyrics;
    if (hasText) {
        lyrics = ctx.args.value("text");
    } else {
        try {
            lyrics = ReadTextInput(ctx, readTextFile(ctx.args.value("file")),
                                   "the lyrics file \"" + ctx.args.value("file") + "\"");
        } catch (const FileError& e) {
            throw UsageError(std::string("cannot read the lyrics: ") + e.what());
        }
    }
    return RunTagCommand(ctx, LyricsOperation(lyrics));
}

const Registration reg({
    "lyrics",
    "Write Tags on the Lyrics tab: the lyrics of every file's ID3v2 tag",
    {
        {"text", "T", "the lyrics", true},
        {"file", "F", "read the lyrics from the UTF-8 text file F"},
        PreserveTimesOption(),
        DryRunOption(),
    },
    "Replaces every lyrics frame (USLT) of each file's ID3v2 tag with one holding the text:\n"
    "the first lyrics frame keeps its language and description (a new one gets language XXX\n"
    "and no description); white space at the end of the text is dropped. Lyrics of nothing\n"
    "but white space remove the lyrics frames.\n"
    "Prints one line per file: its status (OK or ERROR: ...), a tab, its path.",
    &runLyrics,
});

} // namespace
} // namespace tavrin::cli
