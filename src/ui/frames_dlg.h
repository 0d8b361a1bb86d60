// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Show All Frames": every frame of one file's ID3v2 tag in a read-only table (ID,
// description, language, encoding, size, flags, value), so the user sees what Tavrin keeps
// untouched. The rows can be selected and copied as the tab-separated lines of
// `tavrin-cli frames`.
#include <QDialog>
#include <string>

#include "tags/id3v2_frame_list.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace tavrin {

class CFramesDlg : public QDialog {
    Q_OBJECT
  public:
    // `error`: why the file could not be read (the table is then empty).
    CFramesDlg(const std::string& path, const Id3v2FrameListing& listing,
               const std::string& error = {}, QWidget* parent = nullptr);

    // The text copied: the FILE line, then the FRAME line of each selected row (every row
    // when none is selected).
    QString copiedText() const;
    void copy() const;

    QLabel* summaryLabel() const { return summary_; }
    QTableWidget* table() const { return table_; }
    QPushButton* copyButton() const { return copy_; }
    QPushButton* closeButton() const { return close_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::string path_;
    Id3v2FrameListing listing_;
    QLabel* summary_ = nullptr;
    QTableWidget* table_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* close_ = nullptr;
};

} // namespace tavrin
