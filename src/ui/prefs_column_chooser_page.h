// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CColumnChooserPage: the page base shared by the export-columns and show/hide-columns pages:
// a list of chosen columns, a list of the other columns and six buttons that move entries
// between them and order the chosen ones.
//
//  "<<Add" / "Remove>>": the selected entries of one list, top to bottom, are each put at the
//  top of the other list (so several arrive there in reverse order). "<<Add All" /
//  "Remove All>>": every entry, top to bottom, likewise. "Up": every selected entry of the
//  chosen list moves one place up; a selected first entry goes to the end instead. "Down":
//  every selected entry moves one place down; a selected last entry goes to the top instead.
#include <QStringList>

#include "ui/prefs_sub_dlg.h"

class QCheckBox;
class QListWidget;
class QPushButton;
class QVBoxLayout;

namespace tavrin {

class CColumnChooserPage : public CSAPrefsSubDlg {
    Q_OBJECT
  public:
    explicit CColumnChooserPage(QWidget* parent = nullptr);

    QListWidget* chosenList() const { return chosen_; }
    QListWidget* otherList() const { return other_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* removeButton() const { return remove_; }
    QPushButton* addAllButton() const { return addAll_; }
    QPushButton* removeAllButton() const { return removeAll_; }
    QPushButton* upButton() const { return up_; }
    QPushButton* downButton() const { return down_; }

    // The texts of a list, top to bottom.
    static QStringList entries(const QListWidget* list);
    // The list operations (public for the pages and their tests).
    static void moveSelected(QListWidget* from, QListWidget* to);
    static void moveAll(QListWidget* from, QListWidget* to);
    static void moveUp(QListWidget* list);
    static void moveDown(QListWidget* list);

  protected:
    // Builds the two lists, the buttons and the texts; `extra` (may be null) goes below.
    void buildChooser(const QString& groupCaption, const QString& chosenLabel,
                      const QString& otherLabel, bool otherSorted, const QString& hint,
                      QWidget* extra);

  private:
    QListWidget* chosen_ = nullptr;
    QListWidget* other_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* addAll_ = nullptr;
    QPushButton* removeAll_ = nullptr;
    QPushButton* up_ = nullptr;
    QPushButton* down_ = nullptr;
};

} // namespace tavrin
