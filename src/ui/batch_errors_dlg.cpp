// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/batch_errors_dlg.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "ops/export_list.h"
#include "platform/codepage.h"

namespace tavrin {

std::string CauseOfStatus(const std::string& status) {
    static const std::string kPrefix = "ERROR: ";
    // The search may match only at position 0, so "ERROR: disk full" becomes "disk full", while a
    // text with the prefix further in comes back whole.
    return status.rfind(kPrefix, 0) == 0 ? status.substr(kPrefix.size()) : status;
}

CBatchErrorsDlg::CBatchErrorsDlg(const QString& summary, std::vector<BatchFailure> failures,
                                 QWidget* parent, Listing listing)
    : QDialog(parent), failures_(std::move(failures)) {
    setObjectName(QStringLiteral("CBatchErrorsDlg"));
    const bool folders = listing == Listing::unreadFolders;
    setWindowTitle(folders ? tr("Folders That Could Not Be Read") : tr("Files That Failed"));
    summary_ = new QLabel(summary, this);
    summary_->setObjectName(QStringLiteral("summary"));
    summary_->setWordWrap(true);
    const qulonglong n = failures_.size();
    auto* intro = new QLabel(
        folders ? (n == 1 ? tr("This folder could not be read; its files are not in the lists:")
                          : tr("These %1 folders could not be read; their files are not in the "
                               "lists:")
                                .arg(n))
                : (n == 1 ? tr("This file was left as it was:")
                          : tr("These %1 files were left as they were:").arg(n)),
        this);
    intro->setObjectName(QStringLiteral("intro"));
    intro->setWordWrap(folders);
    list_ = new QPlainTextEdit(this);
    list_->setObjectName(QStringLiteral("failureList"));
    list_->setReadOnly(true);
    // A long path or cause wraps inside the box (each file stays one line when copied).
    list_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    list_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    list_->setPlainText(listText());
    list_->setMinimumSize(520, 160);

    copy_ = new QPushButton(tr("&Copy List"), this);
    copy_->setObjectName(QStringLiteral("copyButton"));
    copy_->setAutoDefault(false);
    select_ = new QPushButton(tr("&Select These Files"), this);
    select_->setObjectName(QStringLiteral("selectButton"));
    select_->setAutoDefault(false);
    close_ = new QPushButton(tr("Close"), this);
    close_->setObjectName(QStringLiteral("closeButton"));
    close_->setDefault(true);
    connect(copy_, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(listText()); });
    connect(select_, &QPushButton::clicked, this, [this] {
        std::vector<std::string> paths;
        for (const BatchFailure& f : failures_)
            paths.push_back(f.path);
        if (selectFiles)
            selectFiles(paths);
        accept();
    });
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);

    select_->setVisible(!folders); // a folder has no row to select
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(copy_);
    buttons->addWidget(select_);
    buttons->addStretch(1);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addWidget(intro);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    // As wide as the longest line, within the screen.
    QWidget* host = parent ? parent : this;
    const int screenWidth = host->screen() ? host->screen()->availableGeometry().width() : 800;
    int longest = 0;
    for (const QString& line : listText().split(QLatin1Char('\n')))
        longest = std::max(longest, list_->fontMetrics().horizontalAdvance(line));
    const int wanted = longest + 2 * list_->frameWidth() + 40 + layout->contentsMargins().left() +
                       layout->contentsMargins().right();
    resize(
        std::clamp(wanted, sizeHint().width(), std::max(sizeHint().width(), screenWidth * 9 / 10)),
        sizeHint().height());
}

QString CBatchErrorsDlg::listText() const {
    QString text;
    for (const BatchFailure& f : failures_)
        // One line per file: a path shown as text (read in the ID3v1 code page when it is not
        // UTF-8), a line break in it or in the cause a space.
        text += QString::fromStdString(TabDelimitedText(ReadInputPath(f.path).text)) +
                QStringLiteral(": ") + QString::fromStdString(TabDelimitedText(f.cause)) +
                QLatin1Char('\n');
    return text;
}

} // namespace tavrin
