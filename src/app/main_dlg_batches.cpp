// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_dlg.h"

// The batch commands over the selected rows of the current list, Export Data and Delete File.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QWidget>
#include <set>

#include "format/format_settings.h"
#include "ops/batch_plan.h"
#include "ops/case_corrector.h"
#include "ops/clean_filenames.h"
#include "ops/convert_version.h"
#include "ops/copy_sync.h"
#include "ops/cover_art.h"
#include "ops/custom_format_ops.h"
#include "ops/export_list.h"
#include "ops/file_commands.h"
#include "ops/find_replace.h"
#include "ops/fix_encoding.h"
#include "ops/import_text.h"
#include "ops/number_tracks.h"
#include "ops/remove_tags.h"
#include "ops/replay_gain.h"
#include "ops/session.h"
#include "ops/stream_check.h"
#include "ops/stream_repair.h"
#include "ops/trash_files.h"
#include "ops/write_tags.h"
#include "ui/batch_errors_dlg.h"
#include "ui/bulk_tag_dlgs.h"
#include "ui/fix_encoding_dlg.h"
#include "ui/lyrics_dlg.h"
#include "ui/number_tracks_dlg.h"
#include "ui/picture_dlg.h"
#include "ui/prefs_show_preferences.h"
#include "ui/replay_gain_dlg.h"
#include "ui/tag_box_id3v1.h"
#include "ui/tag_box_id3v2.h"

