// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CFixEncodingDlg: the first step of Fix Text Encoding: the code page the mis-encoded texts
// really are in (a list of the usual ones; another single-byte code page iconv knows may be
// typed) and whether the ID3v1.1 texts are repaired too. OK is refused, with the reason shown
// in the dialog, for a name that is no single-byte code page.
#include <QDialog>
#include <optional>

#include "platform/codepage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace tavrin {

class CFixEncodingDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CFixEncodingDlg(QWidget* parent = nullptr);

    QComboBox* codePageBox() const { return codePages_; }
    QCheckBox* v1Box() const { return v1_; }
    QLabel* problemLabel() const { return problem_; }
    QPushButton* okButton() const { return ok_; }

    // The chosen code page; nullopt when the text names none.
    std::optional<SingleByteCodePage> codePage() const;
    // Selects the code page by name (the list entry, or the typed text).
    void chooseCodePage(const QString& name);

    void accept() override;

  private:
    QComboBox* codePages_ = nullptr;
    QCheckBox* v1_ = nullptr;
    QLabel* problem_ = nullptr;
    QPushButton* ok_ = nullptr;
};

} // namespace tavrin
