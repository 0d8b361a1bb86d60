// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/undo_history_dlg.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavrin {

namespace {
constexpr int kIdRole = Qt::UserRole;
}

CUndoHistoryDlg::CUndoHistoryDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Undo History"));
    setObjectName(QStringLiteral("undoHistory"));
    auto* layout = new QVBoxLayout(this);
    note_ = new QLabel(tr("Undoing a batch also undoes the later batches that changed one of "
                          "its files, newest first."),
                       this);
    note_->setWordWrap(true);
    layout->addWidget(note_);
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("undoHistoryList"));
    list_->setAccessibleName(tr("Batches of the undo journal"));
    list_->setHeaderLabels({tr("Date"), tr("Operation"), tr("Files"), tr("State")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(this);
    undo_ = buttons->addButton(tr("&Undo"), QDialogButtonBox::ActionRole);
    close_ = buttons->addButton(QDialogButtonBox::Close);
    layout->addWidget(buttons);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    connect(undo_, &QPushButton::clicked, this, [this] {
        const QList<QTreeWidgetItem*> items = list_->selectedItems();
        if (items.isEmpty() || !undoBatch)
            return;
        undoBatch(items.front()->data(0, kIdRole).toLongLong());
    });
    resize(640, 400);
}

void CUndoHistoryDlg::setRows(std::vector<UndoHistoryRow> rows) {
    rows_ = std::move(rows);
    list_->clear();
    QTreeWidgetItem* first = nullptr;
    for (const UndoHistoryRow& r : rows_) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(
            0, QLocale().toString(QDateTime::fromSecsSinceEpoch(r.started), QLocale::ShortFormat));
        item->setText(1, QString::fromStdString(r.operation));
        item->setText(2, QString::number(r.files));
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        QString state = r.undone ? tr("Undone") : tr("Done");
        if (r.cutShort)
            state += tr(" (cut short)");
        item->setText(3, state);
        item->setData(0, kIdRole, qlonglong(r.id));
        if (r.undone)
            item->setForeground(1, palette().brush(QPalette::Disabled, QPalette::Text));
        else if (!first)
            first = item;
    }
    for (int c : {0, 2, 3})
        list_->resizeColumnToContents(c);
    if (first)
        list_->setCurrentItem(first);
    updateButtons();
}

bool CUndoHistoryDlg::selectBatch(int64_t id) {
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list_->topLevelItem(i);
        if (item->data(0, kIdRole).toLongLong() == id) {
            list_->setCurrentItem(item);
            return true;
        }
    }
    return false;
}

void CUndoHistoryDlg::updateButtons() {
    const QList<QTreeWidgetItem*> items = list_->selectedItems();
    bool canUndo = false;
    if (!items.isEmpty()) {
        const int64_t id = items.front()->data(0, kIdRole).toLongLong();
        for (const UndoHistoryRow& r : rows_)
            if (r.id == id)
                canUndo = !r.undone;
    }
    undo_->setEnabled(canUndo);
}

} // namespace tavrin
