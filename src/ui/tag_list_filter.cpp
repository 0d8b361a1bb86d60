// SPDX-License-Identifier: GPL-3.0-or-later
// The filter state of a tag list page: the full row order behind the shown rows, the
// files kept focused and selected, and the texts a filter reads.
#include "ui/tag_list_page.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QScopedValueRollback>
#include <QTimer>
#include <algorithm>

namespace tavrin {

void CTagListPage::followRowChanges() {
    std::vector<int>& rows = cat_.rows(list_);
    if (allRows_.empty() && shownRows_.empty()) {
        // A load: the new files are filtered.
        allRows_ = rows;
        textsStale_ = true;
        try {
            rows =
                matchingEntries(RowFilter::Parse(filterEdit_->text().toStdString(), cat_, list_));
        } catch (const FilterSyntaxError&) {
            // the box shows the error; the list shows every file
        }
        shownRows_ = rows;
        host_.filterChanged(*this, filterError_);
        return;
    }
    if (rows == shownRows_)
        return;
    // Rows that left the list (files moved to the trash) leave the full order; rows that came
    // back (an undo) join it.
    std::vector<char> now(cat_.refs.size(), 0), before(cat_.refs.size(), 0);
    auto mark = [](std::vector<char>& set, const std::vector<int>& from) {
        for (int i : from)
            if (i >= 0 && size_t(i) < set.size())
                set[size_t(i)] = 1;
    };
    mark(now, rows);
    mark(before, shownRows_);
    std::vector<int> all;
    std::vector<char> inAll(cat_.refs.size(), 0);
    for (int i : allRows_) {
        if (i < 0 || size_t(i) >= now.size() || (before[size_t(i)] && !now[size_t(i)]))
            continue;
        all.push_back(i);
        inAll[size_t(i)] = 1;
    }
    for (int i : rows)
        if (i >= 0 && size_t(i) < inAll.size() && !inAll[size_t(i)])
            all.push_back(i);
    allRows_ = std::move(all);
    shownRows_ = rows;
}

void CTagListPage::beginFilterTextsIfStale() {
    if (textsStale_ || filterTexts_.empty()) {
        filterTexts_.begin(cat_, list_);
        textsStale_ = false;
    }
}

std::vector<int> CTagListPage::matchingEntries(const RowFilter& filter) {
    beginFilterTextsIfStale();
    filterTexts_.buildSome(cat_, list_, cat_.refs.size()); // what the steps have not made yet
    std::vector<int> shown;
    for (int r : MatchingRows(filter, cat_, list_, &filterTexts_))
        shown.push_back(allRows_[size_t(r)]);
    return shown;
}

bool CTagListPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == filterEdit_ && event->type() == QEvent::FocusIn)
        textsTimer_->start();
    return QWidget::eventFilter(watched, event);
}

void CTagListPage::buildFilterTextsStep() {
    // Only over the full order (a filter already shown made its texts), and not while a load
    // or a batch changes the rows.
    if (!pageReady || filterActive_ || (!textsStale_ && filterTexts_.complete())) {
        textsTimer_->stop();
        return;
    }
    beginFilterTextsIfStale();
    QElapsedTimer spent;
    spent.start();
    while (!filterTexts_.buildSome(cat_, list_, 256))
        if (spent.elapsed() >= 8)
            return; // the rest at the next turn of the event loop
    textsTimer_->stop();
}

int CTagListPage::totalRows() const {
    return filterActive_ ? static_cast<int>(allRows_.size()) : cat_.rowCount(list_);
}

std::string CTagListPage::filterStatus() const {
    if (!filterActive_)
        return std::string();
    auto grouped = [](int n) {
        std::string digits = std::to_string(n), out;
        for (size_t i = 0; i < digits.size(); ++i) {
            if (i && (digits.size() - i) % 3 == 0)
                out += ',';
            out += digits[i];
        }
        return out;
    };
    return "Showing " + grouped(cat_.rowCount(list_)) + " of " + grouped(totalRows());
}

void CTagListPage::applyFilter() {
    if (!pageReady) {
        // A load or a batch is changing the rows: filter once it is done.
        if (!filterQueued_) {
            filterQueued_ = true;
            QTimer::singleShot(50, this, [this] {
                filterQueued_ = false;
                applyFilter();
            });
        }
        return;
    }
    const std::string text = filterEdit_->text().toStdString();
    RowFilter filter;
    try {
        filter = RowFilter::Parse(text, cat_, list_);
        filterError_.clear();
        filterEdit_->setStyleSheet(QString());
    } catch (const FilterSyntaxError& e) {
        // The list stays as it was while the expression is being typed.
        filterError_ = "Filter: " + std::string(e.what());
        filterEdit_->setStyleSheet(QStringLiteral("QLineEdit { color: #b00020; }"));
        host_.filterChanged(*this, filterError_);
        return;
    }
    saveEdits(); // the edited rows may leave the list
    // The focused and selected files that still match stay focused and selected; hidden by a
    // text typed on the way ("Titl" before "Title:a"), they come back when they match again.
    int focusedFile = keptFocusFile_;
    std::vector<int> selectedFiles = keptSelection_;
    if (focusedRow >= 0 && focusedRow < rowCount()) {
        focusedFile = cat_.indexOfRow(list_, focusedRow);
        selectedFiles = filesOfRows(selectedRows());
    }
    keptFocusFile_ = focusedFile;
    keptSelection_ = selectedFiles;
    {
        QScopedValueRollback<bool> quiet(pageReady, false);
        std::vector<int>& rows = cat_.rows(list_);
        if (filterActive_)
            rows = allRows_; // the full order again
        if (filter.matchesEverything()) {
            filterActive_ = false;
            allRows_.clear();
            shownRows_.clear();
        } else {
            allRows_ = rows;
            rows = matchingEntries(filter);
            shownRows_ = rows;
            filterActive_ = true;
        }
        view_->selectionModel()->clear();
        model_->setRowCount(cat_.rowCount(list_));
        focusedRow = -1;
        pathText.clear();
        pathEdit_->clear();
        // Rows of the files kept (filesOfRows sorted them); the keyboard focus stays in the box.
        QItemSelection keep;
        int focusRowNow = -1;
        for (int row = 0; row < rowCount(); ++row) {
            const int file = cat_.indexOfRow(list_, row);
            if (file == focusedFile)
                focusRowNow = row;
            if (std::binary_search(selectedFiles.begin(), selectedFiles.end(), file))
                keep.select(model_->index(row, 0), model_->index(row, model_->columnCount() - 1));
        }
        if (focusRowNow >= 0) {
            view_->selectionModel()->setCurrentIndex(model_->index(focusRowNow, colFileName),
                                                     QItemSelectionModel::NoUpdate);
            view_->selectionModel()->select(keep, QItemSelectionModel::Select);
            view_->scrollTo(model_->index(focusRowNow, colFileName));
            focusedRow = focusRowNow;
        }
    }
    ShowRow(focusedRow);
    host_.filterChanged(*this, filterError_);
}

} // namespace tavrin
