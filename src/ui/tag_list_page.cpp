// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/tag_list_page.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <optional>

#include "catalogue/file_kind.h"
#include "catalogue/folder_scan.h"
#include "catalogue/row_sort.h"
#include "ops/file_commands.h"
#include "ops/write_tags.h"
#include "platform/codepage.h"
#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "platform/path.h"
#include "ui/desktop_shell.h"
#include "ui/dialog_units.h"
#include "ui/mpeg_info_dlg.h"

namespace tavrin {

namespace {

const char* const kNoSelection = "No items were selected!\n";

} // namespace

// ---------------------------------------------------------------------------------------
// CTagListPage

CTagListPage::CTagListPage(TrackCatalogue& cat, ListId list, ListPageHost& host, QWidget* parent)
    : QWidget(parent), cat_(cat), list_(list), host_(host) {
    model_ = new CTrackListModel(cat_, list_, this);
    model_->renameHandler = [this](int row, const QString& text) {
        return RenameInList(row, text.toStdString());
    };
    view_ = new CTrackTableView(*this, this);
    view_->setObjectName(list == ListId::v1 ? QStringLiteral("1063") : QStringLiteral("1064"));
    view_->setAccessibleName(list == ListId::v1 ? tr("ID3v1.1 list") : tr("ID3v2.x list"));
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setShowGrid(true);
    view_->setWordWrap(false);
    view_->setTextElideMode(Qt::ElideRight);
    // The second click is handled by the view itself (CTrackTableView::edit); EditKeyPressed
    // and the Rename command open the editor at once.
    view_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    view_->setTabKeyNavigation(false); // Tab leaves the list instead of walking its cells
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 4);
    QHeaderView* header = view_->horizontalHeader();
    header->setSectionsMovable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(0);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSortIndicatorShown(false);
    header->setSectionsClickable(true);

    pathEdit_ = new QLineEdit(this);
    pathEdit_->setObjectName(QStringLiteral("1008"));
    pathEdit_->setAccessibleName(tr("Path of the focused file"));
    pathEdit_->setReadOnly(true);
    pathEdit_->setMaxLength(1024);

    filterEdit_ = new QLineEdit(this);
    filterEdit_->setObjectName(QStringLiteral("filter"));
    filterEdit_->setAccessibleName(tr("Filter"));
    filterEdit_->setClearButtonEnabled(true);
    filterEdit_->setPlaceholderText(
        tr("Filter: words, Field:text, Field:=text, Field:\"\", -term, has:picture..."));
    filterEdit_->setToolTip(
        tr("Shows the files that match every word: text (any column), Field:text (a column by "
           "its header name), Field:=text (the whole text), Field:\"\" (empty), -term (not); "
           "quotes around texts with spaces"));
    connect(filterEdit_, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    // The texts a filter reads are made while the user gets ready to type, not at the first
    // typed character (a list of 100,000 files takes a noticeable moment).
    filterEdit_->installEventFilter(this);
    textsTimer_ = new QTimer(this);
    textsTimer_->setInterval(0);
    connect(textsTimer_, &QTimer::timeout, this, [this] { buildFilterTextsStep(); });
    presetButton_ = new QToolButton(this);
    presetButton_->setObjectName(QStringLiteral("filterPresets"));
    presetButton_->setText(tr("Presets"));
    presetButton_->setPopupMode(QToolButton::InstantPopup);
    QMenu* presets = new QMenu(presetButton_);
    struct Preset {
        const char* text;
        const char* expression;
    };
    static const Preset kPresets[] = {
        {"Has ID3v1.1 Tag", "has:v1"},
        {"No ID3v1.1 Tag", "-has:v1"},
        {"Has ID3v2.x Tag", "has:v2"},
        {"No ID3v2.x Tag", "-has:v2"},
        {"ID3v2.3", "version:2.3"},
        {"ID3v2.4", "version:2.4"},
        {"Has Lyrics", "has:lyrics"},
        {"Has Picture", "has:picture"},
        {"No Picture", "-has:picture"},
        {"Has ReplayGain", "has:replaygain"},
        {"No ReplayGain", "-has:replaygain"},
        {"Empty Album", "Album:\"\""},
        {"ID3v1.1 and ID3v2.x Differ", "v1!=v2"},
        {"Errors", "status:error"},
        {"Stream Problems", "stream:problem"},
        {"MP3 Files", "format:mp3"},
        {"Other Formats", "-format:mp3"},
    };
    for (const Preset& p : kPresets) {
        QAction* a = presets->addAction(tr(p.text));
        const QString expression = QString::fromUtf8(p.expression);
        a->setData(expression);
        connect(a, &QAction::triggered, this,
                [this, expression] { filterEdit_->setText(expression); });
    }
    presets->addSeparator();
    connect(presets->addAction(tr("Show All")), &QAction::triggered, this,
            [this] { filterEdit_->clear(); });
    presetButton_->setMenu(presets);

    connect(header, &QHeaderView::sectionClicked, this, [this](int logical) {
        if (QApplication::mouseButtons() & ~Qt::LeftButton)
            return; // only a left click sorts
        if (!pageReady)
            return; // a load or another command is rearranging the rows
        sortByColumn(logical);
    });
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &CTagListPage::onCurrentRowChanged);
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CTagListPage::onSelectionChanged);
    connect(view_, &QAbstractItemView::doubleClicked, this, &CTagListPage::onDoubleClicked);
    connect(view_, &QWidget::customContextMenuRequested, this,
            &CTagListPage::onContextMenuRequested);
}

