// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ID3v1.1 list page: every file of the catalogue with its ID3v1.1 fields.
#include "ui/tag_list_page.h"

namespace tavrin {

class CId3v1ListDlg : public CTagListPage {
    Q_OBJECT
  public:
    CId3v1ListDlg(TrackCatalogue& cat, ListPageHost& host, QWidget* parent = nullptr)
        : CTagListPage(cat, ListId::v1, host, parent) {
        setObjectName(QStringLiteral("CId3v1ListDlg"));
    }
};

} // namespace tavrin
