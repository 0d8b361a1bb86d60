// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_dlg.h"

// The format controls: the two "Use ... Format" check boxes, their drop-down lists, Format
// Options, and the tag-box fields a ticked format locks.

#include <QCheckBox>
#include <QComboBox>
#include <QTableView>

#include "format/format_parser.h"
#include "format/format_settings.h"
#include "ops/custom_format_ops.h"
#include "ui/format_prop_sheet.h"

namespace tavrin {

void CMainDlg::fillFormatControls() {
    auto fill = [](QComboBox* box, const std::vector<std::string>& list, int selection) {
        box->clear();
        for (const std::string& entry : list)
            box->addItem(QString::fromStdString(entry));
        // A stored selection outside the list leaves no entry chosen: with three entries, 0 to 2
        // are kept and 3 becomes -1.
        box->setCurrentIndex(selection >= 0 && selection < box->count() ? selection : -1);
    };
    fill(filenameFormats_, settings_.ffList, settings_.ffSelection);
    fill(directoryFormats_, settings_.dfList, settings_.dfSelection);
    // Overwrites the texts by which fields were locked, so a caller with locks in place has to
    // undo them first, as formatOptions does.
    activeFilenameFormat_ = settings_.filenameFormat;
    activeDirectoryFormat_ = settings_.dirFormat;
    useFilenameFormat_->setChecked(settings_.cfChk != 0);
    useDirectoryFormat_->setChecked(settings_.dfChk != 0);
    filenameFormats_->setEnabled(settings_.cfChk != 0);
    directoryFormats_->setEnabled(settings_.dfChk != 0);
}

std::vector<int> CMainDlg::formatFields(const std::string& format) const {
    static const std::map<std::string, int> formatFieldMap = {
        {"<Ignore>", 0}, {"<Artist>", 1},  {"<Title>", 2}, {"<Album>", 3},
        {"<Year>", 4},   {"<Comment>", 5}, {"<Track>", 6},
    };
    std::vector<int> fields;
    size_t pos = 0;
    // For a format of Artist, space, dash, space and Title, the names in angle brackets are found
    // at 0 to 7 and 11 to 17, and the result is {1, 2}. Ignore and unknown names add nothing, and
    // an opening bracket without a closing one ends the scan.
    while ((pos = format.find('<', pos)) != std::string::npos) {
        size_t end = format.find('>', pos);
        if (end == std::string::npos)
            break;
        auto it = formatFieldMap.find(format.substr(pos, end - pos + 1));
        if (it != formatFieldMap.end() && it->second != 0)
            fields.push_back(it->second);
        pos = end + 1;
    }
    return fields;
}

void CMainDlg::lockFormatFields(const std::string& format) {
    TagBoxView* box = tagBox(currentTab);
    if (!box)
        return;
    for (int field : formatFields(format))
        box->setFieldLocked(field, true);
}

void CMainDlg::unlockFormatFields(const std::string& format) {
    TagBoxView* box = tagBox(currentTab);
    if (!box)
        return;
    for (int field : formatFields(format))
        box->setFieldLocked(field, false);
}

void CMainDlg::applyFormatLocks(int tab, bool lock) {
    TagBoxView* box = tagBox(tab);
    bool useFilename = useFilenameFormat_->isChecked();
    bool useDirectory = useDirectoryFormat_->isChecked();
    if (!box || (!useFilename && !useDirectory))
        return;
    int saved = currentTab;
    // lockFormatFields and unlockFormatFields work on currentTab, so it is pointed at the given
    // tab for these calls and put back at the end.
    currentTab = tab;
    if (useFilename)
        lock ? lockFormatFields(activeFilenameFormat_) : unlockFormatFields(activeFilenameFormat_);
    if (useDirectory)
        lock ? lockFormatFields(activeDirectoryFormat_)
             : unlockFormatFields(activeDirectoryFormat_);
    box->tickAllFields(!lock);
    currentTab = saved;
}

void CMainDlg::onFormatUseClicked(bool on, QComboBox* formats, const std::string& active) {
    formats->setEnabled(on);
    // Unlocking may free a field that the other format still supplies. With Artist and Title in
    // the file-name format and Artist in a ticked directory format, switching the first off frees
    // 1 and 2, and relockFormatFields locks 1 again.
    if (!on) {
        unlockFormatFields(active);
        if (TagBoxView* box = tagBox(currentTab))
            box->tickAllFields(true);
    }
    relockFormatFields();
}

void CMainDlg::onFilenameFormatClicked() {
    onFormatUseClicked(useFilenameFormat_->isChecked(), filenameFormats_, activeFilenameFormat_);
}

void CMainDlg::onDirectoryFormatClicked() {
    onFormatUseClicked(useDirectoryFormat_->isChecked(), directoryFormats_, activeDirectoryFormat_);
}

void CMainDlg::onFilenameFormatChosen(int index) {
    // Only the parser's verdict is used; the parsed pattern is dropped on return.
    CFormatPattern parsed;
    chooseFormat(filenameFormats_, index, activeFilenameFormat_,
                 [&](const std::string& text) { return ParseFilenameFormat(text, *this, parsed); });
}

void CMainDlg::onDirectoryFormatChosen(int index) {
    CDirectoryFormat parsed;
    chooseFormat(directoryFormats_, index, activeDirectoryFormat_, [&](const std::string& text) {
        return ParseDirectoryFormat(text, *this, parsed);
    });
}

void CMainDlg::chooseFormat(QComboBox* list, int index, std::string& active,
                            const std::function<bool(const std::string&)>& parses) {
    if (index < 0)
        return;
    std::string text = list->itemText(index).toStdString();
    if (!parses(text)) {
        // Refused (the parser said why): the active format stays, and so does its entry.
        list->setCurrentIndex(list->findText(QString::fromStdString(active), Qt::MatchFixedString));
        return;
    }
    // Has to precede the assignment: the old text is what tells which fields it locked.
    unlockFormatFields(active);
    active = text;
    relockFormatFields();
}

// Adds locks but removes none; callers unlock the old format's fields beforehand.
void CMainDlg::relockFormatFields() {
    // The fields the ticked formats supply are locked, and a box under a format is unticked.
    if (useFilenameFormat_->isChecked())
        lockFormatFields(activeFilenameFormat_);
    if (useDirectoryFormat_->isChecked())
        lockFormatFields(activeDirectoryFormat_);
    if (useFilenameFormat_->isChecked() || useDirectoryFormat_->isChecked())
        if (TagBoxView* box = tagBox(currentTab))
            box->tickAllFields(false);
}

void CMainDlg::formatOptions() {
    storeWindowState();
    if (!RunFormatOptions(settings_, *this, this)) {
        // Cancel: the ticks and locks of the tag boxes stay as they are.
        currentPage()->view()->setFocus();
        return;
    }
    unlockFormatFields(activeFilenameFormat_);
    unlockFormatFields(activeDirectoryFormat_);
    fillFormatControls();
    if (useFilenameFormat_->isChecked())
        lockFormatFields(activeFilenameFormat_);
    if (useDirectoryFormat_->isChecked())
        lockFormatFields(activeDirectoryFormat_);
    if (useFilenameFormat_->isChecked() || useDirectoryFormat_->isChecked())
        if (TagBoxView* box = tagBox(currentTab))
            box->tickAllFields(false);
    currentPage()->view()->setFocus();
}

FormatUse CMainDlg::formatUse() {
    // The answer is built from settings_, so the window's state is stored there first.
    storeWindowState();
    return FormatUseFromSettings(settings_, *this);
}

} // namespace tavrin
