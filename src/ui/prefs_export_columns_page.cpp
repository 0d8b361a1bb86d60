// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/prefs_export_columns_page.h"

#include <QCheckBox>
#include <QListWidget>

namespace tavrin {

CExportColumnsPage::CExportColumnsPage(std::vector<std::string> columnNames,
                                       std::vector<int>& exportColumns, int& prompt,
                                       QWidget* parent)
    : CColumnChooserPage(parent), names_(std::move(columnNames)), exportColumns_(exportColumns),
      prompt_(prompt) {}

void CExportColumnsPage::initPage() {
    promptBox_ =
        new QCheckBox(QStringLiteral("Prompt me for Preferences every time Export Tags is used"));
    promptBox_->setObjectName(QStringLiteral("promptBox"));
    buildChooser(QStringLiteral("Select Columns to Export"), QStringLiteral("Selected Columns"),
                 QStringLiteral("Available Columns"), false,
                 QStringLiteral("Use Add or Remove Buttons to add the list columns you would like "
                                "to export. To change the order of the exported columns highlight "
                                "an item and use the Up and Down buttons."),
                 promptBox_);

    // Any nonzero prompt value is brought to 1, and the box is set before the slot is connected.
    pagePrompt_ = prompt_ ? 1 : 0;
    promptBox_->setChecked(pagePrompt_ != 0);
    connect(promptBox_, &QCheckBox::toggled, this, [this](bool on) { pagePrompt_ = on ? 1 : 0; });

    for (const std::string& name : names_)
        otherList()->addItem(QString::fromStdString(name));
    for (int column : exportColumns_) {
        if (column < 0 || column >= int(names_.size()))
            continue; // a column the list does not have is dropped
        const QString name = QString::fromStdString(names_[column]);
        chosenList()->addItem(name);
        for (int r = 0; r < otherList()->count(); ++r) {
            if (otherList()->item(r)->text().startsWith(name, Qt::CaseInsensitive)) {
                // takeItem() gives up ownership of the item, so it is deleted here; the loop stops
                // at once because the later rows have moved up.
                delete otherList()->takeItem(r);
                break;
            }
        }
    }
}

void CExportColumnsPage::onOK() {
    prompt_ = pagePrompt_;
    exportColumns_.clear();
    // With names {Title, Artist, Album} and a chosen list of Album, Title, the vector becomes {2,
    // 0}. A name that matches no column is left out.
    for (const QString& entry : entries(chosenList())) {
        for (int c = 0; c < int(names_.size()); ++c) {
            if (entry.compare(QString::fromStdString(names_[c]), Qt::CaseInsensitive) == 0) {
                exportColumns_.push_back(c);
                break;
            }
        }
    }
}

} // namespace tavrin
