// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CExportColumnsPage: "ID3v1.1 Export Tags" / "ID3v2.x Export Tags" — which columns of a list
// Export Data writes, in which order, and whether the page is shown before every export.
#include <string>
#include <vector>

#include "ui/prefs_column_chooser_page.h"

namespace tavrin {

class CExportColumnsPage : public CColumnChooserPage {
    Q_OBJECT
  public:
    // `columnNames`: the list's column names by index; `exportColumns` and `prompt` are the
    // main window's values, written by the OK step only.
    CExportColumnsPage(std::vector<std::string> columnNames, std::vector<int>& exportColumns,
                       int& prompt, QWidget* parent = nullptr);

    QCheckBox* promptBox() const { return promptBox_; }
    void onOK() override;
    QString helpTopic() const override { return QStringLiteral("preferences.html#export"); }

  protected:
    void initPage() override;

  private:
    std::vector<std::string> names_;
    std::vector<int>& exportColumns_;
    int& prompt_;
    int pagePrompt_ = 0;
    QCheckBox* promptBox_ = nullptr;
};

} // namespace tavrin
