// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the preferences window (every page) and of the Custom Format Options window
// (every page), for looking at them: set TAVRIN_SCREENSHOT_DIR to a folder and run this test
// on a real display (e.g. Xvfb with QT_QPA_PLATFORM=xcb). Without it the test only checks that
// every page fits into a 1024 x 768 screen.
#include <QDir>
#include <QPixmap>
#include <QTabWidget>
#include <gtest/gtest.h>

#include "prefs_test_support.h"
#include "support/recorders.h"
#include "ui/format_prop_sheet.h"
#include "ui/prefs_dlg.h"
#include "ui/prefs_sub_dlg.h"

namespace tavrin::test {
namespace {

QString shotFolder() {
    return qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
}

void save(QWidget& w, const QString& name) {
    const QString folder = shotFolder();
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    w.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

TEST(PrefsScreenshots, EveryPreferencePageFitsTheScreen) {
    PrefsFixtureLists f;
    auto dlg = BuildPreferences(prefsV1Tab, f.target, nullptr);
    dlg->show();
    int n = 1;
    for (CSAPrefsSubDlg* page : dlg->pages()) {
        dlg->showPage(page);
        dlg->adjustSize();
        EXPECT_LE(dlg->width(), 1024) << dlg->captionOf(page).toStdString();
        EXPECT_LE(dlg->height(), 768) << dlg->captionOf(page).toStdString();
        EXPECT_GE(dlg->width(), dlg->minimumSizeHint().width());
        save(*dlg, QStringLiteral("prefs-%1").arg(n++, 2, 10, QLatin1Char('0')));
    }
}

TEST(PrefsScreenshots, EveryFormatPageFitsTheScreen) {
    RecordingNotifier notifier;
    Settings settings;
    settings.ffList = {"<Artist> - <Title>", "<Track>. <Title>", "<Artist> - <Album> - <Title>"};
    settings.dfList = {"<Current Folder>/<Artist>/<Album>/", "/home/music/<Genre>/<Artist>/"};
    CFormatPropSheet sheet(QStringLiteral("Custom Format Options"), notifier);
    LoadFormatSheet(sheet, settings);
    sheet.show();
    for (int i = 0; i < sheet.tabs()->count(); ++i) {
        sheet.tabs()->setCurrentIndex(i);
        sheet.adjustSize();
        EXPECT_LE(sheet.width(), 1024) << i;
        EXPECT_LE(sheet.height(), 768) << i;
        save(sheet, QStringLiteral("format-%1").arg(i + 1));
    }
    EXPECT_TRUE(notifier.notices.empty());
}

} // namespace
} // namespace tavrin::test
