#include "app/main_dlg.h"

#include "format/format_settings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "catalogue/folder_scan.h"
#include "ops/case_corrector.h"
#include "ops/clean_filenames.h"
#include "ops/copy_sync.h"
#include "ops/custom_format_ops.h"
#include "ops/export_list.h"
#include "ops/file_commands.h"
#include "ops/remove_tags.h"
#include "ops/write_tags.h"
#include "platform/file_error.h"
#include "ui/about_dlg.h"
#include "ui/desktop_shell.h"
#include "ui/dialog_units.h"
#include "ui/format_prop_sheet.h"
#include "ui/help.h"
#include "ui/id3v1_list_dlg.h"
#include "ui/id3v2_list_dlg.h"
#include "ui/lyrics_dlg.h"
#include "ui/mpeg_info_dlg.h"
#include "ui/open_dlg.h"
#include "ui/picture_dlg.h"
#include "ui/prefs_show_preferences.h"
#include "ui/tag_box_id3v1.h"
#include "ui/tag_box_id3v2.h"

namespace tavrin {

namespace {

const char* const kNoSelection = "No items were selected!\n";

// A tab page container: Esc and Enter pressed in a page never reach the main window.
class CTabPage : public QWidget {
  public:
    explicit CTabPage(QWidget* parent) : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
            event->key() == Qt::Key_Enter) {
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    }
};

// The main menu, the window-wide keys and what they run. A command without a handler is
// shown disabled until its operation is connected (setCommandHandler).
struct CommandSpec {
    int id;           // 0: a separator in the menu
    const char* menu; // the popup that holds the item; nullptr: keys only
    const char* text; // the item's text; after "\t" the keys as shown
    std::vector<QKeySequence> keys;
    std::function<void(CMainDlg&)> handler;
};

QKeySequence Ctrl(Qt::Key key) {
    return QKeySequence(Qt::CTRL | key);
}
QKeySequence CtrlPad(Qt::Key key) {
    return QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, key));
}

const std::vector<CommandSpec>& CommandTable() {
    using D = CMainDlg;
    static const std::vector<CommandSpec> table = {
        // &File
        {cmdOpenDirectory,
         "&File",
         "&Open Directory...\tCtrl+O",
         {Ctrl(Qt::Key_O)},
         [](D& d) { d.addFiles(); }},
        {cmdRefresh,
         "&File",
         "&Refresh\tF5",
         {QKeySequence(Qt::Key_F5)},
         [](D& d) { d.refresh(); }},
        {0, "&File", nullptr, {}, nullptr},
        {cmdPlay,
         "&File",
         "&Play\tCtrl+Enter",
         {Ctrl(Qt::Key_Return), CtrlPad(Qt::Key_Enter)},
         [](D& d) { d.currentPage()->play(); }},
        {cmdOpenFileLocation,
         "&File",
         "Open File &Location\tCtrl+L",
         {Ctrl(Qt::Key_L)},
         [](D& d) { d.currentPage()->openFileLocation(); }},
        {cmdRenameFile,
         "&File",
         "&Rename File\tF2 or Ctrl+R",
         {QKeySequence(Qt::Key_F2), Ctrl(Qt::Key_R)},
         [](D& d) { d.renameFiles(); }},
        {cmdDeleteFile,
         "&File",
         "&Delete File\tF9",
         {QKeySequence(Qt::Key_F9)},
         [](D& d) { d.deleteFiles(); }},
        {0, "&File", nullptr, {}, nullptr},
        {cmdExportData, "&File", "&Export Data...", {}, [](D& d) { d.exportData(); }},
        {cmdCreateDirectory,
         "&File",
         "&Create Directory",
         {},
         [](D& d) { d.runCommand(cmdKelvane); }},
        {0, "&File", nullptr, {}, nullptr},
        {cmdExit, "&File", "&Exit\t Alt+F4", {}, [](D& d) { d.exitProgram(); }},
        // &Tags
        {cmdWriteTags,
         "&Tags",
         "&Write Tags\tF3 or Ctrl+W",
         {QKeySequence(Qt::Key_F3), Ctrl(Qt::Key_W)},
         [](D& d) { d.writeTags(); }},
        {cmdRemoveTags,
         "&Tags",
         "Re&move Tags\tCtrl+Del",
         {Ctrl(Qt::Key_Delete)},
         [](D& d) { d.removeTags(); }},
        {cmdRemoveNonId3,
         "&Tags",
         "Remove All &Non-ID3 Tags\tCtrl+Shift+Del",
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete)},
         [](D& d) { d.removeNonId3Tags(); }},
        {0, "&Tags", nullptr, {}, nullptr},
        {cmdCopyV1ToV2,
         "&Tags",
         "Copy ID3v1.1----> ID3v&2.x\tF6",
         {QKeySequence(Qt::Key_F6)},
         [](D& d) { d.copyTags(true); }},
        {cmdCopyV2ToV1,
         "&Tags",
         "Copy ID3v&1.1<---- ID3v2.x\tF7",
         {QKeySequence(Qt::Key_F7)},
         [](D& d) { d.copyTags(false); }},
        {cmdSynchronize,
         "&Tags",
         "&Synchronize Tags\tF8",
         {QKeySequence(Qt::Key_F8)},
         [](D& d) { d.synchronizeTags(); }},
        {0, "&Tags", nullptr, {}, nullptr},
        {cmdCorrectCaseOfTags,
         "&Tags",
         "Correct Case of &Tags\tCtrl+T",
         {Ctrl(Qt::Key_T)},
         [](D& d) { d.correctCaseOfTags(); }},
        {cmdCleanV1Tags,
         "&Tags",
         "Clean ID3v1.1 Tags\tCtrl+K",
         {Ctrl(Qt::Key_K)},
         [](D& d) { d.cleanId3v1Tags(); }},
        {cmdCleanFilenames,
         "&Tags",
         "Clean File&names\tCtrl+N",
         {Ctrl(Qt::Key_N)},
         [](D& d) { d.cleanFilenames(); }},
        // F&ields: the buttons of the current tag edit box
        {cmdCorrectCaseFields,
         "F&ields",
         "Correct &Case",
         {},
         [](D& d) { d.tagBox(d.currentTab)->correctCase(); }},
        {cmdEmptyFields,
         "F&ields",
         "&Empty",
         {},
         [](D& d) { d.tagBox(d.currentTab)->emptyFields(); }},
        {cmdSelectAllFields,
         "F&ields",
         "Select &All Fields",
         {},
         [](D& d) { d.tagBox(d.currentTab)->selectAllFields(); }},
        {cmdSelectNoFields,
         "F&ields",
         "Select &None of the Fields",
         {},
         [](D& d) { d.tagBox(d.currentTab)->selectNoFields(); }},
        {cmdInvertFieldSelection,
         "F&ields",
         "&Invert Field Selection",
         {},
         [](D& d) { d.tagBox(d.currentTab)->invertFieldSelection(); }},
        // &Select
        {cmdSelectAllFiles,
         "&Select",
         "Select All Files\tCtrl+A",
         {Ctrl(Qt::Key_A)},
         [](D& d) { d.currentPage()->selectAllItems(); }},
        {cmdInvertSelection,
         "&Select",
         "Invert Selection\tCtrl+I",
         {Ctrl(Qt::Key_I)},
         [](D& d) { d.currentPage()->invertSelection(); }},
        // &View
        {cmdTabV1,
         "&View",
         "ID3v&1.1\tCtrl+1",
         {Ctrl(Qt::Key_1), CtrlPad(Qt::Key_1)},
         [](D& d) { d.selectTab(0); }},
        {cmdTabV2,
         "&View",
         "ID3v&2.x\tCtrl+2",
         {Ctrl(Qt::Key_2), CtrlPad(Qt::Key_2)},
         [](D& d) { d.selectTab(1); }},
        {cmdTabLyrics,
         "&View",
         "&Lyrics\tCtrl+3",
         {Ctrl(Qt::Key_3), CtrlPad(Qt::Key_3)},
         [](D& d) { d.selectTab(2); }},
        {cmdTabPicture,
         "&View",
         "&Picture\tCtrl+4",
         {Ctrl(Qt::Key_4), CtrlPad(Qt::Key_4)},
         [](D& d) { d.selectTab(3); }},
        {0, "&View", nullptr, {}, nullptr},
        {cmdSwitchFocus,
         "&View",
         "Switch Window Focus\tF4",
         {QKeySequence(Qt::Key_F4)},
         [](D& d) { d.switchWindowFocus(); }},
        // &About
        {0, "&About", nullptr, {}, nullptr},
        {cmdAbout,
         "&About",
         "&About Tavrin",
         {},
         [](D& d) { ShowAboutDialog(QString::fromStdString(d.settings().makerUrl), &d); }},
        // Keys without a menu item
        {cmdEnqueue,
         nullptr,
         "Enqueue",
         {Ctrl(Qt::Key_Q)},
         [](D& d) { d.currentPage()->enqueue(); }},
        {cmdHelp, nullptr, "Help", {QKeySequence(Qt::Key_F1)}, [](D&) { OpenHelp(); }},
        // Buttons and the commands of other windows
        {cmdKelvane,
         nullptr,
         "Kelvane",
         {},
         [](D& d) { openMakerPage(QString::fromStdString(d.settings().makerUrl)); }},
        {cmdFormatOptions, nullptr, "Format Options", {}, [](D& d) { d.formatOptions(); }},
        {cmdPreferences, nullptr, "Preferences", {}, [](D& d) { d.preferences(d.currentList()); }},
    };
    return table;
}

