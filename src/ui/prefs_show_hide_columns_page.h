// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CShowHideColumnsPage: "ID3v1.1 Show/Hide Columns" / "ID3v2.x Show/Hide Columns" — which
// columns of a list are shown and in which order. The OK step applies the choice to the
// list's header at once: hidden columns get width 0 (their sections are hidden), a column
// shown again gets its restore width, and the display order becomes the shown columns
// followed by the hidden ones.
#include <QStringList>
#include <vector>

#include "ui/prefs_column_chooser_page.h"

class QHeaderView;

namespace tavrin {

class CShowHideColumnsPage : public CColumnChooserPage {
    Q_OBJECT
  public:
    // `header`: the list's column header (names from its model); `v2`: the ID3v2.x list.
    CShowHideColumnsPage(QHeaderView* header, bool v2, QWidget* parent = nullptr);

    void onOK() override;
    QString helpTopic() const override { return QStringLiteral("preferences.html#columns"); }

    // The width a column gets when it is shown again, from the list's client width w
    // (integer divisions, as the list's default widths; Status gets w / 4).
    static int RestoreWidth(int column, int clientWidth, bool v2);
    // The client width of the list the header belongs to (the view inside its frame).
    static int ClientWidth(const QHeaderView* header);

  protected:
    void initPage() override;

  private:
    int columnOf(const QString& name) const;

    QHeaderView* header_;
    bool v2_;
    QStringList names_; // by column index
};

} // namespace tavrin
