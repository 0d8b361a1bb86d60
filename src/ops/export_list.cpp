#include "ops/export_list.h"

#include <algorithm>
#include <cctype>

#include "platform/file_error.h"
#include "platform/file_ops.h"

namespace tavrin {

namespace {

std::string lowerExtension(const std::string& path) {
    if (path.size() < 4)
        return std::string();
    std::string end = path.substr(path.size() - 4);
    for (char& c : end)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end;
}

// Appends a text with every tab, CR and LF as one space.
void appendTabSafe(std::string& out, const std::string& value) {
    for (char c : value)
        out += c == '\t' || c == '\r' || c == '\n' ? ' ' : c;
}

// A value in double quotes, made safe for the format.
void appendQuoted(std::string& line, const std::string& value, ExportFormat format) {
    line += '"';
    if (format == ExportFormat::tabDelimited) {
        appendTabSafe(line, value);
    } else {
        for (char c : value) {
            if (c == '"')
                line += "\"\"";
            else
                line += c;
        }
    }
    line += '"';
}

} // namespace

std::string TabDelimitedText(const std::string& value) {
    std::string text;
    appendTabSafe(text, value);
    return text;
}

std::string ExportLine(const TrackCatalogue& cat, ListId list, const std::vector<int>& columns,
                       int row, ExportFormat format) {
    if (columns.empty())
        return std::string();
    std::string line;
    for (size_t k = 0; k < columns.size(); ++k) {
        if (k > 0)
            line += format == ExportFormat::csv ? ',' : '\t';
        appendQuoted(line,
                     row < 0 ? cat.columnName(list, columns[k]) : cat.cellText(list, row, columns[k]),
                     format);
    }
    line += "\r\n";
    return line;
}

std::string ExportText(const TrackCatalogue& cat, ListId list, const std::vector<int>& columns,
                       const std::vector<int>& selectedRows, ExportFormat format) {
    if (columns.empty())
        return std::string();
    std::vector<int> rows = selectedRows;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::string text = ExportLine(cat, list, columns, -1, format);
    for (int row : rows) {
        if (row >= 0 && row < cat.rowCount(list))
            text += ExportLine(cat, list, columns, row, format);
    }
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
                           std::optional<ExportFormat> format, Notifier& notifier) {
    if (selectedRows.empty()) {
        notifier.notify(kNoItemsSelected, NoticeKind::plain);
        return ExportOutcome::noSelection;
    }
    const std::vector<int>& columns = ExportColumns(cat, list);
    if (columns.empty())
        return ExportOutcome::noColumns;
    if (!format)
        return ExportOutcome::notTxt;
    std::string text = ExportText(cat, list, columns, selectedRows, *format);
    try {
        AtomicReplace(path, [&](int fd) { WriteAllAt(fd, text.data(), text.size(), 0, path); });
    } catch (const FileError& e) {
        notifier.notify(e.what(), NoticeKind::error);
        return ExportOutcome::failed;
    }
    return ExportOutcome::written;
}

} // namespace

ExportOutcome ExportToFile(const TrackCatalogue& cat, ListId list,
                           const std::vector<int>& selectedRows, const std::string& path,
                           ExportFormat format, Notifier& notifier) {
    return exportToFile(cat, list, selectedRows, path, format, notifier);
}

ExportOutcome ExportToFile(const TrackCatalogue& cat, ListId list,
                           const std::vector<int>& selectedRows, const std::string& path,
                           bool byName, Notifier& notifier) {
    return exportToFile(cat, list, selectedRows, path,
                        byName ? ExportFormatOfName(path) : ExportFormat::tabDelimited, notifier);
}

} // namespace tavrin
