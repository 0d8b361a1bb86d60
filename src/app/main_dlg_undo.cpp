// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_dlg.h"

// Edit > Undo: the newest batch of the undo journal, undone through the same code as
// `tavrin-cli undo`, and the lists brought in line with the files again.

#include <QAction>
#include <QApplication>
#include <optional>
#include <stdexcept>

#include "journal/undo.h"
#include "ops/undo_rows.h"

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

std::unique_ptr<Journal> CMainDlg::undoJournal() {
    return JournalFromSettings(settings_);
}

void CMainDlg::journalChanged() {
    updateUndoCommand();
}

void CMainDlg::updateUndoCommand() {
    QAction* action = commandAction(cmdUndo);
    QString text = tr("&Undo");
    undoAvailable_ = false;
    bool record = false;
    try {
        const std::vector<JournalBatch> batches = OpenJournal(settings_, record)->batches();
        if (!batches.empty()) {
            undoAvailable_ = true;
            text = QString::fromStdString(UndoCommandText(batches.front()));
            text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        }
    } catch (const JournalError&) {
        // A journal that cannot be read has nothing to undo; undoing tells why.
    }
    if (action) {
        action->setText(text + QStringLiteral("\tCtrl+Z"));
        action->setEnabled(undoAvailable_);
    }
}

void CMainDlg::undoLastBatch() {
    if (!ready)
        return;
    bool record = false;
    std::unique_ptr<Journal> journal = OpenJournal(settings_, record);
    // The batch the menu names. An edit still in the tag box is saved first, as a batch of
    // its own: undoing the named batch undoes it too when it changed one of its files, and
    // leaves it (to be undone next) otherwise.
    std::optional<JournalBatch> named;
    try {
        const std::vector<JournalBatch> batches = journal->batches();
        if (!batches.empty())
            named = batches.front();
    } catch (const JournalError&) {
        // undoing below tells why
    }
    saveEdits();
    ready = false;
    setPagesReady(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    UndoResult result;
    try {
        if (named)
            beginProgress(named->files, UndoCommandText(*named));
        result = UndoBatches(*journal, record, named ? named->id : 0,
                             [this](const std::string&, const std::string&) { stepProgress(); });
    } catch (const std::invalid_argument&) {
        notify("Nothing to undo.", NoticeKind::plain);
    } catch (const JournalError& e) {
        notify(std::string(e.what()) + "\nNo file was changed.", NoticeKind::error);
    }
    const int rowsBefore[2] = {cat_.rowCount(ListId::v1), cat_.rowCount(ListId::v2)};
    ShowUndoInCatalogue(cat_, result.files);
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

} // namespace tavrin
