// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli export: Export Data over every row of a list.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/cli_common.h"
#include "ops/export_list.h"

namespace tavrin::cli {
namespace {

int runExport(Context& ctx) {
    ListId list = ParseList(ctx.args, "list", ListId::v1);
    std::vector<int> columns;
    bool chosen = ctx.args.has("columns");
    if (chosen)
        columns = ParseColumns(ctx.args.value("columns"), list);

    TrackCatalogue cat;
    LoadPaths(ctx, cat, list, LoadFor::reading);
    if (chosen)
        (list == ListId::v1 ? cat.v1ExportColumns : cat.v2ExportColumns) = columns;
    std::vector<int> rows = AllRows(cat, list);
    const ExportFormat format =
        ctx.args.has("csv") ? ExportFormat::csv : ExportFormat::tabDelimited;

    if (ctx.args.has("output")) {
        ExportOutcome outcome =
            ExportToFile(cat, list, rows, ctx.args.value("output"), format, ctx.notifier);
        return outcome == ExportOutcome::written ? exitOk : exitRowFailed;
    }
    if (rows.empty()) {
        ctx.notifier.notify(kNoItemsSelected, NoticeKind::plain);
        return exitRowFailed;
    }
    bool written = true;
    WriteExport(cat, list, ExportColumns(cat, list), rows, format,
                [&](const char* data, size_t size) {
                    written = written && std::fwrite(data, 1, size, stdout) == size;
                });
    if (!written || std::fflush(stdout) != 0) {
        ctx.notifier.notify(std::string("cannot write the export to the standard output: ") +
                                std::strerror(errno),
                            NoticeKind::error);
        return exitRowFailed;
    }
    return exitOk;
}

const Registration reg({
    "export",
    "Export Data: the tags and audio properties of every file as tab-delimited text or CSV",
    {
        {"list", "v1|v2", "the list to export: v1 the ID3v1.1 list (default), v2 the ID3v2.x list"},
        {"columns", "LIST",
         "the columns in output order, by index or by name as the header shows it "
         "(\"FileName,Album Artist,Disc\"), or all (default: the settings' export columns, "
         "all but Status and the added ID3v2 fields)"},
        {"output", "FILE", "write to FILE (any name; replaced in one step) instead of stdout"},
        {"csv", "", "write CSV (RFC 4180) instead of tab-delimited text"},
    },
    "Writes a header line of quoted column names, then one line per file in file name order:\n"
    "each column's text in double quotes, separated by tabs, lines ended by CR LF, UTF-8.\n"
    "A tab, carriage return or line feed inside a text is written as one space, so every\n"
    "file is one line. With --csv the texts are separated by commas, a double quote inside a\n"
    "text is doubled and tabs and line breaks inside a text are kept within its quotes.\n"
    "Columns: 0 FileName, 1 Title, 2 Artist, 3 Album, 4 Year, 5 Comment, 6 Track, 7 Genre,\n"
    "8 FilePath, 9 TagInfo, 10 FileSize, 11 HeaderPosition, 12 Length, 13 MPEGVersion,\n"
    "14 Bitrate, 15 Frequency, 16 Mode, 17 Frames, 18 CRC, 19 Copyright, 20 Original,\n"
    "21 Emphasis; v1: 22 Status; v2: 22 Lyrics, 23 Picture, 24 Status, 25 Album Artist,\n"
    "26 Disc, 27 Composer, 28 BPM, 29 Publisher, 30 Original Artist, 31 Copyright Message,\n"
    "32 Encoded By, 33 URL. Names match ignoring letter case.",
    &runExport,
});

} // namespace
} // namespace tavrin::cli
