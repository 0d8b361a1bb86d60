// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_dlg.h"

// Edit > Undo, Redo and Undo History: the steps of the undo journal, undone and redone through
// the same code as `tavrin-cli undo` and `redo`, and the lists brought in line with the files
// again.

#include <QAction>
#include <QApplication>
#include <optional>
#include <stdexcept>

#include "journal/undo.h"
#include "ops/undo_rows.h"
#include "ui/undo_history_dlg.h"

namespace tavrin {

namespace {

// The journal of the settings; with journaling off, the same database without recording.
std::unique_ptr<Journal> OpenJournal(const Settings& settings, bool& record) {
    std::optional<JournalOptions> options = JournalOptionsFromSettings(settings);
    record = options.has_value();
    if (!options) {
        options.emplace();
        options->path = DefaultJournalPath();
    }
    return std::make_unique<Journal>(*options);
}

} // namespace

void CMainDlg::journalChanged() {
    updateUndoCommand();
}

void CMainDlg::updateUndoCommand() {
    QString undoText = tr("&Undo"), redoText = tr("&Redo");
    undoAvailable_ = redoAvailable_ = false;
    bool record = false;
    auto menuText = [](const std::string& text) {
        return QString::fromStdString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
    };
    try {
        const UndoStacks stacks = ReadUndoStacks(OpenJournal(settings_, record)->batches());
        if (!stacks.done.empty()) {
            undoAvailable_ = true;
            undoText = menuText(UndoStepText(stacks.done.back(), false));
        }
        if (!stacks.undone.empty()) {
            redoAvailable_ = true;
            redoText = menuText(UndoStepText(stacks.undone.back(), true));
        }
    } catch (const JournalError&) {
        // A journal that cannot be read has nothing to undo; undoing tells why.
    }
    if (QAction* action = commandAction(cmdUndo)) {
        action->setText(undoText + QStringLiteral("\tCtrl+Z"));
        action->setEnabled(undoAvailable_);
    }
    if (QAction* action = commandAction(cmdRedo)) {
        action->setText(redoText + QStringLiteral("\tCtrl+Shift+Z"));
        action->setEnabled(redoAvailable_);
    }
}

void CMainDlg::runUndoStep(bool redo, int64_t id) {
    if (!ready)
        return;
    bool record = false;
    std::unique_ptr<Journal> journal = OpenJournal(settings_, record);
    // The step the menu (or the history) names. An edit still in the tag box is saved first,
    // as a batch of its own: undoing the named step undoes it too when it changed one of its
    // files, and leaves it (to be undone next) otherwise. After a redo's save, what was undone
    // can no longer be redone, as after any new batch.
    std::optional<UndoStep> named;
    try {
        const UndoStacks stacks = ReadUndoStacks(journal->batches());
        if (id != 0) {
            if (const UndoStep* s = stacks.findDone(id))
                named = *s;
        } else if (redo ? !stacks.undone.empty() : !stacks.done.empty()) {
            named = redo ? stacks.undone.back() : stacks.done.back();
        }
    } catch (const JournalError&) {
        // undoing below tells why
    }
    journal.reset(); // the session opens it again for the step
    saveEdits();
    ready = false;
    setPagesReady(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int rowsBefore[2] = {cat_.rowCount(ListId::v1), cat_.rowCount(ListId::v2)};
    UndoResult result;
    const UndoReport step = [this](const std::string&, const std::string&) { stepProgress(); };
    try {
        if (named)
            beginProgress(named->batch.files, UndoStepText(*named, redo));
        result = session_.undo(redo, named ? named->batch.id : 0, step);
    } catch (const std::invalid_argument&) {
        notify(redo ? "Nothing to redo." : "Nothing to undo.", NoticeKind::plain);
    } catch (const JournalError& e) {
        notify(std::string(e.what()) + "\nNo file was changed.", NoticeKind::error);
    }
    for (CTagListPage* p : {page(ListId::v1), page(ListId::v2)}) {
        p->setRowCount(cat_.rowCount(p->list()));
        // Files back from the trash got rows at the end: they take their places in the order.
        if (cat_.rowCount(p->list()) > rowsBefore[static_cast<int>(p->list())])
            p->resort();
    }
    QApplication::restoreOverrideCursor();
    setPagesReady(true);
    ready = true;
    afterBatch();
    for (const std::string& line : result.notices)
        notify(line, NoticeKind::plain);
}

void CMainDlg::undoLastBatch() {
    runUndoStep(false, 0);
}

void CMainDlg::redoLastBatch() {
    runUndoStep(true, 0);
}

std::vector<UndoHistoryRow> CMainDlg::undoHistoryRows() {
    std::vector<UndoHistoryRow> rows;
    bool record = false;
    try {
        const std::vector<JournalBatch> batches = OpenJournal(settings_, record)->batches();
        const UndoStacks stacks = ReadUndoStacks(batches);
        for (const JournalBatch& b : batches) {
            auto step = stacks.stepOf.find(b.id);
            if (step == stacks.stepOf.end() || step->second != b.id)
                continue; // the record of an undo or redo: its batch is listed
            rows.push_back(UndoHistoryRow{b.id, b.started, StepOperation(b.operation), b.files,
                                          stacks.findDone(b.id) == nullptr, !b.finished});
        }
    } catch (const JournalError& e) {
        notify(e.what(), NoticeKind::error);
    }
    return rows;
}

void CMainDlg::undoHistory() {
    if (!ready)
        return;
    CUndoHistoryDlg dlg(this);
    dlg.setRows(undoHistoryRows());
    dlg.undoBatch = [this, &dlg](int64_t id) {
        runUndoStep(false, id);
        dlg.setRows(undoHistoryRows());
    };
    if (showUndoHistory)
        showUndoHistory(dlg);
    else
        dlg.exec();
}

} // namespace tavrin
