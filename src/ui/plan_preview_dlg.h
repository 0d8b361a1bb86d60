// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CPlanPreviewDlg: what a batch will do to each selected file, shown before anything is
// written. One row per file that changes or is left alone for a reason: the file, its change
// (old -> new: the new name or place, the fields whose texts change, the tags removed) and the
// conflict that keeps it as it is (another file holds the new name, the name does not match
// the format, the format gives no name). OK applies exactly the listed rows without a
// conflict; Cancel writes nothing. A check box turns the preview off for this operation.
#include <QDialog>
#include <vector>

#include "ops/batch_plan.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace tavrin {

class CPlanPreviewDlg : public QDialog {
    Q_OBJECT
  public:
    enum Column { colFile = 0, colChange = 1, colConflict = 2 };

    // `operation` names the command ("Rename File"); `showAgain` is the preference's value.
    CPlanPreviewDlg(const QString& operation, std::vector<FilePlan> plans, bool showAgain,
                    QWidget* parent = nullptr);

    QTableWidget* table() const { return table_; }
    QCheckBox* showAgainBox() const { return showAgain_; }
    QPushButton* okButton() const { return ok_; }
    QLabel* summary() const { return summary_; }
    // The entries OK applies: the listed ones without a conflict, in list order.
    std::vector<FilePlan> toApply() const;
    // The change column's text of an entry: "old -> new" lines.
    static QString changeText(const FilePlan& plan);

  private:
    std::vector<FilePlan> listed_;
    QTableWidget* table_ = nullptr;
    QCheckBox* showAgain_ = nullptr;
    QPushButton* ok_ = nullptr;
    QLabel* summary_ = nullptr;
};

} // namespace tavrin
