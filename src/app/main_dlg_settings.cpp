#include "app/main_dlg.h"

// The settings round trip: reading them when the window opens, the stored placement, writing
// them back, and the preferences dialog that edits them.

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenuBar>
#include <QScreen>
#include <algorithm>

#include "format/format_settings.h"
#include "platform/file_error.h"
#include "ui/dialog_units.h"
#include "ui/picture_dlg.h"
#include "ui/prefs_show_preferences.h"
#include "ui/tag_box_id3v1.h"
#include "ui/tag_box_id3v2.h"

namespace tavrin {

void CMainDlg::initDialog() {
    // Settings (a missing file gives the defaults).
    LoadProgramSettings(settingsPath_, settings_, *this);
    workingFolder = settings_.initialPath;
    persistentFolder_ = settings_.initialPath;
    recurse = settings_.recurse != 0;
    filterIndex = settings_.filterIndex;

    // The lists: columns with the stored layout, colours.
    v1Page_->setUpColumns(settings_.v1ColOrder, settings_.v1ColWidth);
    v2Page_->setUpColumns(settings_.v2ColOrder, settings_.v2ColWidth);
    cat_.v1ExportColumns = settings_.id3v1Export;
    cat_.v2ExportColumns = settings_.id3v2Export;
    applyColours();

    v1Box_->loadTicks(settings_.tagBox1);
    v2Box_->loadTicks(settings_.tagBox2);
    picture_->pictureFolder = settings_.initialPicPath;

    loading = false;
    stopRequested = false;
    ready = true;
    fillFormatControls();

    currentTab = 0;
    int tab = std::clamp(settings_.nTab, 0, 3);
    selectTab(tab);
    applyPlacement();
    updateCommandStates();
}

void CMainDlg::setCommandLineFolder(const std::string& folder) {
    workingFolder = folder;
    commandLineFolder_ = true;
}

bool CMainDlg::autoLoadWanted() const {
    return commandLineFolder_ || settings_.bAutoLoad != 0;
}

void CMainDlg::applyColours() {
    RowColours v1{ColourFromBgr(settings_.crv1FClr), ColourFromBgr(settings_.crv1FTxtClr),
                  ColourFromBgr(settings_.crv1NoTagClr), ColourFromBgr(settings_.crv1NoTagTxtClr)};
    RowColours v2{ColourFromBgr(settings_.crv2FClr), ColourFromBgr(settings_.crv2FTxtClr),
                  ColourFromBgr(settings_.crv2NoTagClr), ColourFromBgr(settings_.crv2NoTagTxtClr)};
    v1Page_->setColours(v1);
    v2Page_->setColours(v2);
}

void CMainDlg::applyPlacement() {
    DialogUnits du(font());
    int minWidth = std::max(767, du.x(508));
    int minHeight = std::max(576, du.y(342) + menuBar()->sizeHint().height());
    setMinimumSize(minWidth, minHeight);
    resize(minWidth, minHeight);
    const WindowPlacement& p = settings_.placement;
    if (!p.valid())
        return;
    int x1 = p.x1, y1 = p.y1;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->geometry();
        int icon = 32;
        if (x1 >= area.width() - icon)
            x1 = area.width() - icon;
        if (y1 >= area.height() - icon)
            y1 = area.height() - icon;
    }
    move(x1, y1);
    resize(std::max(minWidth, p.x2 - x1), std::max(minHeight, p.y2 - y1));
    if (p.showCmd == 2 || p.showCmd == 6 || p.showCmd == 7)
        setWindowState(windowState() | Qt::WindowMinimized);
}

void CMainDlg::storeWindowState() {
    settings_.initialPath = persistentFolder_;
    settings_.recurse = recurse ? 1 : 0;
    settings_.filterIndex = filterIndex;
    settings_.nTab = currentTab;
    QRect frame = frameGeometry();
    QRect normal = isMinimized() ? normalGeometry() : geometry();
    if (normal.isValid()) {
        settings_.placement.flags = 0;
        settings_.placement.showCmd = isMinimized() ? 2 : 1;
        settings_.placement.x1 = std::max(0, frame.x());
        settings_.placement.y1 = std::max(0, frame.y());
        settings_.placement.x2 = settings_.placement.x1 + normal.width();
        settings_.placement.y2 = settings_.placement.y1 + normal.height();
    }
    settings_.v1ColOrder = v1Page_->displayOrder();
    settings_.v1ColWidth = v1Page_->columnWidths();
    settings_.v2ColOrder = v2Page_->displayOrder();
    settings_.v2ColWidth = v2Page_->columnWidths();
    settings_.cfChk = useFilenameFormat_->isChecked() ? 1 : 0;
    settings_.dfChk = useDirectoryFormat_->isChecked() ? 1 : 0;
    settings_.filenameFormat = activeFilenameFormat_;
    settings_.dirFormat = activeDirectoryFormat_;
    settings_.ffSelection = filenameFormats_->currentIndex();
    settings_.dfSelection = directoryFormats_->currentIndex();
    settings_.tagBox1 = v1Box_->ticks();
    settings_.tagBox2 = v2Box_->ticks();
    settings_.initialPicPath = picture_->pictureFolder; // where Load Picture opens next time
}

void CMainDlg::saveSettingsNow() {
    storeWindowState();
    try {
        saveSettings(settingsPath_, settings_);
    } catch (const FileError& e) {
        notify("The settings could not be saved to " + settingsPath_ + ":\n" + e.what(),
               NoticeKind::error);
    }
}

PrefsTarget CMainDlg::prefsTarget() {
    storeWindowState();
    PrefsTarget target;
    target.settings = &settings_;
    target.v1Header = v1Page_->view()->horizontalHeader();
    target.v2Header = v2Page_->view()->horizontalHeader();
    target.v1ColumnNames.assign(cat_.v1ColumnNames.begin(), cat_.v1ColumnNames.end());
    target.v2ColumnNames.assign(cat_.v2ColumnNames.begin(), cat_.v2ColumnNames.end());
    return target;
}

void CMainDlg::afterPreferences() {
    cat_.v1ExportColumns = settings_.id3v1Export;
    cat_.v2ExportColumns = settings_.id3v2Export;
    applyColours();
}

void CMainDlg::preferences(ListId list) {
    PrefsTarget target = prefsTarget();
    if (ShowPreferences(list == ListId::v1 ? prefsV1Columns : prefsV2Columns, target, this) == 1)
        afterPreferences();
}

} // namespace tavrin
