// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/id3v2_list_dlg.h"

#include "platform/file_error.h"

namespace tavrin {

CId3v2ListDlg::CId3v2ListDlg(TrackCatalogue& cat, ListPageHost& host, QWidget* parent)
    : CTagListPage(cat, ListId::v2, host, parent) {
    setObjectName(QStringLiteral("CId3v2ListDlg"));
}

void CId3v2ListDlg::showCompanionViews(int row, const TagBoxTexts& texts) {
    // A negative row means no file; the empty path makes the lyrics page show an empty box.
    const std::string path = row >= 0 ? pathOfRow(row) : std::string();
    switch (viewMode) {
    case 1:
        showInTagBox(texts);
        break;
    case 2:
        if (!lyricsView)
            break;
        if (lyricsView->hasEdits()) {
            if (lyricsView->shownFile() == path)
                break; // the lyrics typed for this file stay
            // Must come before showFile, which replaces both the text and the remembered path.
            saveLyricsEdits();
        }
        lyricsView->showFile(path);
        break;
    case 3:
        if (pictureView)
            pictureView->showFile(path);
        break;
    default:
        break;
    }
}

void CId3v2ListDlg::saveLyricsEdits() {
    if (!lyricsView || !lyricsView->hasEdits())
        return;
    const std::string path = lyricsView->shownFile();
    if (path.empty())
        return;
    saveEditIntoFiles("Edited Lyrics", {path},
                      [&](const std::string& file) { lyricsView->saveIfEdited(file); });
}

void CId3v2ListDlg::saveEdits() {
    CTagListPage::saveEdits();
    saveLyricsEdits();
}

} // namespace tavrin
