// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/prefs_group_page.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tavrin {

CGroupPage::CGroupPage(QWidget* parent) : CSAPrefsSubDlg(parent) {}

void CGroupPage::initPage() {
    auto* hint =
        new QLabel(QStringLiteral("Choose one of the pages below this entry in the tree."), this);
    hint->setEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addStretch(1);
}

} // namespace tavrin
