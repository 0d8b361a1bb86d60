// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/track_table_view.h"

#include <QApplication>
#include <QDateTime>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <algorithm>

#include "catalogue/row_sort.h"
#include "ui/tag_list_page.h"

namespace tavrin {

CTrackTableView::CTrackTableView(CTagListPage& page, QWidget* parent)
    : QTableView(parent), page_(page), renameTimer_(new QTimer(this)) {
    renameTimer_->setSingleShot(true);
    connect(renameTimer_, &QTimer::timeout, this, &CTrackTableView::openPendingRename);
}

bool CTrackTableView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (trigger != SelectedClicked)
        return QTableView::edit(index, trigger, event);
    // The second click: the editor waits for the double-click interval, and for the checks
    // of openPendingRename. Qt's own delayed editor would open on whatever row is current
    // then, and take the focus from wherever the user went meanwhile.
    renameTimer_->stop();
    renameIndex_ = QPersistentModelIndex();
    if (!index.isValid() || !(model()->flags(index) & Qt::ItemIsEditable) ||
        !pressedOnFocusedRow_ || state() == EditingState || index != currentIndex() ||
        !selectionModel()->isSelected(index))
        return false;
    renameIndex_ = index;
    renameTimer_->start(QApplication::doubleClickInterval());
    return false;
}

void CTrackTableView::openPendingRename() {
    const QPersistentModelIndex index = renameIndex_;
    renameIndex_ = QPersistentModelIndex();
    if (!index.isValid() || !hasFocus() || state() == EditingState || index != currentIndex() ||
        selectionModel()->selectedRows() != QModelIndexList{model()->index(index.row(), 0)})
        return;
    QTableView::edit(index, AllEditTriggers, nullptr);
}

void CTrackTableView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    pressedOnFocusedRow_ = index.isValid() && event->button() == Qt::LeftButton &&
                           event->modifiers() == Qt::NoModifier &&
                           index.row() == currentIndex().row() &&
                           selectionModel()->isRowSelected(index.row(), QModelIndex());
    renameTimer_->stop();
    QTableView::mousePressEvent(event);
}

void CTrackTableView::mouseDoubleClickEvent(QMouseEvent* event) {
    renameTimer_->stop(); // a double click plays the file
    QTableView::mouseDoubleClickEvent(event);
}

void CTrackTableView::focusOutEvent(QFocusEvent* event) {
    renameTimer_->stop();
    QTableView::focusOutEvent(event);
}

void CTrackTableView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (current.row() != previous.row())
        renameTimer_->stop();
    QTableView::currentChanged(current, previous);
}

void CTrackTableView::selectionChanged(const QItemSelection& selected,
                                       const QItemSelection& deselected) {
    renameTimer_->stop();
    QTableView::selectionChanged(selected, deselected);
}

void CTrackTableView::setEmptyHint(const QString& hint) {
    if (hint == emptyHint_)
        return;
    emptyHint_ = hint;
    viewport()->update();
}

void CTrackTableView::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    if (emptyHint_.isEmpty() || !model() || model()->rowCount() > 0)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    const int margin = fontMetrics().height();
    painter.drawText(viewport()->rect().adjusted(margin, margin, -margin, -margin),
                     Qt::AlignCenter | Qt::TextWordWrap, emptyHint_);
}

void CTrackTableView::keyboardSearch(const QString& search) {
    if (search.isEmpty())
        return;
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    bool fresh = typed_.isEmpty() || now - lastTyped_ > QApplication::keyboardInputInterval();
    lastTyped_ = now;
    if (fresh)
        typed_ = search;
    else
        typed_ += search;
    int current = currentIndex().isValid() ? currentIndex().row() : -1;
    // A new search starts after the focused row, so the next file with that letter is found;
    // a longer text keeps looking from the focused row.
    int start = fresh ? current + 1 : std::max(current, 0);
    int rows = page_.rowCount();
    if (rows == 0)
        return;
    if (start >= rows)
        start = 0;
    int found =
        FindRow(page_.catalogue(), page_.list(), start, typed_.toStdString(), FindMatch::prefix);
    if (found >= 0 && found < rows)
        page_.focusRow(found);
}

void CTrackTableView::keyPressEvent(QKeyEvent* event) {
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Delete:
        if (mods == Qt::NoModifier) {
            page_.runCommand(cmdListDeleteFile);
            return;
        }
        if (mods == Qt::ControlModifier) {
            page_.runCommand(cmdListRemoveTags);
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (state() == EditingState)
            break;
        if (mods == Qt::ControlModifier)
            page_.play();
        event->accept(); // Enter never closes anything
        return;
    case Qt::Key_F10:
        if (mods != Qt::ShiftModifier)
            break;
        [[fallthrough]]; // Shift+F10: the context-menu key
    case Qt::Key_Menu: {
        page_.currentPath = page_.pathOfRow(page_.focusedRow);
        // Opened from the keyboard: at the focused row (the list's corner without one).
        QModelIndex current = currentIndex();
        QPoint at = current.isValid() ? visualRect(current).bottomLeft() : QPoint(0, 0);
        page_.showContextMenu(viewport()->mapToGlobal(at));
        return;
    }
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

QString CTrackTableView::cellToolTip(const QPoint& viewportPos) const {
    QModelIndex index = indexAt(viewportPos);
    if (!index.isValid())
        return {};
    const QString full = model()->data(index, Qt::ToolTipRole).toString();
    const QString shown = model()->data(index, Qt::DisplayRole).toString();
    if (full.isEmpty())
        return {};
    if (full != shown)
        return full; // the FilePath column: relative in the cell, full in the tooltip
    // The text's width with the cell's margins, against the cell's width.
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    if (fontMetrics().horizontalAdvance(shown) + margin > visualRect(index).width())
        return full;
    return {};
}

void CTrackTableView::setScrollPosition(int value) {
    executeDelayedItemsLayout();
    updateGeometries();
    verticalScrollBar()->setValue(value);
}

bool CTrackTableView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = cellToolTip(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport(),
                               visualRect(indexAt(help->pos())));
        return true;
    }
    return QTableView::viewportEvent(event);
}

} // namespace tavrin
