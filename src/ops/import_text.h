// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Import tags from text: one line per file, in list order. A line is split by a format of the
// placeholders of tagging from names ("<Track>. <Artist> - <Title>"), or, when the text is
// Tavrin's own tab-delimited export (its first line the names of list columns), by those
// columns: the export of a list read back gives the same tags.
//
//   ImportText text = ParseImportText(bytes, &format);   // format may be null for an export
//   std::string problem = ImportCountProblem(text, rows.size());  // "" when the counts agree
//   TagOperation op = ImportOperation(ListId::v2, text, rows);
//   PlanTagOperation / RunTagOperation (batch_plan.h)
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "format/format_parser.h"
#include "ops/batch_plan.h"
#include "tags/tag_fields.h"

namespace tavrin {

struct ImportLine {
    int number = 0; // 1-based line number in the text
    // The line as read (no line end), in UTF-8: a line that is not UTF-8 is read in the ID3v1
    // code page (ReadInputText).
    std::string text;
    bool decoded = false; // it was read in the ID3v1 code page: its file's Status says so
    std::string problem;  // why the line cannot be read (neither UTF-8 nor the code page)
    bool matched = false; // false too when the line has a problem
    // The fields the line gives, in the order of the format or the header. With a format an
    // empty part gives no field (as in tagging from names); an export's empty cell empties
    // the field.
    std::vector<std::pair<TagField, std::string>> fields;
};

struct ImportText {
    bool isExport = false; // the first line was an export header (not a file's line)
    std::vector<ImportLine> lines;
};

// The column names of an export header line ("Title\tArtist...", values in double quotes or
// not) that name a tag field, by position; empty when the line is not such a header: every
// value must be a column name of `columnNames` and one at least a field's.
std::vector<std::pair<size_t, TagField>>
ExportHeaderFields(const std::string& line, const std::vector<std::string>& columnNames);

// The largest text an import reads (a list of a few hundred thousand files is a few MiB).
inline constexpr size_t kMaxImportTextBytes = size_t(64) << 20;
// "The text file F is larger than 64 MiB: ..."
std::string ImportTooLargeMessage(const std::string& path);

// Splits the text into lines (LF or CR LF; a UTF-8 byte order mark and the empty lines at the
// end are dropped); each line is read on its own by ReadInputText. When the first line is an export
// header (ExportHeaderFields over `columnNames`, the list's column names) the other lines are read
// as export rows; otherwise each line is matched with `format`, and without a format no line
// matches.
ImportText ParseImportText(const std::string& text, const CFormatPattern* format,
                           const std::vector<std::string>& columnNames);

// The text with each line read by ReadInputText, line ends kept: what a window shows of a
// text file before it is parsed (ParseImportText of the file's own bytes then tells which
// lines were read in the code page).
std::string ReadInputLines(std::string_view text);

// What is wrong with importing the text into `files` files: "" when there is one line per
// file and every line matched; otherwise a message naming the counts or the first lines that
// do not match or cannot be read ("3 lines for 4 files", "line 2 does not match the format:
// ...", "line 3 is neither UTF-8 nor CP1252 (byte 0x81)").
std::string ImportCountProblem(const ImportText& text, size_t files);

// The batch "Imported" into the tag of `list`: the n-th of `rows` in list order gets the
// n-th line. A file whose line does not match fails with the line in its Status; a file
// without a line is left alone; a file whose line was read in the ID3v1 code page says so in
// its Status ("OK: read as CP1252"), one whose line cannot be read fails. ID3v1.1: a genre must be
// a name of the genre list, a track a number (or the file fails with the reason); a file without a
// trailer gets one.
TagOperation ImportOperation(ListId list, const ImportText& text, std::vector<int> rows);

} // namespace tavrin
