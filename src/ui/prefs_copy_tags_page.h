// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CCopyTagsPage: "Copy Tags" — which fields Copy Tags copies between the two tag versions and
// whether this page is shown before every copy.
#include <array>

#include "ui/prefs_sub_dlg.h"

class QCheckBox;
class QPushButton;

namespace tavrin {

class CCopyTagsPage : public CSAPrefsSubDlg {
    Q_OBJECT
  public:
    // `copyFields`: title, artist, album, year, comment, genre, track.
    CCopyTagsPage(std::array<int, 7>& copyFields, int& promptCopy, QWidget* parent = nullptr);

    QCheckBox* fieldBox(int i) const { return boxes_[i]; }
    QCheckBox* promptBox() const { return prompt_; }
    QPushButton* selectAllButton() const { return selectAll_; }
    QPushButton* removeAllButton() const { return removeAll_; }
    QPushButton* invertButton() const { return invert_; }
    void onOK() override;
    QString helpTopic() const override { return QStringLiteral("preferences.html#copy"); }

  protected:
    void initPage() override;

  private:
    std::array<int, 7>& copyFields_;
    int& promptCopy_;
    std::array<QCheckBox*, 7> boxes_{};
    QCheckBox* prompt_ = nullptr;
    QPushButton* selectAll_ = nullptr;
    QPushButton* removeAll_ = nullptr;
    QPushButton* invert_ = nullptr;
};

} // namespace tavrin
