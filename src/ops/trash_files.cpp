// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/trash_files.h"

#include <algorithm>

#include "ops/file_commands.h"
#include "platform/file_error.h"
#include "platform/trash.h"

namespace tavrin {

std::vector<std::pair<std::string, std::string>> MoveFilesToTrash(BatchContext& ctx, ListId list,
                                                                  const std::vector<int>& rows) {
    std::vector<int> trashed; // catalogue indices
    BatchOptions options;
    options.refreshRows = false; // the file has left its folder
    options.restoreTimes = false;
    RunBatch(
        ctx, list, rows, kTrashLabel,
        [&](BatchItem& item) {
            // The slot comes first because the journal entry needs its info path and text.
            const TrashSlot slot = ReserveTrashSlot(item.path);
            try {
                if (ctx.journal)
                    ctx.journal->recordTrash(JournalTrash::into, slot.infoPath, slot.infoText);
            } catch (const JournalError&) {
                try {
                    RemoveTrashInfo(slot.infoPath); // nothing moved: the slot goes again
                } catch (const FileError&) {
                    // an orphan .trashinfo only; the journal's failure is what is reported
                }
                throw;
            }
            MoveIntoTrash(item.path, slot);
            item.path = slot.filesPath;
            // Reached only when nothing above threw, so an index here means the file has moved.
            trashed.push_back(ctx.cat.indexOfRow(list, item.row));
        },
        options);
    std::vector<std::pair<std::string, std::string>> failures;
    // Row numbers still match `rows` here; removing rows shifts them, so that waits until this
    // scan is done.
    for (int row = 0; row < ctx.cat.rowCount(list); ++row) {
        const int index = ctx.cat.indexOfRow(list, row);
        if (std::find(rows.begin(), rows.end(), row) != rows.end() &&
            std::find(trashed.begin(), trashed.end(), index) == trashed.end())
            failures.emplace_back(ctx.cat.refs[size_t(index)].path,
                                  statusText(ctx.cat.states[size_t(index)]));
    }
    RemoveRowsOfIndices(ctx.cat, trashed);
    return failures;
}

} // namespace tavrin
