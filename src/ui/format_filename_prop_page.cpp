// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/format_filename_prop_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {

// The index is the shortcut code: entry 3 is what "*3" stands for. The check boxes leave out code
// 0, so the box of a code is boxes_[code - 1].
const char* const kPlaceholders[7] = {"<Ignore>", "<Artist>",  "<Title>", "<Album>",
                                      "<Year>",   "<Comment>", "<Track>"};

} // namespace

CFilenamePropPage::CFilenamePropPage(Notifier& notifier, QWidget* parent)
    : CFormatListPage(notifier, parent) {}

std::vector<std::pair<QString, QString>> CFilenamePropPage::shortcutCodes() const {
    std::vector<std::pair<QString, QString>> codes;
    for (int c : {1, 2, 3, 4, 5, 6, 0})
        codes.emplace_back(QStringLiteral("*%1").arg(c), QLatin1String(kPlaceholders[c]));
    return codes;
}

void CFilenamePropPage::initPage() {
    static const char* const captions[6] = {"<Artist> = *1 ", "<Title> = *2",   "<Album> = *3",
                                            "<Year> = *4",    "<Comment> = *5", "<Track> = *6"};
    auto* create = new QGroupBox(QStringLiteral("Create/Edit Filename Format"), this);
    auto* boxGrid = new QGridLayout;
    for (int i = 0; i < 6; ++i) {
        boxes_[i] = new QCheckBox(QString::fromLatin1(captions[i]), create);
        boxes_[i]->setObjectName(QStringLiteral("placeholderBox%1").arg(i + 1));
        const int code = i + 1;
        // Must be clicked and not toggled: clicked is not emitted by setChecked(), so setting the
        // boxes from the text or the pattern does not insert or remove placeholders in turn.
        connect(boxes_[i], &QCheckBox::clicked, this,
                [this, code](bool ticked) { onBoxClicked(code, ticked); });
        boxGrid->addWidget(boxes_[i], i / 3, i % 3);
    }
    ignore_ = new QPushButton(QStringLiteral("<Ignore> = *0"), create);
    ignore_->setObjectName(QStringLiteral("ignoreButton"));
    ignore_->setAutoDefault(false);
    connect(ignore_, &QPushButton::clicked, this,
            [this] { insertText(QStringLiteral("<Ignore>")); });
    separatorBox()->model()->sort(0); // a sorted list
    boxGrid->addWidget(ignore_, 2, 0);

    auto* sepRow = new QHBoxLayout;
    sepRow->addWidget(addSeparatorButton());
    sepRow->addWidget(separatorBox(), 1);
    sepRow->addStretch(1);
    auto* editRow = new QHBoxLayout;
    editRow->addWidget(formatEdit(), 1);
    editRow->addWidget(storeButton());
    editRow->addWidget(emptyButton());

    auto* createLayout = new QVBoxLayout(create);
    createLayout->addLayout(editRow);
    createLayout->addLayout(boxGrid);
    createLayout->addLayout(sepRow);

    auto* stored = new QGroupBox(QStringLiteral("Stored Filename Formats"), this);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(deleteButton());
    buttons->addWidget(editButton());
    buttons->addWidget(moveUpButton());
    buttons->addWidget(moveDownButton());
    buttons->addStretch(1);
    auto* storedLayout = new QHBoxLayout(stored);
    storedLayout->addWidget(formatList(), 1);
    storedLayout->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(create);
    layout->addWidget(stored, 1);

    // Reads the pattern as it stands when the page is built, not the edit line.
    setChecksFromPattern();
    // Queued, so the focus moves once control is back in the event loop and the page has been set
    // up. With `this` as context, the call is dropped if the page is destroyed before that.
    QMetaObject::invokeMethod(
        this, [this] { focusEditAtEnd(); }, Qt::QueuedConnection);
}

void CFilenamePropPage::afterShortcuts(QString& text, int&, const std::vector<int>&) {
    // The boxes follow the text as it is typed: a box is ticked while its placeholder is in it.
    for (int code = 1; code <= 6; ++code)
        boxes_[code - 1]->setChecked(text.contains(QLatin1String(kPlaceholders[code])));
}

// `ticked` is the state after the click. Ticking inserts the placeholder; unticking removes its
// first occurrence and leaves the separators around it. Unticking Title in "<Artist> - <Title>"
// finds it at 11 and leaves "<Artist> - " with position 11.
void CFilenamePropPage::onBoxClicked(int code, bool ticked) {
    const QString placeholder = QLatin1String(kPlaceholders[code]);
    if (ticked) {
        insertText(placeholder);
        return;
    }
    QString text = formatEdit()->text();
    const qsizetype at = text.indexOf(placeholder);
    if (at >= 0) {
        text.remove(at, placeholder.size());
        setEditText(text, int(at));
    }
    formatEdit()->setFocus();
}

// An empty text clears the pattern without running the parser. For other texts the result is taken
// over whether or not the parse succeeds, and nothing is stored in the list.
void CFilenamePropPage::parseInto(const QString& text) {
    patternText = text.toStdString();
    if (text.isEmpty()) {
        pattern.placeholders.clear();
        pattern.separators.clear();
        return;
    }
    CFormatParser parser(patternText, notifier_);
    parser.Parse();
    pattern = parser.result;
}

void CFilenamePropPage::setChecksFromPattern() {
    for (QCheckBox* b : boxes_)
        b->setChecked(false);
    for (const std::string& placeholder : pattern.placeholders) {
        const int code = PlaceholderCodeOf(placeholder);
        // Lets 1 to 7 and negative codes through; of these, 1 to 6 have a box, and the rest are
        // reported below. The range check also guards the index into boxes_.
        if (code == 0 || code >= 8)
            continue; // <Ignore> and the added ID3v2 fields have no check box
        if (code < 1 || code > 6) {
            notifier_.notify("Error setting checks for filename format", NoticeKind::plain);
            continue;
        }
        boxes_[code - 1]->setChecked(true);
    }
}

// pattern and patternText change together even if the parse fails, but just a valid format is
// added to the list. The focus then goes to the list, not back to the edit line.
bool CFilenamePropPage::StoreFormat() {
    formatText = formatEdit()->text().toStdString();
    CFormatParser parser(formatText, notifier_);
    const bool valid = parser.Parse();
    pattern = parser.result;
    patternText = formatText;
    if (!valid)
        return false;
    storeEntry(QString::fromStdString(formatText));
    formatList()->setFocus();
    return true;
}

// Clears the boxes alone; pattern keeps its last parse until the next one.
void CFilenamePropPage::onEmptied() {
    for (QCheckBox* b : boxes_)
        b->setChecked(false);
}

// Works from formatText, not the edit line, and parses before setting the boxes, since these are
// read from the new pattern. Unlike StoreFormat(), it adds nothing to the list.
void CFilenamePropPage::afterDelete() {
    parseInto(QString::fromStdString(formatText));
    setChecksFromPattern();
}

void CFilenamePropPage::onEntryChosen() {
    parseInto(QString::fromStdString(formatText));
    setChecksFromPattern();
}

} // namespace tavrin
