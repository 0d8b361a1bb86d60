// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_dlg.h"

// The preview before a batch: its plan, shown in CPlanPreviewDlg.

#include <QApplication>
#include <QCheckBox>

#include "ops/batch_plan.h"
#include "ui/plan_preview_dlg.h"

namespace tavrin {

std::optional<std::vector<FilePlan>> CMainDlg::previewBatch(
    const QString& operation, int& showPreview,
    const std::function<std::vector<FilePlan>(ListId, const std::vector<int>&)>& plan,
    bool* accepted) {
    if (!ready)
        return std::nullopt;
    CTagListPage* page = currentPage();
    const std::vector<int> rows = page->selectedRows();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::vector<FilePlan> plans = plan(page->list(), rows);
    QApplication::restoreOverrideCursor();
    if (rows.empty())
        return plans; // no selection: the batch says so
    CPlanPreviewDlg dlg(operation, std::move(plans), true, this);
    const bool ok = runPreview ? runPreview(dlg) : dlg.exec() == QDialog::Accepted;
    if (accepted)
        *accepted = ok;
    showPreview = dlg.showAgainBox()->isChecked() ? 1 : 0;
    std::vector<FilePlan> chosen = dlg.toApply();
    if (!ok || chosen.empty()) {
        page->view()->setFocus(); // the keyboard goes back to the list, as after a batch
        return std::nullopt;
    }
    return chosen;
}

} // namespace tavrin
