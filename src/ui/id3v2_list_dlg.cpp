#include "ui/id3v2_list_dlg.h"

#include "platform/file_error.h"

namespace tavrin {

CId3v2ListDlg::CId3v2ListDlg(TrackCatalogue& cat, ListPageHost& host, QWidget* parent)
    : CTagListPage(cat, ListId::v2, host, parent) {
    setObjectName(QStringLiteral("CId3v2ListDlg"));
}

void CId3v2ListDlg::showCompanionViews(int row, const TagBoxTexts& texts) {
    switch (viewMode) {
    case 1:
        if (tagBox)
            tagBox->showTexts(texts);
        break;
    case 2:
        if (lyricsView)
            lyricsView->showFile(row >= 0 ? pathOfRow(row) : std::string());
        break;
    case 3:
        if (pictureView)
            pictureView->showFile(row >= 0 ? pathOfRow(row) : std::string());
        break;
    default:
        break;
    }
}

void CId3v2ListDlg::saveEditsOfFocusedRow() {
    if (viewMode == 2 && lyricsView && focusedRow >= 0 && focusedRow < rowCount() &&
        hasSelection()) {
        const std::string path = pathOfRow(focusedRow);
        try {
            if (lyricsView->saveIfEdited(path)) {
                RefreshRow(focusedRow);
                if (CTagListPage* other = host_.otherPage(*this)) {
                    int otherRow = other->findRowByPath(path);
                    if (otherRow >= 0)
                        other->RefreshRow(otherRow);
                }
            }
        } catch (const FileError& e) {
            FileState state;
            state.fileError = e.cause();
            state.osError = e.osErrno();
            state.reason = e.reason();
            cat_.setRowState(list_, focusedRow, state);
            model()->refreshRow(focusedRow);
        }
        return;
    }
    if (viewMode == 1 || viewMode == 0)
        CTagListPage::saveEditsOfFocusedRow();
}

} // namespace tavrin
