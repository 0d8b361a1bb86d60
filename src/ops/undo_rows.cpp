// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/undo_rows.h"

#include <algorithm>

#include "catalogue/folder_scan.h"
#include "platform/file_error.h"
#include "platform/temp_file.h"

namespace tavrin {

namespace {

int indexOfPath(const TrackCatalogue& cat, const std::string& path) {
    for (size_t i = 0; i < cat.refs.size(); ++i)
        if (cat.refs[i].path == path)
            return int(i);
    return -1;
}

int rowOfIndex(const TrackCatalogue& cat, ListId list, int index) {
    const std::vector<int>& order = cat.rows(list);
    auto it = std::find(order.begin(), order.end(), index);
    return it == order.end() ? -1 : int(it - order.begin());
}

} // namespace

std::vector<int> ShowUndoInCatalogue(TrackCatalogue& cat, const std::vector<UndoFile>& files) {
    std::vector<int> touched;
    for (const UndoFile& f : files) {
        int index = indexOfPath(cat, f.before);
        if (index < 0)
            index = indexOfPath(cat, f.path);
        if (index < 0)
            continue; // not loaded
        cat.refs[size_t(index)].path = f.path;
        cat.refs[size_t(index)].name = BaseName(f.path);
        FileState state;
        if (f.status != "OK") {
            const std::string prefix = "ERROR: ";
            state.fileError = causeInvalidFile;
            state.reason =
                f.status.rfind(prefix, 0) == 0 ? f.status.substr(prefix.size()) : f.status;
        }
        for (ListId list : {ListId::v1, ListId::v2}) {
            int row = rowOfIndex(cat, list, index);
            if (row < 0 && f.status == "OK") {
                cat.rows(list).push_back(index); // back from the trash
                row = cat.rowCount(list) - 1;
            }
            if (row < 0)
                continue;
            if (f.status == "OK") {
                try {
                    RefreshRow(cat, list, row);
                } catch (const FileError& e) {
                    state.fileError = e.cause() != causeNone ? e.cause() : causeGeneric;
                    state.osError = e.osErrno();
                }
            }
            cat.setRowState(list, row, state);
        }
        touched.push_back(index);
    }
    return touched;
}

} // namespace tavrin
