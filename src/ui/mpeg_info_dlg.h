// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The MPEG info panel: the audio properties of the focused file, inside the main window's
// "MPEG info" group box. It holds ten texts that the list pages fill when the focused row
// changes, and shows them.
#include <QLabel>
#include <QString>
#include <QWidget>

namespace tavrin {

class CMpegInfoDlg : public QWidget {
    Q_OBJECT
  public:
    explicit CMpegInfoDlg(QWidget* parent = nullptr);

    // The texts shown; updateData() moves them into the controls.
    QString fileSize, length, version, bitrate, frequency, mode, crc, copyright, original, emphasis;
    // What a check of the stream found, a finding a line ("" before a check): the panel's
    // tooltip.
    QString stream;
    void updateData();
    // Empties every text (the version line too) and shows that.
    void clear();

    // The designed size of the panel, in pixels for the panel's font.
    QSize designedSize() const;

    // The value controls (object names are the control ids, e.g. "1048").
    QLabel* valueLabel(int id) const;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QLabel *sizeValue_, *lengthValue_, *versionValue_, *bitrateValue_, *frequencyValue_,
        *modeValue_, *crcValue_, *copyrightValue_, *originalValue_, *emphasisValue_;
};

} // namespace tavrin
