// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/prefs_show_hide_columns_page.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QListWidget>

namespace tavrin {

CShowHideColumnsPage::CShowHideColumnsPage(QHeaderView* header, bool v2, QWidget* parent)
    : CColumnChooserPage(parent), header_(header), v2_(v2) {}

// For w = 800, q is 200: column 0 gets 400, column 13 gets 400 / 3 = 133, column 11 gets 66 and
// column 4 gets 50. Columns 22 and 23 get 50 in the v2 list and 200 otherwise.
int CShowHideColumnsPage::RestoreWidth(int column, int w, bool v2) {
    const int q = w / 4;
    switch (column) {
    case 0:
        return q * 2;
    case 1:
    case 2:
    case 3:
    case 5:
        return q;
    case 4:
    case 6:
    case 18:
    case 19:
    case 20:
    case 21:
        return w / 16;
    case 7:
    case 8:
    case 9:
    case 10:
    case 14:
    case 16:
        return w / 8;
    case 11:
    case 12:
    case 15:
    case 17:
        return w / 12;
    case 13:
        return (q * 2) / 3;
    case 22:
    case 23:
        return v2 ? w / 16 : q;
    default:
        return q;
    }
}

int CShowHideColumnsPage::ClientWidth(const QHeaderView* header) {
    // The nearest item view above the header is measured; a header outside a view falls back to
    // its own width.
    for (QWidget* w = header->parentWidget(); w; w = w->parentWidget())
        if (auto* view = qobject_cast<QAbstractItemView*>(w))
            return view->width() - 2 * view->frameWidth();
    return header->width();
}

int CShowHideColumnsPage::columnOf(const QString& name) const {
    return int(names_.indexOf(name));
}

void CShowHideColumnsPage::initPage() {
    buildChooser(QStringLiteral("Select Columns to Show/Hide"), QStringLiteral("Show Columns"),
                 QStringLiteral("Hide Columns"), true,
                 QStringLiteral("Use Add or Remove Buttons to add the list columns you would like "
                                "to Show/Hide. To change the order of the columns shown, highlight "
                                "an item and use the Up and Down buttons."),
                 nullptr);
    if (!header_)
        return;
    const int n = header_->count();
    for (int c = 0; c < n; ++c) {
        QString name;
        if (header_->model())
            name = header_->model()->headerData(c, header_->orientation()).toString();
        // A column with no name goes by its number, so that columnOf() can still find it.
        names_ << (name.isEmpty() ? QString::number(c) : name);
    }
    for (int v = 0; v < n; ++v) {
        const int c = header_->logicalIndex(v);
        const bool hidden = header_->isSectionHidden(c) || header_->sectionSize(c) == 0;
        (hidden ? otherList() : chosenList())->addItem(names_[c]);
    }
    if (chosenList()->count() > 0)
        chosenList()->item(0)->setSelected(true);
    if (otherList()->count() > 0)
        otherList()->item(0)->setSelected(true);
}

void CShowHideColumnsPage::onOK() {
    if (!header_)
        return;
    const QStringList shown = entries(chosenList());
    const QStringList hidden = entries(otherList());
    // A hidden column has width 0: the header hides its section.
    for (const QString& name : hidden)
        if (int c = columnOf(name); c >= 0)
            header_->setSectionHidden(c, true);
    const int w = ClientWidth(header_);
    for (const QString& name : shown) {
        const int c = columnOf(name);
        if (c < 0)
            continue;
        // Columns that are already visible keep the width they have.
        if (header_->isSectionHidden(c) || header_->sectionSize(c) == 0) {
            header_->setSectionHidden(c, false);
            header_->resizeSection(c, RestoreWidth(c, w, v2_));
        }
    }
    std::vector<int> order;
    for (const QString& name : shown + hidden)
        if (int c = columnOf(name); c >= 0)
            order.push_back(c);
    // Places 0 to v - 1 are settled, so each move brings a column in from the right. For order {2,
    // 0, 1} on an unmoved header, moving column 2 to place 0 yields the whole order and the other
    // steps do nothing.
    for (int v = 0; v < int(order.size()); ++v) {
        const int from = header_->visualIndex(order[v]);
        if (from != v)
            header_->moveSection(from, v);
    }
    header_->viewport()->update();
    for (QWidget* w2 = header_->parentWidget(); w2; w2 = w2->parentWidget())
        if (auto* view = qobject_cast<QAbstractItemView*>(w2)) {
            view->viewport()->update();
            break;
        }
}

} // namespace tavrin
