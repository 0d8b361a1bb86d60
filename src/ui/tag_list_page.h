// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A tag list page: one list of the catalogue's files (ID3v1.1 or ID3v2.x fields, MPEG
// properties, status) with the path box under it. The list is a virtual view of the
// catalogue; sorting reorders the list's row order in the catalogue, never the view.
// CId3v1ListDlg and CId3v2ListDlg are the two pages.
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/row_filter.h"
#include "catalogue/track_catalogue.h"
#include "journal/journal.h"
#include "ops/session.h"
#include "platform/notifier.h"
#include "ui/anchor_layout.h"
#include "ui/companion_views.h"
#include "ui/track_list_model.h"
#include "ui/track_table_view.h"

namespace tavrin {

class CMpegInfoDlg;
class CTagListPage;

// Command ids of the lists' context menu.
enum ListCommand : int {
    cmdListPlay = 32782,
    cmdListOpenLocation = 32790,
    cmdListEnqueue = 32793,
    cmdListSelectAll = 32794,
    cmdListInvertSelection = 32840,
    cmdListExport = 32795,
    cmdListWriteTags = 32786,
    cmdListRenameFiles = 32787,
    cmdListRemoveTags = 32788,
    cmdListRemoveNonId3 = 32803,
    cmdListCleanFilenames = 32789,
    cmdListCopyV1ToV2 = 32800,
    cmdListCopyV2ToV1 = 32802,
    cmdListSynchronize = 32801,
    cmdListDeleteFile = 32804,
    cmdListRefresh = 32792,
    cmdListPreferences = 32805,
    cmdListShowFrames = 33163,
};

// What a page asks of the main window.
class ListPageHost {
  public:
    virtual ~ListPageHost() = default;
    // Runs a command the page passes on unchanged (Write Tags, Delete File, Refresh List...).
    virtual void runListCommand(CTagListPage& page, int id) = 0;
    // Whether the command is built (items of operations not built yet are disabled).
    virtual bool listCommandAvailable(int id) const = 0;
    virtual Notifier& notifier() = 0;
    // The other list's page (the ID3v1.1 page for the ID3v2.x page and back).
    virtual CTagListPage* otherPage(const CTagListPage& page) = 0;
    // Export Data of a page's list.
    virtual void exportList(CTagListPage& page) = 0;
    // The page's filter changed what the list shows, or the expression is bad (`error`).
    virtual void filterChanged(CTagListPage& /*page*/, const std::string& /*error*/) {}
    // The session through which the page changes files itself (a tag-box edit saved on
    // leaving the file, a typed name); journalChanged() after each.
    virtual Session& session() = 0;
    virtual void journalChanged() {}
};

class CTagListPage : public QWidget {
    Q_OBJECT
  public:
    CTagListPage(TrackCatalogue& cat, ListId list, ListPageHost& host, QWidget* parent = nullptr);
    ~CTagListPage() override;

    ListId list() const { return list_; }
    TrackCatalogue& catalogue() { return cat_; }
    CTrackTableView* view() const { return view_; }
    CTrackListModel* model() const { return model_; }
    QLineEdit* pathBox() const { return pathEdit_; }
    // The filter box above the list and the button of its preset menu.
    QLineEdit* filterBox() const { return filterEdit_; }
    QToolButton* presetButton() const { return presetButton_; }

    // Page state.
    int sortColumn = -1;
    bool sortAscending = true;
    bool pageReady = true;
    int focusedRow = -1;
    std::string currentPath; // the row last right-clicked, double-clicked or played
    std::string pathText;    // the path box: full path of the focused row, as text

    // Links set by the main window.
    CMpegInfoDlg* mpegPanel = nullptr;
    TagBoxView* tagBox = nullptr;

    // Inserts the columns with their default widths (a quarter of the list's width as the
    // unit) and the default display order (FileName, Status, then the rest), then applies
    // a stored order (when it names every column once) and stored widths (column by column,
    // as many as given). Call once the page has its size.
    void setUpColumns(const std::vector<int>& storedOrder, const std::vector<int>& storedWidths);
    // The widths by column index (0 = hidden).
    std::vector<int> columnWidths() const;
    // A column of width 0 is hidden.
    void setColumnWidth(int column, int width);
    int columnWidth(int column) const;
    // The columns in display order.
    std::vector<int> displayOrder() const;

    // Rows.
    void setRowCount(int rows);
    int rowCount() const;
    std::string cell(int row, int column) const;
    // The real path of a row's file (the FilePath cell shows it as text); "" for no row.
    std::string pathOfRow(int row) const;
    void repaintList();

    // Sorting: by sortColumn / sortAscending (the catalogue's sort keys).
    void SortRows();
    // A header click on `column`, as the user does it: toggles or starts ascending, sorts,
    // and keeps the focused file focused.
    void sortByColumn(int column);
    // Sorts again by the current column and order (rows that came back, an undo's changes),
    // keeping the focused file focused.
    void resort();
    // Sorts by `column` in the given order (nothing when it is the order the rows have) and
    // scrolls the list to `scroll` (Refresh puts back the view the user had).
    void restoreSort(int column, bool ascending, int scroll);

    // Shows a row (-1: nothing) in the MPEG panel, the path box and the companion views. The
    // tag box shows the row's file, or, when the row is one of several selected rows, the
    // texts common to all selected files ("<keep>" where they differ). Edits the user typed
    // for other files are saved into those files first; an edit of the same files stays.
    virtual void ShowRow(int row);
    // Re-reads the row's file into its record (errors propagate).
    void RefreshRow(int row);
    // Renames the row's file to `name` in its folder; false (and the error in the row's
    // Status) when it fails.
    bool RenameInList(int row, const std::string& name);

