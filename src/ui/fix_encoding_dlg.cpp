// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/fix_encoding_dlg.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

CFixEncodingDlg::CFixEncodingDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Fix Text Encoding"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        tr("Texts stored as ISO-8859-1 that are really in another code page show as "
           "\"\u00D0\u00E5\u00E0\u00EA\u00F6\u00E8\u00FF\". Choose the code page they are in; "
           "they are then written as Unicode. Texts already in Unicode stay as they are."),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* label = new QLabel(tr("The texts are in &code page:"), this);
    layout->addWidget(label);
    codePages_ = new QComboBox(this);
    codePages_->setEditable(true);
    codePages_->setInsertPolicy(QComboBox::NoInsert);
    for (const CodePageName& page : CommonCodePages())
        codePages_->addItem(
            QStringLiteral("%1 \u2014 %2")
                .arg(QString::fromLatin1(page.name), QString::fromUtf8(page.languages)),
            QString::fromLatin1(page.name));
    label->setBuddy(codePages_);
    codePages_->setAccessibleName(tr("Code page of the texts"));
    codePages_->lineEdit()->setAccessibleName(codePages_->accessibleName());
    codePages_->view()->setAccessibleName(tr("Code pages"));
    layout->addWidget(codePages_);
    chooseCodePage(QStringLiteral("CP1251"));

    v1_ = new QCheckBox(tr("Repair the ID3v1.1 tags too (written in the ID3v1 code page of the "
                           "preferences)"),
                        this);
    layout->addWidget(v1_);

    problem_ = new QLabel(this);
    problem_->setWordWrap(true);
    problem_->setStyleSheet(QStringLiteral("color: #b00000"));
    problem_->hide();
    layout->addWidget(problem_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &CFixEncodingDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(codePages_, &QComboBox::editTextChanged, problem_, &QLabel::hide);
    layout->addWidget(buttons);
}

std::optional<SingleByteCodePage> CFixEncodingDlg::codePage() const {
    // A list entry stands for its name; typed text is the name itself.
    QString name = codePages_->currentText().trimmed();
    // findText matches the whole visible text by default. An entry altered by hand no longer
    // matches, and is then tried as a name just as it was typed.
    const int entry = codePages_->findText(name);
    if (entry >= 0)
        name = codePages_->itemData(entry).toString();
    return SingleByteCodePage::open(name.toStdString());
}

// Just the search uses upper case: "cp1251" finds the entry whose data is "CP1251", but a name
// that is not in the list goes into the edit field in the caller's own spelling.
void CFixEncodingDlg::chooseCodePage(const QString& name) {
    const int entry = codePages_->findData(name.toUpper());
    if (entry >= 0)
        codePages_->setCurrentIndex(entry);
    else
        codePages_->setEditText(name);
}

// Returning without QDialog::accept() is what keeps the dialog open after a refusal.
void CFixEncodingDlg::accept() {
    if (!codePage()) {
        problem_->setText(tr("\"%1\" is not a single-byte code page this system knows. Known "
                             "code pages: %2.")
                              .arg(codePages_->currentText().trimmed(),
                                   QString::fromStdString(CommonCodePageList())));
        problem_->show();
        return;
    }
    QDialog::accept();
}

} // namespace tavrin
