#include "ui/tag_box_id3v2.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>

namespace tavrin {

CId3v2TagBox::CId3v2TagBox(QWidget* parent) : CTagBox(ListId::v2, parent) {
    setObjectName(QStringLiteral("CId3v2TagBox"));
    std::array<QWidget*, 7> controls{};
    auto lineEdit = [&](TagField field) {
        auto* e = new QLineEdit(this);
        connect(e, &QLineEdit::textEdited, this, [this, field] {
            userTyped(field);
            markChanged(field);
        });
        controls[index(field)] = e;
        return e;
    };
    lineEdit(TagField::title);
    lineEdit(TagField::artist);
    lineEdit(TagField::album);
    lineEdit(TagField::year)
        ->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    lineEdit(TagField::track);

    // The comment: several lines, scrolling vertically; Enter writes the tags, Shift+Enter
    // starts a new line.
    comment_ = new QPlainTextEdit(this);
    comment_->setTabChangesFocus(true);
    comment_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    comment_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    {
        QFontMetrics fm(comment_->font());
        int lines = 2;
        comment_->setFixedHeight(fm.lineSpacing() * lines + 2 * comment_->frameWidth() +
                                 static_cast<int>(2 * comment_->document()->documentMargin()));
    }
    connect(comment_, &QPlainTextEdit::textChanged, this, [this] {
        userTyped(TagField::comment);
        markChanged(TagField::comment);
    });
    controls[index(TagField::comment)] = comment_;

    // The genre: a name from the list or any text typed in.
    genre_ = new QComboBox(this);
    genre_->setEditable(true);
    genre_->setInsertPolicy(QComboBox::NoInsert);
    genre_->setCompleter(nullptr); // a typed genre stays as typed
    genre_->addItems(SortedGenreNames());
    genre_->setMaxVisibleItems(20);
    // Typing takes the text into the member at once; it is not an edit that CheckModified
    // reports. Picking a name from the list is.
    connect(genre_, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (programChange_)
            return;
        userTyped(TagField::genre);
        genre = text.toStdString();
    });
    connect(genre_, &QComboBox::activated, this, [this](int i) {
        userTyped(TagField::genre);
        genre = genre_->itemText(i).toStdString();
        genreChanged = true;
        loadedByProgram = false;
    });
    controls[index(TagField::genre)] = genre_;

    buildLayout(controls);
    showMembers();
}

QLineEdit* CId3v2TagBox::edit(TagField field) const {
    return qobject_cast<QLineEdit*>(fieldControl(field));
}

bool CId3v2TagBox::takeContents() {
    title = lineText(edit(TagField::title));
    artist = lineText(edit(TagField::artist));
    album = lineText(edit(TagField::album));
    year = lineText(edit(TagField::year));
    comment = commentText();
    track = lineText(edit(TagField::track));
    genre = genre_->currentText().toStdString();
    return true;
}

TagBoxValues CId3v2TagBox::values() const {
    TagBoxValues v;
    v.title = title;
    v.artist = artist;
    v.album = album;
    v.year = year;
    v.comment = comment;
    v.genre = genre;
    v.track = track;
    for (TagField f : kBoxFieldOrder) {
        v.ticked.set(f, isTicked(f));
        v.enabled.set(f, isCheckEnabled(f));
        v.kept.set(f, isKept(f));
    }
    return v;
}

void CId3v2TagBox::showOwnMembers() {
    setLineText(edit(TagField::track), track);
    int i = genre_->findText(QString::fromStdString(genre),
                             Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (i >= 0)
        genre_->setCurrentIndex(i);
    genre_->setEditText(QString::fromStdString(genre));
}

void CId3v2TagBox::setOwnMembers(const TagBoxTexts& texts) {
    track = texts.track;
    genre = texts.genre;
}

void CId3v2TagBox::emptyOwnMembers() {
    track.clear();
    genre = "Other";
}

std::string CId3v2TagBox::commentText() const {
    return comment_->toPlainText().toStdString();
}

void CId3v2TagBox::setCommentText(const std::string& text) {
    comment_->setPlainText(QString::fromStdString(text));
}

} // namespace tavrin
