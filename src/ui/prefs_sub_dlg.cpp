// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/prefs_sub_dlg.h"

#include "ui/help.h"

namespace tavrin {

CSAPrefsSubDlg::CSAPrefsSubDlg(QWidget* parent) : QWidget(parent) {}

void CSAPrefsSubDlg::create() {
    if (created_)
        return;
    created_ = true;
    initPage();
}

void CSAPrefsSubDlg::onHelp() {
    const QString topic = helpTopic();
    if (!topic.isEmpty())
        OpenHelp(topic);
}

} // namespace tavrin