CTagListPage::~CTagListPage() = default;

void CTagListPage::setUpColumns(const std::vector<int>& storedOrder,
                                const std::vector<int>& storedWidths) {
    // Place the list over the page and the path box under it.
    DialogUnits du(font());
    int margin = du.x(2);
    int pathHeight = std::max(du.y(12), pathEdit_->sizeHint().height());
    int w = width(), h = height();
    // The filter box and its preset button above the list.
    const int filterHeight = std::max(pathHeight, presetButton_->sizeHint().height());
    filterRowHeight_ = filterHeight;
    const int presetWidth = presetButton_->sizeHint().width();
    filterEdit_->setGeometry(margin, margin, std::max(0, w - 3 * margin - presetWidth),
                             filterHeight);
    presetButton_->setGeometry(w - margin - presetWidth, margin, presetWidth, filterHeight);
    const int top = 2 * margin + filterHeight;
    view_->setGeometry(margin, top, std::max(0, w - 2 * margin),
                       std::max(0, h - pathHeight - 2 * margin - top));
    pathEdit_->setGeometry(margin, h - pathHeight - margin, std::max(0, w - 2 * margin),
                           pathHeight);
    layout_.attach(this);
    layout_.add(filterEdit_, CAnchorLayout::stretchX);
    layout_.add(presetButton_, CAnchorLayout::moveX);
    layout_.add(view_, CAnchorLayout::stretchX + CAnchorLayout::stretchY);
    layout_.add(pathEdit_, CAnchorLayout::moveY + CAnchorLayout::stretchX);

    // Default widths from the list's client width.
    int client = view_->width() - 2 * view_->frameWidth();
    int q = client / 4;
    const int n = cat_.columnCount(list_);
    std::vector<int> widths(n, q / 4);
    widths[colFileName] = 2 * q;
    widths[colTitle] = q;
    widths[colArtist] = q;
    widths[colAlbum] = q;
    widths[colYear] = q / 4;
    widths[colComment] = q;
    widths[colTrack] = q / 4;
    widths[colGenre] = q / 2;
    widths[colFilePath] = q / 2;
    widths[colTagInfo] = q / 2;
    widths[colFileSize] = q / 2;
    widths[colHeaderPosition] = q / 3;
    widths[colLength] = q / 3;
    widths[colMpegVersion] = (2 * q) / 3;
    widths[colBitrate] = q / 2;
    widths[colFrequency] = q / 3;
    widths[colMode] = q / 2;
    widths[colFrames] = q / 3;
    if (list_ == ListId::v1) {
        widths[colV1Status] = q / 3;
        widths[colV1AudioHash] = 0; // shown when wanted (Show/Hide Columns)
    } else {
        widths[colAudioHash] = 0;
        widths[colV2Status] = q / 3;
        // The added ID3v2 fields are there to be shown when wanted (Show/Hide Columns).
        for (TagField f : ExtraFields())
            widths[size_t(FieldInfo(f).column)] = 0;
        widths[colTrackGain] = widths[colAlbumGain] = 0;
    }
    for (int c = 0; c < n; ++c)
        setColumnWidth(c, widths[c]);

    // Default order: FileName, Status, then the others.
    QHeaderView* header = view_->horizontalHeader();
    const int status = list_ == ListId::v1 ? colV1Status : colV2Status;
    header->moveSection(header->visualIndex(status), 1);

    // A stored order replaces it when it names every column once.
    std::vector<int> order = storedOrder;
    if (static_cast<int>(order.size()) >= n) {
        order.resize(n);
        std::vector<bool> seen(n, false);
        bool valid = true;
        for (int c : order) {
            if (c < 0 || c >= n || seen[c]) {
                valid = false;
                break;
            }
            seen[c] = true;
        }
        if (valid)
            for (int v = 0; v < n; ++v)
                header->moveSection(header->visualIndex(order[v]), v);
    }
    // Stored widths, column by column, up to the first missing entry.
    for (int c = 0; c < n && c < static_cast<int>(storedWidths.size()); ++c)
        setColumnWidth(c, std::max(0, storedWidths[c]));
}

