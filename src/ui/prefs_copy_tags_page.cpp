// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/prefs_copy_tags_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

CCopyTagsPage::CCopyTagsPage(std::array<int, 7>& copyFields, int& promptCopy, QWidget* parent)
    : CSAPrefsSubDlg(parent), copyFields_(copyFields), promptCopy_(promptCopy) {}

void CCopyTagsPage::initPage() {
    // This order is the index order of copyFields_ and boxes_; moving a name alone would attach it
    // to another field's flag.
    static const char* const names[7] = {"Title",   "Artist", "Album", "Year",
                                         "Comment", "Genre",  "Track"};
    auto* group = new QGroupBox(QStringLiteral("Copy Tags Options"), this);
    auto* text = new QLabel(QStringLiteral("Select the ID3v1.1 or ID3v2.x tag fields you would "
                                           "like to be copied while copying tags from ID3v1.1 to "
                                           "ID3v2.x, or copying from ID3v2.x to ID3v1.1"),
                            group);
    text->setWordWrap(true);
    auto* grid = new QGridLayout(group);
    grid->addWidget(text, 0, 0, 1, 2);
    auto* fields = new QVBoxLayout;
    for (int i = 0; i < 7; ++i) {
        boxes_[i] = new QCheckBox(QString::fromLatin1(names[i]), group);
        // Gives object names such as "copyTitle" and "copyTrack".
        boxes_[i]->setObjectName(QStringLiteral("copy") + QString::fromLatin1(names[i]));
        // A nonzero flag shows as checked, and onOK stores it as 1: a flag of 5 that is left alone
        // comes back as 1.
        boxes_[i]->setChecked(copyFields_[i] != 0);
        fields->addWidget(boxes_[i]);
    }
    grid->addLayout(fields, 1, 0);

    auto makeButton = [group](const QString& t) {
        auto* b = new QPushButton(t, group);
        b->setAutoDefault(false);
        return b;
    };
    selectAll_ = makeButton(QStringLiteral("Select All"));
    removeAll_ = makeButton(QStringLiteral("Remove All"));
    invert_ = makeButton(QStringLiteral("Invert Selection"));
    connect(selectAll_, &QPushButton::clicked, this, [this] {
        for (QCheckBox* b : boxes_)
            b->setChecked(true);
    });
    connect(removeAll_, &QPushButton::clicked, this, [this] {
        for (QCheckBox* b : boxes_)
            b->setChecked(false);
    });
    // Each box is flipped on its own: with Title and Year checked, the other five end up checked.
    // prompt_ is not in boxes_, so none of the three buttons touches it.
    connect(invert_, &QPushButton::clicked, this, [this] {
        for (QCheckBox* b : boxes_)
            b->setChecked(!b->isChecked());
    });
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(selectAll_);
    buttons->addWidget(removeAll_);
    buttons->addWidget(invert_);
    buttons->addStretch(1);
    grid->addLayout(buttons, 1, 1, Qt::AlignTop);

    prompt_ = new QCheckBox(
        QStringLiteral("Prompt me for Preferences every time Copy Tags is used"), group);
    prompt_->setObjectName(QStringLiteral("promptBox"));
    prompt_->setChecked(promptCopy_ != 0);
    grid->addWidget(prompt_, 2, 0, 1, 2);
    grid->setColumnStretch(0, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
    layout->addStretch(1);
}

void CCopyTagsPage::onOK() {
    // The boxes exist only after initPage; calling this earlier would dereference null pointers.
    for (int i = 0; i < 7; ++i)
        copyFields_[i] = boxes_[i]->isChecked() ? 1 : 0;
    promptCopy_ = prompt_->isChecked() ? 1 : 0;
}

} // namespace tavrin
