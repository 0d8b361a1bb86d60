// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CFilenamePropPage: the "Filename Format" page of the "Custom Format Options" window. Check
// boxes insert and remove the placeholders and follow the text as it is typed (a box is ticked
// while its placeholder is in the text); shortcut codes "*1".."*6" and "*0" are replaced as
// they are typed.
#include <array>

#include "format/format_parser.h"
#include "ui/format_list_page.h"

class QCheckBox;

namespace tavrin {

class CFilenamePropPage : public CFormatListPage {
    Q_OBJECT
  public:
    explicit CFilenamePropPage(Notifier& notifier, QWidget* parent = nullptr);

    CFormatPattern pattern;  // the result of the last parse
    std::string patternText; // the text `pattern` was parsed from

    bool StoreFormat() override;

    // The check boxes of "<Artist>" .. "<Track>" (codes 1 to 6).
    QCheckBox* placeholderBox(int code) const { return boxes_[code - 1]; }
    QPushButton* ignoreButton() const { return ignore_; }

  protected:
    void initPage() override;
    std::vector<std::pair<QString, QString>> shortcutCodes() const override;
    void afterShortcuts(QString& text, int& caret, const std::vector<int>& replaced) override;
    void onEmptied() override;
    void afterDelete() override;
    void onEntryChosen() override;

  private:
    // Parses `text` into `pattern` (an empty text empties it without a message).
    void parseInto(const QString& text);
    // Unticks the six boxes and ticks those whose placeholders are in `pattern`.
    void setChecksFromPattern();
    void onBoxClicked(int code, bool ticked);

    std::array<QCheckBox*, 6> boxes_{};
    QPushButton* ignore_ = nullptr;
};

} // namespace tavrin
