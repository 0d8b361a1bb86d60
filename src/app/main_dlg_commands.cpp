// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_dlg.h"

// The command table: the main menu, the window-wide keys and what they run, and the lists'
// context-menu commands the window carries out.

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <map>

#include "ui/about_dlg.h"
#include "ui/desktop_shell.h"
#include "ui/help.h"

namespace tavrin {

namespace {

// The main menu, the window-wide keys and what they run. A command without a handler is
// shown disabled until its operation is connected (setCommandHandler).
struct CommandSpec {
    // Key of both handlers_ and actions_, so no two commands may share one: a later entry would
    // replace the earlier in each map.
    int id;           // 0: a separator in the menu
    // Entries with the same string share one popup, so the spelling has to match exactly,
    // ampersand included. buildMenu also looks up "&Edit" and "&View" by these strings.
    const char* menu; // the popup that holds the item; nullptr: keys only
    // Qt shows the part after the tab as the shortcut but takes no keys from it. The keys that
    // work are those in the next field, so both have to be changed together.
    const char* text; // the item's text; after "\t" the keys as shown
    std::vector<QKeySequence> keys;
    // Takes the window as an argument, since the table is static and belongs to no window;
    // registerCommands binds it.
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
        {cmdEnqueue,
         "&File",
         "En&queue\tCtrl+E",
         {Ctrl(Qt::Key_E)},
         [](D& d) { d.currentPage()->enqueue(); }},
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
        {cmdExportPlaylist, "&File", "Export &Playlist...", {}, [](D& d) { d.exportPlaylist(); }},
        {cmdPreferences,
         "&File",
         "Pre&ferences...\tCtrl+,",
         {QKeySequence(Qt::CTRL | Qt::Key_Comma)},
         [](D& d) { d.preferences(d.currentList()); }},
        {0, "&File", nullptr, {}, nullptr},
        {cmdVisitWebPage,
         "&File",
         "Visit Tavrin's &Web Page",
         {},
         [](D& d) { d.runCommand(cmdKelvane); }},
        {0, "&File", nullptr, {}, nullptr},
        {cmdExit, "&File", "&Exit\tCtrl+Q", {Ctrl(Qt::Key_Q)}, [](D& d) { d.exitProgram(); }},
        // &Edit
        {cmdUndo, "&Edit", "&Undo\tCtrl+Z", {Ctrl(Qt::Key_Z)}, [](D& d) { d.undoLastBatch(); }},
        {cmdRedo,
         "&Edit",
         "&Redo\tCtrl+Shift+Z",
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), Ctrl(Qt::Key_Y)},
         [](D& d) { d.redoLastBatch(); }},
        {cmdUndoHistory, "&Edit", "Undo &History...", {}, [](D& d) { d.undoHistory(); }},
        {0, "&Edit", nullptr, {}, nullptr},
        {cmdFind, "&Edit", "&Find\tCtrl+F", {Ctrl(Qt::Key_F)}, [](D& d) { d.focusFilter(); }},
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
        {0, "&Tags", nullptr, {}, nullptr},
        {cmdReplace,
         "&Tags",
         "&Replace...\tCtrl+H",
         {Ctrl(Qt::Key_H)},
         [](D& d) { d.replaceText(); }},
        {cmdImportText, "&Tags", "&Import From Text...", {}, [](D& d) { d.importFromText(); }},
        {cmdCoversFromFolder,
         "&Tags",
         "Covers From &Folder...",
         {},
         [](D& d) { d.coversFromFolder(); }},
        {0, "&Tags", nullptr, {}, nullptr},
        {cmdShowAllFrames, "&Tags", "Show &All Frames...", {}, [](D& d) { d.showAllFrames(); }},
        {cmdConvertToV23,
         "&Tags",
         "Convert ID3v2 to 2.&3",
         {},
         [](D& d) { d.convertId3v2Version(3); }},
        {cmdConvertToV24,
         "&Tags",
         "Convert ID3v2 to 2.&4",
         {},
         [](D& d) { d.convertId3v2Version(4); }},
        {cmdNumberTracks, "&Tags", "N&umber Tracks...", {}, [](D& d) { d.numberTracks(); }},
        {cmdFixTextEncoding,
         "&Tags",
         "Fix Text &Encoding...",
         {},
         [](D& d) { d.fixTextEncoding(); }},
        {cmdRemoveExtraV2,
         "&Tags",
         "Remove E&xtra ID3v2 Tags",
         {},
         [](D& d) { d.removeExtraId3v2Tags(); }},
        {cmdReplayGain, "&Tags", "Replay&Gain...", {}, [](D& d) { d.replayGain(); }},
        {cmdCheckStreams, "&Tags", "Check &Streams", {}, [](D& d) { d.checkStreams(); }},
        {cmdRepairStreams, "&Tags", "Repair Strea&ms...", {}, [](D& d) { d.repairStreams(); }},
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
        // &Help
        {cmdHelp,
         "&Help",
         "Help &Contents\tF1",
         {QKeySequence(Qt::Key_F1)},
         [](D&) { OpenHelp(); }},
        {cmdHelpCommandLine,
         "&Help",
         "&Command-Line Help",
         {},
         [](D&) { OpenHelp(QStringLiteral("command-line.html")); }},
        {0, "&Help", nullptr, {}, nullptr},
        {cmdAbout,
         "&Help",
         "&About Tavrin",
         {},
         [](D& d) { ShowAboutDialog(QString::fromStdString(d.settings().makerUrl), &d); }},
        // Keys without a menu item
        // Buttons and the commands of other windows
        {cmdKelvane,
         nullptr,
         "Kelvane",
         {},
         [](D& d) { openMakerPage(QString::fromStdString(d.settings().makerUrl)); }},
        {cmdFormatOptions, nullptr, "Format Options", {}, [](D& d) { d.formatOptions(); }},
    };
    return table;
}

