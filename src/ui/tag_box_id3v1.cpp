// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/tag_box_id3v1.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QValidator>
#include <cstdlib>

#include "platform/codepage.h"
#include "tags/id3v1_file.h"

namespace tavrin {

namespace {

// Refuses input that needs more than `maxBytes` bytes in the ID3v1 code page: the trailer's
// field cannot hold it.
class Id3v1TextValidator : public QValidator {
  public:
    Id3v1TextValidator(size_t maxBytes, QObject* parent) : QValidator(parent), max_(maxBytes) {}
    // The limit counts encoded bytes, not characters, so a character that needs two bytes uses up
    // two of them. Invalid makes the edit reject the keystroke outright.
    State validate(QString& input, int&) const override {
        return Id3v1EncodedSize(input.toStdString()) <= max_ ? Acceptable : Invalid;
    }

  private:
    size_t max_;
};

// The integer value of a cell: its leading digits, 0 when there are none.
int LeadingNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    long long value = 0;
    bool any = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        any = true;
        value = value * 10 + (text[i] - '0');
        // Stopping here keeps the value far below the int limit however many digits follow; the
        // rest are ignored.
        if (value > 1000000)
            break;
    }
    return any ? static_cast<int>(value) : 0;
}

} // namespace

CId3v1TagBox::CId3v1TagBox(QWidget* parent) : CTagBox(ListId::v1, parent) {
    setObjectName(QStringLiteral("CId3v1TagBox"));
    std::array<QWidget*, 7> controls{};
    auto lineEdit = [&](TagField field, QValidator* validator) {
        auto* e = new QLineEdit(this);
        e->setValidator(validator);
        // textEdited fires for user input only, not for setText, so filling the box does not tick
        // the field or mark it as changed.
        connect(e, &QLineEdit::textEdited, this, [this, field] {
            userTyped(field);
            markChanged(field);
        });
        controls[index(field)] = e;
        return e;
    };
    lineEdit(TagField::title, new Id3v1TextValidator(30, this));
    lineEdit(TagField::artist, new Id3v1TextValidator(30, this));
    lineEdit(TagField::album, new Id3v1TextValidator(30, this));
    lineEdit(TagField::year, new QRegularExpressionValidator(
                                 QRegularExpression(QStringLiteral("[0-9]{0,4}")), this));
    // Two bytes fewer than the other texts: ID3v1.1 uses the last two of the 30 comment bytes for
    // a zero byte and the track number.
    lineEdit(TagField::comment, new Id3v1TextValidator(28, this));
    // Digits only; the range 0..255 is checked when the box's contents are taken over.
    lineEdit(TagField::track, new QRegularExpressionValidator(
                                  QRegularExpression(QStringLiteral("[0-9]{0,9}")), this));

    genre_ = new QComboBox(this); // a choice-only list
    genre_->addItems(SortedGenreNames());
    genre_->setMaxVisibleItems(20);
    // activated is emitted for a user's choice only, so selectGenre can move the selection without
    // counting as an edit.
    connect(genre_, &QComboBox::activated, this, [this](int i) {
        userTyped(TagField::genre);
        genreNumber = CId3v1File::GenreNumber(genre_->itemText(i).toStdString());
        genreChanged = true;
        loadedByProgram = false;
    });
    controls[index(TagField::genre)] = genre_;

    // Must come before showMembers, because edit() finds the controls through the base class's
    // table.
    buildLayout(controls);
    selectGenre(genreNumber);
    showMembers();
}

// Null for the genre, whose control is a combo box.
QLineEdit* CId3v1TagBox::edit(TagField field) const {
    return qobject_cast<QLineEdit*>(fieldControl(field));
}

bool CId3v1TagBox::takeContents() {
    for (TagField f : {TagField::title, TagField::artist, TagField::album, TagField::year})
        contents[f] = lineText(edit(f));
    contents[TagField::comment] = commentText();
    if (genre_->currentIndex() >= 0)
        genreNumber = CId3v1File::GenreNumber(genre_->currentText().toStdString());
    if (isKept(TagField::track))
        return true; // "<keep>": no track of the box's own to check
    QLineEdit* trackEdit = edit(TagField::track);
    const QString trackText = trackEdit->text().trimmed();
    if (noFile_ && trackText.isEmpty())
        return true; // the box of no file: nothing to check
    const std::optional<int> value = CId3v1File::TrackOfTypedText(trackText.toStdString());
    if (trackText.isEmpty() || !value) {
        showValidationMessage(kTrackMessage);
        // The refused text is not what the file holds: the box shows the track it had.
        setLineText(trackEdit, std::to_string(track));
        trackEdit->setFocus();
        trackEdit->selectAll();
        return false;
    }
    track = *value;
    return true;
}

TagBoxValues CId3v1TagBox::values() const {
    TagBoxValues v;
    for (TagField f : kTextBoxFields)
        v.texts[f] = contents[f];
    v.genreNumber = genreNumber;
    v.trackNumber = track;
    v.texts[TagField::genre] = CId3v1File::GenreName(genreNumber);
    v.texts[TagField::track] = std::to_string(track);
    for (TagField f : kBoxFieldOrder) {
        v.ticked.set(f, isTicked(f));
        v.enabled.set(f, isCheckEnabled(f));
        v.kept.set(f, isKept(f));
    }
    return v;
}

void CId3v1TagBox::selectGenre(int number) {
    if (number < 0) {
        genre_->setCurrentIndex(-1);
        return;
    }
    // A name missing from the list gives index -1, which clears the selection.
    genre_->setCurrentIndex(genre_->findText(QString::fromStdString(CId3v1File::GenreName(number)),
                                             Qt::MatchFixedString | Qt::MatchCaseSensitive));
}

void CId3v1TagBox::showOwnMembers() {
    // Without a file the track stays blank instead of showing a 0 that no file holds.
    setLineText(edit(TagField::track), noFile_ ? std::string() : std::to_string(track));
    selectGenre(genreNumber);
}

void CId3v1TagBox::setOwnMembers(const TagBoxTexts& texts) {
    track = LeadingNumber(texts.texts[TagField::track]);
    genreNumber = CId3v1File::GenreNumber(texts.texts[TagField::genre]);
    noFile_ = texts.texts[TagField::track].empty(); // every file's track cell holds a number
}

void CId3v1TagBox::emptyOwnMembers() {
    // Emptying shows track "0" rather than a blank, which takeContents would refuse once noFile_
    // is false.
    noFile_ = false;
    track = 0;
    genreNumber = CId3v1File::GenreNumber("Other");
}

std::string CId3v1TagBox::commentText() const {
    return lineText(edit(TagField::comment));
}

void CId3v1TagBox::setCommentText(const std::string& text) {
    setLineText(edit(TagField::comment), text);
}

} // namespace tavrin
