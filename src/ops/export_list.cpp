#include "ops/export_list.h"

#include <algorithm>
#include <cctype>

#include "platform/file_error.h"
#include "platform/file_ops.h"

namespace tavrin {

namespace {

bool endsWithTxt(const std::string& path) {
    if (path.size() < 4)
        return false;
    std::string end = path.substr(path.size() - 4);
    for (char& c : end)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == ".txt";
}

} // namespace

std::string ExportLine(const TrackCatalogue& cat, ListId list, const std::vector<int>& columns,
                       int row) {
    if (columns.empty())
        return std::string();
    std::string line;
    for (size_t k = 0; k < columns.size(); ++k) {
        if (k > 0)
            line += '\t';
        line += '"';
        line += row < 0 ? cat.columnName(list, columns[k]) : cat.cellText(list, row, columns[k]);
        line += '"';
    }
    line += "\r\n";
    return line;
}

std::string ExportText(const TrackCatalogue& cat, ListId list, const std::vector<int>& columns,
                       const std::vector<int>& selectedRows) {
    if (columns.empty())
        return std::string();
    std::vector<int> rows = selectedRows;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::string text = ExportLine(cat, list, columns, -1);
    for (int row : rows) {
        if (row >= 0 && row < cat.rowCount(list))
            text += ExportLine(cat, list, columns, row);
    }
    return text;
}

const std::vector<int>& ExportColumns(const TrackCatalogue& cat, ListId list) {
    return list == ListId::v1 ? cat.v1ExportColumns : cat.v2ExportColumns;
}

ExportOutcome ExportToFile(const TrackCatalogue& cat, ListId list,
                           const std::vector<int>& selectedRows, const std::string& path,
                           bool requireTxt, Notifier& notifier) {
    if (selectedRows.empty()) {
        notifier.notify(kNoItemsSelected, NoticeKind::plain);
        return ExportOutcome::noSelection;
    }
    const std::vector<int>& columns = ExportColumns(cat, list);
    if (columns.empty())
        return ExportOutcome::noColumns;
    std::string text = ExportText(cat, list, columns, selectedRows);
    if (requireTxt && !endsWithTxt(path))
        return ExportOutcome::notTxt;
    try {
        AtomicReplace(path, [&](int fd) { WriteAllAt(fd, text.data(), text.size(), 0, path); });
    } catch (const FileError& e) {
        notifier.notify(e.what(), NoticeKind::error);
        return ExportOutcome::failed;
    }
    return ExportOutcome::written;
}

} // namespace tavrin
