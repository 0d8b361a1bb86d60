// SPDX-License-Identifier: GPL-3.0-or-later
// The window's Export Data save dialog: the filter chosen (tab-delimited or CSV) gives a name
// typed without extension its extension, and the extension the format.
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include "gui_fixture.h"

namespace tavrin::test {
namespace {

class ExportDialog : public GuiTest {};

TEST_F(ExportDialog, TheChosenFilterGivesTheFormat) {
    WriteTracks(dir, {{"a.mp3", Id3v1Spec{.comment = "line one\nline\ttwo"}}});
    open("[Preferences]\nbpromptID3v1=0\nID3v1Export=0,5,\nID3v1nExport=2\n");
    load(dir.path());
    win->v1Page()->selectAllItems();
    const struct {
        int filter; // index in the dialog's filter list
        const char* name;
        const char* file;
        std::string text;
    } cases[] = {
        {0, "tab", "tab.txt", "\"FileName\"\t\"Comment\"\r\n\"a.mp3\"\t\"line one line two\"\r\n"},
        {1, "csv", "csv.csv", "\"FileName\",\"Comment\"\r\n\"a.mp3\",\"line one\nline\ttwo\"\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            seen = true;
            EXPECT_EQ(dlg->nameFilters(), (QStringList{"Tab Delimited Text Files (*.txt)",
                                                       "CSV Files (*.csv)", "All Files (*.*)"}));
            // As the user picks the filter in the dialog's list.
            auto* types = dlg->findChild<QComboBox*>("fileTypeCombo");
            ASSERT_NE(types, nullptr);
            types->setCurrentIndex(c.filter);
            emit types->activated(c.filter);
            emit types->textActivated(types->currentText());
            dlg->selectFile(QString::fromStdString(dir.file(c.name)));
            static_cast<QDialog*>(dlg)->accept(); // QFileDialog::accept, as the Save button
        });
        win->runCommand(cmdExportData);
        EXPECT_TRUE(seen);
        EXPECT_EQ(ReadFileText(dir.file(c.file)), c.text);
    }
}

} // namespace
} // namespace tavrin::test