// The lists' context-menu commands that the main window carries out, as main commands.
int MainCommandOfListCommand(int id) {
    switch (id) {
    case cmdListWriteTags:
        return cmdWriteTags;
    case cmdListRenameFiles:
        return cmdRenameFile;
    case cmdListRemoveTags:
        return cmdRemoveTags;
    case cmdListRemoveNonId3:
        return cmdRemoveNonId3;
    case cmdListCleanFilenames:
        return cmdCleanFilenames;
    case cmdListCopyV1ToV2:
        return cmdCopyV1ToV2;
    case cmdListCopyV2ToV1:
        return cmdCopyV2ToV1;
    case cmdListSynchronize:
        return cmdSynchronize;
    case cmdListDeleteFile:
        return cmdDeleteFile;
    case cmdListRefresh:
        return cmdRefresh;
    case cmdListPreferences:
        return cmdPreferences;
    case cmdListExport:
        return cmdExportData;
    default:
        return 0;
    }
}

bool IsFieldCommand(int id) {
    return id == cmdCorrectCaseFields || id == cmdEmptyFields || id == cmdSelectAllFields ||
           id == cmdSelectNoFields || id == cmdInvertFieldSelection;
}

QIcon ProgramIcon() {
    QIcon icon(QStringLiteral(":/tavrin/tavrin.png"));
    return icon;
}

} // namespace

// ---------------------------------------------------------------------------------------

CMainDlg::CMainDlg(std::string settingsPath, QWidget* parent)
    : QMainWindow(parent), settingsPath_(std::move(settingsPath)) {
    setObjectName(QStringLiteral("CMainDlg"));
    setWindowTitle(QStringLiteral("Tavrin"));
    setWindowIcon(ProgramIcon());
    // A caption, a system menu, a sizing border and a minimize box; no maximize box.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    for (const CommandSpec& c : CommandTable())
        if (c.id != 0 && c.handler)
            handlers_[c.id] = [this, h = c.handler] { h(*this); };
    buildControls();
    buildMenu();
    updateCommandStates();
}

CMainDlg::~CMainDlg() = default;

