// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CMiscPage: "Miscellaneous" — keeping the modification time of changed files, loading
// the last folder at start, and (when given) which operations show a preview first.
#include <string>
#include <vector>

#include "ui/prefs_sub_dlg.h"

class QCheckBox;
class QComboBox;

namespace tavrin {

class CMiscPage : public CSAPrefsSubDlg {
    Q_OBJECT
  public:
    CMiscPage(int& preserveTimes, int& autoLoad, QWidget* parent = nullptr);

    QCheckBox* timeBox() const { return timeBox_; }
    QCheckBox* autoLoadBox() const { return autoLoadBox_; }
    // The preview preferences, each with its operation's name; before the page is shown.
    struct PreviewFlag {
        QString operation;
        int* value;
    };
    void setPreviewFlags(std::vector<PreviewFlag> flags) { previewFlags_ = std::move(flags); }
    // "Also write the ID3v1.1 tag when writing ID3v2.x fields" and the ID3v1 code page (an
    // iconv name); before the page is shown.
    void setId3v1Options(int* alsoWriteV1, std::string* codePage) {
        alsoWriteV1_ = alsoWriteV1;
        codePage_ = codePage;
    }
    QCheckBox* alsoV1Box() const { return alsoV1Box_; }
    QComboBox* codePageBox() const { return codePageBox_; }
    // "List MP3 files only" ([Preferences] bMp3Only); before the page is shown.
    void setMp3Only(int* value) { mp3Only_ = value; }
    QCheckBox* mp3OnlyBox() const { return mp3OnlyBox_; }
    QCheckBox* previewBox(int i) const { return previewBoxes_.at(size_t(i)); }
    void onOK() override;
    QString helpTopic() const override { return QStringLiteral("preferences.html#misc"); }

  protected:
    void initPage() override;

  private:
    int& preserveTimes_;
    int& autoLoad_;
    int pageTime_ = 0;
    int pageAutoLoad_ = 0;
    QCheckBox* timeBox_ = nullptr;
    QCheckBox* autoLoadBox_ = nullptr;
    std::vector<PreviewFlag> previewFlags_;
    int* mp3Only_ = nullptr;
    QCheckBox* mp3OnlyBox_ = nullptr;
    std::vector<QCheckBox*> previewBoxes_;
    int* alsoWriteV1_ = nullptr;
    std::string* codePage_ = nullptr;
    QCheckBox* alsoV1Box_ = nullptr;
    QComboBox* codePageBox_ = nullptr;
    int initialCodePage_ = 0;
};

} // namespace tavrin