namespace tavrin {

namespace {

const char* const kNoSelection = "No items were selected!\n";

} // namespace

void CMainDlg::exportData() {
    exportList(*currentPage());
}

// Takes the page as a parameter, so the list to export need not be the current one. A refused
// preferences dialog or an empty path ends the export before `ready` is touched.
void CMainDlg::exportList(CTagListPage& page) {
    if (!ready)
        return;
    ListId list = page.list();
    bool v1 = list == ListId::v1;
    // Ask for the export columns first when the preference says so.
    if ((v1 ? settings_.bpromptID3v1 : settings_.bpromptID3v2) != 0) {
        PrefsTarget target = prefsTarget();
        // Any result but 1 cancels the whole export, not just the column choice. The file name is
        // asked for only after this step.
        if (ShowPreferences(v1 ? prefsV1Export : prefsV2Export, target, this) != 1)
            return;
        afterPreferences();
    }
    QString name = QString::fromLatin1(v1 ? kV1ExportFileName : kV2ExportFileName);
    QString folder = QString::fromStdString(workingFolder);
    QString path;
    // A set `pickExportFile` replaces the file dialog completely; the path it returns is used as
    // it stands, with no suffix added here.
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
        // Matches the first filter in the list. `filterSelected` fires only when the user picks a
        // filter, so without this start value a name typed under the initial filter would get no
        // extension. With the CSV filter chosen, "list" becomes "list.csv", while "list.txt" keeps
        // its own extension and is written tab-delimited.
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
    // Redraws at once instead of queueing an update, because the export below keeps the event loop
    // from painting the area that the dialog covered.
    central_->repaint();
    // Holds off the commands that test `ready` while the export runs. The flag is put back by
    // hand, so a return added between these two assignments would leave those commands blocked.
    ready = false;
    ExportToFile(cat_, list, page.selectedRows(), path.toStdString(), true, *this);
    ready = true;
}

// ---------------------------------------------------------------------------------------
// Batch commands

template <typename Batch>
void CMainDlg::runBatch(Batch batch, const std::function<void()>& afterRun) {
    if (!ready)
        return;
    CTagListPage* page = currentPage();
    std::vector<int> rows = page->selectedRows();
    std::vector<int> files; // catalogue indices: they stay when a batch renames or moves
    for (int row : rows)
        files.push_back(cat_.indexOfRow(page->list(), row));
    const int runsBefore = progressRuns_;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setPagesReady(false);
    session_.run(Operation{batch}, page->list(), rows);
    // A failed file takes no step: the bar would stay where the last good file left it.
    progress_->setValue(0);
    percent_->clear();
    setPagesReady(true);
    QApplication::restoreOverrideCursor();
    afterBatch();
    if (afterRun)
        afterRun();
    // The keyboard goes back to the list.
    currentPage()->view()->setFocus();
    if (progressRuns_ != runsBefore)
        reportFailures(files);
}

// Finds the failed files by reading their status in the catalogue after the batch, so the batch
// need not return a result. With no failures, the status line stays as the batch left it.
void CMainDlg::reportFailures(const std::vector<int>& files) {
    std::vector<BatchFailure> failures;
    for (int i : files) {
        // Skips an index that does not point into `states`; a negative one would turn into a huge
        // number in the `size_t` cast below.
        if (i < 0 || i >= static_cast<int>(cat_.states.size()))
            continue;
        // The namespace qualifier is needed: inside the class, plain `statusText` finds the member
        // that returns the status line. The `rfind` call with position 0 is a prefix test, so a
        // status with "ERROR" further along does not count.
        const std::string status = tavrin::statusText(cat_.states[size_t(i)]);
        if (status.rfind("ERROR", 0) == 0)
            failures.push_back({cat_.refs[size_t(i)].path, CauseOfStatus(status)});
    }
    if (failures.empty())
        return;
    // "Status: Mass Tagged 299 of 300 Files — 1 failed"
    const QString summary = statusText() + QStringLiteral(" \u2014 %1 failed").arg(failures.size());
    setStatusText(summary.toStdString());
    // The dialog gets the summary without its first word: in "Status: Mass Tagged 299 of 300
    // Files" the first space is at index 7, so the text starts at 8 with "Mass". Without a space,
    // `indexOf` gives -1 and the whole text is kept. `failures` is moved from here and must not be
    // read afterwards.
    CBatchErrorsDlg dlg(summary.mid(summary.indexOf(QLatin1Char(' ')) + 1), std::move(failures),
                        this);
    // Works with paths rather than rows and asks for the current page when it is called, not when
    // the dialog is built.
    dlg.selectFiles = [this](const std::vector<std::string>& paths) {
        currentPage()->selectFiles(paths);
    };
    if (showBatchErrors)
        showBatchErrors(dlg);
    else
        dlg.exec();
}

// Both pages are repainted because both show the same catalogue, whichever list the batch ran on.
// A `focusedRow` below zero means that no row is focused, so there is nothing to show again.
void CMainDlg::afterBatch() {
    v1Page_->repaintList();
    v2Page_->repaintList();
    CTagListPage* page = currentPage();
    if (page->focusedRow >= 0)
        page->ShowRow(page->focusedRow);
    updateUndoCommand();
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
    const bool fromNames = input.tab != MainTab::lyrics && input.tab != MainTab::picture &&
                           (input.formats.useFilenameFormat || input.formats.useDirectoryFormat);
    // The values just written are no unsaved edit.
    auto markSaved = [this] {
        if (TagBoxView* box = tagBox(currentTab))
            box->setLoadedByProgram();
        if (currentTab == 2 && lyricsView_)
            lyricsView_->markSaved();
    };
    if (fromNames && settings_.bPreviewTagFromNames) {
        const TagOperation op = WriteTagsOperation(input, *this);
        auto chosen = previewBatch(
            tr("Write Tags"), settings_.bPreviewTagFromNames,
            [&](ListId, const std::vector<int>& rows) { return PlanTagOperation(cat_, op, rows); });
        if (!chosen)
            return;
        runBatch([&](BatchContext& ctx, ListId,
                     const std::vector<int>&) { ApplyTagPlan(ctx, op, *chosen); },
                 markSaved);
    } else {
        runBatch([&](BatchContext& ctx, ListId,
                     const std::vector<int>& rows) { OnWriteTags(ctx, input, rows); },
                 markSaved);
    }
}

void CMainDlg::renameFiles() {
    if (!ready)
        return;
    // With both formats unticked, the command becomes an in-place edit of one name and no batch is
    // run. The notice appears only if the edit could not be started.
    if (!useFilenameFormat_->isChecked() && !useDirectoryFormat_->isChecked()) {
        // No format to rename by: the focused file's name is edited in place.
        if (!currentPage()->editFileName())
            notify(kNoSelection, NoticeKind::plain);
        return;
    }
    FormatUse use = formatUse();
    // `use` is read once from the controls and serves the plan, its application and the direct
    // path alike, so all of them work from the same formats.
    if (settings_.bPreviewRename) {
        auto chosen = previewBatch(tr("Rename File"), settings_.bPreviewRename,
                                   [&](ListId list, const std::vector<int>& rows) {
                                       return PlanRenameFromFormats(cat_, list, rows, use, *this);
                                   });
        if (chosen)
            runBatch([&](BatchContext& ctx, ListId list, const std::vector<int>&) {
                ApplyRenamePlan(ctx, list, *chosen, use);
            });
        return;
    }
    runBatch([&](BatchContext& ctx, ListId list, const std::vector<int>& rows) {
        RenameFromFormats(ctx, list, rows, use);
    });
}

// Needs no `ready` test of its own, since `runBatch` makes that test before it calls the lambda.
// The tab, not the list, decides what is removed.
void CMainDlg::removeTags() {
    runBatch([&](BatchContext& ctx, ListId, const std::vector<int>& rows) {
        RemoveTags(ctx, static_cast<MainTab>(currentTab), rows);
    });
}

void CMainDlg::removeNonId3Tags() {
    if (settings_.bPreviewRemoveNonId3) {
        runTagOperation(tr("Remove All Non-ID3 Tags"), settings_.bPreviewRemoveNonId3,
                        RemoveNonId3Operation(currentList()));
        return;
    }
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
    if (!toV2) {
        // The plan first, as the command line's dry run shows it: it names the texts the
        // ID3v1 code page cannot hold (left out of the trailer).
        runTagOperation(tr("Copy ID3v1.1 <---- ID3v2.x"), settings_.bPreviewCopyToV1,
                        CopyOperation(currentList(), CopyDirection::v2ToV1, fields));
        return;
    }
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
    // The corrector is built once from the settings and used for the plan or for the direct run.
    // Only the plan is applied after a preview; the names are not worked out again.
    CCaseCorrector corrector = CaseCorrectorFromSettings(settings_);
    if (settings_.bPreviewCleanFilenames) {
        auto chosen = previewBatch(tr("Clean Filenames"), settings_.bPreviewCleanFilenames,
                                   [&](ListId list, const std::vector<int>& rows) {
                                       return PlanCleanFileNames(cat_, list, rows, corrector);
                                   });
        if (chosen)
            runBatch([&](BatchContext& ctx, ListId list, const std::vector<int>&) {
                ApplyCleanFileNamesPlan(ctx, list, *chosen);
            });
        return;
    }
    runBatch([&](BatchContext& ctx, ListId list, const std::vector<int>& rows) {
        CleanFileNames(ctx, list, rows, corrector);
    });
}

void CMainDlg::correctCaseOfTags() {
    CCaseCorrector corrector = CaseCorrectorFromSettings(settings_);
    if (settings_.bPreviewCorrectCase) {
        const TagOperation op = CaseOperation(currentList(), corrector);
        auto chosen = previewBatch(
            tr("Correct Case of Tags"), settings_.bPreviewCorrectCase,
            [&](ListId, const std::vector<int>& rows) { return PlanTagOperation(cat_, op, rows); });
        if (chosen)
            runBatch([&](BatchContext& ctx, ListId, const std::vector<int>&) {
                ApplyTagPlan(ctx, op, *chosen);
            });
        return;
    }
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
    setPagesReady(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ListId list = active->list();
    std::string failures;
    // Undo brings them back (the session's journal).
    session_.run(Operation{[&](BatchContext& ctx, ListId on, const std::vector<int>& these) {
                     for (const auto& [path, status] : MoveFilesToTrash(ctx, on, these))
                         failures += path + ": " + status + "\n";
                 }},
                 list, rows);
    // The rows of the files now in the trash have left both lists; their records stay.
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
    updateUndoCommand();
    if (!failures.empty())
        notify("These files could not be moved to the trash:\n" + failures, NoticeKind::error);
}

// ---- Bulk tag commands ----------------------------------------------------------------------

void CMainDlg::replaceText() {
    if (!ready)
        return;
    CReplaceDlg dlg(this);
    if (!(runReplaceDlg ? runReplaceDlg(dlg) : dlg.exec() == QDialog::Accepted))
        return;
    const TextReplacer replacer = dlg.replacer();
    const FieldSet fields = dlg.fields();
    const bool names = dlg.fileName();
    const TagOperation op = ReplaceOperation(currentList(), fields, replacer);
    int showPreview = 1;
    auto chosen =
        previewBatch(tr("Replace"), showPreview, [&](ListId list, const std::vector<int>& rows) {
            std::vector<FilePlan> plans;
            if (!fields.empty())
                plans = PlanTagOperation(cat_, op, rows);
            if (names)
                for (FilePlan& p : PlanReplaceInNames(cat_, list, rows, replacer))
                    plans.push_back(std::move(p));
            return plans;
        });
    if (!chosen)
        return;
    // The tags first, then the names (an entry with a new name is a rename).
    std::vector<FilePlan> tagPlans, namePlans;
    for (FilePlan& plan : *chosen)
        (plan.renamed() ? namePlans : tagPlans).push_back(std::move(plan));
    runBatch([&](BatchContext& ctx, ListId list, const std::vector<int>& rows) {
        if (rows.empty()) {
            RunTagOperation(ctx, op, rows); // says that nothing was selected
            return;
        }
        if (!tagPlans.empty())
            ApplyTagPlan(ctx, op, tagPlans);
        if (!namePlans.empty())
            ApplyReplaceNamesPlan(ctx, list, namePlans);
    });
}

void CMainDlg::importFromText() {
    if (!ready)
        return;
    CTagListPage* page = currentPage();
    const ListId list = page->list();
    std::vector<int> rows = page->selectedRows();
    if (rows.empty()) {
        notify(kNoSelection, NoticeKind::plain);
        return;
    }
    // Puts the rows in list order, so that the files shown in the dialog and the rows given to
    // `ImportOperation` correspond by position. A selection delivered as 7, 3, 5 becomes 3, 5, 7
    // for both.
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> files, columns;
    for (int row : rows)
        files.push_back(RowPath(cat_, list, row));
    for (int c = 0; c < cat_.columnCount(list); ++c)
        columns.push_back(cat_.columnName(list, c));
    CImportTextDlg dlg(files, columns, this);
    if (!(runImportDlg ? runImportDlg(dlg) : dlg.exec() == QDialog::Accepted))
        return;
    const TagOperation op = ImportOperation(list, dlg.parsed(), rows);
    // `runBatch` reads the selection again, while the operation keeps the sorted rows it was built
    // with.
    runBatch([&](BatchContext& ctx, ListId, const std::vector<int>& selected) {
        RunTagOperation(ctx, op, selected);
    });
}

void CMainDlg::coversFromFolder() {
    if (!ready)
        return;
    if (currentList() != ListId::v2)
        selectTab(int(MainTab::picture));
    CCoverFromFolderDlg dlg(this);
    if (!(runCoverDlg ? runCoverDlg(dlg) : dlg.exec() == QDialog::Accepted))
        return;
    const CoverFromFolderOptions options = dlg.options();
    if (options.names.empty())
        return;
    const TagOperation op = CoverFromFolderOperation(options);
    int showPreview = 1;
    auto chosen = previewBatch(
        tr("Covers From Folder"), showPreview,
        [&](ListId, const std::vector<int>& rows) { return PlanTagOperation(cat_, op, rows); });
    if (chosen)
        runBatch([&](BatchContext& ctx, ListId, const std::vector<int>& rows) {
            if (rows.empty())
                RunTagOperation(ctx, op, rows); // says that nothing was selected
            else
                ApplyTagPlan(ctx, op, *chosen);
        });
}

void CMainDlg::numberTracks() {
    if (!ready)
        return;
    CTagListPage* page = currentPage();
    const ListId list = page->list();
    const std::vector<int> rows = page->selectedRows(); // list order: the current sort
    if (rows.empty()) {
        notify(kNoItemsSelected, NoticeKind::plain);
        return;
    }
    // The dialog is told the list and the number of selected files; the row order itself is fixed
    // above and passed to the operation later.
    CNumberTracksDlg dlg(list, static_cast<int>(rows.size()), this);
    const bool ok = runNumberTracks ? runNumberTracks(dlg) : dlg.exec() == QDialog::Accepted;
    if (!ok)
        return;
    const NumberTracksOptions options = dlg.options();
    // Checks the whole selection before anything is written. A single problem stops the command
    // for all the files, which is what lets the message say that no file was changed.
    const std::string problem = NumberTracksProblem(cat_, list, rows, options);
    if (!problem.empty()) {
        notify("Number Tracks: " + problem + ". No file was changed.", NoticeKind::error);
        return;
    }
    const TagOperation op = NumberTracksOperation(cat_, list, rows, options);
    // This switch is a member of the dialog rather than an entry in `settings_`, unlike the
    // preview switches of the rename and case commands.
    if (previewNumberTracks_) {
        auto chosen = previewBatch(tr("Number Tracks"), previewNumberTracks_,
                                   [&](ListId, const std::vector<int>& selected) {
                                       return PlanTagOperation(cat_, op, selected);
                                   });
        if (chosen)
            runBatch([&](BatchContext& ctx, ListId, const std::vector<int>&) {
                ApplyTagPlan(ctx, op, *chosen);
            });
        return;
    }
    runBatch([&](BatchContext& ctx, ListId, const std::vector<int>& selected) {
        RunTagOperation(ctx, op, selected);
    });
}

// ---- Fix Text Encoding, Remove Extra ID3v2 Tags ---------------------------------------------

void CMainDlg::fixTextEncoding() {
    if (!ready)
        return;
    CFixEncodingDlg choose(this);
    const bool chosen =
        runFixEncodingDlg ? runFixEncodingDlg(choose) : choose.exec() == QDialog::Accepted;
    std::optional<SingleByteCodePage> from = choose.codePage();
    if (!chosen || !from)
        return;
    const TagOperation op =
        FixEncodingOperation(currentList(), FixEncodingOptions{*from, choose.v1Box()->isChecked()});
    // The preview is always shown: it is where the repaired texts are checked.
    int showPreview = 1;
    auto plans = previewBatch(
        tr("Fix Text Encoding"), showPreview,
        [&](ListId, const std::vector<int>& rows) { return PlanTagOperation(cat_, op, rows); });
    if (plans)
        runBatch([&](BatchContext& ctx, ListId, const std::vector<int>&) {
            ApplyTagPlan(ctx, op, *plans);
        });
}

void CMainDlg::runTagOperation(const QString& operation, int& showPreview, const TagOperation& op) {
    if (!ready)
        return;
    CTagListPage* page = currentPage();
    if (showPreview && !page->selectedRows().empty()) {
        // The plan first; OK runs the operation over the selection as it runs without the
        // preview (each file's Status, "OK: already ID3v2.3" included).
        bool ok = false;
        previewBatch(
            operation, showPreview,
            [&](ListId, const std::vector<int>& rows) { return PlanTagOperation(cat_, op, rows); },
            &ok);
        if (!ok)
            return;
    }
    runBatch([&](BatchContext& ctx, ListId, const std::vector<int>& rows) {
        RunTagOperation(ctx, op, rows);
    });
}

void CMainDlg::removeExtraId3v2Tags() {
    runTagOperation(tr("Remove Extra ID3v2 Tags"), settings_.bPreviewRemoveExtraV2,
                    RemoveExtraId3v2Operation(currentList()));
}

void CMainDlg::convertId3v2Version(int version) {
    runTagOperation(tr("Convert ID3v2 to 2.%1").arg(version), settings_.bPreviewConvert,
                    ConvertVersionOperation(version, currentList()));
}

// ---- ReplayGain ------------------------------------------------------------------------------

void CMainDlg::replayGain() {
    if (!ready)
        return;
    if (currentList() != ListId::v2)
        selectTab(int(MainTab::id3v2));
    const std::vector<int> rows = currentPage()->selectedRows();
    if (rows.empty()) {
        notify(kNoItemsSelected, NoticeKind::plain);
        return;
    }
    CReplayGainDlg choose(this);
    if (!(runReplayGainDlg ? runReplayGainDlg(choose) : choose.exec() == QDialog::Accepted))
        return;
    // The files are measured on every core while this dialog shows how far it got; Stop ends
    // the measure and nothing is written.
    QProgressDialog progress(tr("Measuring the loudness..."), tr("Stop"), 0,
                             static_cast<int>(rows.size()), this);
    progress.setWindowTitle(tr("ReplayGain"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setValue(0);
    setPagesReady(false);
    bool stopped = false;
    auto results = std::make_shared<ReplayGainResults>(
        MeasureReplayGain(cat_, ListId::v2, rows, choose.options(), [&](int done, int total) {
            progress.setMaximum(total);
            progress.setValue(done);
            if (onReplayGainProgress)
                onReplayGainProgress(progress);
            QApplication::processEvents();
            stopped = stopped || progress.wasCanceled();
            return !stopped;
        }));
    progress.reset();
    setPagesReady(true);
    if (stopped) {
        setStatusText("ReplayGain stopped: no file was changed");
        return;
    }
    const TagOperation op = ReplayGainOperation(ListId::v2, results);
    int showPreview = 1;
    auto chosen =
        previewBatch(tr("ReplayGain"), showPreview, [&](ListId, const std::vector<int>& selected) {
            return PlanTagOperation(cat_, op, selected);
        });
    if (chosen)
        runBatch([&](BatchContext& ctx, ListId, const std::vector<int>&) {
            ApplyTagPlan(ctx, op, *chosen);
        });
}

// ---- Streams ---------------------------------------------------------------------------------

void CMainDlg::checkStreams() {
    if (!ready)
        return;
    CTagListPage* page = currentPage();
    const ListId list = page->list();
    const std::vector<int> rows = page->selectedRows();
    if (rows.empty()) {
        notify(kNoItemsSelected, NoticeKind::plain);
        return;
    }
    QProgressDialog progress(tr("Checking the streams..."), tr("Stop"), 0,
                             static_cast<int>(rows.size()), this);
    progress.setWindowTitle(tr("Check Streams"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setValue(0);
    setPagesReady(false);
    int done = 0, problems = 0;
    for (int row : rows) {
        QApplication::processEvents();
        if (progress.wasCanceled())
            break;
        FileState state;
        try {
            if (!CheckStreamOfEntry(cat_, cat_.indexOfRow(list, row)).ok())
                ++problems;
        } catch (const FileError& e) {
            state = FailureState(std::make_exception_ptr(e));
        }
        cat_.setRowState(list, row, state);
        progress.setValue(++done);
        if (onStreamCheckProgress)
            onStreamCheckProgress(progress);
    }
    progress.reset();
    setPagesReady(true);
    afterBatch();
    setStatusText("Checked " + std::to_string(done) + " of " + std::to_string(rows.size()) +
                  " files: " + std::to_string(problems) + " with problems");
}

void CMainDlg::repairStreams() {
    if (!ready)
        return;
    int showPreview = 1;
    auto chosen = previewBatch(
        tr("Repair Streams"), showPreview, [&](ListId list, const std::vector<int>& selected) {
            std::vector<FilePlan> plans;
            for (int row : selected) {
                FilePlan plan;
                plan.row = row;
                plan.path = RowPath(cat_, list, row);
                try {
                    const StreamRepairPlan repair = PlanStreamRepair(plan.path);
                    for (const std::string& what : repair.repairs)
                        plan.changes.push_back({"Stream", "", what});
                    std::string left;
                    for (const std::string& l : repair.left)
                        left += (left.empty() ? "" : "; ") + l;
                    if (repair.patches.empty() && !left.empty())
                        plan.skipReason = left;
                    else if (!left.empty())
                        plan.notes.push_back(left);
                } catch (const FileError& e) {
                    plan.skipReason = e.what();
                }
                plans.push_back(std::move(plan));
            }
            return plans;
        });
    if (!chosen)
        return;
    std::vector<int> rows;
    for (const FilePlan& p : *chosen)
        rows.push_back(p.row);
    runBatch([rows](BatchContext& ctx, ListId list, const std::vector<int>&) {
        RepairStreamsOperation().run(ctx, list, rows);
    });
}

} // namespace tavrin
