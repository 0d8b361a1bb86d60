// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The choices of ReplayGain: which files form an album and whether the peaks are true peaks.
#include <QDialog>

#include "ops/replay_gain.h"

class QCheckBox;
class QComboBox;

namespace tavrin {

class CReplayGainDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CReplayGainDlg(QWidget* parent = nullptr);
    QComboBox* albumBox() const { return album_; } // Folder, Album Artist + Album, None
    QCheckBox* truePeakBox() const { return truePeak_; }
    ReplayGainOptions options() const;

  private:
    QComboBox* album_ = nullptr;
    QCheckBox* truePeak_ = nullptr;
};

} // namespace tavrin
