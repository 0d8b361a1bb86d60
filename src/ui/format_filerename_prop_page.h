// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CFilerenamePropPage: the "File Rename" page of the "Custom Format Options" window — the
// additional options of renaming files from their tags.
#include <QWidget>
#include <string>

class QCheckBox;
class QLineEdit;

namespace tavrin {

class CFilerenamePropPage : public QWidget {
    Q_OBJECT
  public:
    explicit CFilerenamePropPage(QWidget* parent = nullptr);

    int useLeadingZeros = 0;
    std::string zeros1to9 = "0";   // at most 3 characters
    std::string zeros10to99 = "0"; // at most 3 characters
    int appendBitrate = 0;
    int appendMode = 0;

    void create();
    bool isCreated() const { return created_; }
    // OK and Apply: the two texts are taken from their edit boxes.
    bool apply();

    QCheckBox* leadingZerosBox() const { return leadingZeros_; }
    QLineEdit* zeros1to9Edit() const { return zeros1_; }
    QLineEdit* zeros10to99Edit() const { return zeros2_; }
    QCheckBox* bitrateBox() const { return bitrate_; }
    QCheckBox* modeBox() const { return mode_; }

  signals:
    void changed();

  private:
    bool created_ = false;
    QCheckBox* leadingZeros_ = nullptr;
    QLineEdit* zeros1_ = nullptr;
    QLineEdit* zeros2_ = nullptr;
    QCheckBox* bitrate_ = nullptr;
    QCheckBox* mode_ = nullptr;
};

} // namespace tavrin
