// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli export: Export Data over every row of a list.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/cli_common.h"
#include "ops/export_json.h"
#include "ops/export_list.h"
#include "ops/stream_check.h"
#include "platform/file_error.h"

namespace tavrin::cli {
namespace {

int runExport(Context& ctx) {
    ListId list = ParseList(ctx.args, "list", ListId::v2);
    std::vector<int> columns;
    bool chosen = ctx.args.has("columns");
    if (chosen)
        columns = ParseColumns(ctx.args.value("columns"), list);
    const bool json = ctx.args.has("json");
    if (json && (ctx.args.has("csv") || ctx.args.has("no-quote") || ctx.args.has("lf")))
        throw UsageError("--json goes with none of --csv, --no-quote, --lf");

    TrackCatalogue cat;
    ctx.emptyIsResult = true; // no file: the header (or []) alone
    LoadPaths(ctx, cat, list, LoadFor::reading);
    if (chosen)
        (list == ListId::v1 ? cat.v1ExportColumns : cat.v2ExportColumns) = columns;
    std::vector<int> rows = AllRows(cat, list);
    // The stream columns are filled by walking each file's frames, only when they are asked for.
    const std::vector<int>& exported =
        list == ListId::v1 ? cat.v1ExportColumns : cat.v2ExportColumns;
    int status = exitOk;
    if (std::any_of(exported.begin(), exported.end(),
                    [list](int c) { return IsStreamColumn(list, c); })) {
        for (int row : rows) {
            try {
                CheckStreamOfEntry(cat, cat.indexOfRow(list, row));
            } catch (const FileError& e) {
                ctx.notifier.notify(e.what(), NoticeKind::error);
                status = exitRowFailed;
            }
        }
    }
    ExportStyle style(ctx.args.has("csv") ? ExportFormat::csv : ExportFormat::tabDelimited);
    style.quoted = !ctx.args.has("no-quote");
    style.crlf = !ctx.args.has("lf");

    if (ctx.args.has("output")) {
        if (json)
            throw UsageError("--json writes to the standard output only");
        ExportOutcome outcome =
            ExportToFile(cat, list, rows, ctx.args.value("output"), style, ctx.notifier);
        return outcome == ExportOutcome::written ? status : exitRowFailed;
    }
    bool written = true;
    const ExportSink sink = [&](const char* data, size_t size) {
        written = written && std::fwrite(data, 1, size, stdout) == size;
    };
    if (json)
        WriteJsonExport(cat, list, ExportColumns(cat, list), rows, sink);
    else
        WriteExport(cat, list, ExportColumns(cat, list), rows, style, sink);
    if (!written || std::fflush(stdout) != 0) {
        ctx.notifier.notify(std::string("cannot write the export to the standard output: ") +
                                std::strerror(errno),
                            NoticeKind::error);
        return exitRowFailed;
    }
    return status;
}

const Registration reg({
    "export",
    "Export Data: the tags and audio properties of every file as tab-delimited text or CSV",
    {
        {"list", "v1|v2", "the list to export: v2 the ID3v2.x list (default), v1 the ID3v1.1 list"},
        {"columns", "LIST",
         "the columns in output order, by index or by name as the header shows it "
         "(\"FileName,Album Artist,Disc\"), or all (default: the settings' export columns, "
         "all but Status and the added ID3v2 fields)"},
        {"output", "FILE", "write to FILE (any name; replaced in one step) instead of stdout"},
        {"csv", "", "write CSV (RFC 4180) instead of tab-delimited text"},
        {"no-quote", "",
         "no double quotes around the values (CSV: only around a value that needs them)"},
        {"lf", "", "end the lines with LF alone instead of CR LF"},
        {"json", "",
         "write one JSON array, one object per file with raw numbers (see below), to stdout"},
    },
    "The ID3v2.x list unless --list v1 (as --filter and --columns read it).\n"
    "Writes a header line of quoted column names, then one line per file in file name order:\n"
    "each column's text in double quotes, separated by tabs, lines ended by CR LF, UTF-8.\n"
    "A tab, carriage return or line feed inside a text is written as one space, so every\n"
    "file is one line. With --csv the texts are separated by commas, a double quote inside a\n"
    "text is doubled and tabs and line breaks inside a text are kept within its quotes.\n"
    "Columns: 0 FileName, 1 Title, 2 Artist, 3 Album, 4 Year, 5 Comment, 6 Track, 7 Genre,\n"
    "8 FilePath, 9 TagInfo, 10 FileSize, 11 HeaderPosition, 12 Length, 13 MPEGVersion,\n"
    "14 Bitrate, 15 Frequency, 16 Mode, 17 Frames, 18 CRC, 19 Copyright, 20 Original,\n"
    "21 Emphasis; v1: 22 Status, 23 Stream, 24 AudioHash; v2: 22 Lyrics, 23 Picture,\n"
    "24 Status, 25 Album Artist, 26 Disc, 27 Composer, 28 BPM, 29 Publisher, 30 Original\n"
    "Artist, 31 Copyright Message, 32 Encoded By, 33 URL, 34 Track Gain, 35 Album Gain,\n"
    "36 Stream, 37 AudioHash. Names match ignoring letter case. Stream and AudioHash walk\n"
    "every frame of each file (as check does): Stream is \"OK\" or what check finds (\"no\n"
    "VBR header; 2 resyncs\"), AudioHash 16 hex digits of SHA-256 of the audio frames only\n"
    "(the bytes between the tags, the Xing/Info frame, junk and ID3 tags between frames\n"
    "left out), the same for files whose audio is the same under other tags; with either,\n"
    "Length and Bitrate are those of the walk. A file that cannot be read is named on\n"
    "stderr, exit status 1.\n"
    "No file (the PATHs or --filter matched none): the header alone, exit status 0.\n"
    "--json: [ then one object per file, a line each, then ]: {\"list\":\"v2\",\"path\":...}\n"
    "and one key per column, named in snake case (\"album_artist\", \"file_name\"): the\n"
    "texts as strings; size_bytes, header_position, length_ms, bitrate_kbps (and \"vbr\"),\n"
    "sample_rate_hz and frames as numbers (null without a frame header); crc, copyright and\n"
    "original as true/false.",
    &runExport,
});

} // namespace
} // namespace tavrin::cli
