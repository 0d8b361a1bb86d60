// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/tag_box_id3v2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>

#include "ui/dialog_units.h"

namespace tavrin {

CId3v2TagBox::CId3v2TagBox(QWidget* parent) : CTagBox(ListId::v2, parent) {
    setObjectName(QStringLiteral("CId3v2TagBox"));
    contents[TagField::genre] = "Other";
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
    // Typing takes the text into the member at once and is an edit, as picking a name from
    // the list is: leaving the file saves it.
    connect(genre_, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (programChange_)
            return;
        userTyped(TagField::genre);
        contents[TagField::genre] = text.toStdString();
        genreChanged = true;
        loadedByProgram = false;
    });
    connect(genre_, &QComboBox::activated, this, [this](int i) {
        userTyped(TagField::genre);
        contents[TagField::genre] = genre_->itemText(i).toStdString();
        genreChanged = true;
        loadedByProgram = false;
    });
    controls[index(TagField::genre)] = genre_;

    buildLayout(controls);
    buildMoreArea(static_cast<QGridLayout*>(layout()));
    showMembers();
}

void CId3v2TagBox::buildMoreArea(QGridLayout* grid) {
    moreArea_ = new QWidget(this);
    moreArea_->setObjectName(QStringLiteral("moreFields"));
    auto* more = new QGridLayout(moreArea_);
    more->setContentsMargins(0, 0, 0, 0);
    more->setHorizontalSpacing(grid->horizontalSpacing());
    more->setVerticalSpacing(grid->verticalSpacing());
    // Three columns of three fields, each a label above its edit and check box: the labels keep
    // their whole text and the edits a usable width in the box's designed size.
    const auto& added = ExtraFields();
    QWidget* previous = button(idInvertButton);
    for (size_t k = 0; k < added.size(); ++k) {
        const TagField field = added[k];
        auto* e = new QLineEdit(moreArea_);
        connect(e, &QLineEdit::textEdited, this, [this, field] {
            userTyped(field);
            markChanged(field);
        });
        addField(field, e, FieldControlId(field), FieldLabelId(field), FieldCheckId(field));
        const int row = int(k / 3) * 2, column = int(k % 3) * 3;
        more->addWidget(labels_[index(field)], row, column, 1, 2);
        more->addWidget(e, row + 1, column);
        more->addWidget(checks_[index(field)], row + 1, column + 1);
        for (QWidget* w :
             {static_cast<QWidget*>(e), static_cast<QWidget*>(checks_[index(field)])}) {
            setTabOrder(previous, w);
            previous = w;
        }
    }
    for (int column : {0, 3, 6})
        more->setColumnStretch(column, 1);
    for (int gap : {2, 5})
        more->setColumnMinimumWidth(gap, 8);
    more->setRowStretch(kMoreButtonRow + 1, 1);
    moreGrid_ = more;

    // The button at the free place under "None".
    moreButton_ = new QPushButton(tr("More"), this);
    moreButton_->setObjectName(QStringLiteral("moreButton"));
    moreButton_->setToolTip(tr("Show the other ID3v2 fields: Album Artist, Disc, Composer, BPM, "
                               "Publisher, Original Artist, Copyright, Encoded By, URL"));
    moreButton_->setAutoDefault(false);
    moreButton_->setFixedWidth(button(idInvertButton)->minimumWidth());
    grid->addWidget(moreButton_, 4, 5);
    setTabOrder(previous, moreButton_);
    connect(moreButton_, &QPushButton::clicked, this, [this] { setMoreShown(!moreWanted_); });
    watchKeys(moreButton_);

    // Wide enough for both areas: about twice the designed width of the box.
    wideWidth_ = DialogUnits(font()).x(430);
    placeAreas();
}

bool CId3v2TagBox::showsMoreFields() const {
    return wide_ || moreWanted_;
}

void CId3v2TagBox::setMoreShown(bool shown) {
    moreWanted_ = shown;
    placeAreas();
}

void CId3v2TagBox::resizeEvent(QResizeEvent* event) {
    CTagBox::resizeEvent(event);
    if ((width() >= wideWidth_) != wide_)
        placeAreas();
}