void CMainDlg::buildControls() {
    central_ = new QWidget(this);
    setCentralWidget(central_);
    DialogUnits du(font());

    addFilesButton_ = new QToolButton(central_);
    addFilesButton_->setObjectName(QStringLiteral("1065"));
    addFilesButton_->setText(tr("Add Files"));
    addFilesButton_->setIcon(ProgramIcon());
    addFilesButton_->setIconSize(QSize(du.y(16), du.y(16)));
    addFilesButton_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addFilesButton_->setFocusPolicy(Qt::StrongFocus);
    addFilesButton_->setGeometry(du.rect(4, 0, 50, 36));
    connect(addFilesButton_, &QToolButton::clicked, this, [this] { addFiles(); });

    auto button = [&](int id, const QString& text, int x, int w) {
        auto* b = new QPushButton(text, central_);
        b->setObjectName(QString::number(id));
        b->setAutoDefault(false);
        b->setGeometry(du.rect(x, 0, w, 36));
        return b;
    };
    writeTagsButton_ = button(1052, tr("Write Tags"), 54, 50);
    connect(writeTagsButton_, &QPushButton::clicked, this, [this] { runCommand(cmdWriteTags); });
    kelvaneButton_ = button(1070, QStringLiteral("Kelvane"), 104, 157);
    connect(kelvaneButton_, &QPushButton::clicked, this, [this] { runCommand(cmdKelvane); });
    exitButton_ = button(1051, tr("Exit"), 261, 50);
    connect(exitButton_, &QPushButton::clicked, this, [this] { exitProgram(); });

    listGroup_ = new QGroupBox(central_);
    listGroup_->setObjectName(QStringLiteral("1073"));
    listGroup_->setGeometry(du.rect(4, 36, 500, 167));

    tabFrame_ = new QGroupBox(central_);
    tabFrame_->setObjectName(QStringLiteral("1012"));
    tabFrame_->setGeometry(du.rect(5, 202, 244, 136));

    tabs_ = new QTabWidget(central_);
    tabs_->setObjectName(QStringLiteral("1060"));
    tabs_->setGeometry(du.rect(11, 208, 232, 125));
    tabs_->setDocumentMode(true);
    tabs_->setFocusPolicy(Qt::NoFocus);
    tabs_->tabBar()->setFocusPolicy(Qt::NoFocus);
    const char* tabNames[] = {"ID3v1.1", "ID3v2.x", "Lyrics", "Picture"};
    for (int i = 0; i < 4; ++i) {
        tabPages_[i] = new CTabPage(tabs_);
        tabPages_[i]->setObjectName(QStringLiteral("tabPage%1").arg(i));
        tabs_->addTab(tabPages_[i], QString::fromLatin1(tabNames[i]));
    }
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int) { switchTab(); });
    v1Box_ = new CId3v1TagBox(tabPages_[0]);
    v2Box_ = new CId3v2TagBox(tabPages_[1]);
    lyrics_ = new CLyricsDlg(tabPages_[2]);
    picture_ = new CPictureDlg(tabPages_[3]);
    for (CTagBox* box : {static_cast<CTagBox*>(v1Box_), static_cast<CTagBox*>(v2Box_)}) {
        box->settings = &settings_;
        box->notifier = this;
        // Enter in a box runs Write Tags.
        connect(box, &CTagBox::writeTagsRequested, this, [this] { runCommand(cmdWriteTags); });
    }
    picture_->settings = &settings_;
    picture_->notifier = this;

    statusGroup_ = new QGroupBox(tr("Status:"), central_);
    statusGroup_->setObjectName(QStringLiteral("1067"));
    statusGroup_->setGeometry(du.rect(251, 202, 251, 24));
    progress_ = new QProgressBar(central_);
    progress_->setObjectName(QStringLiteral("1045"));
    progress_->setTextVisible(false);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setGeometry(du.rect(258, 212, 217, 9));
    percent_ = new QLabel(QStringLiteral("0%"), central_);
    percent_->setObjectName(QStringLiteral("1068"));
    percent_->setGeometry(du.rect(479, 211, 21, 10));

    mpegGroup_ = new QGroupBox(tr("MPEG info"), central_);
    mpegGroup_->setObjectName(QStringLiteral("1015"));
    mpegGroup_->setGeometry(du.rect(251, 228, 251, 43));
    mpegPanel_ = new CMpegInfoDlg(mpegGroup_);
    mpegPanel_->setObjectName(QStringLiteral("CMpegInfoDlg"));
    {
        // Inside the group box's frame, under its caption.
        QRect client = mpegGroup_->contentsRect();
        mpegPanel_->setGeometry(client.left() + 5, client.top() + 1, client.width() - 10,
                                std::max(mpegPanel_->designedSize().height(), client.height() - 2));
    }

    formatGroup_ =
        new QGroupBox(tr("Choose the Custom Format for Write Tags / Rename Files"), central_);
    formatGroup_->setObjectName(QStringLiteral("1016"));
    formatGroup_->setGeometry(du.rect(251, 272, 251, 66));
    useFilenameFormat_ = new QCheckBox(tr("Use Filename Format"), central_);
    useFilenameFormat_->setObjectName(QStringLiteral("1031"));
    useFilenameFormat_->setGeometry(du.rect(258, 285, 100, 10));
    filenameFormats_ = new QComboBox(central_);
    filenameFormats_->setObjectName(QStringLiteral("1105"));
    filenameFormats_->setGeometry(du.x(258), du.y(298), du.x(238),
                                  std::max(du.y(13), filenameFormats_->sizeHint().height()));
    formatOptions_ = new QPushButton(tr("Format Options"), central_);
    formatOptions_->setObjectName(QStringLiteral("1033"));
    formatOptions_->setAutoDefault(false);
    formatOptions_->setGeometry(du.rect(430, 283, 66, 13));
    connect(formatOptions_, &QPushButton::clicked, this, [this] { runCommand(cmdFormatOptions); });
    useDirectoryFormat_ = new QCheckBox(tr("Use Directory Format"), central_);
    useDirectoryFormat_->setObjectName(QStringLiteral("1034"));
    useDirectoryFormat_->setGeometry(du.rect(258, 319, 88, 10));
    directoryFormats_ = new QComboBox(central_);
    directoryFormats_->setObjectName(QStringLiteral("1035"));
    directoryFormats_->setGeometry(du.x(347), du.y(317), du.x(149),
                                   std::max(du.y(13), directoryFormats_->sizeHint().height()));
    connect(useFilenameFormat_, &QCheckBox::clicked, this, [this] { onFilenameFormatClicked(); });
    connect(useDirectoryFormat_, &QCheckBox::clicked, this, [this] { onDirectoryFormatClicked(); });
    connect(filenameFormats_, &QComboBox::activated, this,
            [this](int index) { onFilenameFormatChosen(index); });
    connect(directoryFormats_, &QComboBox::activated, this,
            [this](int index) { onDirectoryFormatChosen(index); });
    progress_->raise();
    percent_->raise();

    // The two list pages, over the list group box.
    v1Page_ = new CId3v1ListDlg(cat_, *this, listGroup_);
    v2Page_ = new CId3v2ListDlg(cat_, *this, listGroup_);
    QRect pageRect = listGroup_->rect().adjusted(3, 3, -3, -3);
    for (CTagListPage* p :
         {static_cast<CTagListPage*>(v1Page_), static_cast<CTagListPage*>(v2Page_)}) {
        p->setGeometry(pageRect);
        p->mpegPanel = mpegPanel_;
    }
    v2Page_->hide();
    picture_->v1List = v1Page_;
    picture_->v2List = v2Page_;
    setTagBox(0, v1Box_);
    setTagBox(1, v2Box_);
    setLyricsView(lyrics_);
    setPictureView(picture_);

    int width = du.x(508);
    int height = du.y(342);
    central_->setMinimumSize(width, height);
}