    // Selection.
    std::vector<int> selectedRows() const; // in row order
    bool hasSelection() const;
    void selectAllItems();
    void invertSelection();
    void deselectAll();
    // Selects and focuses one row (or none), scrolls it into view, and gives the list the
    // keyboard focus, with notifications quiet; the row becomes focusedRow and is shown.
    void focusRow(int row, bool showIt = true);
    // The row of `path` in this list, or -1.
    int findRowByPath(const std::string& path) const;
    // Selects the rows of these files (and only them), focuses the first and shows it.
    void selectFiles(const std::vector<std::string>& paths);

    // Saves what the user typed into the tag box (the ID3v2.x page: and into the lyrics box)
    // into the file or files it was typed for, once; nothing when nothing was edited. Every
    // way of leaving the edited files runs it first (another row, a tab switch, a load,
    // closing the window).
    virtual void saveEdits();
    // The files the tag box shows (catalogue indices): none, the focused file, or every
    // selected file when the focused row is one of several selected rows.
    const std::vector<int>& tagBoxFiles() const { return boxFiles_; }

    // Starts the in-place editing of the focused file's name (Rename File without a format);
    // false when no row is focused.
    bool editFileName();

    // Per-file commands of the page.
    void play();
    void openFileLocation();
    void enqueue();
    void runCommand(int id);

    // The row colours.
    void setColours(const RowColours& colours) { model_->setColours(colours); }
    // The loaded folder (the FilePath column shows paths relative to it).
    void setRootFolder(const std::string& folder) { model_->setRootFolder(folder); }

    // The context menu (built once; its actions are enabled by the host's available commands).
    QMenu* contextMenu();
    void showContextMenu(const QPoint& globalPos);

    // Empties the list: no rows, no focused row, an empty path box.
    void emptyList();

    // The filter. The list shows the rows whose files match the filter box's expression: the
    // list's row order in the catalogue holds only them (so the selection, Select All and every
    // batch command see the shown rows only), the full order is kept here. A load filters the
    // new files; an edit or a batch leaves the shown rows as they are until the filter changes.
    // Filters again by the filter box's text (the box calls it as the user types).
    void applyFilter();
    // Whether a filter hides rows, the rows of the whole list, and the error of a bad
    // expression ("" when the box's expression is good).
    bool filtered() const { return filterActive_; }
    int totalRows() const;
    const std::string& filterError() const { return filterError_; }
    // "Showing 12 of 20,000"; "" without a filter.
    std::string filterStatus() const;
    // The files' texts changed (an edit, a batch): the filter reads them again next time.
    void filterTextsStale() { textsStale_ = true; }
    // Whether the filter's texts are made and current (a filter then reads no cell).
    bool filterTextsReady() const { return !textsStale_ && filterTexts_.complete(); }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    virtual void showCompanionViews(int row, const TagBoxTexts& texts);
    virtual void refreshRecord(int row);
    // Shows the texts in the tag box as ShowRow describes.
    void showInTagBox(const TagBoxTexts& texts);
    // An edit the page saves itself (on leaving the file): `write` runs for each of `paths`
    // that this list shows, by the session's batch loop, the whole recorded in the undo
    // journal as one batch named `operation` (a file whose record cannot be written is not
    // written); a failure goes into the row's Status as any batch puts it there.
    void saveEditIntoFiles(const std::string& operation, const std::vector<std::string>& paths,
                           const std::function<void(const std::string&)>& write);

    TrackCatalogue& cat_;
    ListId list_;
    ListPageHost& host_;

  private:
    void onCurrentRowChanged(const QModelIndex& current, const QModelIndex& previous);
    void onSelectionChanged();
    void onDoubleClicked(const QModelIndex& index);
    void onContextMenuRequested(const QPoint& pos);
    // The rows ShowRow(row) shows in the tag box: the selection when the row is one of
    // several selected rows, else the row alone (none for -1).
    std::vector<int> rowsToShow(int row) const;
    std::vector<int> filesOfRows(const std::vector<int>& rows) const;
    // Writes the tag box's edits into boxFiles_.
    void saveTagBoxEdits();

    // The shown rows were changed by someone else (a load, a deletion, an undo): the full
    // order follows.
    void followRowChanges();
    // The entries of the full order (the list's rows while it is called) that match.
    std::vector<int> matchingEntries(const RowFilter& filter);
    // One step of making the filter's texts while the filter box has the focus and nothing is
    // typed yet (a few milliseconds, so the window keeps answering); the timer runs the next.
    void buildFilterTextsStep();
    // Starts the filter's texts again when the files' texts changed since they were begun.
    void beginFilterTextsIfStale();

    CTrackListModel* model_;
    CTrackTableView* view_;
    QLineEdit* pathEdit_;
    QLineEdit* filterEdit_;
    QToolButton* presetButton_;
    bool filterActive_ = false;
    std::vector<int> allRows_;   // the list's full row order while a filter is active
    std::vector<int> shownRows_; // the rows the filter left (to see who changed them since)
    // The file focused (and those selected) when the filter last changed, kept while the
    // filter hides them and until the user focuses or selects anew.
    int keptFocusFile_ = -1;
    std::vector<int> keptSelection_;
    FilterTexts filterTexts_;
    bool textsStale_ = true;
    bool filterQueued_ = false;    // a filter waits for the page to be ready
    QTimer* textsTimer_ = nullptr; // runs buildFilterTextsStep
    int filterRowHeight_ = 0;      // the height of the filter row above the list
    std::string filterError_;
    CAnchorLayout layout_;
    QMenu* menu_ = nullptr;
    // The files the tag box shows, and those ShowRow last asked it to show.
    std::vector<int> boxFiles_;
    std::vector<int> shownFiles_;
};

} // namespace tavrin
