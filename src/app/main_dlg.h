// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: holds the catalogue and the settings in memory, hosts the two list pages,
// the four tab pages and the MPEG info panel, routes every menu command, key and button to
// the operation that performs it, and shows the status and progress of long operations.
#include <QEventLoop>
#include <QMainWindow>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/folder_scan.h"
#include "catalogue/settings_store.h"
#include "catalogue/track_catalogue.h"
#include "platform/notifier.h"
#include "ui/companion_views.h"
#include "ui/id3v1_list_dlg.h"
#include "ui/id3v2_list_dlg.h"
#include "ui/status_box.h"
#include "ui/tag_list_page.h"
#include "ui/undo_history_dlg.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QProgressBar;
class QProgressDialog;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QToolButton;

namespace tavrin {

class CAnchorLayout;
class CBatchErrorsDlg;
class CFramesDlg;
class CId3v1TagBox;
class CId3v2TagBox;
class CLyricsDlg;
class CMpegInfoDlg;
class CNumberTracksDlg;
class COpenDlg;
class CPictureDlg;
class CPlanPreviewDlg;
class CCoverFromFolderDlg;
class CReplayGainDlg;
class CImportTextDlg;
class CReplaceDlg;
class CFixEncodingDlg;
class CUndoHistoryDlg;
struct FilePlan;
struct TagOperation;
struct FormatUse;
struct PrefsTarget;

// Command ids of the main menu, the window-wide keys and the buttons.
enum MainCommand : int {
    cmdOpenDirectory = 32813,
    cmdPlay = 32782,
    cmdOpenFileLocation = 32790,
    cmdRenameFile = 32787,
    cmdDeleteFile = 32804,
    cmdExit = 32807,
    cmdWriteTags = 32830,
    cmdRemoveTags = 32831,
    cmdCorrectCaseFields = 32825,
    cmdEmptyFields = 32821,
    cmdSelectAllFields = 32826,
    cmdSelectNoFields = 32827,
    cmdInvertFieldSelection = 32828,
    cmdSelectAllFiles = 32812,
    cmdInvertSelection = 32839,
    cmdTabV1 = 32814,
    cmdTabV2 = 32815,
    cmdTabLyrics = 32816,
    cmdTabPicture = 32817,
    cmdSwitchFocus = 32838,
    cmdRefresh = 32808,
    cmdCopyV1ToV2 = 32822,
    cmdCopyV2ToV1 = 32823,
    cmdSynchronize = 32824,
    cmdCleanFilenames = 32820,
    cmdCorrectCaseOfTags = 32841,
    cmdCleanV1Tags = 32845,
    cmdVisitWebPage = 32819, // opens the maker's web page, as the "Kelvane" button does
    cmdExportData = 32818,
    cmdRemoveNonId3 = 32834,
    cmdAbout = 32809,
    cmdEnqueue = 32793,
    cmdHelp = 32810,
    cmdPreferences = 32805,
    cmdFormatOptions = 1033,
    cmdKelvane = 1070,
    cmdUndo = 57643,
    cmdRedo = 57644,
    cmdUndoHistory = 33190,
    // Bulk tag commands.
    cmdReplace = 33201,
    cmdImportText = 33202,
    cmdCoversFromFolder = 33203,
    // Show All Frames, Convert ID3v2 to 2.3 / 2.4
    cmdShowAllFrames = 33160,
    cmdConvertToV23 = 33161,
    cmdConvertToV24 = 33162,
    cmdNumberTracks = 33170,
    cmdExportPlaylist = 33171,
    cmdFixTextEncoding = 33180,
    cmdRemoveExtraV2 = 33181,
    cmdReplayGain = 33182,
    cmdCheckStreams = 33183,
    cmdRepairStreams = 33184,
    // Desktop conventions: Edit > Find (the filter box), Help > Command-Line Help.
    cmdFind = 33210,
    cmdHelpCommandLine = 33211,
};

class CMainDlg : public QMainWindow, public ProgressSink, public Notifier, public ListPageHost {
    Q_OBJECT
  public:
    // `settingsPath` is the settings file read when the window opens and written at the end.
    explicit CMainDlg(std::string settingsPath, QWidget* parent = nullptr);
    ~CMainDlg() override;

    // Opening: reads the settings, sets up the lists' columns and colours, the format
    // controls, selects the stored tab and applies the stored placement. (The program then
    // shows the window and, with "bAutoLoad", loads the working folder.)
    void initDialog();