void CMainDlg::buildMenu() {
    std::map<std::string, QMenu*> menus;
    for (const CommandSpec& c : CommandTable()) {
        QMenu* menu = nullptr;
        if (c.menu) {
            auto it = menus.find(c.menu);
            if (it == menus.end())
                it = menus.emplace(c.menu, menuBar()->addMenu(tr(c.menu))).first;
            menu = it->second;
        }
        if (c.id == 0) {
            if (menu)
                menu->addSeparator();
            continue;
        }
        auto* action = new QAction(QString::fromUtf8(c.text), this);
        action->setObjectName(QStringLiteral("cmd%1").arg(c.id));
        action->setData(c.id);
        if (!c.keys.empty()) {
            action->setShortcuts(QList<QKeySequence>(c.keys.begin(), c.keys.end()));
            action->setShortcutContext(Qt::WindowShortcut);
        }
        int id = c.id;
        connect(action, &QAction::triggered, this, [this, id] { runCommand(id); });
        addAction(action); // keys work whichever page has the focus
        if (menu)
            menu->addAction(action);
        actions_[id] = action;
    }
    menuBar()->setObjectName(QStringLiteral("144"));
}

QAction* CMainDlg::commandAction(int id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

void CMainDlg::setCommandHandler(int id, std::function<void()> handler) {
    if (handler)
        handlers_[id] = std::move(handler);
    else
        handlers_.erase(id);
    updateCommandStates();
}

bool CMainDlg::commandEnabled(int id) const {
    if (!handlers_.count(id))
        return false;
    if (IsFieldCommand(id))
        return currentTab < 2 && tagBoxes_[currentTab] != nullptr;
    return true;
}

void CMainDlg::updateCommandStates() {
    for (auto& [id, action] : actions_)
        action->setEnabled(commandEnabled(id));
    writeTagsButton_->setEnabled(commandEnabled(cmdWriteTags));
    formatOptions_->setEnabled(commandEnabled(cmdFormatOptions));
}

void CMainDlg::runCommand(int id) {
    if (!commandEnabled(id))
        return;
    auto it = handlers_.find(id);
    if (it != handlers_.end()) {
        std::function<void()> handler = it->second; // the handler may replace itself
        handler();
    }
}

CTagListPage* CMainDlg::page(ListId list) const {
    return list == ListId::v1 ? static_cast<CTagListPage*>(v1Page_)
                              : static_cast<CTagListPage*>(v2Page_);
}

QWidget* CMainDlg::tabPage(int tab) const {
    return tab >= 0 && tab < 4 ? tabPages_[tab] : nullptr;
}

QString CMainDlg::statusText() const {
    return statusGroup_->title();
}

// ---------------------------------------------------------------------------------------
// Opening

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

// ---------------------------------------------------------------------------------------
// Format controls

void CMainDlg::fillFormatControls() {
    auto fill = [](QComboBox* box, const std::vector<std::string>& list, int selection) {
        box->clear();
        for (const std::string& entry : list)
            box->addItem(QString::fromStdString(entry));
        box->setCurrentIndex(selection >= 0 && selection < box->count() ? selection : -1);
    };
    fill(filenameFormats_, settings_.ffList, settings_.ffSelection);
    fill(directoryFormats_, settings_.dfList, settings_.dfSelection);
    activeFilenameFormat_ = settings_.filenameFormat;
    activeDirectoryFormat_ = settings_.dirFormat;
    useFilenameFormat_->setChecked(settings_.cfChk != 0);
    useDirectoryFormat_->setChecked(settings_.dfChk != 0);
    filenameFormats_->setEnabled(settings_.cfChk != 0);
    directoryFormats_->setEnabled(settings_.dfChk != 0);
}

std::vector<int> CMainDlg::formatFields(const std::string& format) const {
    static const std::map<std::string, int> formatFieldMap = {
        {"<Ignore>", 0}, {"<Artist>", 1},  {"<Title>", 2}, {"<Album>", 3},
        {"<Year>", 4},   {"<Comment>", 5}, {"<Track>", 6},
    };
    std::vector<int> fields;
    size_t pos = 0;
    while ((pos = format.find('<', pos)) != std::string::npos) {
        size_t end = format.find('>', pos);
        if (end == std::string::npos)
            break;
        auto it = formatFieldMap.find(format.substr(pos, end - pos + 1));
        if (it != formatFieldMap.end() && it->second != 0)
            fields.push_back(it->second);
        pos = end + 1;
    }
    return fields;
}

void CMainDlg::lockFormatFields(const std::string& format) {
    TagBoxView* box = tagBox(currentTab);
    if (!box)
        return;
    for (int field : formatFields(format))
        box->setFieldLocked(field, true);
}

void CMainDlg::unlockFormatFields(const std::string& format) {
    TagBoxView* box = tagBox(currentTab);
    if (!box)
        return;
    for (int field : formatFields(format))
        box->setFieldLocked(field, false);
}

void CMainDlg::applyFormatLocks(int tab, bool lock) {
    TagBoxView* box = tagBox(tab);
    bool useFilename = useFilenameFormat_->isChecked();
    bool useDirectory = useDirectoryFormat_->isChecked();
    if (!box || (!useFilename && !useDirectory))
        return;
    int saved = currentTab;
    currentTab = tab;
    if (useFilename)
        lock ? lockFormatFields(activeFilenameFormat_) : unlockFormatFields(activeFilenameFormat_);
    if (useDirectory)
        lock ? lockFormatFields(activeDirectoryFormat_)
             : unlockFormatFields(activeDirectoryFormat_);
    box->tickAllFields(!lock);
    currentTab = saved;
}

void CMainDlg::onFilenameFormatClicked() {
    bool on = useFilenameFormat_->isChecked();
    filenameFormats_->setEnabled(on);
    if (!on) {
        unlockFormatFields(activeFilenameFormat_);
        if (TagBoxView* box = tagBox(currentTab))
            box->tickAllFields(true);
    }
    relockFormatFields();
}

void CMainDlg::onDirectoryFormatClicked() {
    bool on = useDirectoryFormat_->isChecked();
    directoryFormats_->setEnabled(on);
    if (!on) {
        unlockFormatFields(activeDirectoryFormat_);
        if (TagBoxView* box = tagBox(currentTab))
            box->tickAllFields(true);
    }
    relockFormatFields();
}

void CMainDlg::onFilenameFormatChosen(int index) {
    CFormatPattern parsed;
    chooseFormat(filenameFormats_, index, activeFilenameFormat_,
                 [&](const std::string& text) { return ParseFilenameFormat(text, *this, parsed); });
}

void CMainDlg::onDirectoryFormatChosen(int index) {
    CDirectoryFormat parsed;
    chooseFormat(directoryFormats_, index, activeDirectoryFormat_, [&](const std::string& text) {
        return ParseDirectoryFormat(text, *this, parsed);
    });
}

void CMainDlg::chooseFormat(QComboBox* list, int index, std::string& active,
                            const std::function<bool(const std::string&)>& parses) {
    if (index < 0)
        return;
    std::string text = list->itemText(index).toStdString();
    if (!parses(text)) {
        // Refused (the parser said why): the active format stays, and so does its entry.
        list->setCurrentIndex(list->findText(QString::fromStdString(active), Qt::MatchFixedString));
        return;
    }
    unlockFormatFields(active);
    active = text;
    relockFormatFields();
}

void CMainDlg::relockFormatFields() {
    // The fields the ticked formats supply are locked, and a box under a format is unticked.
    if (useFilenameFormat_->isChecked())
        lockFormatFields(activeFilenameFormat_);
    if (useDirectoryFormat_->isChecked())
        lockFormatFields(activeDirectoryFormat_);
    if (useFilenameFormat_->isChecked() || useDirectoryFormat_->isChecked())
        if (TagBoxView* box = tagBox(currentTab))
            box->tickAllFields(false);
}

void CMainDlg::formatOptions() {
    storeWindowState();
    if (!RunFormatOptions(settings_, *this, this)) {
        // Cancel: the ticks and locks of the tag boxes stay as they are.
        currentPage()->view()->setFocus();
        return;
    }
    unlockFormatFields(activeFilenameFormat_);
    unlockFormatFields(activeDirectoryFormat_);
    fillFormatControls();
    if (useFilenameFormat_->isChecked())
        lockFormatFields(activeFilenameFormat_);
    if (useDirectoryFormat_->isChecked())
        lockFormatFields(activeDirectoryFormat_);
    if (useFilenameFormat_->isChecked() || useDirectoryFormat_->isChecked())
        if (TagBoxView* box = tagBox(currentTab))
            box->tickAllFields(false);
    currentPage()->view()->setFocus();
}

FormatUse CMainDlg::formatUse() {
    storeWindowState();
    return FormatUseFromSettings(settings_, *this);
}

// ---------------------------------------------------------------------------------------
// Companion views

void CMainDlg::setTagBox(int tab, TagBoxView* box) {
    if (tab != 0 && tab != 1)
        return;
    tagBoxes_[tab] = box;
    if (box && box->widget())
        tabPages_[tab]->layout()->addWidget(box->widget());
    page(tab == 0 ? ListId::v1 : ListId::v2)->tagBox = box;
    updateCommandStates();
}

void CMainDlg::setLyricsView(FileView* view) {
    lyricsView_ = view;
    if (view && view->widget())
        tabPages_[2]->layout()->addWidget(view->widget());
    v2Page_->lyricsView = view;
}

void CMainDlg::setPictureView(FileView* view) {
    pictureView_ = view;
    if (view && view->widget())
        tabPages_[3]->layout()->addWidget(view->widget());
    v2Page_->pictureView = view;
}

// ---------------------------------------------------------------------------------------
// Tabs and focus

void CMainDlg::selectTab(int tab) {
    if (tab < 0 || tab > 3)
        return;
    if (tabs_->currentIndex() == tab)
        switchTab(); // the same tab again: the focused file stays focused
    else
        tabs_->setCurrentIndex(tab); // switchTab runs on the change
}

void CMainDlg::followFocusedFile(CTagListPage& from, CTagListPage& to) {
    int row = from.focusedRow;
    if (row < 0 || row >= from.rowCount())
        return;
    int found = to.findRowByPath(from.pathOfRow(row));
    bool ready = to.pageReady;
    to.pageReady = false;
    to.focusRow(found, false);
    to.pageReady = ready;
}

void CMainDlg::switchTab() {
    int oldTab = currentTab;
    int newTab = tabs_->currentIndex();
    if (newTab < 0)
        return;
    // What was typed on the tab being left is saved first.
    saveEdits();
    applyFormatLocks(oldTab, false);
    if (oldTab == 0)
        v1Page_->hide();
    else if (newTab == 0)
        v2Page_->hide();
    picture_->v1List = v1Page_;
    picture_->v2List = v2Page_;
    setTagBox(0, v1Box_);
    setTagBox(1, v2Box_);
    setLyricsView(lyrics_);
    setPictureView(picture_);
    v2Page_->viewMode = newTab;
    if (oldTab == 0)
        followFocusedFile(*v1Page_, *v2Page_);
    if (newTab == 0)
        followFocusedFile(*v2Page_, *v1Page_);
    currentTab = newTab;
    CTagListPage* current = currentPage();
    current->show();
    if (current->focusedRow >= 0)
        current->ShowRow(current->focusedRow);
    current->view()->setFocus();
    applyFormatLocks(newTab, true);
    rememberedFocus_ = nullptr;
    updateCommandStates();
}

QWidget* CMainDlg::pageFirstField() const {
    if (currentTab < 2)
        return tagBoxes_[currentTab] ? tagBoxes_[currentTab]->firstField() : nullptr;
    FileView* view = currentTab == 2 ? lyricsView_ : pictureView_;
    return view ? view->firstField() : nullptr;
}

bool CMainDlg::pageOwns(QWidget* w) const {
    if (!w)
        return false;
    if (currentTab < 2)
        return tagBoxes_[currentTab] && tagBoxes_[currentTab]->ownsControl(w);
    FileView* view = currentTab == 2 ? lyricsView_ : pictureView_;
    return view && view->ownsControl(w);
}

void CMainDlg::switchWindowFocus() {
    QWidget* list = currentPage()->view();
    QWidget* first = pageFirstField();
    auto focusFirstField = [&] {
        if (first && first->isEnabled()) {
            first->setFocus();
            return true;
        }
        return false;
    };
    QWidget* focus = QApplication::focusWidget();
    if (!rememberedFocus_) {
        if (!focusFirstField())
            list->setFocus();
        rememberedFocus_ = QApplication::focusWidget() ? QApplication::focusWidget() : list;
        if (rememberedFocus_ == list && !first)
            rememberedFocus_ = nullptr;
        return;
    }
    bool inList = focus == v1Page_->view() || focus == v2Page_->view();
    if (!inList) {
        if (!focus || !focus->isEnabled() || !pageOwns(focus))
            focusFirstField();
        rememberedFocus_ = QApplication::focusWidget();
        list->setFocus();
        return;
    }
    if (rememberedFocus_->isEnabled() && pageOwns(rememberedFocus_))
        rememberedFocus_->setFocus();
    else
        focusFirstField();
}

// ---------------------------------------------------------------------------------------
// Loading

void CMainDlg::setPagesReady(bool on) {
    v1Page_->pageReady = on;
    v2Page_->pageReady = on;
}

void CMainDlg::emptyLists() {
    v1Page_->emptyList();
    v2Page_->emptyList();
    for (TagBoxView* box : tagBoxes_)
        if (box)
            box->showTexts({});
    if (lyricsView_)
        lyricsView_->clearView();
    if (pictureView_)
        pictureView_->clearView();
    mpegPanel_->fileSize.clear();
    mpegPanel_->length.clear();
    mpegPanel_->bitrate.clear();
    mpegPanel_->frequency.clear();
    mpegPanel_->mode.clear();
    mpegPanel_->crc.clear();
    mpegPanel_->copyright.clear();
    mpegPanel_->original.clear();
    mpegPanel_->emphasis.clear();
    mpegPanel_->updateData();
}

void CMainDlg::addFiles() {
    if (!ready)
        return;
    ready = false;
    setPagesReady(false);
    COpenDlg picker(this);
    picker.initialFolder = QString::fromStdString(workingFolder);
    picker.filterIndex = filterIndex;
    picker.recurse = recurse;
    bool accepted;
    if (pickFolder) {
        picker.prepare();
        accepted = pickFolder(picker);
    } else {
        accepted = picker.run();
    }
    if (!accepted) {
        setPagesReady(true);
        ready = true;
        return;
    }
    filterIndex = picker.filterIndex;
    recurse = picker.recurse;
    std::string folder = picker.folderPath.toStdString();
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    if (!folder.empty()) {
        workingFolder = folder;
        persistentFolder_ = folder;
    }
    runLoad(true);
    setPagesReady(true);
    ready = true;
    if (exitAfterLoad_)
        exitProgram();
}

void CMainDlg::refresh() {
    if (!ready)
        return;
    ready = false;
    setPagesReady(false);
    runLoad(false);
    for (TagBoxView* box : tagBoxes_)
        if (box)
            box->setLoadedByProgram();
    setPagesReady(true);
    ready = true;
    if (exitAfterLoad_)
        exitProgram();
}

void CMainDlg::runLoad(bool findingText) {
    saveEdits(); // the files shown are about to leave the lists
    emptyLists();
    central_->repaint();
    if (findingText)
        setStatusText("Status: Finding Files...");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::string folder = workingFolder;
    stopRequested = false;
    loading = true;
    ScanHooks hooks;
    hooks.perEntry = [this] {
        QCoreApplication::processEvents();
        if (onScanEntry)
            onScanEntry();
    };
    hooks.stopRequested = &stopRequested;
    LoadFolder(cat_, folder, recurse, hooks, *this);
    loading = false;
    stopRequested = false;
    for (CTagListPage* p : {page(ListId::v1), page(ListId::v2)}) {
        p->sortColumn = colFileName;
        p->sortAscending = true;
        p->SortRows();
        p->view()->horizontalHeader()->setSortIndicatorShown(true);
        p->view()->horizontalHeader()->setSortIndicator(colFileName, Qt::AscendingOrder);
    }
    v1Page_->setRowCount(cat_.rowCount(ListId::v1));
    v2Page_->setRowCount(cat_.rowCount(ListId::v2));
    currentPage()->repaintList();
    workingFolder = folder;
    // The picture page shows the picture of its file again (the built-in one when it is gone).
    picture_->LoadPictureOfFile();
    QApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------------------------------
// Ending

void CMainDlg::saveEdits() {
    v1Page_->saveEdits();
    v2Page_->saveEdits();
}

void CMainDlg::cancelAction() {
    stopRequested = true;
    saveEdits();
    saveSettingsNow();
    if (!loading) {
        closing_ = true;
        close();
    }
}

void CMainDlg::exitProgram() {
    if (loading) {
        // Stop the load first; the window closes when the load has ended.
        stopRequested = true;
        exitAfterLoad_ = true;
        saveSettingsNow();
        return;
    }
    saveEdits();
    if (!exitAfterLoad_)
        saveSettingsNow();
    exitAfterLoad_ = false;
    closing_ = true;
    close();
}

void CMainDlg::closeEvent(QCloseEvent* event) {
    if (closing_) {
        closing_ = false;
        event->accept();
        return;
    }
    // The close box, Alt+F4: the cancel action.
    stopRequested = true;
    saveEdits();
    saveSettingsNow();
    if (loading) {
        event->ignore();
        return;
    }
    event->accept();
}

void CMainDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        // Esc on one of the window's own controls (pages keep their Esc to themselves).
        event->accept();
        cancelAction();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept(); // Enter does not close the window
        return;
    default:
        QMainWindow::keyPressEvent(event);
    }
}

