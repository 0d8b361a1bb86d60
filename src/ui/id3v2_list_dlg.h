// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ID3v2.x list page: every file of the catalogue with its ID3v2.x fields. Besides the
// tag edit box it feeds the lyrics page or the picture page, by the tab that is current.
#include "ui/tag_list_page.h"

namespace tavrin {

class CId3v2ListDlg : public CTagListPage {
    Q_OBJECT
  public:
    CId3v2ListDlg(TrackCatalogue& cat, ListPageHost& host, QWidget* parent = nullptr);

    // The main window's current tab: 1 shows the tag box, 2 the lyrics, 3 the picture,
    // 0 nothing besides the MPEG panel.
    int viewMode = 0;
    FileView* lyricsView = nullptr;
    FileView* pictureView = nullptr;

    // The tag box's edits, and edited lyrics into the file they were typed for.
    void saveEdits() override;

  protected:
    void showCompanionViews(int row, const TagBoxTexts& texts) override;

  private:
    void saveLyricsEdits();
};

} // namespace tavrin
