// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_dlg.h"

// Loading a folder into the lists, stopping a load, closing the window, and the progress and
// messages of long operations.

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <future>

#include <unistd.h>

#include "catalogue/folder_scan.h"
#include "catalogue/row_sort.h"
#include "platform/file_ops.h"
#include "tags/container.h"
#include "ui/batch_errors_dlg.h"
#include "ui/mpeg_info_dlg.h"
#include "ui/open_dlg.h"
#include "ui/picture_dlg.h"

namespace tavrin {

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
    mpegPanel_->clear();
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
    recurseForRun_ = false; // the user's own choice from now on
    showsDrop_ = false;
    std::string folder = picker.folderPath.toStdString();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back(); // the root folder stays "/"
    if (!folder.empty()) {
        workingFolder = folder;
        persistentFolder_ = folder;
        rememberRecent({folder});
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
    // The lists keep their sort and scroll position over a Refresh.
    struct View {
        int column;
        bool ascending;
        int scroll;
    } views[2];
    for (int i = 0; i < 2; ++i) {
        CTagListPage* p = page(static_cast<ListId>(i));
        views[i] = {p->sortColumn, p->sortAscending, p->view()->verticalScrollBar()->value()};
    }
    runLoad(false);
    for (int i = 0; i < 2; ++i)
        page(static_cast<ListId>(i))
            ->restoreSort(views[i].column, views[i].ascending, views[i].scroll);
    for (TagBoxView* box : tagBoxes_)
        if (box)
            box->setLoadedByProgram();
    setPagesReady(true);
    ready = true;
    if (exitAfterLoad_)
        exitProgram();
}

namespace {

// The local files and folders of a drag; empty when none of them is a folder or an MP3 file.
std::vector<std::string> DroppedPaths(const QMimeData* mime) {
    std::vector<std::string> paths;
    bool loadable = false;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        std::string p = path.toStdString();
        while (p.size() > 1 && p.back() == '/')
            p.pop_back();
        loadable = loadable || QFileInfo(path).isDir() || IsListedName(p, false);
        paths.push_back(p);
    }
    if (!loadable)
        paths.clear();
    return paths;
}

// The deepest folder that holds every path (a folder counts as its own).
std::string CommonFolder(const std::vector<std::string>& paths) {
    std::string common;
    for (size_t k = 0; k < paths.size(); ++k) {
        std::string folder = paths[k];
        if (!QFileInfo(QString::fromStdString(folder)).isDir())
            folder = folder.substr(0, folder.rfind('/'));
        if (k == 0) {
            common = folder;
            continue;
        }
        // Shorten to the longest leading run of whole folder names both share.
        while (!(folder == common || folder.rfind(common + "/", 0) == 0 || common == "/") &&
               !common.empty())
            common = common.substr(0, common.rfind('/'));
    }
    return common.empty() ? "/" : common;
}

} // namespace

void CMainDlg::loadDropped(const std::vector<std::string>& paths) {
    if (!ready || loading)
        return;
    NamedPaths named;
    try {
        named = SortOutPaths(paths, settings_.bMp3Only != 0);
    } catch (const UnreadablePath& e) {
        notify(e.what(), NoticeKind::error);
        return;
    }
    if (named.items.empty())
        return;
    ready = false;
    setPagesReady(false);
    const bool oneFolder = named.items.size() == 1 && named.items[0].folder;
    droppedFolders_.clear();
    for (const NamedPaths::Item& item : named.items)
        if (item.folder)
            droppedFolders_.push_back(item.path);
    showsDrop_ = !oneFolder;
    workingFolder = oneFolder ? named.items[0].path : CommonFolder(paths);
    if (oneFolder)
        persistentFolder_ = workingFolder;
    std::vector<std::string> loaded;
    for (const NamedPaths::Item& item : named.items)
        loaded.push_back(item.path);
    rememberRecent(loaded);
    runLoad(true, &named);
    setPagesReady(true);
    ready = true;
    if (exitAfterLoad_)
        exitProgram();
}

void CMainDlg::loadCommandLine(const std::vector<std::string>& paths, bool recurseFolders) {
    if (!ready || loading)
        return;
    // Each path on its own: one that cannot be read, or a file that is not an MP3 file, is
    // named; the others are loaded as one drop.
    std::vector<std::string> loadable;
    std::string problems;
    for (const std::string& typed : paths) {
        std::string path =
            QDir::cleanPath(QFileInfo(QString::fromStdString(typed)).absoluteFilePath())
                .toStdString();
        try {
            const NamedPaths named = SortOutPaths({path}, settings_.bMp3Only != 0);
            if (named.items.empty()) {
                problems += "\n\"" + path + "\": not an audio file Tavrin lists";
                continue;
            }
        } catch (const UnreadablePath& e) {
            problems += "\n" + std::string(e.what());
            continue;
        }
        loadable.push_back(path);
    }
    if (recurseFolders && !recurse) {
        recurseChoice_ = recurse;
        recurseForRun_ = true;
        recurse = true;
    }
    if (!loadable.empty()) {
        const std::string kept = persistentFolder_; // the settings keep their folder
        loadDropped(loadable);
        persistentFolder_ = kept;
    }
    if (!problems.empty())
        notify("Not loaded:" + problems, NoticeKind::error);
}

