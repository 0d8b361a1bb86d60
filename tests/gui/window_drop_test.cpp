// SPDX-License-Identifier: GPL-3.0-or-later
// Folders and MP3 files dropped onto the window are loaded: a folder as Add Files loads it
// (with the folder picker's choice of subfolders), files as they are, everything named in one
// drop in one list; a drop with nothing to load is refused.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <filesystem>

#include "gui_fixture.h"

namespace tavrin::test {
namespace {

class WindowDrop : public GuiTest {
  protected:
    void SetUp() override {
        WriteTracks(dir, {{"one/a.mp3"},
                          {"one/b.mp3"},
                          {"one/deep/c.mp3"},
                          {"two/d.mp3"},
                          {"two/e.mp3"},
                          {"loose.mp3"}});
        WriteFileText(dir.file("notes.txt"), "not music");
        open();
    }
    static QMimeData* urls(const std::vector<std::string>& paths) {
        auto* mime = new QMimeData;
        QList<QUrl> list;
        for (const std::string& p : paths)
            list << QUrl::fromLocalFile(QString::fromStdString(p));
        mime->setUrls(list);
        return mime;
    }
    // Drags the paths over the window; true when it takes them.
    bool dragOver(const QMimeData* mime) {
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(win.get(), &enter);
        return enter.isAccepted();
    }
    // Drags and drops the paths; true when the window took them.
    bool drop(const std::vector<std::string>& paths) {
        std::unique_ptr<QMimeData> mime(urls(paths));
        if (!dragOver(mime.get()))
            return false;
        QDropEvent event(QPointF(20, 20), Qt::CopyAction, mime.get(), Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(win.get(), &event);
        return event.isAccepted();
    }
    std::vector<std::string> names(ListId list) const {
        std::vector<std::string> n = column(list);
        std::sort(n.begin(), n.end());
        return n;
    }
};

TEST_F(WindowDrop, DroppedFoldersAndFilesAreLoaded) {
    struct Case {
        const char* what;
        std::vector<std::string> dropped; // relative to the test folder
        bool recurse;
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {"a folder", {"one"}, false, {"a.mp3", "b.mp3"}},
        {"a folder with its subfolders", {"one"}, true, {"a.mp3", "b.mp3", "c.mp3"}},
        {"two folders and a file",
         {"one", "two", "loose.mp3"},
         false,
         {"a.mp3", "b.mp3", "d.mp3", "e.mp3", "loose.mp3"}},
        {"files of different folders, and a file that is not an MP3",
         {"one/deep/c.mp3", "two/d.mp3", "notes.txt"},
         false,
         {"c.mp3", "d.mp3"}},
        {"a folder and a file inside it: listed once",
         {"two", "two/d.mp3"},
         false,
         {"d.mp3", "e.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        win->recurse = c.recurse;
        std::vector<std::string> paths;
        for (const std::string& p : c.dropped)
            paths.push_back(dir.file(p));
        ASSERT_TRUE(drop(paths));
        EXPECT_EQ(names(ListId::v1), c.listed);
        EXPECT_EQ(names(ListId::v2), c.listed);
        EXPECT_EQ(win->statusText().toStdString(),
                  "Status: " + std::to_string(c.listed.size()) + " Files");
        EXPECT_TRUE(win->ready);
    }
}

TEST_F(WindowDrop, ADroppedFolderBecomesTheWorkingFolderAndRefreshReloadsWhatWasDropped) {
    ASSERT_TRUE(drop({dir.file("two")}));
    EXPECT_EQ(win->workingFolder, dir.file("two"));
    WriteTracks(dir, {{"two/f.mp3"}});
    win->refresh();
    EXPECT_EQ(names(ListId::v1), (std::vector<std::string>{"d.mp3", "e.mp3", "f.mp3"}));

    // Files of two folders: Refresh reads the same files again (one of them gone meanwhile)
    // and the FilePath cells are relative to the folder both lie in.
    ASSERT_TRUE(drop({dir.file("one/a.mp3"), dir.file("two/d.mp3"), dir.file("loose.mp3")}));
    EXPECT_EQ(win->workingFolder, dir.path());
    std::filesystem::remove(dir.file("loose.mp3"));
    win->refresh();
    EXPECT_EQ(names(ListId::v1), (std::vector<std::string>{"a.mp3", "d.mp3"}));
    EXPECT_TRUE(notes.notices.empty());
}

TEST_F(WindowDrop, ADropWithNothingToLoadIsRefused) {
    load(dir.file("two"));
    std::unique_ptr<QMimeData> text(new QMimeData);
    text->setText("just text");
    EXPECT_FALSE(dragOver(text.get()));
    EXPECT_FALSE(drop({dir.file("notes.txt")}));
    std::unique_ptr<QMimeData> remote(new QMimeData);
    remote->setUrls({QUrl("https://example.org/song.mp3")});
    EXPECT_FALSE(dragOver(remote.get()));
    EXPECT_EQ(names(ListId::v1), (std::vector<std::string>{"d.mp3", "e.mp3"}));
}

TEST_F(WindowDrop, AFileGoneBeforeTheDropIsReportedAndTheListStays) {
    load(dir.file("two"));
    WriteTracks(dir, {{"gone.mp3"}});
    std::unique_ptr<QMimeData> mime(urls({dir.file("gone.mp3"), dir.file("one")}));
    ASSERT_TRUE(dragOver(mime.get()));
    std::filesystem::remove(dir.file("gone.mp3"));
    QDropEvent event(QPointF(20, 20), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(win.get(), &event);
    ASSERT_EQ(notes.notices.size(), 1u);
    const std::string& message = notes.notices[0].text;
    EXPECT_NE(message.find(dir.file("gone.mp3")), std::string::npos) << message;
    EXPECT_NE(message.find("No such file"), std::string::npos) << message;
    EXPECT_EQ(names(ListId::v1), (std::vector<std::string>{"d.mp3", "e.mp3"}));
    EXPECT_EQ(win->workingFolder, dir.file("two"));
    win->refresh(); // Refresh loads the folder shown, not the failed drop
    EXPECT_EQ(names(ListId::v1), (std::vector<std::string>{"d.mp3", "e.mp3"}));
}

} // namespace
} // namespace tavrin::test
