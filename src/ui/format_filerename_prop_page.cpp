// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/format_filerename_prop_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tavrin {

CFilerenamePropPage::CFilerenamePropPage(QWidget* parent) : QWidget(parent) {}

void CFilerenamePropPage::create() {
    if (created_)
        return;
    created_ = true;
    auto* group = new QGroupBox(QStringLiteral("Additional Custom File Rename Options"), this);
    leadingZeros_ = new QCheckBox(QStringLiteral("Use Leading Zeros For Tracks (1 - 9)"), group);
    leadingZeros_->setObjectName(QStringLiteral("leadingZerosBox"));
    zeros1_ = new QLineEdit(group);
    zeros1_->setObjectName(QStringLiteral("zeros1to9Edit"));
    zeros2_ = new QLineEdit(group);
    zeros2_->setObjectName(QStringLiteral("zeros10to99Edit"));
    for (QLineEdit* e : {zeros1_, zeros2_}) {
        e->setMaxLength(3);
        e->setMaximumWidth(60);
    }
    auto* label = new QLabel(QStringLiteral("(10 - 99)"), group);
    label->setBuddy(zeros2_);
    bitrate_ = new QCheckBox(QStringLiteral("Append Bitrate to filename"), group);
    bitrate_->setObjectName(QStringLiteral("bitrateBox"));
    mode_ = new QCheckBox(QStringLiteral("Append Mode to filename"), group);
    mode_->setObjectName(QStringLiteral("modeBox"));

    auto* grid = new QGridLayout(group);
    grid->addWidget(leadingZeros_, 0, 0);
    grid->addWidget(zeros1_, 0, 1);
    grid->addWidget(label, 0, 2);
    grid->addWidget(zeros2_, 0, 3);
    grid->addWidget(bitrate_, 1, 0, 1, 4);
    grid->addWidget(mode_, 2, 0, 1, 4);
    grid->setColumnStretch(4, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addStretch(1);

    // The controls are filled before the signals below are connected, so showing the initial
    // values emits no changed().
    leadingZeros_->setChecked(useLeadingZeros != 0);
    zeros1_->setText(QString::fromStdString(zeros1to9).left(3));
    zeros2_->setText(QString::fromStdString(zeros10to99).left(3));
    zeros1_->setEnabled(useLeadingZeros != 0);
    zeros2_->setEnabled(useLeadingZeros != 0);
    bitrate_->setChecked(appendBitrate != 0);
    mode_->setChecked(appendMode != 0);

    connect(leadingZeros_, &QCheckBox::toggled, this, [this](bool on) {
        useLeadingZeros = on ? 1 : 0;
        zeros1_->setEnabled(on);
        zeros2_->setEnabled(on);
        emit changed();
    });
    connect(bitrate_, &QCheckBox::toggled, this, [this](bool on) {
        appendBitrate = on ? 1 : 0;
        emit changed();
    });
    connect(mode_, &QCheckBox::toggled, this, [this](bool on) {
        appendMode = on ? 1 : 0;
        emit changed();
    });
    // textEdited fires for the user's typing but not for setText; the members keep their old texts
    // until apply().
    connect(zeros1_, &QLineEdit::textEdited, this, &CFilerenamePropPage::changed);
    connect(zeros2_, &QLineEdit::textEdited, this, &CFilerenamePropPage::changed);
}

bool CFilerenamePropPage::apply() {
    // Before create() the edit boxes are null pointers, and the members keep the values they were
    // given.
    if (!created_)
        return true;
    // The texts are taken even while the boxes are disabled, so they outlast switching leading
    // zeros off.
    zeros1to9 = zeros1_->text().left(3).toStdString();
    zeros10to99 = zeros2_->text().left(3).toStdString();
    return true;
}

} // namespace tavrin
