// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Number Tracks: the options of numbering the selected files' tracks in list order (the first
// number, "n/N" with the total, restart in each folder, zero padding).
#include <QDialog>

#include "catalogue/track_catalogue.h"
#include "ops/number_tracks.h"

class QCheckBox;
class QSpinBox;

namespace tavrin {

class CNumberTracksDlg : public QDialog {
    Q_OBJECT
  public:
    // The ID3v1.1 list numbers the track byte: no total, no padding.
    CNumberTracksDlg(ListId list, int files, QWidget* parent = nullptr);

    NumberTracksOptions options() const;
    QSpinBox* startBox() const { return start_; }
    QCheckBox* totalBox() const { return total_; }
    QCheckBox* perFolderBox() const { return perFolder_; }
    QSpinBox* widthBox() const { return width_; }

  private:
    QSpinBox* start_;
    QCheckBox* total_;
    QCheckBox* perFolder_;
    QSpinBox* width_;
};

} // namespace tavrin
