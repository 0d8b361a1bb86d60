// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CCorrectCasePage: "Correct Case" — the four texts that drive case correction and the
// cleaning of file names.
#include <array>
#include <string>

#include "ui/prefs_sub_dlg.h"

class QLineEdit;
class QPushButton;

namespace tavrin {

class CCorrectCasePage : public CSAPrefsSubDlg {
    Q_OBJECT
  public:
    CCorrectCasePage(std::string& symbols, std::string& prefixWords, std::string& upperWords,
                     std::string& lowerWords, QWidget* parent = nullptr);

    // The edits, in the order symbols, prefix words, upper-case words, lower-case words.
    QLineEdit* edit(int i) const { return edits_[i]; }
    QPushButton* defaultsButton() const { return defaults_; }
    void onOK() override;
    QString helpTopic() const override { return QStringLiteral("preferences.html#case"); }

  protected:
    void initPage() override;

  private:
    std::array<std::string*, 4> values_;
    std::array<QLineEdit*, 4> edits_{};
    QPushButton* defaults_ = nullptr;
};

} // namespace tavrin
