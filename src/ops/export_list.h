#pragma once
// Export Data: the selected rows of one list as a tab-delimited UTF-8 text file. The first
// line holds the names of the export columns, each following line the cell texts of one
// selected row (top to bottom as the list shows them); every value in double quotes, values
// separated by a tab, lines ended by CR LF, nothing after the last line end.
#include <string>
#include <vector>

#include "catalogue/track_catalogue.h"
#include "platform/notifier.h"

namespace tavrin {

// The message shown when an operation finds no selected row.
inline constexpr const char* kNoItemsSelected = "No items were selected!\n";

// The line of `row` (row -1: the header of column names) with its CR LF; "" when `columns`
// is empty. Values are written as they are (not escaped); no tab follows the last value.
std::string ExportLine(const TrackCatalogue& cat, ListId list, const std::vector<int>& columns,
                       int row);

// The whole text: the header, then the selected rows in screen order (`selectedRows` may be
// in any order and hold duplicates). "" when `columns` is empty.
std::string ExportText(const TrackCatalogue& cat, ListId list, const std::vector<int>& columns,
                       const std::vector<int>& selectedRows);

// The export columns of a list as the catalogue holds them.
const std::vector<int>& ExportColumns(const TrackCatalogue& cat, ListId list);

enum class ExportOutcome { written, noSelection, noColumns, notTxt, failed };

// Steps of Export Data after the file was chosen: no selected row shows "No items were
// selected!\n"; no export columns writes nothing; when `requireTxt` (the window's command) a
// path that does not end in ".txt" (any letter case) writes nothing and shows nothing. The
// file is replaced in one step (a failure leaves an existing file as it was); a failure is
// shown through `notifier` with the file's name and the system's message.
ExportOutcome ExportToFile(const TrackCatalogue& cat, ListId list,
                           const std::vector<int>& selectedRows, const std::string& path,
                           bool requireTxt, Notifier& notifier);

// The default file names of the save dialog.
inline constexpr const char* kV1ExportFileName = "Mp3 ID3v1.1 List";
inline constexpr const char* kV2ExportFileName = "Mp3 ID3v2.x List";

} // namespace tavrin