// The lists' context-menu commands that the main window carries out, as main commands.
int MainCommandOfListCommand(int id) {
    // Preferences is mapped too, although runListCommand handles it earlier: listCommandAvailable
    // needs the main id to tell whether the command is available.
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
    case cmdListShowFrames:
        return cmdShowAllFrames;
    // 0 is the id of separators, which get no handler, so callers can read it as "not a
    // main-window command".
    default:
        return 0;
    }
}

// The table's handlers for these ids call tagBox(currentTab) and use the result without a null
// test. They depend on commandEnabled refusing the command first, so a new command that works on
// the tag edit box belongs in this list.
bool IsFieldCommand(int id) {
    return id == cmdCorrectCaseFields || id == cmdEmptyFields || id == cmdSelectAllFields ||
           id == cmdSelectNoFields || id == cmdInvertFieldSelection;
}
} // namespace

// Stores a copy of the table's functions bound to this window. Entries without a handler are left
// out of handlers_, which is what makes commandEnabled report them as disabled.
void CMainDlg::registerCommands() {
    for (const CommandSpec& c : CommandTable())
        if (c.id != 0 && c.handler)
            handlers_[c.id] = [this, h = c.handler] { h(*this); };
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
    addSortMenu(menus.at("&View"));
    addRecentMenu(menus.at("&File"));
    menuBar()->setObjectName(QStringLiteral("144"));
    // The journal is shared with tavrin-cli: the undo item is named afresh when shown.
    if (auto it = menus.find("&Edit"); it != menus.end())
        connect(it->second, &QMenu::aboutToShow, this, [this] { updateUndoCommand(); });
    updateUndoCommand();
}

void CMainDlg::addSortMenu(QMenu* view) {
    // View > Sort by: the current list's columns, so sorting needs no mouse. Choosing the
    // column the list is sorted by again reverses the order, as a header click does.
    view->addSeparator();
    QMenu* sortMenu = view->addMenu(tr("Sort &by"));
    sortMenu->setObjectName(QStringLiteral("sortMenu"));
    // The submenu is filled each time it opens, because the columns, their order, their widths and
    // the sorted column depend on the page shown at that moment.
    connect(sortMenu, &QMenu::aboutToShow, this, [this, sortMenu] {
        // Removes the actions of the last opening; without it the columns would pile up.
        sortMenu->clear();
        CTagListPage* p = currentPage();
        for (int column : p->displayOrder()) {
            if (p->columnWidth(column) == 0)
                continue; // a hidden column
            const std::string& name = cat_.columnName(p->list(), column);
            QAction* a = sortMenu->addAction(QString::fromStdString(name));
            a->setData(column);
            a->setCheckable(true);
            a->setChecked(column == p->sortColumn);
            // Holds the column number, not the page pointer, and asks for the current page when
            // chosen. Nothing is sorted while pageReady or ready is false, as during a load.
            connect(a, &QAction::triggered, this, [this, column] {
                if (currentPage()->pageReady && ready)
                    currentPage()->sortByColumn(column);
            });
        }
    });
}

// Returns nullptr for an id without an action, such as 0 or an id looked up before buildMenu has
// run.
QAction* CMainDlg::commandAction(int id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

// An empty function removes the handler, and the command becomes disabled. The two controls that
// updateCommandStates sets directly have to exist before this is called.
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
    if (id == cmdUndo)
        return undoAvailable_;
    if (id == cmdRedo)
        return redoAvailable_;
    return true;
}

// Call this after a change to handlers_, currentTab, the tag boxes or undoAvailable_. Otherwise a
// shortcut may stay dead although its command could run, or an item may look usable while
// runCommand refuses it.
void CMainDlg::updateCommandStates() {
    for (auto& [id, action] : actions_)
        action->setEnabled(commandEnabled(id));
    writeTagsButton_->setEnabled(commandEnabled(cmdWriteTags));
    formatOptions_->setEnabled(commandEnabled(cmdFormatOptions));
}

// Tests the state again because callers such as runListCommand arrive without passing through an
// action that could be disabled. A refused command does nothing and gives no message.
void CMainDlg::runCommand(int id) {
    if (!commandEnabled(id))
        return;
    auto it = handlers_.find(id);
    if (it != handlers_.end()) {
        std::function<void()> handler = it->second; // the handler may replace itself
        handler();
    }
}
// ---------------------------------------------------------------------------------------
// Page commands

void CMainDlg::runListCommand(CTagListPage& page, int id) {
    // Preferences opens for the list whose menu was used, whereas the main command takes
    // currentList(). For the other commands the page is not passed on.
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
} // namespace tavrin
