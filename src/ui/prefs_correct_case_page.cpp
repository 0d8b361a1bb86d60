// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/prefs_correct_case_page.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "catalogue/settings_store.h"

namespace tavrin {

CCorrectCasePage::CCorrectCasePage(std::string& symbols, std::string& prefixWords,
                                   std::string& upperWords, std::string& lowerWords,
                                   QWidget* parent)
    : CSAPrefsSubDlg(parent), values_{&symbols, &prefixWords, &upperWords, &lowerWords} {}

void CCorrectCasePage::initPage() {
    static const char* const captions[4] = {
        "Capitalize the next letter after the following symbols",
        "Capitalize the next letter after the following Prefix words",
        "Always make these words UPPER case",
        "Always make these words lower case",
    };
    // Symbols are entered without separators, while the three word lists use commas, which is why
    // the first hint differs.
    static const char* const hints[4] = {
        "Enter symbols in the box above, leaving no space in between each symbol",
        "Enter words in the box above, with a comma separating each word",
        "Enter words in the box above, with a comma separating each word",
        "Enter words in the box above, with a comma separating each word",
    };
    static const char* const names[4] = {"symbolsEdit", "prefixWordsEdit", "upperWordsEdit",
                                         "lowerWordsEdit"};
    auto* outer = new QGroupBox(QStringLiteral("Correct Case/Clean Filenames options"), this);
    auto* outerLayout = new QVBoxLayout(outer);
    for (int i = 0; i < 4; ++i) {
        auto* group = new QGroupBox(QString::fromLatin1(captions[i]), outer);
        // fromStdString reads the string as UTF-8 and onOK writes UTF-8 back, so non-ASCII text
        // survives the round trip.
        edits_[i] = new QLineEdit(QString::fromStdString(*values_[i]), group);
        edits_[i]->setObjectName(QLatin1String(names[i]));
        auto* hint = new QLabel(QString::fromLatin1(hints[i]), group);
        hint->setWordWrap(true);
        auto* l = new QVBoxLayout(group);
        l->addWidget(edits_[i]);
        l->addWidget(hint);
        outerLayout->addWidget(group);
    }
    defaults_ = new QPushButton(QStringLiteral("Use Defaults"), outer);
    defaults_->setObjectName(QStringLiteral("useDefaultsButton"));
    defaults_->setAutoDefault(false);
    connect(defaults_, &QPushButton::clicked, this, [this] {
        // The array must follow the order of values_. The caller's strings are not touched here,
        // so Cancel after this button still leaves them as they were.
        const char* const defaults[4] = {kDefaultCaseSymbols, kDefaultPrefixWords,
                                         kDefaultUpperWords, kDefaultLowerWords};
        for (int i = 0; i < 4; ++i)
            edits_[i]->setText(QString::fromUtf8(defaults[i]));
    });
    outerLayout->addWidget(defaults_, 0, Qt::AlignRight);
    outerLayout->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(outer);
}

void CCorrectCasePage::onOK() {
    // The text is stored as typed, with no trimming and no check of the commas. The edits must
    // exist, so initPage has to run first.
    for (int i = 0; i < 4; ++i)
        *values_[i] = edits_[i]->text().toStdString();
}

} // namespace tavrin
