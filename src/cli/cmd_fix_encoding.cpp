// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli fix-encoding: Fix Text Encoding.
#include "cli/batch_command.h"
#include "cli/cli_common.h"
#include "ops/fix_encoding.h"

namespace tavrin::cli {
namespace {

// Opens the code page named by --from, then has the shared tag runner repair the texts with it. An
// unknown page is refused before the runner is called. The help text is not a plain literal like
// that of the other commands: codePageHelp builds it at start-up from the table of common code
// pages.
int runFixEncoding(Context& ctx) {
    if (!ctx.args.has("from"))
        throw UsageError("fix-encoding needs --from CODEPAGE (one of " + CommonCodePageList() +
                         ", or another single-byte code page iconv knows)");
    const std::string name = ctx.args.value("from");
    std::optional<SingleByteCodePage> from = SingleByteCodePage::open(name);
    if (!from)
        throw UsageError("--from: \"" + name +
                         "\" is not a single-byte code page iconv knows; known code pages: " +
                         CommonCodePageList());
    // The list stays v2 even with --v1; the flag travels in the options and adds the trailer texts
    // to the work.
    FixEncodingOptions options{*from, ctx.args.has("v1")};
    return RunTagCommand(ctx, FixEncodingOperation(ListId::v2, options));
}

std::string codePageHelp() {
    std::string text =
        "Texts stored as ISO-8859-1 that are really in another code page show as \"\xC3\x90"
        "\xC3\xA5\xC3\xA0\xC3\xAA\xC3\xB6\xC3\xA8\xC3\xBF\"; this reads them in the code page\n"
        "they are in and writes them back as the text they are. ID3v2: every ISO-8859-1 text\n"
        "of a text frame (TIT2, TPE1, ..., TXXX with its description), a comment or a lyrics\n"
        "frame (COMM, USLT with their descriptions) is written again in Unicode (UTF-16 in an\n"
        "ID3v2.3 tag, UTF-8 in ID3v2.4); texts already in UTF-16 or UTF-8, URLs, pictures and\n"
        "every other frame keep their bytes. With --v1 the ID3v1.1 title, artist, album and\n"
        "comment are read in the code page too and written in the settings' ID3v1 code page\n"
        "([Preferences] ID3v1CodePage). Only values that change are written; a file whose\n"
        "texts all stay is not written.\n"
        "A file is left unchanged (ERROR with the reason) when a text holds a byte that is no\n"
        "character of the code page, or, with --v1, when the ID3v1 code page cannot hold a\n"
        "repaired text (it would become '?').\n"
        "Prints each file's Status and path; --dry-run prints each value that changes.\n"
        "Code pages (any other single-byte code page iconv knows works too):\n";
    for (const CodePageName& page : CommonCodePages())
        text += "  " + std::string(page.name) +
                std::string(14 - std::string(page.name).size(), ' ') + page.languages + "\n";
    text.pop_back();
    return text;
}

const Registration reg({
    "fix-encoding",
    "Fix Text Encoding: read ISO-8859-1 texts in their real code page, write them as Unicode",
    {
        {"from", "CODEPAGE", "the code page the texts really are in: CP1251, KOI8-R, CP1250, ..."},
        {"v1", "", "the ID3v1.1 texts too, written in the settings' ID3v1 code page"},
        PreserveTimesOption(),
        DryRunOption(),
    },
    codePageHelp(),
    &runFixEncoding,
});

} // namespace
} // namespace tavrin::cli
