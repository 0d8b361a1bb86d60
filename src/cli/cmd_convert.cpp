// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli convert: Convert ID3v2 to 2.3 / 2.4.
#include "cli/batch_command.h"
#include "ops/convert_version.h"

namespace tavrin::cli {
namespace {

// Checks the requested version, then lets the shared tag runner apply the conversion. A bad
// version is refused before the runner is called, so no file has been touched by then.
int runConvert(Context& ctx) {
    const std::string to = ctx.args.value("to");
    // A missing --to gives the empty fallback and is refused here together with values such as 2.2
    // or 3.
    if (to != "2.3" && to != "2.4")
        throw UsageError("convert needs --to 2.3 or --to 2.4");
    // Just two strings get this far, so the test needs no third case: 2.3 passes 3, 2.4 passes 4.
    return RunTagCommand(ctx, ConvertVersionOperation(to == "2.3" ? 3 : 4));
}

const Registration reg({
    "convert",
    "Convert ID3v2 to 2.3 / 2.4: write each file's ID3v2 tag in the other version",
    {
        {"to", "2.3|2.4", "the version to write"},
        PreserveTimesOption(),
        DryRunOption(),
    },
    "Writes each file's leading ID3v2 tag again as ID3v2.3 or ID3v2.4; the audio is not\n"
    "changed. Dates map: TDRC \"2004-05-06T12:00\" <-> TYER \"2004\", TDAT \"0605\", TIME "
    "\"1200\";\n"
    "TDOR <-> TORY; TIPL <-> IPLS. In ID3v2.3 the values of a multi-value text are joined by\n"
    "\" / \" and UTF-8 texts become UTF-16. Every other frame keeps its content. A frame that has\n"
    "no form in the target version (TSOP, RVA2 in ID3v2.3; RVAD, TRDA in ID3v2.4) is kept and\n"
    "named in the Status: \"OK: kept TSOP (no ID3v2.3 form)\"; a frame that cannot be carried\n"
    "(encrypted) leaves the file unchanged with an ERROR naming it. A file without an ID3v2 tag\n"
    "or already in that version is left byte for byte as it is (\"OK: already ID3v2.3\").\n"
    "Prints one line per file: its status, a tab, its path.",
    &runConvert,
});

} // namespace
} // namespace tavrin::cli