    // The folder given on the command line: the working folder of this run, loaded at start.
    void setCommandLineFolder(const std::string& folder);
    bool autoLoadWanted() const;

    // ---- state
    TrackCatalogue& catalogue() { return cat_; }
    Settings& settings() { return settings_; }
    // The door through which the window and its pages change files.
    Session& session() override { return session_; }
    const std::string& settingsPath() const { return settingsPath_; }
    std::string workingFolder;
    bool recurse = false;
    int filterIndex = 1;
    // Not busy: the session's flag (no batch starts while another command runs).
    bool& ready;
    bool loading = false;
    bool stopRequested = false;
    int currentTab = 0;

    // ---- pages and controls
    CTagListPage* page(ListId list) const;
    CTagListPage* currentPage() const { return page(currentList()); }
    ListId currentList() const { return currentTab == 0 ? ListId::v1 : ListId::v2; }
    CId3v1ListDlg* v1Page() const { return v1Page_; }
    CId3v2ListDlg* v2Page() const { return v2Page_; }
    CMpegInfoDlg* mpegPanel() const { return mpegPanel_; }
    QTabWidget* tabControl() const { return tabs_; }
    // The container of a tab page (0 ID3v1.1, 1 ID3v2.x, 2 Lyrics, 3 Picture): the tag edit
    // boxes, the lyrics page and the picture page go inside.
    QWidget* tabPage(int tab) const;
    QGroupBox* listGroup() const { return listGroup_; }
    QGroupBox* tabFrame() const { return tabFrame_; }
    QProgressBar* progressBar() const { return progress_; }
    QLabel* percentLabel() const { return percent_; }
    QPushButton* stopButton() const { return stopButton_; }
    // Between the list and the lower area; the lower area scrolls when the window is smaller
    // than its designed size.
    QSplitter* splitter() const { return splitter_; }
    QScrollArea* lowerArea() const { return lowerScroll_; }
    QString statusText() const;
    QCheckBox* useFilenameFormatBox() const { return useFilenameFormat_; }
    QCheckBox* useDirectoryFormatBox() const { return useDirectoryFormat_; }
    QComboBox* filenameFormatList() const { return filenameFormats_; }
    QComboBox* directoryFormatList() const { return directoryFormats_; }
    QAction* commandAction(int id) const;

    // ---- companion views: the tag edit boxes, the lyrics and the picture page
    CId3v1TagBox* v1TagBox() const { return v1Box_; }
    CId3v2TagBox* v2TagBox() const { return v2Box_; }
    CLyricsDlg* lyricsPage() const { return lyrics_; }
    CPictureDlg* picturePage() const { return picture_; }
    // Replaces a companion view (tab 0 or 1 for the tag boxes).
    void setTagBox(int tab, TagBoxView* box);
    void setLyricsView(FileView* view);
    void setPictureView(FileView* view);
    TagBoxView* tagBox(int tab) const { return tab == 0 || tab == 1 ? tagBoxes_[tab] : nullptr; }

