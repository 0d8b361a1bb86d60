// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Edit > Undo History...: the batches of the undo journal, newest first (date, operation,
// files, whether it is undone), so that any batch still in effect can be undone. The window
// does the undo (undoBatch) and hands the dialog the history again afterwards.
#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace tavrin {

struct UndoHistoryRow {
    int64_t id = 0;
    int64_t started = 0; // seconds since the epoch
    std::string operation;
    int files = 0;
    bool undone = false;   // not in effect: nothing to undo
    bool cutShort = false; // the program ended in it
};

class CUndoHistoryDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CUndoHistoryDlg(QWidget* parent = nullptr);

    // Shows these rows (newest first); the first batch still in effect is selected.
    void setRows(std::vector<UndoHistoryRow> rows);
    const std::vector<UndoHistoryRow>& rows() const { return rows_; }

    QTreeWidget* list() const { return list_; }
    QPushButton* undoButton() const { return undo_; }
    QPushButton* closeButton() const { return close_; }
    QLabel* noteLabel() const { return note_; }
    // Selects the row of batch `id`; false when it is not listed.
    bool selectBatch(int64_t id);

    // Run by "Undo" with the selected batch.
    std::function<void(int64_t id)> undoBatch;

  private:
    void updateButtons();

    std::vector<UndoHistoryRow> rows_;
    QTreeWidget* list_ = nullptr;
    QLabel* note_ = nullptr;
    QPushButton* undo_ = nullptr;
    QPushButton* close_ = nullptr;
};

} // namespace tavrin
