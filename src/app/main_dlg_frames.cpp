// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_dlg.h"

// Show All Frames.

#include "ops/batch_plan.h"
#include "ops/export_list.h"
#include "platform/file_error.h"
#include "ui/frames_dlg.h"

namespace tavrin {

void CMainDlg::showAllFrames() {
    if (!ready)
        return;
    CTagListPage* page = currentPage();
    int row = page->focusedRow;
    if (row < 0 || row >= cat_.rowCount(page->list())) {
        const std::vector<int> rows = page->selectedRows();
        if (rows.empty()) {
            notify(kNoItemsSelected, NoticeKind::plain);
            return;
        }
        row = rows.front();
    }
    const std::string path = RowPath(cat_, page->list(), row);
    Id3v2FrameListing listing;
    std::string error;
    try {
        listing = ListId3v2Frames(path);
    } catch (const FileError& e) {
        // The dialog still opens, with this text and the listing left at its default.
        error = e.what();
    }
    CFramesDlg dlg(path, listing, error, this);
    // A set showFrames receives the dialog in place of the modal exec().
    if (showFrames)
        showFrames(dlg);
    else
        dlg.exec();
}

} // namespace tavrin