// Zero or less hides the column, and columnWidth reports a hidden column as 0. Widths read with
// columnWidths can thus be given back to setUpColumns with hidden columns still hidden.
void CTagListPage::setColumnWidth(int column, int width) {
    QHeaderView* header = view_->horizontalHeader();
    if (width <= 0) {
        header->setSectionHidden(column, true);
    } else {
        header->setSectionHidden(column, false);
        header->resizeSection(column, width);
    }
}

int CTagListPage::columnWidth(int column) const {
    QHeaderView* header = view_->horizontalHeader();
    return header->isSectionHidden(column) ? 0 : header->sectionSize(column);
}

// Lists logical column numbers by their position on screen, the form that setUpColumns takes as
// its stored order.
std::vector<int> CTagListPage::displayOrder() const {
    QHeaderView* header = view_->horizontalHeader();
    std::vector<int> order;
    for (int v = 0; v < header->count(); ++v)
        order.push_back(header->logicalIndex(v));
    return order;
}

// Ordered by logical column, unlike displayOrder, so moving a column does not shift the stored
// widths.
std::vector<int> CTagListPage::columnWidths() const {
    std::vector<int> out;
    for (int c = 0; c < cat_.columnCount(list_); ++c)
        out.push_back(columnWidth(c));
    return out;
}

namespace {

// No current row. Through the view, not only its selection model: a list without a current
// row that gets the keyboard (a tab switch, Tab, the window active again) would otherwise make
// its first row current and show that file, with no row selected.
void ForgetCurrentRow(QAbstractItemView* view) {
    view->setCurrentIndex(QModelIndex());
}

} // namespace

void CTagListPage::setRowCount(int rows) {
    QScopedValueRollback<bool> quiet(pageReady, false);
    if (filterActive_)
        followRowChanges();
    textsStale_ = true;
    model_->setRowCount(rows);
    ForgetCurrentRow(view_);
}

// The model's count is the limit for rows in this page. emptyList sets it to zero without touching
// the catalogue, so the two can differ for a while.
int CTagListPage::rowCount() const {
    return model_->shownRows();
}

// Rows outside the list, including -1, give an empty text. ShowRow relies on this to blank the
// path and the MPEG panel.
std::string CTagListPage::cell(int row, int column) const {
    if (row < 0 || row >= rowCount())
        return {};
    return cat_.cellText(list_, row, column);
}

std::string CTagListPage::pathOfRow(int row) const {
    if (row < 0 || row >= rowCount())
        return {};
    return cat_.refs[size_t(cat_.indexOfRow(list_, row))].path;
}

// Callers may have changed any text in the list, so the filter's texts are marked for rebuilding
// too.
void CTagListPage::repaintList() {
    textsStale_ = true;
    model_->refreshAll();
    view_->viewport()->update();
}

void CTagListPage::emptyList() {
    QScopedValueRollback<bool> quiet(pageReady, false);
    model_->setRowCount(0);
    pathText.clear();
    pathEdit_->clear();
    focusedRow = -1;
    boxFiles_.clear();
    shownFiles_.clear();
    keptFocusFile_ = -1;
    keptSelection_.clear();
    // A new load: its files are filtered when they are shown (followRowChanges).
    allRows_.clear();
    shownRows_.clear();
    textsStale_ = true;
}

