// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/export_list.h"

#include <algorithm>
#include <cctype>

#include "platform/ascii.h"
#include "platform/file_error.h"
#include "platform/file_ops.h"

namespace tavrin {

namespace {

std::string lowerExtension(const std::string& path) {
    if (path.size() < 4)
        return std::string();
    return AsciiLowered(std::string_view(path).substr(path.size() - 4));
}

// Appends a text with every tab, CR and LF as one space.
void appendTabSafe(std::string& out, const std::string& value) {
    for (char c : value)
        out += c == '\t' || c == '\r' || c == '\n' ? ' ' : c;
}

// A value made safe for the style: tab-delimited with every tab, CR and LF as a space, CSV with
// a quote doubled; in double quotes unless the style leaves them out (CSV then still quotes a
// value holding a comma, a quote or a line break).
void appendQuoted(std::string& line, const std::string& value, const ExportStyle& style) {
    if (style.format == ExportFormat::tabDelimited) {
        if (style.quoted)
            line += '"';
        appendTabSafe(line, value);
        if (style.quoted)
            line += '"';
        return;
    }
    const bool quote = style.quoted || value.find_first_of(",\"\r\n") != std::string::npos;
    if (quote)
        line += '"';
    for (char c : value) {
        if (c == '"')
            line += "\"\"";
        else
            line += c;
    }
    if (quote)
        line += '"';
}

} // namespace

std::string TabDelimitedText(const std::string& value) {
    std::string text;
    appendTabSafe(text, value);
    return text;
}

namespace {

// Appends the line of `row` (-1: the header) with its CR LF.
void appendLine(std::string& out, const TrackCatalogue& cat, ListId list,
                const std::vector<int>& columns, int row, const ExportStyle& style) {
    for (size_t k = 0; k < columns.size(); ++k) {
        if (k > 0)
            out += style.format == ExportFormat::csv ? ',' : '\t';
        if (row < 0)
            appendQuoted(out, cat.columnName(list, columns[k]), style);
        else
            appendQuoted(out, cat.cellText(list, row, columns[k]), style);
    }
    out += style.crlf ? "\r\n" : "\n";
}

// The text is handed on in pieces of about this size.
constexpr size_t kExportChunk = 64 * 1024;

} // namespace

std::string ExportLine(const TrackCatalogue& cat, ListId list, const std::vector<int>& columns,
                       int row, const ExportStyle& style) {
    if (columns.empty())
        return std::string();
    std::string line;
    appendLine(line, cat, list, columns, row, style);
    return line;
}

void WriteExport(const TrackCatalogue& cat, ListId list, const std::vector<int>& columns,
                 const std::vector<int>& selectedRows, const ExportStyle& style,
                 const ExportSink& sink) {
    if (columns.empty())
        return;
    std::vector<int> rows = selectedRows;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::string chunk;
    chunk.reserve(kExportChunk + 4096);
    appendLine(chunk, cat, list, columns, -1, style);
    for (int row : rows) {
        if (row < 0 || row >= cat.rowCount(list))
            continue;
        appendLine(chunk, cat, list, columns, row, style);
        if (chunk.size() >= kExportChunk) {
            sink(chunk.data(), chunk.size());
            chunk.clear();
        }
    }
    if (!chunk.empty())
        sink(chunk.data(), chunk.size());
}

std::string ExportText(const TrackCatalogue& cat, ListId list, const std::vector<int>& columns,
                       const std::vector<int>& selectedRows, const ExportStyle& style) {
    std::string text;
    WriteExport(cat, list, columns, selectedRows, style,
                [&](const char* data, size_t size) { text.append(data, size); });
    return text;
}

const std::vector<int>& ExportColumns(const TrackCatalogue& cat, ListId list) {
    return list == ListId::v1 ? cat.v1ExportColumns : cat.v2ExportColumns;
}

std::optional<ExportFormat> ExportFormatOfName(const std::string& path) {
    const std::string extension = lowerExtension(path);
    if (extension == ".txt")
        return ExportFormat::tabDelimited;
    if (extension == ".csv")
        return ExportFormat::csv;
    return std::nullopt;
}

namespace {

ExportOutcome exportToFile(const TrackCatalogue& cat, ListId list,
                           const std::vector<int>& selectedRows, const std::string& path,
                           std::optional<ExportStyle> format, Notifier& notifier) {
    const std::vector<int>& columns = ExportColumns(cat, list);
    if (columns.empty())
        return ExportOutcome::noColumns;
    if (!format)
        return ExportOutcome::notTxt;
    try {
        AtomicReplace(path, [&](int fd) {
            long long offset = 0;
            WriteExport(cat, list, columns, selectedRows, *format,
                        [&](const char* data, size_t size) {
                            WriteAllAt(fd, data, size, offset, path);
                            offset += static_cast<long long>(size);
                        });
        });
    } catch (const FileError& e) {
        notifier.notify(e.what(), NoticeKind::error);
        return ExportOutcome::failed;
    }
    return ExportOutcome::written;
}

} // namespace

ExportOutcome ExportToFile(const TrackCatalogue& cat, ListId list,
                           const std::vector<int>& selectedRows, const std::string& path,
                           const ExportStyle& style, Notifier& notifier) {
    return exportToFile(cat, list, selectedRows, path, style, notifier);
}

ExportOutcome ExportToFile(const TrackCatalogue& cat, ListId list,
                           const std::vector<int>& selectedRows, const std::string& path,
                           bool byName, Notifier& notifier) {
    if (selectedRows.empty()) {
        notifier.notify(kNoItemsSelected, NoticeKind::plain);
        return ExportOutcome::noSelection;
    }
    return exportToFile(cat, list, selectedRows, path,
                        byName ? std::optional<ExportStyle>(ExportFormatOfName(path))
                               : std::optional<ExportStyle>(ExportFormat::tabDelimited),
                        notifier);
}

} // namespace tavrin
