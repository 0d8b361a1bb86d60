// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/prefs_misc_page.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

namespace tavrin {

CMiscPage::CMiscPage(int& preserveTimes, int& autoLoad, QWidget* parent)
    : CSAPrefsSubDlg(parent), preserveTimes_(preserveTimes), autoLoad_(autoLoad) {}

void CMiscPage::initPage() {
    auto* group = new QGroupBox(QStringLiteral("Miscellaneous Options"), this);
    timeBox_ = new QCheckBox(
        QStringLiteral("Preserve the Last Modified Time stamp for all file operations"), group);
    timeBox_->setObjectName(QStringLiteral("timeBox"));
    autoLoadBox_ = new QCheckBox(
        QStringLiteral("Automatically load the last used directory when the program starts"),
        group);
    autoLoadBox_->setObjectName(QStringLiteral("autoLoadBox"));
    pageTime_ = preserveTimes_ ? 1 : 0;
    pageAutoLoad_ = autoLoad_ ? 1 : 0;
    timeBox_->setChecked(pageTime_ != 0);
    autoLoadBox_->setChecked(pageAutoLoad_ != 0);
    connect(timeBox_, &QCheckBox::toggled, this, [this](bool on) { pageTime_ = on ? 1 : 0; });
    connect(autoLoadBox_, &QCheckBox::toggled, this,
            [this](bool on) { pageAutoLoad_ = on ? 1 : 0; });
    auto* g = new QVBoxLayout(group);
    g->addWidget(timeBox_);
    g->addWidget(autoLoadBox_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
    if (!previewFlags_.empty()) {
        auto* preview = new QGroupBox(QStringLiteral("Show a Preview of the Changes Before"), this);
        preview->setObjectName(QStringLiteral("previewGroup"));
        auto* p = new QVBoxLayout(preview);
        for (const PreviewFlag& f : previewFlags_) {
            auto* box = new QCheckBox(f.operation, preview);
            box->setChecked(*f.value != 0);
            p->addWidget(box);
            previewBoxes_.push_back(box);
        }
        layout->addWidget(preview);
    }
    layout->addStretch(1);
}

void CMiscPage::onOK() {
    preserveTimes_ = pageTime_;
    autoLoad_ = pageAutoLoad_;
    for (size_t i = 0; i < previewBoxes_.size() && i < previewFlags_.size(); ++i)
        *previewFlags_[i].value = previewBoxes_[i]->isChecked() ? 1 : 0;
}

} // namespace tavrin