void CMainDlg::dragEnterEvent(QDragEnterEvent* event) {
    if (ready && !loading && !DroppedPaths(event->mimeData()).empty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CMainDlg::dragMoveEvent(QDragMoveEvent* event) {
    if (ready && !loading && !DroppedPaths(event->mimeData()).empty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CMainDlg::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths = DroppedPaths(event->mimeData());
    if (!ready || loading || paths.empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    loadDropped(paths);
}

namespace {

// During a load, Esc stops it wherever the focus is in the window (the list included).
class EscStopsLoad : public QObject {
  public:
    explicit EscStopsLoad(CMainDlg& window) : window_(window) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~EscStopsLoad() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress ||
            static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != &window_)
            return false;
        window_.stopLoad();
        return true;
    }

  private:
    CMainDlg& window_;
};

// How often a load lets the window serve its events and shows its progress: about once a
// frame, so the window answers at once while the load costs little more than the engine's.
constexpr auto kServeInterval = std::chrono::milliseconds(16);

} // namespace

void CMainDlg::serveEvents(QEventLoop::ProcessEventsFlags flags) {
    auto now = std::chrono::steady_clock::now();
    if (now - lastServed_ < kServeInterval)
        return;
    if (progressPending_)
        showProgress();
    QCoreApplication::processEvents(flags);
    lastServed_ = std::chrono::steady_clock::now();
}

void CMainDlg::runLoad(bool findingText, const NamedPaths* dropped) {
    saveEdits(); // the files shown are about to leave the lists
    emptyLists();
    central_->repaint();
    if (findingText)
        setStatusText("Status: Finding Files...");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::string folder = workingFolder;
    stopRequested = false;
    loading = true;
    stopButton_->setEnabled(true);
    EscStopsLoad escStops(*this);
    pacing_ = true;
    lastServed_ = std::chrono::steady_clock::now();
    // The recovery copies the load leaves as they are (another user's, one over a file changed
    // since) are told in one message once the lists show the files; the status counts them.
    struct LeftCopies : Notifier {
        std::string text;
        void notify(const std::string& line, NoticeKind kind) override {
            if (kind == NoticeKind::error)
                text += (text.empty() ? "" : "\n") + line;
        }
    } leftCopies;
    ScanHooks hooks;
    hooks.notices = &leftCopies;
    hooks.mp3Only = settings_.bMp3Only != 0;
    hooks.perEntry = [this] {
        serveEvents();
        if (onScanEntry)
            onScanEntry();
    };
    hooks.stopRequested = &stopRequested;
    std::vector<UnreadFolder> unread;
    if (dropped) {
        unread = LoadPaths(cat_, *dropped, recurse, hooks, *this);
    } else if (showsDrop_) {
        // Refresh after a drop: the folders dropped and the files loaded (those a filter
        // hides included), those still there.
        std::vector<std::string> paths;
        for (const std::string& p : droppedFolders_)
            paths.push_back(p);
        for (int i = 0; i < cat_.count; ++i)
            paths.push_back(cat_.refs[size_t(i)].path);
        paths.erase(std::remove_if(paths.begin(), paths.end(),
                                   [](const std::string& p) {
                                       return ::access(p.c_str(), F_OK) != 0 && errno == ENOENT;
                                   }),
                    paths.end());
        try {
            unread = LoadPaths(cat_, SortOutPaths(paths, hooks.mp3Only), recurse, hooks, *this);
        } catch (const UnreadablePath& e) {
            notify(e.what(), NoticeKind::error);
        }
    } else {
        unread = LoadFolder(cat_, folder, recurse, hooks, *this);
    }
    progressPending_ = false; // the load ended with its own status text
    // The end step: both lists sorted by FileName (by folder, then file name, when the files
    // lie in several folders), each on a thread of its own (a sort changes only its list's
    // row order and reads the records), while the window keeps painting; what the user types
    // or clicks meanwhile waits for the rows.
    const int sortColumn = LoadSortColumn(cat_);
    for (CTagListPage* p : {page(ListId::v1), page(ListId::v2)}) {
        p->sortColumn = sortColumn;
        p->sortAscending = true;
        p->view()->horizontalHeader()->setSortIndicatorShown(true);
        p->view()->horizontalHeader()->setSortIndicator(sortColumn, Qt::AscendingOrder);
    }
    for (CTagListPage* p : {page(ListId::v1), page(ListId::v2)})
        p->setRootFolder(folder); // FilePath cells relative to the loaded folder
    {
        auto v1Sort = std::async(std::launch::async, [this] { v1Page_->SortRows(); });
        auto v2Sort = std::async(std::launch::async, [this] { v2Page_->SortRows(); });
        for (auto* sort : {&v1Sort, &v2Sort})
            while (sort->wait_for(std::chrono::milliseconds(4)) != std::future_status::ready)
                serveEvents(QEventLoop::ExcludeUserInputEvents);
        v1Sort.get();
        v2Sort.get();
    }
    serveEvents();
    v1Page_->setRowCount(cat_.rowCount(ListId::v1));
    serveEvents();
    v2Page_->setRowCount(cat_.rowCount(ListId::v2));
    serveEvents();
    pacing_ = false;
    loading = false;
    stopRequested = false;
    stopButton_->setEnabled(false);
    // The progress bar and percentage are empty again, whether the load finished or stopped.
    progress_->setValue(0);
    percent_->clear();
    currentPage()->repaintList();
    workingFolder = folder;
    // The picture page shows the picture of its file again (the built-in one when it is gone).
    picture_->LoadPictureOfFile();
    QApplication::restoreOverrideCursor();
    updateEmptyHints();
    updateWindowTitle();
    if (!leftCopies.text.empty())
        notify(leftCopies.text, NoticeKind::error);
    reportUnreadFolders(unread);
    if (!dropped && !showsDrop_ && !recurse && cat_.count == 0 && !folder.empty() &&
        !exitAfterLoad_ && offerSubfolders(folder))
        runLoad(findingText);
}

bool CMainDlg::offerSubfolders(const std::string& folder) {
    // A folder of Artist/Album folders loaded without its subfolders lists nothing: say so,
    // and load them when the user wants.
    ScanHooks hooks;
    hooks.perEntry = [this] { serveEvents(); };
    hooks.stopRequested = &stopRequested;
    stopRequested = false;
    const bool found = SubfoldersHoldFiles(folder, hooks);
    stopRequested = false;
    if (!found)
        return false;
    const QString question =
        tr("%1 holds no MP3 files, but its subfolders do.\n\nLoad the subfolders too? "
           "(Recurse Subdirectories stays ticked for the next Add Files.)")
            .arg(QString::fromStdString(folder));
    const bool yes = confirm ? confirm(question)
                             : QMessageBox::question(this, QStringLiteral("Tavrin"), question,
                                                     QMessageBox::Yes | QMessageBox::No,
                                                     QMessageBox::Yes) == QMessageBox::Yes;
    if (!yes)
        return false;
    recurse = true;
    recurseForRun_ = false; // the user's own choice from now on
    return true;
}

void CMainDlg::updateEmptyHints() {
    // A window with nothing loaded says how to load something.
    const QString hint =
        cat_.count == 0 ? tr("Add Files (Ctrl+O) or drop a folder here") : QString();
    for (CTagListPage* p : {page(ListId::v1), page(ListId::v2)})
        p->view()->setEmptyHint(hint);
}

void CMainDlg::reportUnreadFolders(const std::vector<UnreadFolder>& folders) {
    // The status line already counts them ("Status: 12 Files; 1 folder could not be read").
    if (folders.empty() || exitAfterLoad_)
        return;
    std::vector<BatchFailure> failures;
    for (const UnreadFolder& folder : folders)
        failures.push_back({folder.path, "cannot read the folder: " + folder.cause});
    const QString summary = statusText();
    CBatchErrorsDlg dlg(summary.mid(summary.indexOf(QLatin1Char(' ')) + 1), std::move(failures),
                        this, CBatchErrorsDlg::Listing::unreadFolders);
    if (showBatchErrors)
        showBatchErrors(dlg);
    else
        dlg.exec();
}

void CMainDlg::stopLoad() {
    if (loading)
        stopRequested = true;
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
    ++progressRuns_;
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
    if (pacing_ && progressCounter_ != progressTotal_) {
        // A load shows its progress when it serves events.
        progressPending_ = true;
        return;
    }
    showProgress();
}

void CMainDlg::showProgress() {
    progressPending_ = false;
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
            if (isVisible() && !pacing_) {
                progress_->repaint();
                percent_->repaint();
                statusGroup_->repaint();
            }
        }
    }
}

void CMainDlg::setStatusText(const std::string& text) {
    // Cut to the line's width, whole in its tooltip; '&' is shown as written.
    statusGroup_->setText(QString::fromStdString(text));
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

} // namespace tavrin