// ---------------------------------------------------------------------------------------
// Progress and messages

void CMainDlg::beginProgress(int total, const std::string& label) {
    progressTotal_ = std::max(0, total);
    progressLabel_ = label;
    progressCounter_ = 0;
    lastPercent_ = -1;
    progress_->setRange(0, std::max(1, progressTotal_));
    progress_->setValue(0);
    setStatusText("Status:");
    percent_->setText(QStringLiteral("0%"));
}

void CMainDlg::stepProgress() {
    ++progressCounter_;
    progress_->setValue(std::min(progressCounter_, progress_->maximum()));
    setStatusText("Status: " + progressLabel_ + " " + std::to_string(progressCounter_) + " of " +
                  std::to_string(progressTotal_) + " Files");
    if (progressTotal_ > 0) {
        unsigned percent =
            static_cast<unsigned>(static_cast<long long>(progressCounter_) * 100 / progressTotal_);
        percent_->setText(QString::number(percent) + QLatin1Char('%'));
        if (progressCounter_ == progressTotal_) {
            progress_->setValue(0);
            percent_->clear();
        }
        if (static_cast<int>(percent) != lastPercent_ || progressCounter_ == progressTotal_) {
            lastPercent_ = static_cast<int>(percent);
            if (isVisible()) {
                progress_->repaint();
                percent_->repaint();
                statusGroup_->repaint();
            }
        }
    }
}

