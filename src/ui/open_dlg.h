// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The folder picker: Qt's own file dialog used to choose a folder. The user walks to a
// folder as if to open a file there and presses Open; the folder the dialog shows at that
// moment is the result, whatever name the dialog holds. An extension area under the
// standard controls shows the folder path and the "Recurse Subdirectories" check box.
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>

#include "ui/anchor_layout.h"

namespace tavrin {

class COpenDlg : public QFileDialog {
    Q_OBJECT
  public:
    explicit COpenDlg(QWidget* parent = nullptr);

    // Set by the caller before exec(); read back after Open.
    QString initialFolder;
    int filterIndex = 1; // 1-based
    bool recurse = false;
    bool hideRecurse = false;
    // The result: the folder the dialog shows.
    QString folderPath;

    // Opens the dialog (modal); true when the user pressed Open.
    bool run();
    // Prepares the controls from the members (run() does it; tests that drive the dialog
    // without a modal loop call it before show()).
    void prepare();
    // Takes the results after Open.
    void takeResults();

    QLineEdit* folderEdit() const { return folderEdit_; }
    QCheckBox* recurseBox() const { return recurseBox_; }
    QLineEdit* fileNameEdit() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The folder a text typed into the name field names ("" when none): an existing folder,
    // absolute or inside the folder shown.
    QString typedFolder(const QString& text) const;
    void onFolderChanged(const QString& folder);
    void onSelectionChanged();

    QWidget* extension_;
    QLineEdit* folderEdit_;
    QCheckBox* recurseBox_;
};

} // namespace tavrin