void CTagListPage::SortRows() {
    if (cat_.count <= 0)
        return;
    if (!filterActive_ || allRows_.empty()) {
        tavrin::SortRows(cat_, list_, sortColumn, sortAscending);
        return;
    }
    // The full order is sorted; the shown rows stay the same files, in the new order.
    std::vector<int>& rows = cat_.rows(list_);
    // One flag per catalogue file remembers which files are shown before the rows are replaced by
    // the full order.
    std::vector<char> shown(cat_.refs.size(), 0);
    for (int i : rows)
        if (i >= 0 && size_t(i) < shown.size())
            shown[size_t(i)] = 1;
    // The sort function works on the catalogue's row list, so the full order is put there for the
    // sort and the shown files are picked out again. If {0, 1, 2, 3} sorts to {3, 2, 1, 0} and
    // files 1 and 3 were shown, the rows become {3, 1}.
    rows = allRows_;
    tavrin::SortRows(cat_, list_, sortColumn, sortAscending);
    allRows_ = rows;
    std::vector<int> kept;
    for (int i : allRows_)
        if (i >= 0 && size_t(i) < shown.size() && shown[size_t(i)])
            kept.push_back(i);
    rows = kept;
    // Kept equal to the catalogue's rows, so that followRowChanges does not take the new order for
    // files leaving or joining.
    shownRows_ = rows;
}

void CTagListPage::sortByColumn(int column) {
    if (column == sortColumn)
        sortAscending = !sortAscending;
    else
        sortAscending = true;
    sortColumn = column;
    view_->horizontalHeader()->setSortIndicatorShown(true);
    view_->horizontalHeader()->setSortIndicator(column, sortAscending ? Qt::AscendingOrder
                                                                      : Qt::DescendingOrder);
    resort();
}

void CTagListPage::resort() {
    QScopedValueRollback<bool> quiet(pageReady, false);
    std::string rememberedPath = pathOfRow(focusedRow);
    SortRows();
    // A sort changes no text, but texts still being made follow the old row order.
    const bool stale = textsStale_ || !filterTexts_.complete();
    repaintList();
    textsStale_ = stale;
    int found = rememberedPath.empty() ? -1 : findRowByPath(rememberedPath);
    focusRow(found, false);
    ShowRow(focusedRow);
}

void CTagListPage::restoreSort(int column, bool ascending, int scroll) {
    if (column >= 0 && column < cat_.columnCount(list_) &&
        (column != sortColumn || ascending != sortAscending)) {
        sortColumn = column;
        sortAscending = ascending;
        SortRows();
        view_->horizontalHeader()->setSortIndicatorShown(true);
        view_->horizontalHeader()->setSortIndicator(column, ascending ? Qt::AscendingOrder
                                                                      : Qt::DescendingOrder);
        repaintList();
    }
    view_->setScrollPosition(scroll);
}

int CTagListPage::findRowByPath(const std::string& path) const {
    int row = FindRowByPath(cat_, list_, path);
    return row < rowCount() ? row : -1;
}

