// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_dlg.h"

// The settings round trip: reading them when the window opens, the stored placement, writing
// them back, and the preferences dialog that edits them.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <algorithm>

#include "format/format_settings.h"
#include "platform/codepage.h"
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
    updateEmptyHints();
    updateCommandStates();
}

// Only workingFolder changes. storeWindowState saves persistentFolder_, so a folder given here
// does not replace the stored initial path.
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
    // Colours left at their defaults follow a dark desktop palette; colours chosen in
    // Preferences are the user's and stay.
    const Settings defaults;
    const bool v1Default = settings_.crv1FClr == defaults.crv1FClr &&
                           settings_.crv1FTxtClr == defaults.crv1FTxtClr &&
                           settings_.crv1NoTagClr == defaults.crv1NoTagClr &&
                           settings_.crv1NoTagTxtClr == defaults.crv1NoTagTxtClr;
    const bool v2Default = settings_.crv2FClr == defaults.crv2FClr &&
                           settings_.crv2FTxtClr == defaults.crv2FTxtClr &&
                           settings_.crv2NoTagClr == defaults.crv2NoTagClr &&
                           settings_.crv2NoTagTxtClr == defaults.crv2NoTagTxtClr;
    if (IsDarkPalette(palette())) {
        if (v1Default)
            v1 = PaletteRowColours(palette(), v1);
        if (v2Default)
            v2 = PaletteRowColours(palette(), v2);
    }
    v1Page_->setColours(v1);
    v2Page_->setColours(v2);
}

