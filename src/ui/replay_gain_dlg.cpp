// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/replay_gain_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tavrin {

CReplayGainDlg::CReplayGainDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("ReplayGain"));
    auto* layout = new QVBoxLayout(this);
    auto* about = new QLabel(tr("Measures the loudness of the selected files (EBU R128) and "
                                "writes their ReplayGain 2.0 values into the ID3v2 tag. The "
                                "audio is not changed. Only MP3 files are written for now."),
                             this);
    about->setWordWrap(true);
    layout->addWidget(about);
    auto* form = new QFormLayout;
    album_ = new QComboBox(this);
    album_->setObjectName(QStringLiteral("albumBy"));
    album_->addItem(tr("Files of one folder"));
    album_->addItem(tr("Same Album Artist and Album"));
    album_->addItem(tr("None (track values only)"));
    form->addRow(tr("&Album:"), album_);
    truePeak_ = new QCheckBox(tr("&True peak (oversampled) instead of the sample peak"), this);
    truePeak_->setObjectName(QStringLiteral("truePeak"));
    form->addRow(QString(), truePeak_);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

ReplayGainOptions CReplayGainDlg::options() const {
    ReplayGainOptions o;
    o.albumBy = album_->currentIndex() == 1   ? AlbumBy::album
                : album_->currentIndex() == 2 ? AlbumBy::none
                                              : AlbumBy::folder;
    o.truePeak = truePeak_->isChecked();
    return o;
}

} // namespace tavrin
