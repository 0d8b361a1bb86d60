// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/lyrics_dlg.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "platform/file_error.h"
#include "tags/id3v2_access.h"

namespace tavrin {

CLyricsDlg::CLyricsDlg(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CLyricsDlg"));
    edit_ = new QPlainTextEdit(this);
    edit_->setObjectName(QString::number(idLyricsEdit));
    edit_->setAccessibleName(tr("Lyrics"));
    edit_->setTabChangesFocus(true);
    edit_->setPlaceholderText(tr("Lyrics"));
    // The box stretches with the page.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(edit_);
}

const std::string& CLyricsDlg::takeText() {
    lyricsText = edit_->toPlainText().toStdString();
    return lyricsText;
}

bool CLyricsDlg::edited() const {
    return edit_->document()->isModified();
}

void CLyricsDlg::setText(const std::string& text) {
    lyricsText = text;
    edit_->setPlainText(QString::fromStdString(text));
    edit_->document()->setModified(false);
}

void CLyricsDlg::showFile(const std::string& path) {
    shownPath_ = path;
    std::string text;
    if (!path.empty()) {
        try {
            text = GetLyrics(path);
        } catch (const FileError&) {
            // A file that cannot be read shows no lyrics; its row says why when it is used.
        }
    }
    setText(text);
}

bool CLyricsDlg::saveIfEdited(const std::string& path) {
    takeText();
    if (!edited())
        return false;
    // The text belongs to the file it was typed for.
    const std::string target = shownPath_.empty() ? path : shownPath_;
    if (target.empty())
        return false;
    ApplyId3v2Changes(target, Id3v2Changes().setLyrics(lyricsText));
    edit_->document()->setModified(false);
    return true;
}

void CLyricsDlg::markSaved() {
    edit_->document()->setModified(false);
}

void CLyricsDlg::clearView() {
    shownPath_.clear();
    setText({});
}

QWidget* CLyricsDlg::firstField() {
    return edit_;
}

bool CLyricsDlg::ownsControl(QWidget* w) {
    return w == edit_;
}

void CLyricsDlg::keyPressEvent(QKeyEvent* event) {
    // Enter and Esc never leave the page (Enter in the box starts a new line).
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tavrin