void CTagListPage::focusRow(int row, bool showIt) {
    {
        QScopedValueRollback<bool> quiet(pageReady, false);
        QItemSelectionModel* sel = view_->selectionModel();
        sel->clearSelection();
        if (row >= 0 && row < rowCount()) {
            QModelIndex index = model_->index(row, 0);
            sel->setCurrentIndex(index,
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            view_->scrollTo(index);
        } else {
            ForgetCurrentRow(view_);
            row = -1;
        }
        if (isVisible())
            view_->setFocus();
        focusedRow = row;
        pathText = cell(row, colFilePath);
    }
    if (showIt)
        ShowRow(row);
}

void CTagListPage::selectFiles(const std::vector<std::string>& paths) {
    std::vector<int> rows;
    for (const std::string& path : paths)
        if (int row = findRowByPath(path); row >= 0)
            rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    if (rows.empty()) {
        focusRow(-1);
        return;
    }
    focusRow(rows.front(), false);
    {
        QScopedValueRollback<bool> quiet(pageReady, false);
        QItemSelection selection;
        for (int row : rows)
            selection.select(model_->index(row, 0), model_->index(row, 0));
        view_->selectionModel()->select(selection,
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    ShowRow(focusedRow);
}

// Several rows are returned only when the given row is one of them. With rows 2, 5 and 7 selected,
// row 5 gives {2, 5, 7}, while row 4 gives {4}. The binary search depends on selectedRows being
// sorted.
std::vector<int> CTagListPage::rowsToShow(int row) const {
    if (row < 0 || row >= rowCount())
        return {};
    std::vector<int> selected = selectedRows();
    if (selected.size() > 1 && std::binary_search(selected.begin(), selected.end(), row))
        return selected;
    return {row};
}

// Sorting makes two results comparable as sets: the same files give the same list however the rows
// are ordered.
std::vector<int> CTagListPage::filesOfRows(const std::vector<int>& rows) const {
    std::vector<int> files;
    files.reserve(rows.size());
    for (int row : rows)
        files.push_back(cat_.indexOfRow(list_, row));
    std::sort(files.begin(), files.end());
    return files;
}

void CTagListPage::ShowRow(int row) {
    if (row >= rowCount())
        row = -1;
    if (tagBox)
        tagBox->takeControls();
    const std::vector<int> rows = rowsToShow(row);
    TagBoxTexts texts;
    if (rows.size() > 1) {
        CommonFieldTexts common = CommonTextsOfRows(cat_, list_, rows);
        for (TagField f : kAllFieldOrder)
            texts.texts[f] = common.text[static_cast<size_t>(f)];
        texts.keep = common.differ;
    } else if (row >= 0) {
        for (TagField f : kAllFieldOrder)
            if (!IsExtraField(f) || list_ == ListId::v2)
                texts.texts[f] = cell(row, FieldInfo(f).column);
        texts.texts[TagField::genre] = cat_.editText(list_, row, colGenre); // as stored: "(13)"
    }
    shownFiles_ = filesOfRows(rows);
    pathText = cell(row, colFilePath);
    if (mpegPanel) {
        mpegPanel->fileSize = QString::fromStdString(cell(row, colFileSize));
        mpegPanel->length = QString::fromStdString(cell(row, colLength));
        mpegPanel->version = QString::fromStdString(cell(row, colMpegVersion));
        mpegPanel->bitrate = QString::fromStdString(cell(row, colBitrate));
        mpegPanel->frequency = QString::fromStdString(cell(row, colFrequency));
        mpegPanel->mode = QString::fromStdString(cell(row, colMode));
        mpegPanel->crc = QString::fromStdString(cell(row, colCrc));
        mpegPanel->copyright = QString::fromStdString(cell(row, colCopyright));
        mpegPanel->original = QString::fromStdString(cell(row, colOriginal));
        mpegPanel->emphasis = QString::fromStdString(cell(row, colEmphasis));
        mpegPanel->stream.clear();
        if (row >= 0 && row < rowCount()) {
            const auto& report = cat_.mpeg[size_t(cat_.indexOfRow(list_, row))].stream;
            if (report) {
                std::string text = "Stream: " + report->summary;
                for (const std::string& finding : report->findings)
                    text += "\n" + finding;
                mpegPanel->stream = QString::fromStdString(text);
            }
        }
        mpegPanel->updateData();
    }
    showCompanionViews(row, texts);
    pathEdit_->setText(QString::fromStdString(pathText));
}

void CTagListPage::showCompanionViews(int /*row*/, const TagBoxTexts& texts) {
    showInTagBox(texts);
}

// Without edits the new texts simply replace the old. With edits, the same files keep what was
// typed, and different files cause a save first. If file 8 was edited and file 3 is now shown, the
// edit goes into file 8 before the box takes the texts of file 3.
void CTagListPage::showInTagBox(const TagBoxTexts& texts) {
    if (!tagBox)
        return;
    if (tagBox->hasEdits()) {
        if (shownFiles_ == boxFiles_)
            return; // the user's edit of these same files stays in the box
        saveTagBoxEdits();
    }
    tagBox->showTexts(texts);
    // Changed only after the save, since saveTagBoxEdits takes the files to write from boxFiles_.
    boxFiles_ = shownFiles_;
}

void CTagListPage::refreshRecord(int row) {
    tavrin::RefreshRow(cat_, list_, row);
}

// Updates the catalogue's record before the model repaints the row. This can throw FileError, so
// saveIntoFile calls it inside a try block.
void CTagListPage::RefreshRow(int row) {
    if (row < 0 || row >= cat_.rowCount(list_))
        return;
    textsStale_ = true;
    refreshRecord(row);
    model_->refreshRow(row);
}

bool CTagListPage::RenameInList(int row, const std::string& name) {
    if (row < 0 || row >= rowCount() || name.empty())
        return false;
    CTagListPage* other = host_.otherPage(*this);
    std::string newPath;
    {
        QScopedValueRollback<bool> quiet(pageReady, false);
        std::optional<QScopedValueRollback<bool>> otherQuiet;
        if (other)
            otherQuiet.emplace(other->pageReady, false);
        // The file keeps its extension: a name typed without it would drop the file from the
        // list. The journal takes the rename, so undo takes it back.
        const int index = cat_.indexOfRow(list_, row);
        const std::string kept = NameKeepingExtension(cat_.refs[size_t(index)].name, name);
        host_.session().run(RenameOperation(kept, &newPath), list_, {row});
        host_.journalChanged();
    }
    if (other)
        other->repaintList();
    repaintList();
    if (newPath.empty())
        return false; // the row's Status says why; the old name stays
    if (row == focusedRow) {
        pathText = ReadInputPath(newPath).text;
        pathEdit_->setText(QString::fromStdString(pathText));
    }
    return true;
}

// Sorted because rowsToShow searches the result by halves and invertSelection takes its first
// entry as the topmost row.
std::vector<int> CTagListPage::selectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : view_->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool CTagListPage::hasSelection() const {
    return view_->selectionModel()->hasSelection();
}

void CTagListPage::selectAllItems() {
    if (rowCount() == 0)
        return;
    bool anySelected = hasSelection();
    {
        QScopedValueRollback<bool> quiet(pageReady, false);
        view_->selectionModel()->select(
            QItemSelection(model_->index(0, 0), model_->index(rowCount() - 1, 0)),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (!anySelected || focusedRow < 0) {
            focusedRow = 0;
            view_->selectionModel()->setCurrentIndex(model_->index(0, 0),
                                                     QItemSelectionModel::NoUpdate);
        }
    }
    // The box now shows what all files have in common.
    ShowRow(focusedRow);
}

void CTagListPage::invertSelection() {
    if (rowCount() > 0) {
        QScopedValueRollback<bool> quiet(pageReady, false);
        view_->selectionModel()->select(
            QItemSelection(model_->index(0, 0), model_->index(rowCount() - 1, 0)),
            QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
    }
    std::vector<int> rows = selectedRows();
    if (rows.empty()) {
        focusedRow = -1;
        ShowRow(-1);
    } else {
        {
            QScopedValueRollback<bool> quiet(pageReady, false);
            view_->selectionModel()->setCurrentIndex(model_->index(rows.front(), 0),
                                                     QItemSelectionModel::NoUpdate);
        }
        focusedRow = rows.front();
        ShowRow(focusedRow);
    }
}

void CTagListPage::deselectAll() {
    QScopedValueRollback<bool> quiet(pageReady, false);
    view_->selectionModel()->clearSelection();
}

void CTagListPage::saveEditIntoFiles(const std::string& operation,
                                     const std::vector<std::string>& paths,
                                     const std::function<void(const std::string&)>& write) {
    std::vector<int> rows;
    for (const std::string& path : paths)
        if (int row = findRowByPath(path); row >= 0) // not a file that left the list
            rows.push_back(row);
    if (rows.empty())
        return;
    host_.session().run(SaveEditOperation(operation, write), list_, rows);
    textsStale_ = true;
    model_->refreshAll();
    if (CTagListPage* other = host_.otherPage(*this)) {
        other->filterTextsStale();
        other->model()->refreshAll();
    }
    host_.journalChanged();
}

// Writes to the files the box was filled from, which need not be those selected now. Their indices
// are checked against the catalogue and turned into paths, since saveIntoFile looks files up by
// path. The box must keep its contents until this returns, because the texts are written straight
// from it.
void CTagListPage::saveTagBoxEdits() {
    // The check resets the box's marks: an edit is saved once.
    if (!tagBox || !tagBox->checkModified())
        return;
    std::vector<std::string> paths;
    for (int file : boxFiles_)
        if (file >= 0 && file < static_cast<int>(cat_.refs.size()))
            paths.push_back(cat_.refs[static_cast<size_t>(file)].path);
    saveEditIntoFiles("Edited Tags", paths,
                      [&](const std::string& path) { tagBox->writeTagsOfFile(path); });
}

// For callers that are about to change the rows without going through ShowRow first. It takes over
// the controls itself, as ShowRow does before its own save.
void CTagListPage::saveEdits() {
    if (!tagBox || !tagBox->hasEdits())
        return;
    tagBox->takeControls();
    saveTagBoxEdits();
}

// Opens the name cell of the focused row for editing and returns false when there is none. The
// finished text reaches RenameInList through the model's rename handler.
bool CTagListPage::editFileName() {
    if (focusedRow < 0 || focusedRow >= rowCount())
        return false;
    QModelIndex index = model_->index(focusedRow, colFileName);
    view_->scrollTo(index);
    view_->setFocus();
    view_->edit(index);
    return true;
}

void CTagListPage::onCurrentRowChanged(const QModelIndex& current, const QModelIndex&) {
    if (!pageReady)
        return;
    keptFocusFile_ = -1; // the user's own choice from here on
    keptSelection_.clear();
    focusedRow = current.isValid() ? current.row() : -1;
    ShowRow(focusedRow);
}

void CTagListPage::onSelectionChanged() {
    if (!pageReady)
        return;
    keptFocusFile_ = -1;
    keptSelection_.clear();
    // Nothing selected (a click on the blank area of the list): no file is shown. Otherwise
    // the box follows the selection (one file, or the texts common to several).
    QModelIndex current = view_->currentIndex();
    int row = hasSelection() && current.isValid() ? current.row() : -1;
    if (row == focusedRow && filesOfRows(rowsToShow(row)) == shownFiles_)
        return;
    focusedRow = row;
    ShowRow(row);
}

void CTagListPage::onDoubleClicked(const QModelIndex& index) {
    if (!index.isValid())
        return;
    currentPath = pathOfRow(index.row());
    if (!currentPath.empty())
        OpenWithDesktop(QUrl::fromLocalFile(QString::fromStdString(currentPath)));
}

// A right-click on a row makes it the focused one. On the blank area the menu still opens, with
// focus and currentPath unchanged. The position is relative to the viewport, hence the conversion
// through it.
void CTagListPage::onContextMenuRequested(const QPoint& pos) {
    QModelIndex index = view_->indexAt(pos);
    if (index.isValid()) {
        focusedRow = index.row();
        ShowRow(focusedRow);
        currentPath = pathOfRow(focusedRow);
    }
    showContextMenu(view_->viewport()->mapToGlobal(pos));
}

// Opens the focused file, even when several rows are selected; without a focused row nothing
// happens.
void CTagListPage::play() {
    currentPath = pathOfRow(focusedRow);
    if (!currentPath.empty())
        OpenWithDesktop(QUrl::fromLocalFile(QString::fromStdString(currentPath)));
}

void CTagListPage::openFileLocation() {
    std::vector<int> rows = selectedRows();
    if (rows.empty()) {
        host_.notifier().notify(kNoSelection, NoticeKind::plain);
        return;
    }
    QStringList paths;
    for (int row : rows) {
        std::string path = pathOfRow(row);
        if (!path.empty())
            paths << QString::fromStdString(path);
    }
    ShowInFileManager(paths);
}

void CTagListPage::enqueue() {
    std::vector<int> rows = selectedRows();
    if (rows.empty()) {
        host_.notifier().notify(kNoSelection, NoticeKind::plain);
        return;
    }
    QStringList paths;
    for (int row : rows) {
        std::string path = pathOfRow(row);
        if (!path.empty())
            paths << QString::fromStdString(path);
    }
    EnqueueInPlayer(paths);
}

// The common entry for menu items and the list's Delete keys. Commands that need just this page
// are carried out here, and the rest, such as deleting files or removing tags, go to the host
// along with the page they came from.
void CTagListPage::runCommand(int id) {
    switch (id) {
    case cmdListPlay:
        play();
        break;
    case cmdListOpenLocation:
        openFileLocation();
        break;
    case cmdListEnqueue:
        enqueue();
        break;
    case cmdListSelectAll:
        selectAllItems();
        break;
    case cmdListInvertSelection:
        invertSelection();
        break;
    case cmdListExport:
        host_.exportList(*this);
        break;
    default:
        host_.runListCommand(*this, id);
        break;
    }
}

// Built on first use and then reused; the page owns it as its parent. Id 0 marks a separator, so a
// command with that id could not appear in the table.
QMenu* CTagListPage::contextMenu() {
    if (menu_)
        return menu_;
    struct Item {
        int id; // 0 = separator
        const char* text;
    };
    // After "\t" the keys of the same command in the window, shown beside the item.
    static const Item items[] = {
        {cmdListPlay, "Play\tCtrl+Enter"},
        {cmdListOpenLocation, "Open File Location\tCtrl+L"},
        {0, nullptr},
        {cmdListWriteTags, "Write Tags\tF3"},
        {cmdListRenameFiles, "Rename Files\tF2"},
        {cmdListRemoveTags, "Remove Tags\tCtrl+Del"},
        {cmdListRemoveNonId3, "Remove All Non-ID3 Tags\tCtrl+Shift+Del"},
        {cmdListCleanFilenames, "Clean Filenames\tCtrl+N"},
        {0, nullptr},
        {cmdListCopyV1ToV2, "Copy ID3v1.1----> ID3v2.x\tF6"},
        {cmdListCopyV2ToV1, "Copy ID3v1.1<---- ID3v2.x\tF7"},
        {cmdListSynchronize, "Synchronize Tags\tF8"},
        {0, nullptr},
        {cmdListShowFrames, "Show All Frames..."},
        {0, nullptr},
        {cmdListDeleteFile, "Delete File\tDel"},
        {0, nullptr},
        {cmdListSelectAll, "Select All Items\tCtrl+A"},
        {cmdListInvertSelection, "Invert Selection\tCtrl+I"},
        {cmdListRefresh, "Refresh List\tF5"},
        {0, nullptr},
        {cmdListExport, "Export Data"},
        {0, nullptr},
        {cmdListPreferences, "Preferences...\tCtrl+,"},
    };
    menu_ = new QMenu(tr("File"), this);
    menu_->setObjectName(QStringLiteral("135"));
    for (const Item& item : items) {
        if (item.id == 0) {
            menu_->addSeparator();
            continue;
        }
        QAction* action = menu_->addAction(QString::fromUtf8(item.text));
        // The id is stored on the action so that showContextMenu can ask for its availability each
        // time the menu opens.
        action->setData(item.id);
        int id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { runCommand(id); });
    }
    return menu_;
}

void CTagListPage::showContextMenu(const QPoint& globalPos) {
    QMenu* menu = contextMenu();
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        int id = action->data().toInt();
        // These four depend on nothing but the page and stay enabled. The other items ask the
        // host, including Enqueue and Export Data, which runCommand handles itself.
        bool own = id == cmdListPlay || id == cmdListOpenLocation || id == cmdListSelectAll ||
                   id == cmdListInvertSelection;
        action->setEnabled(own || host_.listCommandAvailable(id));
    }
    // popup returns at once; the chosen command runs later through the action's triggered signal.
    menu->popup(globalPos);
}

void CTagListPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layout_.apply();
    if (layout_.anchorCount() == 0)
        return;
    // The list fills the page between the filter row and the path box, both whole, also when
    // the page is smaller than designed (a small screen, the splitter moved up); when that
    // leaves the list fewer than four rows, the filter row goes beside the path box.
    const int margin = view_->x();
    const int w = std::max(0, width() - 2 * margin);
    const int rowHeight = filterRowHeight_;
    const int pathTop = std::max(margin, height() - pathEdit_->height() - margin);
    const int presetWidth = presetButton_->width();
    const int top = 2 * margin + rowHeight;
    const bool compact = pathTop - margin - top < 4 * view_->verticalHeader()->defaultSectionSize();
    if (!compact) {
        filterEdit_->setGeometry(margin, margin, std::max(0, w - margin - presetWidth), rowHeight);
        presetButton_->setGeometry(margin + std::max(0, w - presetWidth), margin, presetWidth,
                                   rowHeight);
        view_->setGeometry(margin, top, w, std::max(0, pathTop - margin - top));
        pathEdit_->setGeometry(margin, pathTop, w, pathEdit_->height());
    } else {
        const int half = std::max(0, (w - margin) / 2);
        view_->setGeometry(margin, margin, w, std::max(0, pathTop - 2 * margin));
        pathEdit_->setGeometry(margin, pathTop, half, pathEdit_->height());
        const int filterLeft = 2 * margin + half;
        filterEdit_->setGeometry(filterLeft, pathTop,
                                 std::max(0, w + margin - filterLeft - margin - presetWidth),
                                 pathEdit_->height());
        presetButton_->setGeometry(margin + std::max(0, w - presetWidth), pathTop, presetWidth,
                                   pathEdit_->height());
    }
}

void CTagListPage::keyPressEvent(QKeyEvent* event) {
    // Esc in a page does nothing: it never reaches the main window's cancel action.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    // Catches Enter from the page's other widgets; the table deals with its own. Ctrl+Enter plays
    // the focused file, and plain Enter is accepted without effect so that it does not travel on
    // to the window.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if ((event->modifiers() & Qt::ControlModifier) != 0)
            play();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tavrin
