// SPDX-License-Identifier: GPL-3.0-or-later
// The tag edit boxes on their own: check boxes and their rules, limits and validation of the
// ID3v1.1 box, the modification marks, Case and Empty, Enter.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <string>

#include "support/recorders.h"
#include "tags/id3v1_file.h"
#include "ui/tag_box_id3v1.h"
#include "ui/tag_box_id3v2.h"

namespace tavrin {
namespace {

// Drives CId3v1TagBox and CId3v2TagBox without a main window, mostly through their shared base
// CTagBox, so one set of checks can run on both. Text goes in by showTexts() or simulated keys and
// clicks; takeContents() then moves it from the controls into the members, which is why tests call
// it before they read title, track and the like. CheckModified() clears the marks it reports, so
// the order of calls within a test matters. The array order below fixes the letter positions in
// each TickPattern() string: title, artist, album, year, comment, genre, track.
const TagField kAllFields[] = {TagField::title,   TagField::artist, TagField::album, TagField::year,
                               TagField::comment, TagField::genre,  TagField::track};

TagBoxTexts RowTexts() {
    TagBoxTexts t;
    t.texts[TagField::title] = "Song";
    t.texts[TagField::artist] = "Band";
    t.texts[TagField::album] = "Record";
    t.texts[TagField::year] = "1999";
    t.texts[TagField::comment] = "Nice";
    t.texts[TagField::track] = "7";
    t.texts[TagField::genre] = "Rock";
    return t;
}

// Gives one letter per field in kAllFields order, 'x' for ticked and '.' for unticked, with '!'
// added when the control's enabled state disagrees. With only the year unticked the result is
// "xxx.xxx"; if the year control were still enabled it would be "xxx.!xxx", so comparing with a
// plain pattern checks both states at once.
std::string TickPattern(const CTagBox& box) {
    std::string s;
    for (TagField f : kAllFields) {
        s += box.isTicked(f) ? 'x' : '.';
        // isEnabledTo() looks at the control and its parents below the box, so the answer does not
        // depend on whether the box itself is enabled.
        if (box.fieldControl(f)->isEnabledTo(const_cast<CTagBox*>(&box)) != box.isTicked(f))
            s += '!'; // a field out of step with its check box
    }
    return s;
}

TEST(TagBox, AFreshBoxHasEveryFieldTickedAndEnabled) {
    CId3v1TagBox v1;
    CId3v2TagBox v2;
    for (CTagBox* box : {static_cast<CTagBox*>(&v1), static_cast<CTagBox*>(&v2)}) {
        EXPECT_EQ(TickPattern(*box), "xxxxxxx");
        EXPECT_FALSE(box->CheckModified());
    }
    EXPECT_EQ(v1.genreNumber, 12);
    EXPECT_EQ(v1.genreList()->currentText(), QStringLiteral("Other"));
    EXPECT_EQ(v1.track, 0);
    EXPECT_EQ(v2.contents[TagField::genre], "Other");
    EXPECT_EQ(v2.genreCombo()->currentText(), QStringLiteral("Other"));
}

TEST(TagBox, ControlsCarryTheirIds) {
    CId3v2TagBox box;
    // Each control's object name is its id in decimal, so findChild() can look it up by number. A
    // control that is renamed or dropped makes the lookup return null, and the message gives the
    // id.
    for (int id : {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1024, 1025, 1026, 1027, 1028, 1029,
                   1030, 1070, 1061, 1082, 1083, 1081, 1017, 1018, 1019, 1021, 1022, 1023, 1034})
        EXPECT_NE(box.findChild<QWidget*>(QString::number(id)), nullptr) << id;
    EXPECT_EQ(box.button(idCaseButton)->text(), QStringLiteral("Case"));
    EXPECT_EQ(box.button(idEmptyButton)->text(), QStringLiteral("Empty"));
    EXPECT_EQ(box.button(idAllButton)->text(), QStringLiteral("All"));
    EXPECT_EQ(box.button(idNoneButton)->text(), QStringLiteral("None"));
    EXPECT_EQ(box.button(idInvertButton)->text(), QStringLiteral("Invert"));
}

TEST(TagBox, GenreListsHoldTheTableSorted) {
    CId3v1TagBox v1;
    CId3v2TagBox v2;
    // Neighbours are compared without regard to case, and equal names pass. The count has to equal
    // the table size first, so a short list cannot pass merely by being in order.
    for (QComboBox* combo : {v1.genreList(), v2.genreCombo()}) {
        ASSERT_EQ(combo->count(), CId3v1File::kGenreCount);
        for (int i = 1; i < combo->count(); ++i)
            EXPECT_LE(
                QString::compare(combo->itemText(i - 1), combo->itemText(i), Qt::CaseInsensitive),
                0)
                << combo->itemText(i).toStdString();
    }
    // The trailer stores a genre as a number, so only names from the list can be chosen there;
    // ID3v2 stores text, so its combo also takes typed input.
    EXPECT_FALSE(v1.genreList()->isEditable());
    EXPECT_TRUE(v2.genreCombo()->isEditable());
}

// The control has to follow its check box in both directions, so the second click must undo the
// first completely.
TEST(TagBox, ClickingACheckBoxTogglesItsField) {
    CId3v1TagBox box;
    box.show();
    QTest::mouseClick(box.checkBox(TagField::album), Qt::LeftButton);
    EXPECT_FALSE(box.isTicked(TagField::album));
    EXPECT_FALSE(box.fieldControl(TagField::album)->isEnabled());
    QTest::mouseClick(box.checkBox(TagField::album), Qt::LeftButton);
    EXPECT_TRUE(box.fieldControl(TagField::album)->isEnabled());
}

// All, None and Invert act only on check boxes that are enabled. Artist and title are locked, so
// the first two letters stay '.' through every button press, while the other five change.
TEST(TagBox, AllNoneInvertLeaveDisabledCheckBoxesAlone) {
    CId3v2TagBox box;
    box.show();
    box.setFieldLocked(1, true); // Artist, supplied by a format: disabled and unticked
    box.setFieldLocked(2, true); // Title
    box.setTicked(TagField::year, false);
    EXPECT_EQ(TickPattern(box), "..x.xxx");
    EXPECT_FALSE(box.checkBox(TagField::artist)->isEnabled());

    QTest::mouseClick(box.button(idAllButton), Qt::LeftButton);
    EXPECT_EQ(TickPattern(box), "..xxxxx");
    QTest::mouseClick(box.button(idNoneButton), Qt::LeftButton);
    EXPECT_EQ(TickPattern(box), ".......");
    box.setTicked(TagField::genre, true);
    // Only the genre is ticked at this point (".....x."), so inverting ticks album, year, comment
    // and track and clears the genre. A second invert must lead back to the same pattern.
    QTest::mouseClick(box.button(idInvertButton), Qt::LeftButton);
    EXPECT_EQ(TickPattern(box), "..xxx.x");
    QTest::mouseClick(box.button(idInvertButton), Qt::LeftButton);
    EXPECT_EQ(TickPattern(box), ".....x.");
    EXPECT_FALSE(box.checkBox(TagField::title)->isEnabled());

    // Unlocked again: enabled and ticked.
    box.setFieldLocked(1, false);
    EXPECT_TRUE(box.checkBox(TagField::artist)->isEnabled());
    EXPECT_TRUE(box.isTicked(TagField::artist));
    // Lock numbers beyond the six fields change nothing (the genre has no lock).
    box.setFieldLocked(0, true);
    box.setFieldLocked(7, true);
    EXPECT_TRUE(box.checkBox(TagField::genre)->isEnabled());
}

// written() holds a field only if it is both ticked and enabled. The album is the one field that
// meets both conditions; the title fails them because lock number 2 disables it.
TEST(TagBox, TheWrittenFieldsAreTickedAndEnabled) {
    CId3v1TagBox box;
    box.SetAllFields(false);
    box.setTicked(TagField::album, true);
    box.setFieldLocked(2, true);
    TagBoxValues v = box.values();
    EXPECT_EQ(v.written(), FieldSet::Of(TagField::album));
    EXPECT_FALSE(v.enabled.has(TagField::title));
}

// A round trip: ticks() must return exactly what loadTicks() was given. The members not set here
// keep their default, which the pattern shows to be ticked.
TEST(TagBox, TicksComeFromAndGoToTheSettings) {
    CId3v2TagBox box;
    TagBoxTicks ticks;
    ticks.artist = 0;
    ticks.track = 0;
    box.loadTicks(ticks);
    EXPECT_EQ(TickPattern(box), "x.xxxx.");
    EXPECT_EQ(box.ticks(), ticks);
}

// Typing goes through key events because QLineEdit::setText() bypasses a validator. A refused key
// is dropped and typing goes on: "19a99x1" loses 'a' and 'x', and the last '1' no longer fits
// after "1999". The comment stops at 28 because ID3v1.1 uses the last two of its 30 bytes for a
// zero and the track number.
TEST(Id3v1TagBox, RefusesInputBeyondTheTrailerFields) {
    CId3v1TagBox box;
    box.show();
    const std::string forty(40, 'a');
    struct Case {
        TagField field;
        std::string typed;
        std::string kept;
    } cases[] = {
        {TagField::title, forty, std::string(30, 'a')},
        {TagField::artist, forty, std::string(30, 'a')},
        {TagField::album, forty, std::string(30, 'a')},
        {TagField::comment, forty, std::string(28, 'a')},
        {TagField::year, "19a99x1", "1999"},
        {TagField::track, "1x2", "12"},
    };
    for (const Case& c : cases) {
        QLineEdit* edit = box.edit(c.field);
        edit->clear();
        QTest::keyClicks(edit, QString::fromStdString(c.typed));
        EXPECT_EQ(edit->text().toStdString(), c.kept) << c.typed;
    }
    // Accented letters are single bytes of Windows-1252: thirty of them fit, not more.
    QLineEdit* title = box.edit(TagField::title);
    title->clear();
    for (int i = 0; i < 31; ++i) {
        // The letter travels as the event's text, with no key code. It takes two bytes in UTF-8,
        // so a limit counted in UTF-8 bytes would stop after 15 letters instead of 30.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(0xE9)));
        QApplication::sendEvent(title, &press);
    }
    EXPECT_EQ(title->text(), QString(30, QChar(0xE9)));
}

TEST(Id3v1TagBox, ATrackOutsideTheRangeIsRefusedWithAMessage) {
    CId3v1TagBox box;
    test::RecordingNotifier messages;
    box.notifier = &messages;
    box.show();
    box.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    TagBoxTexts texts = RowTexts();
    box.showTexts(texts);
    EXPECT_EQ(box.track, 7);

    for (const char* bad : {"256", "", "999999999"}) {
        box.edit(TagField::track)->setText(QString::fromLatin1(bad));
        EXPECT_FALSE(box.takeContents()) << bad;
        EXPECT_EQ(box.track, 7) << "the member keeps its value";
        EXPECT_EQ(box.edit(TagField::track)->text(), "7") << "the box shows the track again";
    }
    ASSERT_EQ(messages.notices.size(), 3u);
    EXPECT_EQ(messages.notices[0].text, CId3v1TagBox::kTrackMessage);
    EXPECT_EQ(QApplication::focusWidget(), box.edit(TagField::track));

    for (auto [text, value] : {std::pair{"0", 0}, {"255", 255}, {"042", 42}}) {
        box.edit(TagField::track)->setText(QString::fromLatin1(text));
        EXPECT_TRUE(box.takeContents());
        EXPECT_EQ(box.track, value);
    }
    EXPECT_EQ(messages.notices.size(), 3u);
}

TEST(Id3v1TagBox, ShowsARowWithItsGenreNumber) {
    CId3v1TagBox box;
    box.showTexts(RowTexts());
    EXPECT_EQ(box.genreList()->currentText(), QStringLiteral("Rock"));
    EXPECT_EQ(box.genreNumber, 17);
    EXPECT_EQ(box.edit(TagField::track)->text(), QStringLiteral("7"));
    // No row: empty fields, an empty track (no "0"), no genre (nothing would be written).
    box.showTexts({});
    EXPECT_TRUE(box.edit(TagField::title)->text().isEmpty());
    EXPECT_EQ(box.edit(TagField::track)->text(), QString());
    EXPECT_EQ(box.genreList()->currentText(), QString());
    EXPECT_EQ(box.genreNumber, -1);
    EXPECT_TRUE(box.takeContents()); // an empty track of no file is no fault
}

// A mark lasts until CheckModified() reads it, setLoadedByProgram() is called or showTexts() fills
// the box. Each step starts with the marks cleared by the one before, so moving a step can change
// what the next one sees.
TEST(TagBox, CheckModifiedReportsUserEditsOnce) {
    CId3v1TagBox v1;
    CId3v2TagBox v2;
    for (CTagBox* box : {static_cast<CTagBox*>(&v1), static_cast<CTagBox*>(&v2)}) {
        box->show();
        box->CheckModified(); // the creation mark
        box->showTexts(RowTexts());
        EXPECT_FALSE(box->CheckModified()) << "shown by the program";

        QTest::keyClicks(box->fieldControl(TagField::artist), QStringLiteral("s"));
        EXPECT_TRUE(box->fieldChanged(TagField::artist));
        EXPECT_TRUE(box->CheckModified());
        EXPECT_TRUE(box->modified);
        EXPECT_FALSE(box->CheckModified()) << "a check starts a new period";

        // Edits made before the program (re)loaded the box do not count; later ones do.
        QTest::keyClicks(box->fieldControl(TagField::title), QStringLiteral("x"));
        box->setLoadedByProgram();
        EXPECT_FALSE(box->CheckModified());
        box->setLoadedByProgram();
        QTest::keyClicks(box->fieldControl(TagField::artist), QStringLiteral("1"));
        EXPECT_TRUE(box->CheckModified());

        // Showing a row clears the marks.
        QTest::keyClicks(box->fieldControl(TagField::album), QStringLiteral("x"));
        box->showTexts(RowTexts());
        EXPECT_FALSE(box->CheckModified());

        // "Empty" counts as an edit.
        QTest::mouseClick(box->button(idEmptyButton), Qt::LeftButton);
        EXPECT_TRUE(box->CheckModified());
    }
}

TEST(Id3v1TagBox, EmptyLeavesTrackZeroAndGenreOther) {
    CId3v1TagBox box;
    box.showTexts(RowTexts());
    box.EmptyFields();
    ASSERT_TRUE(box.takeContents());
    EXPECT_EQ(box.contents[TagField::title] + box.contents[TagField::artist] +
                  box.contents[TagField::album] + box.contents[TagField::year] +
                  box.contents[TagField::comment],
              "");
    EXPECT_EQ(box.track, 0);
    EXPECT_EQ(box.genreNumber, 12);
    EXPECT_EQ(box.genreList()->currentText(), QStringLiteral("Other"));
}

TEST(Id3v2TagBox, ATypedGenreStaysAsTypedAndIsAnEdit) {
    CId3v2TagBox box;
    box.show();
    box.showTexts(RowTexts());
    box.CheckModified();
    QLineEdit* genreEdit = box.genreCombo()->lineEdit();
    genreEdit->clear();
    QTest::keyClicks(genreEdit, QStringLiteral("(17)"));
    EXPECT_EQ(box.contents[TagField::genre], "(17)");
    EXPECT_TRUE(box.hasEdits());
    EXPECT_TRUE(box.CheckModified());
    EXPECT_FALSE(box.CheckModified()); // reported once
    ASSERT_TRUE(box.takeContents());
    EXPECT_EQ(box.values().texts[TagField::genre], "(17)");

    // A genre the program puts into the box is no edit.
    box.showTexts(RowTexts());
    EXPECT_FALSE(box.CheckModified());

    // Picking a name from the list is an edit.
    int blues = box.genreCombo()->findText(QStringLiteral("Blues"));
    ASSERT_GE(blues, 0);
    box.genreCombo()->setCurrentIndex(blues);
    emit box.genreCombo()->activated(blues);
    EXPECT_EQ(box.contents[TagField::genre], "Blues");
    EXPECT_TRUE(box.genreChanged);
    EXPECT_TRUE(box.CheckModified());
    EXPECT_FALSE(box.genreChanged);

    // A row's genre as stored, even when it is no name of the table.
    TagBoxTexts texts = RowTexts();
    texts.texts[TagField::genre] = "(17)Rock & Roll";
    box.showTexts(texts);
    EXPECT_EQ(box.genreCombo()->currentText(), QStringLiteral("(17)Rock & Roll"));
}

TEST(Id3v2TagBox, EmptyClearsTrackAndSetsGenreOther) {
    CId3v2TagBox box;
    box.showTexts(RowTexts());
    box.EmptyFields();
    box.takeContents();
    EXPECT_EQ(box.contents[TagField::track], "");
    EXPECT_EQ(box.contents[TagField::genre], "Other");
    EXPECT_EQ(box.commentEdit()->toPlainText(), QString());
}

TEST(TagBox, CaseChangesOnlyTitleArtistAlbumAndComment) {
    CId3v2TagBox box;
    TagBoxTexts texts;
    texts.texts[TagField::title] = "the song";
    texts.texts[TagField::artist] = "SOME BAND";
    texts.texts[TagField::album] = "an_album";
    texts.texts[TagField::year] = "1999";
    texts.texts[TagField::comment] = "a comment";
    texts.texts[TagField::track] = "7/12 b";
    texts.texts[TagField::genre] = "rock";
    box.showTexts(texts);
    QTest::mouseClick(box.button(idCaseButton), Qt::LeftButton);
    box.takeContents();
    EXPECT_EQ(box.contents[TagField::title], "The Song");
    EXPECT_EQ(box.contents[TagField::artist], "Some Band");
    EXPECT_EQ(box.contents[TagField::album], "An Album");
    EXPECT_EQ(box.contents[TagField::comment], "A Comment");
    EXPECT_EQ(box.contents[TagField::year], "1999");
    EXPECT_EQ(box.contents[TagField::track], "7/12 b");
    EXPECT_EQ(box.contents[TagField::genre], "rock");
    EXPECT_TRUE(box.CheckModified());
}

TEST(TagBox, EnterInAFieldAsksForWriteTags) {
    CId3v2TagBox box;
    box.show();
    QSignalSpy spy(&box, &CTagBox::writeTagsRequested);
    QTest::keyClick(box.fieldControl(TagField::title), Qt::Key_Return);
    QTest::keyClick(box.genreCombo()->lineEdit(), Qt::Key_Enter, Qt::KeypadModifier);
    // A plain text edit would normally insert a line break here. The later comparison with
    // "one\ntwo" also proves that this key left no blank line in front.
    QTest::keyClick(box.commentEdit(), Qt::Key_Return);
    EXPECT_EQ(spy.count(), 3);
    // Shift+Enter starts a new line of the comment instead.
    QTest::keyClicks(box.commentEdit(), QStringLiteral("one"));
    QTest::keyClick(box.commentEdit(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(box.commentEdit(), QStringLiteral("two"));
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(box.commentEdit()->toPlainText(), QStringLiteral("one\ntwo"));
    // Enter on a button presses that button instead.
    QTest::keyClick(box.button(idEmptyButton), Qt::Key_Return);
    EXPECT_EQ(spy.count(), 3);
    EXPECT_TRUE(box.commentEdit()->toPlainText().isEmpty());
}

} // namespace
} // namespace tavrin
