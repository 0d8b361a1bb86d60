// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Export Data: the selected rows of one list as a UTF-8 text file. The first line holds the
// names of the export columns, each following line the cell texts of one selected row (top to
// bottom as the list shows them); every value in double quotes, lines ended by CR LF, nothing
// after the last line end. Two formats:
//  - tab-delimited: values separated by a tab; a tab, CR or LF inside a value is written as
//    one space, so every line is one row;
//  - CSV (RFC 4180): values separated by a comma; a double quote inside a value is doubled,
//    and tabs and line breaks inside a value are kept (the quotes hold them).
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/track_catalogue.h"
#include "platform/notifier.h"

namespace tavrin {

// The message shown when an operation finds no selected row.
inline constexpr const char* kNoItemsSelected = "No items were selected!\n";

enum class ExportFormat { tabDelimited, csv };

// How the values and lines are written. The default (every value in quotes, CR LF) is the
// window's; the command line may leave the quotes out (tab-delimited: none at all, CSV: only
// around a value holding a comma, a quote or a line break) and end lines with LF alone.
struct ExportStyle {
    ExportStyle(ExportFormat f = ExportFormat::tabDelimited) : format(f) {}
    ExportFormat format;
    bool quoted = true;
    bool crlf = true;
};

// A text as the tab-delimited format writes it between its quotes: every tab, CR and LF
// becomes one space.
std::string TabDelimitedText(const std::string& value);

// The line of `row` (row -1: the header of column names) with its CR LF; "" when `columns`
// is empty. No separator follows the last value.
std::string ExportLine(const TrackCatalogue& cat, ListId list, const std::vector<int>& columns,
                       int row, const ExportStyle& style = {});

// The whole text: the header, then the selected rows in screen order (`selectedRows` may be
// in any order and hold duplicates). "" when `columns` is empty.
std::string ExportText(const TrackCatalogue& cat, ListId list, const std::vector<int>& columns,
                       const std::vector<int>& selectedRows, const ExportStyle& style = {});

// The same text handed to `sink` piece by piece as it is formatted (pieces of about 64 KiB,
// each ending at a line end), so no export is ever held whole in memory.
using ExportSink = std::function<void(const char* data, size_t size)>;
void WriteExport(const TrackCatalogue& cat, ListId list, const std::vector<int>& columns,
                 const std::vector<int>& selectedRows, const ExportStyle& style,
                 const ExportSink& sink);

// The export columns of a list as the catalogue holds them.
const std::vector<int>& ExportColumns(const TrackCatalogue& cat, ListId list);

// The format of a file chosen in the window's save dialog: ".txt" tab-delimited, ".csv" CSV
// (any letter case); none for another name.
std::optional<ExportFormat> ExportFormatOfName(const std::string& path);

enum class ExportOutcome { written, noSelection, noColumns, notTxt, failed };

// Steps of Export Data after the file was chosen: no export columns writes nothing; no
// selected row writes the header alone (the command line's empty result). The file is replaced in
// one step (a failure leaves an existing file as it was); a failure is shown through `notifier`
// with the file's name and the system's message. Any file name is taken.
ExportOutcome ExportToFile(const TrackCatalogue& cat, ListId list,
                           const std::vector<int>& selectedRows, const std::string& path,
                           const ExportStyle& style, Notifier& notifier);
// The same with `byName` (the window's command): no selected row shows "No items were
// selected!\n" and writes nothing (noSelection); the format follows the name
// (ExportFormatOfName) and another name writes nothing and shows nothing (notTxt); without
// it, tab-delimited under any name.
ExportOutcome ExportToFile(const TrackCatalogue& cat, ListId list,
                           const std::vector<int>& selectedRows, const std::string& path,
                           bool byName, Notifier& notifier);

// The default file names of the save dialog.
inline constexpr const char* kV1ExportFileName = "Mp3 ID3v1.1 List";
inline constexpr const char* kV2ExportFileName = "Mp3 ID3v2.x List";

} // namespace tavrin
