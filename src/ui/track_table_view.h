// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The table view of a tag list page (CTagListPage holds one).
#include <QPersistentModelIndex>
#include <QString>
#include <QTableView>
#include <QTimer>

namespace tavrin {

class CTagListPage;

// The list control: its find requests (type-ahead) go to the catalogue's find rule, and the
// keys of the page (Delete, Ctrl+Delete, Esc, Enter, the context-menu key) are handled here.
class CTrackTableView : public QTableView {
    Q_OBJECT
  public:
    explicit CTrackTableView(CTagListPage& page, QWidget* parent = nullptr);
    void keyboardSearch(const QString& search) override;

    // The tooltip of a cell at a point of the viewport: its full text when the cell cuts it
    // off, the full path on the FilePath column; empty otherwise.
    QString cellToolTip(const QPoint& viewportPos) const;
    // Scrolls to a position of the vertical scroll bar once the rows are laid out.
    void setScrollPosition(int value);

    // A second click on the name of the focused, selected row opens the name's editor after
    // the double-click interval (a double click plays the file instead). The editor opens
    // only when the list still has the keyboard focus and neither the selection nor the
    // focused row moved meanwhile: typing meant for another control never renames a file.
    bool renamePending() const { return renameTimer_->isActive(); }
    using QTableView::edit;
    // Whether the name's editor is open.
    bool editing() const { return state() == EditingState; }

    // The text shown in the middle of the list while it has no rows ("" for none).
    void setEmptyHint(const QString& hint);
    const QString& emptyHint() const { return emptyHint_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;

  private:
    void openPendingRename();

    CTagListPage& page_;
    QTimer* renameTimer_;
    QPersistentModelIndex renameIndex_; // the cell the second click was on
    bool pressedOnFocusedRow_ = false;  // the press was on the focused, selected row
    QString typed_;
    qint64 lastTyped_ = 0;
    QString emptyHint_;
};

} // namespace tavrin