    // ---- commands
    // Handlers of commands whose operation is built elsewhere: set one and the menu item,
    // its keys and the context-menu item become active.
    void setCommandHandler(int id, std::function<void()> handler);
    void runCommand(int id);
    bool commandEnabled(int id) const;
    void addFiles();
    void refresh();
    // Loads files and folders dropped onto the window into one list: a folder as Add Files
    // loads it (subfolders as the folder picker's choice says), an MP3 file as it is. One
    // folder becomes the working folder; several things make the folder they lie in the
    // working folder, and Refresh then loads the dropped folders and the files the list shows.
    void loadDropped(const std::vector<std::string>& paths);
    // The files and folders named on the command line (`tavrin [--recurse] PATH...`, as the
    // desktop's Open With starts it), relative to the current folder or absolute: loaded as a
    // drop of them is, the folders with their subfolders when `recurse` (for this run; the
    // folder picker's choice in the settings stays). A path that cannot be read and a file
    // that is not an MP3 file are named in one message after the others are loaded. A folder
    // named alone is the working folder of this run only.
    void loadCommandLine(const std::vector<std::string>& paths, bool recurse);
    // File > Open Recent: the folders and files loaded last (a folder as Add Files loads it,
    // a file as a drop of it). One that is gone is named and left out of the menu.
    void openRecent(const std::string& path);
    // Edit > Find (Ctrl+F): the keyboard focus into the current list's filter box.
    void focusFilter();
    // The window's title: the loaded folder's last two names and the program ("Music/Album —
    // Tavrin"), "Tavrin" alone before a load.
    void updateWindowTitle();
    void selectTab(int tab);
    void switchTab();
    void switchWindowFocus();
    void deleteFiles();
    // Edit > Undo: undoes the newest batch of the undo journal still in effect (again and
    // again, walking back), Edit > Redo applies the batch undone last again, and each shows
    // the files as they are again; updateUndoCommand names both after their batches.
    void undoLastBatch();
    void redoLastBatch();
    // Edit > Undo History...: the journal's batches; any batch in effect can be undone there
    // (after the later batches that changed one of its files).
    void undoHistory();
    void updateUndoCommand();
    void exportData();
    // The batch commands over the selection of the current list.
    void writeTags();
    void renameFiles();
    void removeTags();
    void removeNonId3Tags();
    void cleanId3v1Tags();
    void copyTags(bool toV2);
    void synchronizeTags();
    void cleanFilenames();
    void correctCaseOfTags();
    // Bulk tag commands over the selection of the current list, each previewed: find and
    // replace in fields and names; tags from a text, one line per file; each file's front
    // cover from its folder's image (the ID3v2.x list).
    void replaceText();
    void importFromText();
    void coversFromFolder();
    // Convert ID3v2 to 2.`version` (3 or 4) over the selection.
    void convertId3v2Version(int version);
    // Show All Frames of the focused file (else the first selected one).
    void showAllFrames();
    // Number Tracks of the selected (shown) rows in list order, with its options dialog and
    // the preview; Export Playlist of the selected rows in list order.
    void numberTracks();
    void exportPlaylist();
    // Fix Text Encoding...: the code page (CFixEncodingDlg), the preview of each value that
    // changes, then the repair of the selected files (FixEncodingOperation).
    void fixTextEncoding();
    // Remove Extra ID3v2 Tags: the tags stacked after the first one, in the selected files.
    void removeExtraId3v2Tags();
    // ReplayGain...: the choices, the files measured (progress and Stop), the plan, the write.
    void replayGain();
    // Check Streams: every frame of the selected files walked (progress and Stop); the rows
    // show what was found (Stream, AudioHash, the true Length). Changes nothing.
    void checkStreams();
    // Repair Streams...: the plan of each selected file's repair, previewed, then the batch.
    void repairStreams();
    void formatOptions();
    void preferences(ListId list);
    // After the preferences were left with OK: the export columns, the colours, and another
    // ID3v1 code page (the lists are read again in it).
    void afterPreferences();
    void exitProgram();
    // The cancel action (close box, Alt+F4, Esc on one of the window's own controls): stops a
    // load, saves the settings, and closes the window unless a load runs.
    void cancelAction();
    // Stop (the button beside the progress bar, or Esc wherever the focus is during a load):
    // the running load ends after the file it reads.
    void stopLoad();
    void saveSettingsNow();
    // Saves what the user typed into a tag box or the lyrics box into its files (once).
    void saveEdits();
    // Undo (redo false) of step `id` (0: the newest in effect), or Redo of the step undone
    // last; the lists show the files as they are again.
    void runUndoStep(bool redo, int64_t id);
    std::vector<UndoHistoryRow> undoHistoryRows();

    // Format controls.
    void lockFormatFields(const std::string& format);
    void unlockFormatFields(const std::string& format);
    std::vector<int> formatFields(const std::string& format) const;

    // ---- ProgressSink
    void beginProgress(int total, const std::string& label) override;
    void stepProgress() override;
    void setStatusText(const std::string& text) override;
    int progressCounter() const { return progressCounter_; }
    int progressTotal() const { return progressTotal_; }

    // ---- Notifier: a message box, or the injected notifier (tests).
    void notify(const std::string& text, NoticeKind kind) override;
    void setNotifier(Notifier* notifier) { injectedNotifier_ = notifier; }

    // ---- ListPageHost
    void runListCommand(CTagListPage& page, int id) override;
    bool listCommandAvailable(int id) const override;
    Notifier& notifier() override { return *this; }
    CTagListPage* otherPage(const CTagListPage& page) override;
    void exportList(CTagListPage& page) override;
    // The status line says how many rows the filter shows, or why the expression is bad.
    void filterChanged(CTagListPage& page, const std::string& error) override;
    void journalChanged() override;

