// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/number_tracks_dlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tavrin {

CNumberTracksDlg::CNumberTracksDlg(ListId list, int files, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Number Tracks"));
    const bool v1 = list == ListId::v1;
    auto* layout = new QVBoxLayout(this);
    // tr() puts the file count in place of %n and picks the plural form; arg() then fills %1 with
    // the tag name.
    layout->addWidget(new QLabel(
        tr("Numbers the tracks of the %n selected file(s) in the order the list shows them, in "
           "the %1 tag.",
           nullptr, files)
            .arg(v1 ? tr("ID3v1.1") : tr("ID3v2.x")),
        this));
    auto* form = new QFormLayout;
    start_ = new QSpinBox(this);
    start_->setObjectName(QStringLiteral("start"));
    // 255 is the largest value the single track byte can hold.
    start_->setRange(0, v1 ? 255 : 999999);
    start_->setValue(1);
    form->addRow(tr("&First number:"), start_);
    total_ = new QCheckBox(tr("With the &total (3/12): the number of files numbered"), this);
    total_->setObjectName(QStringLiteral("total"));
    perFolder_ = new QCheckBox(tr("Start again in each &folder"), this);
    perFolder_->setObjectName(QStringLiteral("perFolder"));
    width_ = new QSpinBox(this);
    width_->setObjectName(QStringLiteral("width"));
    width_->setRange(0, 9);
    // Qt shows this text in place of the minimum, so a width of 0 reads as "No padding".
    width_->setSpecialValueText(tr("No padding"));
    form->addRow(QString(), total_);
    form->addRow(QString(), perFolder_);
    form->addRow(tr("&Digits (zero padding):"), width_);
    total_->setEnabled(!v1); // the ID3v1.1 track is one byte
    width_->setEnabled(!v1);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

NumberTracksOptions CNumberTracksDlg::options() const {
    NumberTracksOptions o;
    o.start = start_->value();
    // A disabled control counts as off whatever it holds, so an ID3v1.1 list never yields a total
    // or, below, a padding width.
    o.withTotal = total_->isEnabled() && total_->isChecked();
    o.perFolder = perFolder_->isChecked();
    o.width = width_->isEnabled() ? width_->value() : 0;
    return o;
}

} // namespace tavrin
