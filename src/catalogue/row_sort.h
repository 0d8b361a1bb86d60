// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Ordering and searching the rows of a list: the sort keys of the columns, the sort of a
// list's row order, and the find request behind type-ahead. Shared by the window and the
// command line so both order rows the same way.
#include <string_view>

#include "catalogue/track_catalogue.h"

namespace tavrin {

// Compares two texts without regard to letter case: the code points case-folded by the
// Unicode rules (FoldChar: one letter for one, every script), then compared by code point
// (bytes that are not valid UTF-8 compare as themselves). Returns <0, 0 or >0.
int CompareTextNoCase(std::string_view a, std::string_view b);

// The leading decimal integer of a text (white space, then an optional sign, then digits);
// an empty or non-numeric text counts as 0. Values beyond the range saturate.
long long LeadingNumber(std::string_view text);

// The same after every "," is removed (file sizes are shown with thousands separators).
long long LeadingNumberIgnoringCommas(std::string_view text);

// Compares the files at catalogue indices `a` and `b` by the sort key of `column` in `list`:
// -1, 0 or 1, negated when `ascending` is false. An index outside the catalogue, or a column
// outside the list, makes the two equal.
int CompareRows(const TrackCatalogue& cat, ListId list, int a, int b, int column, bool ascending);

// Sorts the row order of `list` by `column`; does nothing when the catalogue holds no files
// or the column is not one of the list's. Rows with equal keys keep their previous order.
void SortRows(TrackCatalogue& cat, ListId list, int column, bool ascending);

// The column a load sorts both lists by: FilePath (folder, then file name) when the loaded
// files lie in more than one folder, so each album stays together; FileName otherwise.
int LoadSortColumn(const TrackCatalogue& cat);

// How a find request matches a row's file name.
enum class FindMatch {
    wholeString, // the name or the full path equals the text; failing that, a prefix match
    prefix,      // the name begins with the text, letter case ignored
};

// The find request of a list (type-ahead): the first row from `start` to the last row, then
// from row 0 to `start` - 1, that matches `text`; -1 when none does. A `start` outside the
// rows starts at row 0.
int FindRow(const TrackCatalogue& cat, ListId list, int start, std::string_view text,
            FindMatch match);

} // namespace tavrin