    // ---- test seams
    // Replaces the folder picker: fills the dialog's results and returns whether "Open" was
    // pressed.
    std::function<bool(COpenDlg&)> pickFolder;
    // Replaces the yes/no questions: the confirmation before files are moved to the trash,
    // and whether to load the subfolders of a folder that holds no file itself.
    std::function<bool(const QString&)> confirm;
    // Replaces the save dialog of Export Data: returns the chosen path or "" for cancel.
    std::function<QString(const QString& folder, const QString& name)> pickExportFile;
    // Replaces the preview's exec(): returns whether OK was pressed.
    std::function<bool(CPlanPreviewDlg&)> runPreview;
    // Replaces the exec() of the code-page dialog of Fix Text Encoding: returns whether OK
    // was pressed.
    std::function<bool(CFixEncodingDlg&)> runFixEncodingDlg;
    // Called after the window's events were processed at each entry of a load.
    std::function<void()> onScanEntry;
    // Replaces the modal run of the window listing the files a batch could not change.
    std::function<void(CBatchErrorsDlg&)> showBatchErrors;
    // Replace the exec() of the bulk tag dialogs: fill the dialog and return whether OK was
    // pressed.
    std::function<bool(CReplaceDlg&)> runReplaceDlg;
    std::function<bool(CImportTextDlg&)> runImportDlg;
    std::function<bool(CCoverFromFolderDlg&)> runCoverDlg;
    // Replaces the exec() of the ReplayGain dialog; and is told each step of its measure with
    // the progress dialog (whose Stop a test may press).
    std::function<bool(CReplayGainDlg&)> runReplayGainDlg;
    std::function<void(QProgressDialog&)> onReplayGainProgress;
    // Told each step of Check Streams with its progress dialog.
    std::function<void(QProgressDialog&)> onStreamCheckProgress;
    // Replaces the modal run of the Undo History window.
    std::function<void(CUndoHistoryDlg&)> showUndoHistory;
    // Replaces the modal run of the Show All Frames window.
    std::function<void(CFramesDlg&)> showFrames;
    // Replace the exec() of the Number Tracks options (returns whether OK was pressed) and the
    // save dialog of Export Playlist (returns the path, "" for cancel, and whether the paths
    // are relative).
    std::function<bool(CNumberTracksDlg&)> runNumberTracks;
    std::function<QString(const QString& folder, bool& relative)> pickPlaylistFile;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    // Fills the handlers from the command table.
    void registerCommands();
    void buildControls();
    void buildMenu();
    void addSortMenu(QMenu* view);
    void addRecentMenu(QMenu* file);
    // Puts the loaded paths first in File > Open Recent.
    void rememberRecent(const std::vector<std::string>& paths);
    void applyColours();
    void applyPlacement();
    // The least size the layout is designed for (the window's minimum, unless the screen is
    // smaller).
    QSize designedSize() const;
    // Brings the whole frame onto the screen once it is known (at the first show).
    void fitFrameToScreen();
    // The lower area's stored height, once the window has its size.
    void placeSplitter();
    void fillFormatControls();
    // Loads the working folder, or what was dropped (`dropped`, or again after a drop).
    void runLoad(bool findingText, const NamedPaths* dropped = nullptr);
    // During a load: lets the window serve its events (and shows the progress) when a frame's
    // time has passed since it last did.
    void serveEvents(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);
    void showProgress();
    void emptyLists();
    void setPagesReady(bool on);
    void followFocusedFile(CTagListPage& from, CTagListPage& to);
    void updateCommandStates();
    // A "Use ... Format" box ticked or cleared: its format list follows, and clearing it frees
    // (and ticks) the fields its format had locked.
    void onFormatUseClicked(bool on, QComboBox* formats, const std::string& active);
    void onFilenameFormatClicked();
    void onDirectoryFormatClicked();
    void onFilenameFormatChosen(int index);
    void onDirectoryFormatChosen(int index);
    // A format chosen in one of the two drop-down lists: parsed, made active, fields re-locked.
    void chooseFormat(QComboBox* list, int index, std::string& active,
                      const std::function<bool(const std::string&)>& parses);
    // Locks the fields of the ticked formats on the current tab's box (and unticks it).
    void relockFormatFields();
    void applyFormatLocks(int tab, bool lock);
    QWidget* pageFirstField() const;
    bool pageOwns(QWidget* w) const;
    void storeWindowState();
    // The formats in use, from the check boxes and the active formats.
    FormatUse formatUse();
    // Runs a batch over the selected rows of the current list, then shows the changes.
    // `afterRun` runs once the rows show the result, before failures are reported.
    template <typename Batch>
    void runBatch(Batch batch, const std::function<void()>& afterRun = {});
    void afterBatch();
    // The preview before a batch over the selection of the current list (for an operation
    // whose preference `showPreview` is on; the dialog's check box sets it): `plan` makes the
    // plans. Returns the entries to apply (none without a selection: the batch then says so),
    // nullopt when nothing is to be done (Cancel, or OK with nothing to apply).
    std::optional<std::vector<FilePlan>>
    previewBatch(const QString& operation, int& showPreview,
                 const std::function<std::vector<FilePlan>(ListId, const std::vector<int>&)>& plan,
                 bool* accepted = nullptr); // *accepted: OK was pressed
    // Runs the operation over the current list's selection, after its preview when
    // `showPreview` is set (the preview's box sets it again).
    void runTagOperation(const QString& operation, int& showPreview, const TagOperation& op);
    // After a batch over these files (catalogue indices): when any failed, the status line
    // names the count and a window lists each failed file with its cause.
    void reportFailures(const std::vector<int>& files);
    // After a load: a window lists each folder that could not be read, with its cause.
    // After a load of `folder` alone that found no file: when its subfolders hold some, asks
    // whether to load them (true: yes, with Recurse Subdirectories ticked from now on).
    bool offerSubfolders(const std::string& folder);
    // The lists' hint while nothing is loaded.
    void updateEmptyHints();
    void reportUnreadFolders(const std::vector<UnreadFolder>& folders);
    PrefsTarget prefsTarget();