void CId3v2TagBox::placeAreas() {
    auto* grid = static_cast<QGridLayout*>(layout());
    wide_ = width() >= wideWidth_;
    // Narrow, "More" gives the added fields the whole box: the classic fields, the genre and
    // the buttons make way, and "Less" (at the end of the added fields) brings them back.
    const bool classicShown = wide_ || !moreWanted_;
    std::vector<QWidget*> classic;
    for (TagField f : {TagField::title, TagField::artist, TagField::album, TagField::year,
                       TagField::comment, TagField::track, TagField::genre}) {
        const int i = index(f);
        classic.insert(classic.end(), {controls_[i], labels_[i], checks_[i]});
    }
    for (int id : {idCaseButton, idEmptyButton, idAllButton, idNoneButton, idInvertButton})
        classic.push_back(button(id));
    for (QWidget* w : classic)
        w->setVisible(classicShown);
    grid->removeWidget(moreArea_);
    grid->removeWidget(moreButton_);
    moreGrid_->removeWidget(moreButton_);
    if (wide_) {
        grid->addWidget(moreArea_, 0, 3, 6, 1);
        grid->setColumnStretch(3, 1);
        grid->addWidget(moreButton_, 4, 5);
    } else if (moreWanted_) {
        grid->addWidget(moreArea_, 0, 0, 6, 7);
        grid->setColumnStretch(3, 0);
        moreGrid_->addWidget(moreButton_, kMoreButtonRow, 6, 1, 2, Qt::AlignRight);
    } else {
        grid->addWidget(moreArea_, 0, 0, 6, 3);
        grid->setColumnStretch(3, 0);
        grid->addWidget(moreButton_, 4, 5);
    }
    moreArea_->setVisible(showsMoreFields());
    moreButton_->setVisible(!wide_);
    moreButton_->setText(moreWanted_ ? tr("Less") : tr("More"));
}

QLineEdit* CId3v2TagBox::edit(TagField field) const {
    return qobject_cast<QLineEdit*>(fieldControl(field));
}

bool CId3v2TagBox::takeContents() {
    for (TagField f : {TagField::title, TagField::artist, TagField::album, TagField::year})
        contents[f] = lineText(edit(f));
    contents[TagField::comment] = commentText();
    contents[TagField::track] = lineText(edit(TagField::track));
    contents[TagField::genre] = genre_->currentText().toStdString();
    for (TagField f : ExtraFields())
        contents[f] = lineText(edit(f));
    return true;
}

TagBoxValues CId3v2TagBox::values() const {
    TagBoxValues v;
    v.texts = contents;
    v.alsoV1 = settings && settings->bAlsoWriteV1 != 0;
    for (TagField f : fields()) {
        v.ticked.set(f, isTicked(f));
        v.enabled.set(f, isCheckEnabled(f));
        v.kept.set(f, isKept(f));
    }
    // The added fields (album artist ... URL) are written only where the user typed into them
    // or emptied them: a mass tag of the classic fields leaves them as each file has them.
    for (TagField f : ExtraFields())
        if (!wasTyped(f))
            v.kept.set(f);
    return v;
}

void CId3v2TagBox::showOwnMembers() {
    setLineText(edit(TagField::track), contents[TagField::track]);
    for (TagField f : ExtraFields())
        setLineText(edit(f), contents[f]);
    const std::string& genre = contents[TagField::genre];
    int i = genre_->findText(QString::fromStdString(genre),
                             Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (i >= 0)
        genre_->setCurrentIndex(i);
    genre_->setEditText(QString::fromStdString(genre));
}

void CId3v2TagBox::setOwnMembers(const TagBoxTexts& texts) {
    contents[TagField::track] = texts.texts[TagField::track];
    contents[TagField::genre] = texts.texts[TagField::genre];
    for (TagField f : ExtraFields())
        contents[f] = texts.texts[f];
}

void CId3v2TagBox::emptyOwnMembers() {
    contents[TagField::track].clear();
    contents[TagField::genre] = "Other";
    for (TagField f : ExtraFields())
        contents[f].clear();
}

std::string CId3v2TagBox::commentText() const {
    return comment_->toPlainText().toStdString();
}

void CId3v2TagBox::setCommentText(const std::string& text) {
    comment_->setPlainText(QString::fromStdString(text));
}

} // namespace tavrin
