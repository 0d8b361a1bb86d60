// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_dlg.h"

// Export Playlist of the selected rows of the current list, and the status line of the lists'
// filter.

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>

#include "ops/export_list.h"
#include "ops/playlist.h"
#include "platform/file_error.h"
#include "ui/tag_list_page.h"

namespace tavrin {

void CMainDlg::exportPlaylist() {
    if (!ready)
        return;
    CTagListPage* page = currentPage();
    const std::vector<int> rows = page->selectedRows();
    if (rows.empty()) {
        notify(kNoItemsSelected, NoticeKind::plain);
        return;
    }
    const QString folder = QString::fromStdString(workingFolder);
    bool relative = false;
    QString path;
    // When set, this hook replaces the dialog. On either route an empty path means cancelled, and
    // the export ends without a message.
    if (pickPlaylistFile) {
        path = pickPlaylistFile(folder, relative);
    } else {
        QFileDialog dlg(this, tr("Export Playlist"), folder);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setOption(QFileDialog::DontUseNativeDialog); // it carries the "relative" box
        dlg.setNameFilters({tr("M3U8 Playlists (*.m3u8)"), tr("M3U Playlists (*.m3u)")});
        dlg.setDefaultSuffix(QStringLiteral("m3u8"));
        dlg.selectFile(QStringLiteral("playlist.m3u8"));
        auto* relativeBox = new QCheckBox(tr("Paths &relative to the playlist's folder"), &dlg);
        // The box becomes a new last row across all columns. If the layout is no grid it is just
        // not placed; dlg still owns it, so reading it below stays valid and gives unchecked.
        if (auto* grid = qobject_cast<QGridLayout*>(dlg.layout()))
            grid->addWidget(relativeBox, grid->rowCount(), 0, 1, grid->columnCount());
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
            path = dlg.selectedFiles().front();
        relative = relativeBox->isChecked();
    }
    if (path.isEmpty())
        return;
    const std::string target = path.toStdString();
    try {
        WritePlaylist(target, PlaylistText(cat_, page->list(), rows, target, relative));
    } catch (const FileError& e) {
        notify(e.what(), NoticeKind::error);
        return;
    }
    setStatusText("Status: Exported Playlist of " + std::to_string(rows.size()) + " Files");
}

void CMainDlg::filterChanged(CTagListPage& page, const std::string& error) {
    // A page that is not in front must not overwrite the status line of the one shown.
    if (&page != currentPage())
        return;
    if (!error.empty())
        setStatusText(error);
    else if (page.filtered())
        setStatusText("Status: " + page.filterStatus());
    else
        setStatusText("Status: " + std::to_string(page.totalRows()) + " Files");
}

} // namespace tavrin
