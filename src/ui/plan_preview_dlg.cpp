// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/plan_preview_dlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/temp_file.h"

namespace tavrin {

namespace {

const QString kArrow = QStringLiteral(" \u2192 ");

// Decodes the bytes as UTF-8. Invalid bytes show as replacement characters, so the result is for
// display and not for use as a path.
QString text(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

QString CPlanPreviewDlg::changeText(const FilePlan& plan) {
    QStringList lines;
    if (plan.renamed()) {
        // A new name in the same folder shows the names; a move shows the new path.
        const bool sameFolder = ParentFolder(plan.path) == ParentFolder(plan.newPath);
        lines << text(BaseName(plan.path)) + kArrow +
                     text(sameFolder ? BaseName(plan.newPath) : plan.newPath);
    }
    for (const FieldChange& c : plan.changes)
        lines << text(c.field) + QStringLiteral(": ") + text(c.oldValue) + kArrow +
                     text(c.newValue);
    for (const std::string& what : plan.removed)
        lines << QStringLiteral("Remove ") + text(what);
    for (const std::string& note : plan.notes)
        lines << text(note); // what the run will tell: a text left out, a frame kept
    return lines.join(QLatin1Char('\n'));
}

CPlanPreviewDlg::CPlanPreviewDlg(const QString& operation, std::vector<FilePlan> plans,
                                 bool showAgain, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("CPlanPreviewDlg"));
    setWindowTitle(QStringLiteral("Preview: ") + operation);
    for (FilePlan& p : plans)
        if (p.skipped() || !p.unchanged() || !p.notes.empty())
            listed_.push_back(std::move(p));

    int applying = 0;
    for (const FilePlan& p : listed_)
        applying += p.skipped() ? 0 : 1;
    const int conflicts = int(listed_.size()) - applying;
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("summary"));
    QString summary =
        applying == 1 ? tr("1 file will change.") : tr("%1 files will change.").arg(applying);
    if (conflicts > 0)
        summary +=
            QLatin1Char(' ') +
            (conflicts == 1 ? tr("1 file is left as it is (see Conflict).")
                            : tr("%1 files are left as they are (see Conflict).").arg(conflicts));
    summary_->setText(summary);

    table_ = new QTableWidget(int(listed_.size()), 3, this);
    table_->setObjectName(QStringLiteral("previewTable"));
    table_->setHorizontalHeaderLabels({tr("File"), tr("Change"), tr("Conflict")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    const QColor conflictText(0xB0, 0x00, 0x20);
    for (int r = 0; r < int(listed_.size()); ++r) {
        const FilePlan& p = listed_[size_t(r)];
        auto* file = new QTableWidgetItem(text(BaseName(p.path)));
        file->setToolTip(text(p.path));
        auto* change = new QTableWidgetItem(changeText(p));
        change->setToolTip(change->text());
        auto* conflict = new QTableWidgetItem(text(p.skipReason));
        conflict->setToolTip(conflict->text());
        if (p.skipped())
            for (QTableWidgetItem* item : {file, change, conflict})
                item->setForeground(conflictText);
        table_->setItem(r, colFile, file);
        table_->setItem(r, colChange, change);
        table_->setItem(r, colConflict, conflict);
    }
    // A long name or path is cut in the middle (its tooltip has the whole text), so the
    // columns fit the dialog.
    table_->setTextElideMode(Qt::ElideMiddle);
    table_->resizeColumnsToContents();
    table_->resizeRowsToContents();

    showAgain_ = new QCheckBox(tr("Show this preview before %1").arg(operation), this);
    showAgain_->setObjectName(QStringLiteral("showAgain"));
    showAgain_->setChecked(showAgain);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addWidget(table_, 1);
    layout->addWidget(showAgain_);
    layout->addWidget(buttons);
    // Wide and tall enough for every column and row, within the screen: a long change or
    // conflict is not cut off at the dialog's first size.
    QWidget* host = parent ? parent : this;
    const QRect screen =
        host->screen() ? host->screen()->availableGeometry() : QRect(0, 0, 800, 600);
    int width = table_->verticalHeader()->width() + 2 * table_->frameWidth() +
                layout->contentsMargins().left() + layout->contentsMargins().right() + 24;
    for (int c = 0; c < table_->columnCount(); ++c)
        width += table_->columnWidth(c);
    int height = sizeHint().height() - table_->sizeHint().height() +
                 table_->horizontalHeader()->height() + 2 * table_->frameWidth() + 24;
    for (int r = 0; r < table_->rowCount(); ++r)
        height += table_->rowHeight(r);
    resize(std::clamp(width, 720, std::max(720, screen.width() * 9 / 10)),
           std::clamp(height, 420, std::max(420, screen.height() * 8 / 10)));
    // The Change column takes the room the other two leave; they keep their contents' width
    // up to a third (File) and a quarter (Conflict) of the dialog.
    QHeaderView* header = table_->horizontalHeader();
    const int room =
        this->width() - (width - table_->columnWidth(colFile) - table_->columnWidth(colChange) -
                         table_->columnWidth(colConflict));
    table_->setColumnWidth(colFile, std::min(table_->columnWidth(colFile), room / 3));
    table_->setColumnWidth(colConflict, std::min(table_->columnWidth(colConflict), room / 4));
    header->setSectionResizeMode(colChange, QHeaderView::Stretch);
    header->setStretchLastSection(false);
}

// Returns copies in listed order and leaves listed_ untouched, so it can be called more than once.
// The result is empty when every listed plan is a conflict.
std::vector<FilePlan> CPlanPreviewDlg::toApply() const {
    std::vector<FilePlan> out;
    for (const FilePlan& p : listed_)
        if (!p.skipped())
            out.push_back(p);
    return out;
}

} // namespace tavrin
