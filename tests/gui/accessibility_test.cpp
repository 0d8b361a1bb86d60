// SPDX-License-Identifier: GPL-3.0-or-later
// Every control a screen reader reaches has a name: the test walks the window's widget tree
// (and the dialogs it opens) and fails on a focusable control whose accessible name is empty.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QWidget>

#include "gui_fixture.h"
#include "ui/about_dlg.h"
#include "ui/bulk_tag_dlgs.h"
#include "ui/fix_encoding_dlg.h"
#include "ui/number_tracks_dlg.h"
#include "ui/open_dlg.h"
#include "ui/prefs_dlg.h"
#include "ui/replay_gain_dlg.h"
#include "ui/undo_history_dlg.h"

namespace tavrin::test {
namespace {

using Accessibility = GuiTest;

// The focusable controls under `root` that a screen reader would announce without a name.
std::vector<std::string> Unnamed(QWidget* root) {
    std::vector<std::string> out;
    const QList<QWidget*> all = root->findChildren<QWidget*>();
    for (QWidget* w : all) {
        if (w->focusPolicy() == Qt::NoFocus)
            continue;
        // A spin box's text field is read as the spin box.
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
            w = spin;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        const QString name = iface ? iface->text(QAccessible::Name) : QString();
        if (name.trimmed().isEmpty())
            out.push_back(std::string(w->metaObject()->className()) + " " +
                          w->objectName().toStdString());
    }
    return out;
}

TEST_F(Accessibility, EveryFocusableControlOfTheWindowHasAName) {
    WriteTracks(dir, {{"a.mp3", Id3v1Spec{.title = "A"}}});
    CMainDlg& w = open();
    w.show();
    load(dir.path());
    const std::vector<std::string> unnamed = Unnamed(&w);
    for (const std::string& u : unnamed)
        ADD_FAILURE() << "no accessible name: " << u;
}

// The dialogs: each built as the window builds it, every control named.
TEST_F(Accessibility, EveryFocusableControlOfTheDialogsHasAName) {
    std::vector<std::unique_ptr<QWidget>> dialogs;
    dialogs.emplace_back(new CAboutDlg(QStringLiteral("https://example.org/")));
    dialogs.emplace_back(new CCoverFromFolderDlg);
    dialogs.emplace_back(new CReplaceDlg);
    dialogs.emplace_back(new CFixEncodingDlg);
    dialogs.emplace_back(new CNumberTracksDlg(ListId::v2, 3));
    dialogs.emplace_back(new CPrefsDlg);
    dialogs.emplace_back(new CReplayGainDlg);
    dialogs.emplace_back(new CUndoHistoryDlg);
    dialogs.emplace_back(new COpenDlg);
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d->metaObject()->className());
        for (const std::string& u : Unnamed(d.get()))
            ADD_FAILURE() << "no accessible name: " << u;
    }
}

} // namespace
} // namespace tavrin::test
