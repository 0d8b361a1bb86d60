// SPDX-License-Identifier: GPL-3.0-or-later
// The filename page's check boxes follow the format text as it is typed, and an invalid format
// stored from the page gives one message that names the wrong part and says how placeholders
// are written.
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "catalogue/settings_store.h"
#include "format/format_parser.h"
#include "support/recorders.h"
#include "ui/format_filename_prop_page.h"
#include "ui/format_prop_sheet.h"

namespace tavrin::test {
namespace {

struct FilenamePage {
    RecordingNotifier notifier;
    Settings settings;
    CFormatPropSheet sheet{QStringLiteral("Custom Format Options"), notifier};
    FilenamePage() {
        LoadFormatSheet(sheet, settings);
        sheet.show();
    }
    CFilenamePropPage& page() { return sheet.filenamePage(); }
    QLineEdit* edit() { return page().formatEdit(); }
    std::vector<int> ticked() {
        std::vector<int> out;
        for (int code = phArtist; code <= phTrack; ++code)
            if (page().placeholderBox(code)->isChecked())
                out.push_back(code);
        return out;
    }
};

TEST(FormatBoxes, FollowTheTextAsItIsTyped) {
    FilenamePage f;
    f.page().emptyButton()->click();
    const struct {
        const char* keys; // typed at the end of the text
        int backspaces;   // then this many characters erased
        std::vector<int> ticked;
    } steps[] = {
        {"<Artist", 0, {}},              // not a placeholder yet
        {">", 0, {phArtist}},            // completed by hand
        {" - <Alb", 0, {phArtist}},      //
        {"um>", 0, {phArtist, phAlbum}}, //
        {"", 1, {phArtist}},             // "<Album" again
        {"", 6, {phArtist}},             // back to "<Artist> - "
        {"*6", 0, {phArtist, phTrack}},  // a shortcut code
        {"", 7, {phArtist}},             // "<Track>" erased
        {"", 4, {}},                     // "<Artist"
    };
    for (const auto& step : steps) {
        f.edit()->setCursorPosition(int(f.edit()->text().size()));
        QTest::keyClicks(f.edit(), step.keys);
        for (int i = 0; i < step.backspaces; ++i)
            QTest::keyClick(f.edit(), Qt::Key_Backspace);
        EXPECT_EQ(f.ticked(), step.ticked) << f.edit()->text().toStdString();
    }
    // Typing never shows a message; only storing does.
    EXPECT_TRUE(f.notifier.notices.empty());
}

TEST(FormatBoxes, AWrongCasePlaceholderIsNamedWithTheHint) {
    FilenamePage f;
    f.edit()->setText("<artist> - <Title>");
    EXPECT_EQ(f.ticked(), std::vector<int>{phTitle});
    f.page().storeButton()->click();
    ASSERT_EQ(f.notifier.texts().size(), 1u);
    const std::string m = f.notifier.texts()[0];
    EXPECT_NE(m.find("\"<artist>\" is not a placeholder; did you mean <Artist>?"),
              std::string::npos)
        << m;
    EXPECT_NE(m.find(kPlaceholderHint), std::string::npos) << m;
    EXPECT_EQ(f.page().formatList()->count(), 1); // nothing stored
}

} // namespace
} // namespace tavrin::test
