// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/track_list_model.h"

#include "ops/export_list.h"
#include "platform/codepage.h"

namespace tavrin {

// For example 0x00FFF5E7 gives red 0xE7, green 0xF5 and blue 0xFF.
QColor ColourFromBgr(unsigned long bgr) {
    return QColor(static_cast<int>(bgr & 0xff), static_cast<int>((bgr >> 8) & 0xff),
                  static_cast<int>((bgr >> 16) & 0xff));
}

CTrackListModel::CTrackListModel(TrackCatalogue& cat, ListId list, QObject* parent)
    : QAbstractTableModel(parent), cat_(cat), list_(list) {}

// The count is limited to what the catalogue holds: with 5 rows there, asking for 8 gives 5 and
// asking for -1 gives 0.
void CTrackListModel::setRowCount(int rows) {
    int available = cat_.rowCount(list_);
    if (rows > available)
        rows = available;
    if (rows < 0)
        rows = 0;
    // rows_ must change between the two reset calls, so that attached views drop their old indexes
    // before they read the new count.
    beginResetModel();
    rows_ = rows;
    endResetModel();
}

void CTrackListModel::refreshAll() {
    if (rows_ > 0)
        emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
}

void CTrackListModel::refreshRow(int row) {
    if (row >= 0 && row < rows_)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

bool IsDarkPalette(const QPalette& palette) {
    return palette.color(QPalette::Base).lightness() < palette.color(QPalette::Text).lightness();
}

RowColours PaletteRowColours(const QPalette& palette, const RowColours& defaults) {
    RowColours c = defaults;
    c.oddBackground = palette.color(QPalette::Base);
    c.oddText = palette.color(QPalette::Text);
    c.evenBackground = palette.color(QPalette::AlternateBase);
    if (c.evenBackground == c.oddBackground)
        c.evenBackground = c.oddBackground.lighter(120);
    c.evenText = c.oddText;
    const QColor base = palette.color(QPalette::Base), window = palette.color(QPalette::Window);
    c.untaggedBackground =
        QColor((base.red() + window.red()) / 2, (base.green() + window.green()) / 2,
               (base.blue() + window.blue()) / 2);
    if (c.untaggedBackground == c.oddBackground)
        c.untaggedBackground = c.oddBackground.darker(130);
    c.untaggedText = defaults.untaggedText.lighter(170);
    return c;
}

void CTrackListModel::setColours(const RowColours& colours) {
    colours_ = colours;
    refreshAll();
}

void CTrackListModel::setRootFolder(const std::string& folder) {
    root_ = ReadInputPath(folder).text; // compared with the FilePath cells' texts
    if (!root_.empty() && root_.back() != '/')
        root_ += '/';
    refreshAll();
}

std::string CTrackListModel::shownPath(const std::string& path) const {
    // The path must be longer than the root, so the result is never empty.
    if (!root_.empty() && path.size() > root_.size() && path.compare(0, root_.size(), root_) == 0)
        return path.substr(root_.size());
    return path; // a file outside the loaded folder (moved by a rename) shows its full path
}

int CTrackListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int CTrackListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : cat_.columnCount(list_);
}

bool CTrackListModel::untagged(int row) const {
    if (row < 0 || row >= rows_ || row >= cat_.rowCount(list_))
        return false;
    // The tag records are looked up by this index, not by the shown row. A negative one is refused
    // before the cast to size_t could make it huge.
    int i = cat_.indexOfRow(list_, row);
    if (list_ == ListId::v1)
        return i >= 0 && static_cast<size_t>(i) < cat_.v1Tags.size() && cat_.v1Tags[i].noTag != 0;
    return i >= 0 && static_cast<size_t>(i) < cat_.v2Tags.size() && cat_.v2Tags[i].noTag != 0;
}

QVariant CTrackListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_ || index.row() >= cat_.rowCount(list_))
        return {};
    int row = index.row();
    switch (role) {
    case Qt::DisplayRole: {
        const int column = index.column();
        if (column == colFilePath)
            return QString::fromStdString(
                TabDelimitedText(shownPath(cat_.cellText(list_, row, colFilePath))));
        // A name or a Status naming a path keeps to its one line (a line break becomes a space).
        if (column == colFileName || column == (list_ == ListId::v1 ? colV1Status : colV2Status))
            return QString::fromStdString(TabDelimitedText(cat_.cellText(list_, row, column)));
        return QString::fromStdString(cat_.cellText(list_, row, column));
    }
    case Qt::EditRole:
    case Qt::ToolTipRole:
        return QString::fromStdString(cat_.cellText(list_, row, index.column()));
    case Qt::BackgroundRole:
        if (untagged(row))
            return colours_.untaggedBackground;
        return row % 2 == 0 ? colours_.evenBackground : colours_.oddBackground;
    case Qt::ForegroundRole:
        if (untagged(row))
            return colours_.untaggedText;
        return row % 2 == 0 ? colours_.evenText : colours_.oddText;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant CTrackListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < columnCount())
        return QString::fromStdString(cat_.columnName(list_, section));
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags CTrackListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == colFileName)
        f |= Qt::ItemIsEditable;
    return f;
}

bool CTrackListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.column() != colFileName || !renameHandler)
        return false;
    bool ok = renameHandler(index.row(), value.toString());
    // The row is repainted after a refusal too, so the cell shows the catalogue's text again.
    refreshRow(index.row());
    return ok;
}

} // namespace tavrin
