// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/prefs_column_chooser_page.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace tavrin {

namespace {

std::vector<int> selectedRows(const QListWidget* list) {
    std::vector<int> rows;
    // Rows come out in ascending order; moveUp and moveDown rely on this for their end checks and
    // their loops.
    for (int r = 0; r < list->count(); ++r)
        if (list->item(r)->isSelected())
            rows.push_back(r);
    return rows;
}

void putAt(QListWidget* list, int row, QListWidgetItem* item, bool select) {
    // Insertion comes first because setSelected has no effect on an item that is in no list. A
    // list with sorting enabled places the item by its sort order, whatever row is asked for.
    list->insertItem(row, item);
    item->setSelected(select);
}

} // namespace

CColumnChooserPage::CColumnChooserPage(QWidget* parent) : CSAPrefsSubDlg(parent) {}

QStringList CColumnChooserPage::entries(const QListWidget* list) {
    QStringList out;
    for (int r = 0; r < list->count(); ++r)
        out << list->item(r)->text();
    return out;
}

void CColumnChooserPage::moveSelected(QListWidget* from, QListWidget* to) {
    const std::vector<int> rows = selectedRows(from);
    // Items are collected as pointers before the first one is taken, since each removal shifts the
    // rows below it.
    std::vector<QListWidgetItem*> items;
    for (int r : rows)
        items.push_back(from->item(r));
    to->clearSelection();
    for (QListWidgetItem* item : items) {
        // The row is looked up again for each item. With A, B, C and A and C selected, A leaves
        // row 0, then C leaves row 1, and the other list starts with C, A.
        from->takeItem(from->row(item));
        putAt(to, 0, item, true);
    }
    from->clearSelection();
}

void CColumnChooserPage::moveAll(QListWidget* from, QListWidget* to) {
    to->clearSelection();
    // Taking row 0 shortens the list on each pass, which ends the loop; A, B, C arrive in an
    // unsorted list as C, B, A.
    while (from->count() > 0) {
        QListWidgetItem* item = from->takeItem(0);
        putAt(to, 0, item, false);
    }
}

void CColumnChooserPage::moveUp(QListWidget* list) {
    const std::vector<int> rows = selectedRows(list);
    if (rows.empty())
        return;
    if (rows.front() == 0) {
        // The first entry goes to the end; the entries below it move up into its place.
        QListWidgetItem* first = list->takeItem(0);
        // count() is read after the removal, so it is the row past the end. With A and C selected
        // in A, B, C, D the result is B, C, D, A: C rises one place without being moved itself.
        putAt(list, list->count(), first, true);
        // NoUpdate moves the current item without changing the selection, so several entries stay
        // selected and the button can be pressed again.
        list->setCurrentItem(first, QItemSelectionModel::NoUpdate);
        return;
    }
    QListWidgetItem* last = nullptr;
    // Going top to bottom keeps the remaining row numbers valid. With B and C selected in A, B, C,
    // D the list becomes B, A, C, D and then B, C, A, D.
    for (int r : rows) {
        QListWidgetItem* item = list->takeItem(r);
        putAt(list, r - 1, item, true);
        last = item;
    }
    list->setCurrentItem(last, QItemSelectionModel::NoUpdate);
}

void CColumnChooserPage::moveDown(QListWidget* list) {
    const std::vector<int> rows = selectedRows(list);
    if (rows.empty())
        return;
    const int lastRow = list->count() - 1;
    if (rows.back() == lastRow) {
        // The last entry goes to the top; the entries above it move down into its place.
        QListWidgetItem* item = list->takeItem(lastRow);
        // With B and D selected in A, B, C, D the result is D, A, B, C; B sinks one place merely
        // because D was put above it.
        putAt(list, 0, item, true);
        list->setCurrentItem(item, QItemSelectionModel::NoUpdate);
        return;
    }
    QListWidgetItem* moved = nullptr;
    // Bottom to top here, so that a moved entry does not disturb a row still to be handled. With B
    // and C selected in A, B, C, D: A, B, D, C, then A, D, B, C.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        QListWidgetItem* item = list->takeItem(*it);
        putAt(list, *it + 1, item, true);
        moved = item;
    }
    list->setCurrentItem(moved, QItemSelectionModel::NoUpdate);
}

void CColumnChooserPage::buildChooser(const QString& groupCaption, const QString& chosenLabel,
                                      const QString& otherLabel, bool otherSorted,
                                      const QString& hint, QWidget* extra) {
    auto* group = new QGroupBox(groupCaption, this);
    chosen_ = new QListWidget(group);
    chosen_->setObjectName(QStringLiteral("chosenList"));
    chosen_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    other_ = new QListWidget(group);
    other_->setObjectName(QStringLiteral("otherList"));
    other_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Only the other list may be sorted; sorting the chosen list would undo the user's order.
    other_->setSortingEnabled(otherSorted);

    auto makeButton = [group](const QString& text, const char* name) {
        auto* b = new QPushButton(text, group);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    add_ = makeButton(QStringLiteral("<<Add"), "addButton");
    remove_ = makeButton(QStringLiteral("Remove>>"), "removeButton");
    addAll_ = makeButton(QStringLiteral("<<Add All"), "addAllButton");
    removeAll_ = makeButton(QStringLiteral("Remove All>>"), "removeAllButton");
    up_ = makeButton(QStringLiteral("Up"), "upButton");
    down_ = makeButton(QStringLiteral("Down"), "downButton");

    connect(add_, &QPushButton::clicked, this, [this] { moveSelected(other_, chosen_); });
    connect(remove_, &QPushButton::clicked, this, [this] { moveSelected(chosen_, other_); });
    connect(addAll_, &QPushButton::clicked, this, [this] { moveAll(other_, chosen_); });
    connect(removeAll_, &QPushButton::clicked, this, [this] { moveAll(chosen_, other_); });
    connect(up_, &QPushButton::clicked, this, [this] { moveUp(chosen_); });
    connect(down_, &QPushButton::clicked, this, [this] { moveDown(chosen_); });
    // The handler ignores which item was double-clicked and moves the whole selection.
    connect(other_, &QListWidget::itemDoubleClicked, this,
            [this] { moveSelected(other_, chosen_); });
    connect(chosen_, &QListWidget::itemDoubleClicked, this,
            [this] { moveSelected(chosen_, other_); });

    auto* buttons = new QVBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(add_);
    buttons->addWidget(remove_);
    buttons->addSpacing(8);
    buttons->addWidget(addAll_);
    buttons->addWidget(removeAll_);
    buttons->addSpacing(8);
    buttons->addWidget(up_);
    buttons->addWidget(down_);
    buttons->addStretch(1);

    auto* chosenCaption = new QLabel(chosenLabel, group);
    chosenCaption->setBuddy(chosen_);
    auto* otherCaption = new QLabel(otherLabel, group);
    otherCaption->setBuddy(other_);
    auto* hintLabel = new QLabel(hint, group);
    hintLabel->setWordWrap(true);

    auto* grid = new QGridLayout(group);
    grid->addWidget(chosenCaption, 0, 0);
    grid->addWidget(otherCaption, 0, 2);
    grid->addWidget(chosen_, 1, 0);
    grid->addLayout(buttons, 1, 1);
    grid->addWidget(other_, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    int row = 2;
    if (extra) {
        // Reparenting makes the group the owner of the extra widget. It takes row 2 and pushes the
        // hint to row 3; without it the hint sits in row 2.
        extra->setParent(group);
        grid->addWidget(extra, row++, 0, 1, 3);
    }
    grid->addWidget(hintLabel, row, 0, 1, 3);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
}

} // namespace tavrin
