// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ShowPreferences: the preferences window over the main window's values.
#include <memory>
#include <string>
#include <vector>

class QHeaderView;
class QWidget;

namespace tavrin {

struct Settings;
class CPrefsDlg;

// The start-page codes (any other code opens "ID3v1.1 Show/Hide Columns").
enum PrefsPage : int {
    prefsV1Tab = 1,
    prefsV2Tab = 2,
    prefsV1Export = 3,
    prefsV2Export = 4,
    prefsV1Columns = 5,
    prefsV2Columns = 6,
    prefsCorrectCase = 7,
    prefsColors = 8,
    prefsCopyTags = 9,
    prefsMisc = 10,
};

// What the pages edit: the settings in memory (export columns and prompts, case texts,
// colours, copy fields and prompt, "bTime", "bAutoLoad") and the column headers of the two
// lists (the show/hide pages change them directly; a null header leaves its page empty).
// Column names default to the lists' standard names.
struct PrefsTarget {
    Settings* settings = nullptr;
    QHeaderView* v1Header = nullptr;
    QHeaderView* v2Header = nullptr;
    std::vector<std::string> v1ColumnNames;
    std::vector<std::string> v2ColumnNames;
};

// Builds the window with its ten pages, the start page chosen from the code.
std::unique_ptr<CPrefsDlg> BuildPreferences(int startPage, PrefsTarget& target, QWidget* parent);

// Shows the window modally; 1 when the user closed it with OK (the pages that were shown have
// written their values), 0 otherwise (nothing changed).
int ShowPreferences(int startPage, PrefsTarget& target, QWidget* parent);

} // namespace tavrin
