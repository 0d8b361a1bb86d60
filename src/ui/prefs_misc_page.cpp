// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/prefs_misc_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <algorithm>

#include "platform/codepage.h"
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
    if (mp3Only_) {
        mp3OnlyBox_ = new QCheckBox(
            QStringLiteral("List MP3 files only (not FLAC, Ogg, Opus, M4A, WAV or AIFF files)"),
            group);
        mp3OnlyBox_->setObjectName(QStringLiteral("mp3OnlyBox"));
        mp3OnlyBox_->setChecked(*mp3Only_ != 0);
        g->addWidget(mp3OnlyBox_);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
    if (alsoWriteV1_ && codePage_) {
        auto* v1 = new QGroupBox(QStringLiteral("ID3v1.1 Tags"), this);
        v1->setObjectName(QStringLiteral("id3v1Group"));
        alsoV1Box_ = new QCheckBox(
            QStringLiteral("Also write the ID3v1.1 tag when writing ID3v2.x fields"), v1);
        alsoV1Box_->setObjectName(QStringLiteral("alsoV1Box"));
        alsoV1Box_->setChecked(*alsoWriteV1_ != 0);
        codePageBox_ = new QComboBox(v1);
        codePageBox_->setObjectName(QStringLiteral("codePageBox"));
        // The single-byte code pages, the stored one first when it is not among them.
        auto add = [this](const QString& name, const QString& languages) {
            codePageBox_->addItem(name + QStringLiteral(" \u2014 ") + languages, name);
        };
        const QString current = QString::fromStdString(*codePage_).toUpper();
        const QString shown = current == QStringLiteral("WINDOWS-1252") ? QStringLiteral("CP1252")
                              : current.startsWith(QStringLiteral("WINDOWS-125"))
                                  ? QStringLiteral("CP") + current.mid(8)
                                  : current;
        bool listed = false;
        for (const CodePageName& page : CommonCodePages())
            listed = listed || shown == QString::fromLatin1(page.name);
        if (!listed && !shown.isEmpty())
            add(shown, QStringLiteral("as stored"));
        for (const CodePageName& page : CommonCodePages())
            add(QString::fromLatin1(page.name), QString::fromUtf8(page.languages));
        initialCodePage_ = std::max(0, codePageBox_->findData(shown));
        codePageBox_->setCurrentIndex(initialCodePage_);
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("ID3v1 code page:"), codePageBox_);
        auto* v = new QVBoxLayout(v1);
        v->addWidget(alsoV1Box_);
        v->addLayout(form);
        layout->addWidget(v1);
    }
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
    if (alsoWriteV1_ && alsoV1Box_)
        *alsoWriteV1_ = alsoV1Box_->isChecked() ? 1 : 0;
    // The stored name stays unless another code page was chosen.
    if (codePage_ && codePageBox_ && codePageBox_->currentIndex() != initialCodePage_)
        *codePage_ = codePageBox_->currentData().toString().toStdString();
    if (mp3Only_ && mp3OnlyBox_)
        *mp3Only_ = mp3OnlyBox_->isChecked() ? 1 : 0;
    for (size_t i = 0; i < previewBoxes_.size() && i < previewFlags_.size(); ++i)
        *previewFlags_[i].value = previewBoxes_[i]->isChecked() ? 1 : 0;
}

} // namespace tavrin