    std::string settingsPath_;
    Settings settings_;
    TrackCatalogue cat_;
    Session session_;
    std::string persistentFolder_; // the working folder kept in the settings
    // A drop of several files and folders: the folders dropped (Refresh lists them again) and
    // whether the lists show such a drop.
    std::vector<std::string> droppedFolders_;
    bool showsDrop_ = false;
    bool commandLineFolder_ = false;
    // `tavrin --recurse`: subfolders for this run; the picker's own choice, kept in the settings.
    bool recurseForRun_ = false;
    bool recurseChoice_ = false;
    bool exitAfterLoad_ = false;
    bool closing_ = false;

    Notifier* injectedNotifier_ = nullptr;
    std::map<int, std::function<void()>> handlers_;
    int previewNumberTracks_ = 1; // Number Tracks shows its plan first
    std::map<int, QAction*> actions_;
    bool undoAvailable_ = false; // the journal holds a batch in effect
    bool redoAvailable_ = false; // ... and one undone that can be redone

    int progressRuns_ = 0; // progress runs begun (a batch that ran began one)
    int progressCounter_ = 0;
    int progressTotal_ = 0;
    int lastPercent_ = -1;
    std::string progressLabel_;
    bool pacing_ = false;          // a load runs: progress is shown when events are served
    bool progressPending_ = false; // a step not shown yet
    std::chrono::steady_clock::time_point lastServed_{};

    CId3v1ListDlg* v1Page_ = nullptr;
    CId3v2ListDlg* v2Page_ = nullptr;
    CMpegInfoDlg* mpegPanel_ = nullptr;
    CId3v1TagBox* v1Box_ = nullptr;
    CId3v2TagBox* v2Box_ = nullptr;
    CLyricsDlg* lyrics_ = nullptr;
    CPictureDlg* picture_ = nullptr;
    TagBoxView* tagBoxes_[2] = {nullptr, nullptr};
    FileView* lyricsView_ = nullptr;
    FileView* pictureView_ = nullptr;
    QWidget* rememberedFocus_ = nullptr;

    QWidget* central_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QScrollArea* lowerScroll_ = nullptr;
    QWidget* lower_ = nullptr;
    std::unique_ptr<CAnchorLayout> lowerLayout_;
    bool splitterPlaced_ = false;
    QToolButton* addFilesButton_ = nullptr;
    QPushButton* writeTagsButton_ = nullptr;
    QPushButton* kelvaneButton_ = nullptr;
    QPushButton* exitButton_ = nullptr;
    QGroupBox* listGroup_ = nullptr;
    QGroupBox* tabFrame_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QWidget* tabPages_[4] = {nullptr, nullptr, nullptr, nullptr};
    CStatusBox* statusGroup_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* percent_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QGroupBox* mpegGroup_ = nullptr;
    QGroupBox* formatGroup_ = nullptr;
    QCheckBox* useFilenameFormat_ = nullptr;
    QComboBox* filenameFormats_ = nullptr;
    QPushButton* formatOptions_ = nullptr;
    QCheckBox* useDirectoryFormat_ = nullptr;
    QComboBox* directoryFormats_ = nullptr;
    std::string activeFilenameFormat_;
    std::string activeDirectoryFormat_;
};

} // namespace tavrin
