// SPDX-License-Identifier: GPL-3.0-or-later
// CStaticLink, the About dialog, the maker's page and the help pages.
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "platform/version.h"
#include "prefs_test_support.h"
#include "ui/about_dlg.h"
#include "ui/help.h"
#include "ui/prefs_dlg.h"
#include "ui/prefs_sub_dlg.h"
#include "ui/static_link.h"

namespace tavrin::test {
namespace {

// Records what the user interface asks the desktop to open; `accept` decides the answer.
struct OpenRecorder {
    QList<QUrl> opened;
    // By default every address opens. Tests replace this to play a desktop that refuses some or
    // all.
    std::function<bool(const QUrl&)> accept = [](const QUrl&) { return true; };
    UrlOpener previous;
    OpenRecorder() {
        // The opener is shared by the whole program, so the one in place is kept for the
        // destructor. The lambda holds this object's address, so the recorder must not be copied
        // or moved while installed.
        previous = SetUrlOpener([this](const QUrl& url) {
            // Recorded before the answer is given, so refused addresses count as attempts too.
            opened << url;
            return accept(url);
        });
    }
    // Without this, later tests would call into a recorder that no longer exists.
    ~OpenRecorder() { SetUrlOpener(previous); }
};

TEST(StaticLink, OpensItsTargetAndTurnsPurple) {
    OpenRecorder rec;
    CStaticLink link(QStringLiteral("https://example.org/tavrin"));
    link.setText(QStringLiteral("Tavrin's page"));
    link.show();
    EXPECT_EQ(link.colour(), CStaticLink::unvisitedColour());
    EXPECT_TRUE(link.font().underline());
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(&link, Qt::LeftButton);
    ASSERT_EQ(rec.opened.size(), 1);
    EXPECT_EQ(rec.opened[0], QUrl(QStringLiteral("https://example.org/tavrin")));
    EXPECT_EQ(link.colour(), CStaticLink::visitedColour());
    // The palette is checked as well, since that is the colour the label is drawn with.
    EXPECT_EQ(link.palette().color(QPalette::WindowText), CStaticLink::visitedColour());
    QTest::mouseClick(&link, Qt::LeftButton);
    EXPECT_EQ(rec.opened.size(), 2); // further clicks open it again
}

TEST(StaticLink, TriesTargetThenTextThenFallback) {
    OpenRecorder rec;
    // Only the last choice is accepted, which forces the link through all three addresses in
    // order.
    rec.accept = [](const QUrl& url) { return url.host() == QLatin1String("fallback.example"); };
    CStaticLink link(QStringLiteral("https://target.example/"));
    link.setText(QStringLiteral("https://text.example/"));
    link.setFallbackText(QStringLiteral("https://fallback.example/"));
    EXPECT_TRUE(link.follow());
    ASSERT_EQ(rec.opened.size(), 3);
    EXPECT_EQ(rec.opened[1].host(), "text.example");
    EXPECT_EQ(link.target(), "https://fallback.example/"); // the one that opened
    EXPECT_FALSE(link.broken());
}

TEST(StaticLink, ALinkThatOpensNothingBecomesPlainTextForGood) {
    OpenRecorder rec;
    CStaticLink link;
    link.show();
    // The link has no target, text or fallback, so a single click is enough to break it.
    QTest::mouseClick(&link, Qt::LeftButton);
    EXPECT_TRUE(rec.opened.isEmpty()); // nothing to try
    EXPECT_TRUE(link.broken());
    EXPECT_FALSE(link.font().underline());
    EXPECT_EQ(link.cursor().shape(), Qt::ArrowCursor);
    EXPECT_NE(link.palette().color(QPalette::WindowText), CStaticLink::unvisitedColour());
    // A usable target set afterwards does not bring the link back.
    link.setTarget(QStringLiteral("https://example.org/"));
    QTest::mouseClick(&link, Qt::LeftButton);
    EXPECT_TRUE(rec.opened.isEmpty()); // clicks are ignored from now on

    rec.accept = [](const QUrl&) { return false; }; // the desktop refuses
    // The second way to break: there is an address, but opening it fails. It takes a new link,
    // because the first one is already broken.
    CStaticLink refused(QStringLiteral("https://example.org/"));
    EXPECT_FALSE(refused.follow());
    EXPECT_TRUE(refused.broken());
}

TEST(StaticLink, APictureKeepsItsLookButStillActsAsALink) {
    OpenRecorder rec;
    CStaticLink link(QStringLiteral("/tmp/picture.jpg"));
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    link.setPixmap(pixmap);
    // Taken once the picture is set and before the click, so the last check shows that a visited
    // picture link does not turn purple.
    const QColor textColour = link.palette().color(QPalette::WindowText);
    link.setTarget(QStringLiteral("/tmp/picture.jpg"));
    link.show();
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(&link, Qt::LeftButton);
    ASSERT_EQ(rec.opened.size(), 1);
    // A plain path without a scheme is opened as a local file URL.
    EXPECT_EQ(rec.opened[0], QUrl::fromLocalFile(QStringLiteral("/tmp/picture.jpg")));
    EXPECT_EQ(link.palette().color(QPalette::WindowText), textColour);
}

TEST(StaticLink, EnterOnAFocusedLinkFollowsIt) {
    OpenRecorder rec;
    CStaticLink link(QStringLiteral("mailto:someone@example.org"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Sent straight to the widget, so the link need not be shown or hold the real focus. The call
    // returns after the event is handled, so the record can be read at once.
    QApplication::sendEvent(&link, &enter);
    ASSERT_EQ(rec.opened.size(), 1);
    EXPECT_EQ(rec.opened[0].scheme(), "mailto");
}

TEST(StaticLink, AttachTakesThePlaceOfALabelInItsLayout) {
    OpenRecorder rec;
    // The dialog owns the layout and the widgets below it, including the attached link, so nothing
    // is deleted by hand.
    QWidget dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(QStringLiteral("https://example.org/attached"), &dialog);
    label->setObjectName(QStringLiteral("1130"));
    layout->addWidget(label);
    CStaticLink* link = CStaticLink::attach(label);
    EXPECT_EQ(link->parentWidget(), &dialog);
    // The name is carried over, so code that looks the control up by name finds the link.
    EXPECT_EQ(link->objectName(), "1130");
    EXPECT_EQ(layout->indexOf(link), 0);
    // Still one entry, at index 0: the link took the label's slot and was not added behind it.
    EXPECT_EQ(layout->count(), 1);
    EXPECT_TRUE(link->follow()); // no target: the label's text is opened
    ASSERT_EQ(rec.opened.size(), 1);
    EXPECT_EQ(rec.opened[0].host(), "example.org");
}

TEST(AboutDialog, ShowsTheMakersAddressAsALink) {
    OpenRecorder rec;
    CAboutDlg dlg(QStringLiteral("https://maker.example/"));
    EXPECT_EQ(dlg.windowTitle(), "Tavrin");
    EXPECT_EQ(dlg.addressLink()->text(), "https://maker.example/");
    // The version (the project's one number) and the licence.
    EXPECT_EQ(dlg.noticeLabel()->text(),
              QStringLiteral("Tavrin %1 \u2014 MP3 tag editor for ID3v1.1 and ID3v2.x tags")
                  .arg(QString::fromLatin1(kVersion)));
    EXPECT_TRUE(dlg.licenceLabel()->text().contains(QStringLiteral("GPL-3.0-or-later")));
    EXPECT_TRUE(dlg.licenceLabel()->isVisibleTo(&dlg));
    dlg.addressLink()->follow();
    ASSERT_EQ(rec.opened.size(), 1);
    EXPECT_EQ(rec.opened[0], QUrl(QStringLiteral("https://maker.example/")));
}

TEST(AboutDialog, MakerPageOpensTheConfiguredAddressAndIgnoresFailure) {
    OpenRecorder rec;
    rec.accept = [](const QUrl&) { return false; };
    // The refusal is recorded as one attempt, with no further address tried after it.
    openMakerPage(QStringLiteral("https://maker.example/page"));
    ASSERT_EQ(rec.opened.size(), 1);
    EXPECT_EQ(rec.opened[0], QUrl(QStringLiteral("https://maker.example/page")));
    openMakerPage(QString()); // no address: nothing is opened
    EXPECT_EQ(rec.opened.size(), 1);
}

TEST(Help, NothingHappensWhenTheHelpIsMissing) {
    OpenRecorder rec;
    QTemporaryDir empty;
    SetHelpFolder(empty.path());
    // A folder without an index page does not count as help, so it reads back as empty even though
    // it was just set.
    EXPECT_EQ(HelpFolder(), "");
    EXPECT_FALSE(OpenHelp());
    EXPECT_TRUE(rec.opened.isEmpty());
    // The help folder outlives the test, so it is reset for those that follow.
    SetHelpFolder({});
}

TEST(Help, OpensTheIndexOrAPageOfTheInstalledHelp) {
    OpenRecorder rec;
    QTemporaryDir dir;
    for (const char* name : {"index.html", "preferences.html"}) {
        // The file object ends with each pass of the loop, which closes the page before the help
        // code looks for it.
        QFile f(QDir(dir.path()).filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html></html>");
    }
    SetHelpFolder(dir.path());
    EXPECT_TRUE(OpenHelp());
    // The part behind # is not in the file name: preferences.html is what must exist, and "copy"
    // is passed on in the URL.
    EXPECT_TRUE(OpenHelp(QStringLiteral("preferences.html#copy")));
    EXPECT_FALSE(OpenHelp(QStringLiteral("missing.html")));
    // A path that leads out of the help folder is refused like a missing page, and neither reaches
    // the opener.
    EXPECT_FALSE(OpenHelp(QStringLiteral("../index.html")));
    ASSERT_EQ(rec.opened.size(), 2);
    EXPECT_EQ(rec.opened[0], QUrl::fromLocalFile(QDir(dir.path()).filePath("index.html")));
    EXPECT_EQ(rec.opened[1].fragment(), "copy");

    // F1 on a preference page opens its help; the Colors page has none.
    PrefsFixtureLists f;
    // The preferences are given f.target, so f is declared first and is destroyed after them.
    auto prefs = BuildPreferences(prefsCopyTags, f.target, nullptr);
    prefs->show();
    QTest::keyClick(prefs->currentPage(), Qt::Key_F1);
    ASSERT_EQ(rec.opened.size(), 3);
    EXPECT_EQ(rec.opened[2].fileName(), "preferences.html");
    prefs->showPage(prefs->pages()[7]); // Colors
    QTest::keyClick(prefs->currentPage(), Qt::Key_F1);
    // Still three: the key press on this page opened nothing.
    EXPECT_EQ(rec.opened.size(), 3);
    SetHelpFolder({});
}

} // namespace
} // namespace tavrin::test
