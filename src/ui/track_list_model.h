// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The table model of a list page: a virtual view of the catalogue. It stores no rows; each
// cell's text is asked from the catalogue (TrackCatalogue::cellText) when the view draws it.
// Every cell's tooltip is its full text (the view shows it when the cell is cut off).
#include <QAbstractTableModel>
#include <QColor>
#include <QPalette>
#include <functional>

#include "catalogue/track_catalogue.h"

namespace tavrin {

// The colours of a list: even rows, and rows of files without a tag of the list's version.
struct RowColours {
    QColor evenBackground{0xe7, 0xf5, 0xff};
    QColor evenText{0, 0, 0};
    QColor untaggedBackground{0xe8, 0xe8, 0xe8};
    QColor untaggedText{0xaf, 0x63, 0x50};
    QColor oddBackground{Qt::white};
    QColor oddText{Qt::black};
};

// The rows' colours of a dark palette, for colours left at their defaults: even rows the
// palette's alternate base, odd rows its base, untagged rows a shade between base and
// window with the untagged text colour lightened to stay readable.
RowColours PaletteRowColours(const QPalette& palette, const RowColours& defaults);
// True when a palette is dark (its base darker than its text).
bool IsDarkPalette(const QPalette& palette);

// A colour stored as 0x00BBGGRR (red in the low byte).
QColor ColourFromBgr(unsigned long bgr);

class CTrackListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    CTrackListModel(TrackCatalogue& cat, ListId list, QObject* parent = nullptr);

    // The number of rows the list shows (set after a load, refresh or deletion).
    void setRowCount(int rows);
    int shownRows() const { return rows_; }
    // Every cell may have changed (a sort, a rename): repaint without resetting the view.
    void refreshAll();
    void refreshRow(int row);
    void setColours(const RowColours& colours);
    const RowColours& colours() const { return colours_; }
    // The loaded folder: the FilePath column shows each path relative to it (the tooltip and
    // the catalogue keep the full path). Empty: full paths.
    void setRootFolder(const std::string& folder);
    const std::string& rootFolder() const { return root_; }
    // The FilePath text shown for a full path.
    std::string shownPath(const std::string& path) const;

    // Called when the user finishes editing a FileName cell; returns whether the new name
    // is accepted.
    std::function<bool(int row, const QString& text)> renameHandler;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // True when the row's file has no tag of the list's version (the TagInfo cell says "No").
    bool untagged(int row) const;

  private:
    TrackCatalogue& cat_;
    ListId list_;
    int rows_ = 0;
    RowColours colours_;
    std::string root_; // ends in '/' when set
};

} // namespace tavrin