namespace {

// The free area of the screen that holds `at` (the primary screen when none does).
QRect AvailableArea(QPoint at) {
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all the rectangle is invalid, which callers test before they clamp to it.
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

QSize CMainDlg::designedSize() const {
    DialogUnits du(font());
    // The last term, 140 dialog units, is also the lower area's default height in placeSplitter.
    int height = menuBar()->sizeHint().height() + du.y(36) + du.y(167) + splitter_->handleWidth() +
                 du.y(342 - 202);
    return QSize(std::max(767, du.x(508)), std::max(576, height));
}

void CMainDlg::applyPlacement() {
    // The designed size is the least size, unless the screen is smaller: the window never
    // opens larger than the free area of its screen (the lower area scrolls then).
    const WindowPlacement& p = settings_.placement;
    QRect area = AvailableArea(p.valid() ? QPoint(p.x1, p.y1) : QPoint(0, 0));
    QSize designed = designedSize();
    QSize limit = area.isValid() ? area.size() : designed;
    QSize least = designed.boundedTo(limit);
    setMinimumSize(least);
    resize(least);
    if (!p.valid()) {
        // No stored place (a first run): about 80 % of the free area, centred, never below
        // the designed size the screen allows.
        if (area.isValid()) {
            const QSize size = QSize(area.width() * 4 / 5, area.height() * 4 / 5)
                                   .expandedTo(least)
                                   .boundedTo(limit);
            resize(size);
            move(area.left() + (area.width() - size.width()) / 2,
                 area.top() + (area.height() - size.height()) / 2);
        }
        return;
    }
    QSize size = QSize(std::max(least.width(), p.x2 - p.x1), std::max(least.height(), p.y2 - p.y1))
                     .boundedTo(limit);
    int x = p.x1, y = p.y1;
    if (area.isValid()) {
        // A stored place beyond the screen (a smaller screen, another monitor) is brought
        // back onto it, whole.
        x = std::clamp(x, area.left(), area.left() + area.width() - size.width());
        y = std::clamp(y, area.top(), area.top() + area.height() - size.height());
    }
    move(x, y);
    resize(size);
    if (p.showCmd == 3)
        setWindowState(windowState() | Qt::WindowMaximized);
    else if (p.showCmd == 2 || p.showCmd == 6 || p.showCmd == 7)
        setWindowState(windowState() | Qt::WindowMinimized);
}

void CMainDlg::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The flag stays false while the splitter has no usable sizes, so the next show tries again.
    if (splitterPlaced_)
        return;
    fitFrameToScreen();
    placeSplitter();
}

void CMainDlg::fitFrameToScreen() {
    // Now that the frame around the window is known, the whole of it goes on the screen.
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    QRect frame = frameGeometry();
    QRect area = AvailableArea(frame.center());
    if (!area.isValid() || area.contains(frame))
        return;
    // size() leaves out the frame, so the border is taken off the area: 1080 high with a border of
    // 37 leaves 1043.
    QSize border = frame.size() - size();
    QSize size = this->size().boundedTo(area.size() - border);
    // The minimum goes down first, or it would hold the resize at the larger size.
    setMinimumSize(minimumSize().boundedTo(size));
    resize(size);
    // move() places the frame's corner, so the border counts in the upper bound.
    int x = std::clamp(frame.x(), area.left(),
                       area.left() + area.width() - size.width() - border.width());
    int y = std::clamp(frame.y(), area.top(),
                       area.top() + area.height() - size.height() - border.height());
    move(x, y);
}

void CMainDlg::placeSplitter() {
    QList<int> sizes = splitter_->sizes();
    if (sizes.size() != 2 || sizes[0] + sizes[1] <= 0)
        return;
    int total = sizes[0] + sizes[1];
    DialogUnits du(font());
    const int designedLower = du.y(342 - 202);
    int lower = settings_.lowerHeight > 0 ? settings_.lowerHeight : designedLower;
    // The list keeps room for a few rows; a height stored on another screen (or with another
    // font) is brought back so that every tag field shows, as at the designed size. The lower
    // area scrolls only when the window is too small for both.
    int listLeast = std::min(total / 2, listGroup_->minimumHeight());
    lower = std::clamp(lower, std::min(total - listLeast, designedLower), total - listLeast);
    splitter_->setSizes({total - lower, lower});
    splitterPlaced_ = true;
}

void CMainDlg::storeWindowState() {
    settings_.initialPath = persistentFolder_;
    settings_.recurse = (recurseForRun_ ? recurseChoice_ : recurse) ? 1 : 0;
    settings_.filterIndex = filterIndex;
    settings_.nTab = currentTab;
    QRect frame = frameGeometry();
    bool maximized = isMaximized() && !isMinimized();
    QRect normal = isMinimized() || maximized ? normalGeometry() : geometry();
    if (normal.isValid()) {
        settings_.placement.flags = 0;
        settings_.placement.showCmd = isMinimized() ? 2 : maximized ? 3 : 1;
        settings_.placement.x1 = std::max(0, maximized ? normal.x() : frame.x());
        settings_.placement.y1 = std::max(0, maximized ? normal.y() : frame.y());
        settings_.placement.x2 = settings_.placement.x1 + normal.width();
        settings_.placement.y2 = settings_.placement.y1 + normal.height();
    }
    if (splitterPlaced_)
        settings_.lowerHeight = splitter_->sizes().value(1, settings_.lowerHeight);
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
    // A failed write is reported and goes no further; settings_ keeps the gathered values.
    try {
        saveSettings(settingsPath_, settings_);
    } catch (const FileError& e) {
        notify("The settings could not be saved to " + settingsPath_ + ":\n" + e.what(),
               NoticeKind::error);
    }
}

// Storing first gives the dialog the current columns and ticks. The target points into this
// window, so it must not outlive it.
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
    // Another ID3v1 code page: the ID3v1.1 texts are read again in it.
    if (QString::fromStdString(settings_.id3v1CodePage).toUpper() !=
        QString::fromStdString(Id3v1CodePage()).toUpper()) {
        if (!SetId3v1CodePage(settings_.id3v1CodePage)) {
            notify("The ID3v1 code page " + settings_.id3v1CodePage +
                       " cannot be used: " + Id3v1CodePageProblem(settings_.id3v1CodePage),
                   NoticeKind::error);
            settings_.id3v1CodePage = Id3v1CodePage();
        } else if (cat_.count > 0) {
            refresh();
        }
    }
}

void CMainDlg::preferences(ListId list) {
    PrefsTarget target = prefsTarget();
    // Any result but 1 leaves the catalogue's columns and the colours as they were.
    if (ShowPreferences(list == ListId::v1 ? prefsV1Columns : prefsV2Columns, target, this) == 1)
        afterPreferences();
}

} // namespace tavrin
