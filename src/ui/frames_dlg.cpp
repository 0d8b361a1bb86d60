// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/frames_dlg.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <set>

#include "ops/frame_lines.h"
#include "platform/codepage.h"

namespace tavrin {

CFramesDlg::CFramesDlg(const std::string& path, const Id3v2FrameListing& listing,
                       const std::string& error, QWidget* parent)
    : QDialog(parent), path_(path), listing_(listing) {
    setObjectName(QStringLiteral("CFramesDlg"));
    setWindowTitle(tr("All Frames"));
    QString summary = QString::fromStdString(ReadInputPath(path).text) + QLatin1Char('\n');
    if (!error.empty())
        summary += tr("The file cannot be read: %1").arg(QString::fromStdString(error));
    else if (listing.version == 0)
        summary += tr("The file has no ID3v2 tag.");
    else
        summary += tr("%1 tag, %2 bytes, %3 frames")
                       .arg(QString::fromStdString(Id3v2VersionText(listing)))
                       .arg(qulonglong(listing.tagSize))
                       .arg(qulonglong(listing.frames.size()));
    if (!listing.note.empty())
        summary += QStringLiteral("\n") + QString::fromStdString(listing.note);
    summary_ = new QLabel(summary, this);
    summary_->setObjectName(QStringLiteral("summary"));
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    summary_->setWordWrap(true);

    const int columns = int(std::size(kFrameColumns));
    table_ = new QTableWidget(int(listing.frames.size()), columns, this);
    table_->setObjectName(QStringLiteral("frameTable"));
    QStringList headers;
    for (const char* name : kFrameColumns)
        headers << tr(name);
    table_->setHorizontalHeaderLabels(headers);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->verticalHeader()->hide();
    table_->setWordWrap(false);
    for (int row = 0; row < int(listing.frames.size()); ++row) {
        const std::vector<std::string> cells = FrameCells(listing.frames[size_t(row)]);
        for (int column = 0; column < columns; ++column) {
            auto* item = new QTableWidgetItem(QString::fromStdString(cells[size_t(column)]));
            item->setToolTip(item->text());
            if (column == 4) // the size, right-aligned
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table_->setItem(row, column, item);
        }
    }
    table_->resizeColumnsToContents();
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setMinimumSize(720, 320);
    table_->installEventFilter(this);

    copy_ = new QPushButton(tr("&Copy"), this);
    copy_->setObjectName(QStringLiteral("copyButton"));
    copy_->setAutoDefault(false);
    copy_->setToolTip(tr("Copy the selected frames (all when none is selected) as text"));
    close_ = new QPushButton(tr("Close"), this);
    close_->setObjectName(QStringLiteral("closeButton"));
    close_->setDefault(true);
    connect(copy_, &QPushButton::clicked, this, [this] { copy(); });
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(copy_);
    buttons->addStretch(1);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);
}

// The listing is walked from top to bottom, so the lines come out in table order whatever the
// order of clicks: with rows 2 and 0 selected, the file line is followed by frames 0 and 2. A
// listing without frames gives the file line alone.
QString CFramesDlg::copiedText() const {
    std::set<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        rows.insert(index.row());
    std::string text = FramesFileLine(path_, listing_) + "\n";
    for (int row = 0; row < int(listing_.frames.size()); ++row)
        if (rows.empty() || rows.count(row))
            text += FrameLine(listing_.frames[size_t(row)]) + "\n";
    return QString::fromStdString(text);
}

void CFramesDlg::copy() const {
    QApplication::clipboard()->setText(copiedText());
}

bool CFramesDlg::eventFilter(QObject* watched, QEvent* event) {
    // Ctrl+C in the table copies the whole rows, not the one cell the view would copy.
    if (watched == table_ &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            if (event->type() == QEvent::KeyPress)
                copy();
            event->accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tavrin
