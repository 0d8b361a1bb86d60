#pragma once
// CMiscPage: "Miscellaneous" — keeping the modification time of changed files, and loading
// the last folder at start.
#include "ui/prefs_sub_dlg.h"

class QCheckBox;

namespace tavrin {

class CMiscPage : public CSAPrefsSubDlg {
    Q_OBJECT
  public:
    CMiscPage(int& preserveTimes, int& autoLoad, QWidget* parent = nullptr);

    QCheckBox* timeBox() const { return timeBox_; }
    QCheckBox* autoLoadBox() const { return autoLoadBox_; }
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
};

} // namespace tavrin