void CMainDlg::setStatusText(const std::string& text) {
    statusGroup_->setTitle(QString::fromStdString(text));
}

void CMainDlg::notify(const std::string& text, NoticeKind kind) {
    if (injectedNotifier_) {
        injectedNotifier_->notify(text, kind);
        return;
    }
    QMessageBox box(kind == NoticeKind::error ? QMessageBox::Critical : QMessageBox::NoIcon,
                    QStringLiteral("Tavrin"), QString::fromStdString(text), QMessageBox::Ok, this);
    box.exec();
}

// ---------------------------------------------------------------------------------------
// Page commands

void CMainDlg::runListCommand(CTagListPage& page, int id) {
    if (id == cmdListPreferences) {
        preferences(page.list());
        return;
    }
    int command = MainCommandOfListCommand(id);
    if (command != 0)
        runCommand(command);
}

bool CMainDlg::listCommandAvailable(int id) const {
    int command = MainCommandOfListCommand(id);
    return command != 0 && commandEnabled(command);
}

CTagListPage* CMainDlg::otherPage(const CTagListPage& p) {
    return p.list() == ListId::v1 ? page(ListId::v2) : page(ListId::v1);
}

void CMainDlg::exportData() {
    exportList(*currentPage());
}

void CMainDlg::exportList(CTagListPage& page) {
    if (!ready)
        return;
    ListId list = page.list();
    bool v1 = list == ListId::v1;
    // Ask for the export columns first when the preference says so.
    if ((v1 ? settings_.bpromptID3v1 : settings_.bpromptID3v2) != 0) {
        PrefsTarget target = prefsTarget();
        if (ShowPreferences(v1 ? prefsV1Export : prefsV2Export, target, this) != 1)
            return;
        afterPreferences();
    }
    QString name = QString::fromLatin1(v1 ? kV1ExportFileName : kV2ExportFileName);
    QString folder = QString::fromStdString(workingFolder);
    QString path;
    if (pickExportFile) {
        path = pickExportFile(folder, name);
    } else {
        QFileDialog dlg(this, tr("Export Data"), folder);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        // The name's extension chooses the format (ExportFormatOfName): ".txt" tab-delimited,
        // ".csv" CSV; a name typed without one gets the chosen filter's.
        const QString csvFilter = QStringLiteral("CSV Files (*.csv)");
        dlg.setNameFilters({QStringLiteral("Tab Delimited Text Files (*.txt)"), csvFilter,
                            QStringLiteral("All Files (*.*)")});
        dlg.setDefaultSuffix(QStringLiteral("txt"));
        connect(&dlg, &QFileDialog::filterSelected, &dlg, [&dlg, csvFilter](const QString& f) {
            dlg.setDefaultSuffix(f == csvFilter ? QStringLiteral("csv") : QStringLiteral("txt"));
        });
        dlg.selectFile(name);
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
            path = dlg.selectedFiles().front();
    }
    if (path.isEmpty())
        return;
    central_->repaint();
    ready = false;
    ExportToFile(cat_, list, page.selectedRows(), path.toStdString(), true, *this);
    ready = true;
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

// ---------------------------------------------------------------------------------------
// Batch commands

template <typename Batch> void CMainDlg::runBatch(Batch batch) {
    if (!ready)
        return;
    CTagListPage* page = currentPage();
    std::vector<int> rows = page->selectedRows();
    BatchContext ctx{cat_, *this, *this, &ready, settings_.bTime != 0};
    std::unique_ptr<Journal> journal = JournalFromSettings(settings_); // what undo needs
    ctx.journal = journal.get();
    setPagesReady(false);
    batch(ctx, page->list(), rows);
    setPagesReady(true);
    afterBatch();
}

void CMainDlg::afterBatch() {
    v1Page_->repaintList();
    v2Page_->repaintList();
    CTagListPage* page = currentPage();
    if (page->focusedRow >= 0)
        page->ShowRow(page->focusedRow);
}

void CMainDlg::writeTags() {
    if (!ready)
        return;
    WriteTagsInput input;
    input.tab = static_cast<MainTab>(currentTab);
    v1Box_->takeContents();
    v2Box_->takeContents();
    input.v1Box = v1Box_->values();
    input.v2Box = v2Box_->values();
    input.formats = formatUse();
    input.lyricsText = lyrics_->takeText();
    picture_->takeControls();
    input.picture = picture_->pictureInput();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    runBatch([&](BatchContext& ctx, ListId, const std::vector<int>& rows) {
        OnWriteTags(ctx, input, rows);
    });
    QApplication::restoreOverrideCursor();
    // The keyboard goes back to the list; the values just written are no unsaved edit.
    currentPage()->view()->setFocus();
    if (TagBoxView* box = tagBox(currentTab))
        box->setLoadedByProgram();
    if (currentTab == 2 && lyricsView_)
        lyricsView_->markSaved();
}

void CMainDlg::renameFiles() {
    if (!ready)
        return;
    if (!useFilenameFormat_->isChecked() && !useDirectoryFormat_->isChecked()) {
        // No format to rename by: the focused file's name is edited in place.
        if (!currentPage()->editFileName())
            notify(kNoSelection, NoticeKind::plain);
        return;
    }
    FormatUse use = formatUse();
    runBatch([&](BatchContext& ctx, ListId list, const std::vector<int>& rows) {
        RenameFromFormats(ctx, list, rows, use);
    });
}

void CMainDlg::removeTags() {
    runBatch([&](BatchContext& ctx, ListId, const std::vector<int>& rows) {
        RemoveTags(ctx, static_cast<MainTab>(currentTab), rows);
    });
}

void CMainDlg::removeNonId3Tags() {
    runBatch([](BatchContext& ctx, ListId list, const std::vector<int>& rows) {
        RemoveNonId3TagsOfSelection(ctx, list, rows);
    });
}

void CMainDlg::cleanId3v1Tags() {
    runBatch([](BatchContext& ctx, ListId list, const std::vector<int>& rows) {
        CleanId3v1Tags(ctx, list, rows);
    });
}

void CMainDlg::copyTags(bool toV2) {
    if (!ready)
        return;
    if (settings_.bpromptcopy != 0) {
        PrefsTarget target = prefsTarget();
        if (ShowPreferences(prefsCopyTags, target, this) != 1)
            return;
        afterPreferences();
    }
    FieldSet fields = FieldSet::FromFlags(settings_.arCopyTag);
    runBatch([&](BatchContext& ctx, ListId list, const std::vector<int>& rows) {
        CopyTags(ctx, list, rows, toV2 ? CopyDirection::v1ToV2 : CopyDirection::v2ToV1, fields);
    });
}

void CMainDlg::synchronizeTags() {
    runBatch([](BatchContext& ctx, ListId list, const std::vector<int>& rows) {
        SyncTags(ctx, list, rows);
    });
}

void CMainDlg::cleanFilenames() {
    CCaseCorrector corrector = CaseCorrectorFromSettings(settings_);
    runBatch([&](BatchContext& ctx, ListId list, const std::vector<int>& rows) {
        CleanFileNames(ctx, list, rows, corrector);
    });
}

void CMainDlg::correctCaseOfTags() {
    CCaseCorrector corrector = CaseCorrectorFromSettings(settings_);
    runBatch([&](BatchContext& ctx, ListId list, const std::vector<int>& rows) {
        CorrectCaseOfTags(ctx, list, rows, corrector);
    });
}

void CMainDlg::deleteFiles() {
    if (!ready)
        return;
    CTagListPage* active = currentPage();
    std::vector<int> rows = active->selectedRows();
    if (rows.empty()) {
        notify(kNoSelection, NoticeKind::plain);
        return;
    }
    QString question = rows.size() == 1 ? tr("Move 1 file to the trash?")
                                        : tr("Move %1 files to the trash?").arg(rows.size());
    bool yes = confirm ? confirm(question)
                       : QMessageBox::question(this, QStringLiteral("Tavrin"), question,
                                               QMessageBox::Yes | QMessageBox::No,
                                               QMessageBox::No) == QMessageBox::Yes;
    if (!yes)
        return;
    ready = false;
    setPagesReady(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Without the data folder the trash would be made in the current folder.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    ListId list = active->list();
    std::set<int> trashed; // catalogue indices
    std::string failures;
    for (int row : rows) {
        std::string path = active->pathOfRow(row);
        QFile file(QString::fromStdString(path));
        if (file.moveToTrash())
            trashed.insert(cat_.indexOfRow(list, row));
        else
            failures += path + ": " + file.errorString().toStdString() + "\n";
    }
    // The rows of the files now in the trash leave both lists; their records stay.
    RemoveRowsOfIndices(cat_, std::vector<int>(trashed.begin(), trashed.end()));
    for (CTagListPage* p : {page(ListId::v1), page(ListId::v2)}) {
        p->deselectAll();
        p->setRowCount(cat_.rowCount(p->list()));
        p->focusedRow = -1;
        p->repaintList();
    }
    setStatusText("Status: " + std::to_string(cat_.rowCount(list)) + " Files");
    setPagesReady(true);
    active->ShowRow(-1);
    QApplication::restoreOverrideCursor();
    ready = true;
    if (!failures.empty())
        notify("These files could not be moved to the trash:\n" + failures, NoticeKind::error);
}

} // namespace tavrin
