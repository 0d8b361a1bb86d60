// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CGroupPage: the pages "ID3v1.1 Tab" and "ID3v2.x Tab", which only group their child pages in
// the tree of the preferences window. They edit nothing and have no help.
#include "ui/prefs_sub_dlg.h"

namespace tavrin {

class CGroupPage : public CSAPrefsSubDlg {
    Q_OBJECT
  public:
    explicit CGroupPage(QWidget* parent = nullptr);

  protected:
    void initPage() override;
};

} // namespace tavrin
