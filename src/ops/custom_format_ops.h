// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tagging from file and folder names, and renaming and moving files by their tags, over the
// selected rows of a list.
#include <functional>
#include <string>
#include <vector>

#include "catalogue/settings_store.h"
#include "format/custom_format.h"
#include "ops/batch_loop.h"
#include "ops/batch_plan.h"

namespace tavrin {

// The formats in use: the two check boxes "Use Filename Format" / "Use Directory Format",
// the current formats and the renaming options.
struct FormatUse {
    bool useFilenameFormat = false;
    bool useDirectoryFormat = false;
    CFormatPattern nameFormat;
    CDirectoryFormat dirFormat;
    RenameOptions options;
};

// The check boxes, the active formats and the renaming options of the settings. A format
// text that does not parse is replaced by its default (after the parser's messages).
FormatUse FormatUseFromSettings(const Settings& s, Notifier& notifier);
RenameOptions RenameOptionsFromSettings(const Settings& s);
// Parses a format text; false (after the parser's messages) when it is not valid.
bool ParseFilenameFormat(const std::string& text, Notifier& notifier, CFormatPattern& out);
bool ParseDirectoryFormat(const std::string& text, Notifier& notifier, CDirectoryFormat& out);

// The status texts of the two commands for the check boxes ticked.
std::string TagFromFormatsLabel(const FormatUse& use);
std::string RenameFromFormatsLabel(const FormatUse& use);

// The file name (without its folder) and the path whose folders the formats in use read, in
// UTF-8: a name or folder that is not UTF-8 is read in the ID3v1 code page (`decoded`; only
// the folders the directory format reads count). One that cannot be read there either throws
// FileError::refused naming it. For tags only: the file is always reached by its real path.
struct NameTexts {
    std::string name;
    std::string path;
    bool decoded = false;
};
NameTexts ReadNameTexts(const FormatUse& use, const std::string& namePath);

// The format steps on one file: the fields from its name (filename format), then from its
// folders (directory format), written into the tag of the list's version.
void TagFileFromFormats(CCustomFormat& engine, ListId list, const FormatUse& use,
                        const std::string& path);
// The same with the name and folders of `namePath` written into the file `filePath` (a plan's
// scratch copy); `notes` (may be null) gets why nothing could be taken from the name or the
// folders (they do not match the format); `reports` (may be null) gets ReadAsNote() when a
// name or folder used was not UTF-8 and was read in the ID3v1 code page. One that cannot be
// read there either refuses the file (FileError::refused naming it); nothing is written.
void TagFileFromFormats(CCustomFormat& engine, ListId list, const FormatUse& use,
                        const std::string& namePath, const std::string& filePath,
                        std::vector<std::string>* notes,
                        std::vector<std::string>* reports = nullptr);

// What a file name or its folders that do not fit the format give: nothing.
inline constexpr const char* kNameDoesNotMatch = "the file name does not match the filename format";
inline constexpr const char* kFoldersDoNotMatch = "the folders do not match the directory format";

// Write Tags with formats as a tag operation (batch_plan.h): per file, the ID3v1.1 trailer
// is created when missing (ID3v1.1 list), `boxFields(path)` runs (the tag edit box's ticked
// fields; may be empty), then the fields from the file name and the folders are written.
TagOperation TagFromFormatsOperation(ListId list, const FormatUse& use, Notifier& notifier,
                                     std::function<void(const std::string& path)> boxFields = {});

// Write Tags with formats: per file, the ID3v1.1 trailer is created when missing (ID3v1.1
// list), `boxFields` (the tag edit box's ticked fields; may be empty) runs, then the fields
// from the file name and then from the folders are written into the tag of the list's
// version. Returns false when the batch did not run (not ready).
bool TagFromFormats(BatchContext& ctx, ListId list, const std::vector<int>& rows,
                    const FormatUse& use,
                    const std::function<void(const std::string& path)>& boxFields = {});

// Rename File with formats: per file, the new name by the filename format and the folder
// tree of the directory format (PlanRenameOfRow), then one move there (ApplyRenameEntry):
// the file is planned and moved before the next one is planned.
bool RenameFromFormats(BatchContext& ctx, ListId list, const std::vector<int>& rows,
                       const FormatUse& use);

// The plan of Rename File for one row: newPath from the row's fields of `list` (the name by
// the filename format, the folders by the directory format); skipped when the filename format
// renders no name (kEmptyNameFailure) or another file holds the new path (kTargetExists, as
// `planned` sees it: earlier entries of the same plan count).
FilePlan PlanRenameOfRow(const TrackCatalogue& cat, ListId list, int row, const FormatUse& use,
                         CCustomFormat& engine, const PlannedPaths& planned);
// The plans of the rows (in list order, each once), each seeing the moves planned before it.
std::vector<FilePlan> PlanRenameFromFormats(const TrackCatalogue& cat, ListId list,
                                            const std::vector<int>& rows, const FormatUse& use,
                                            Notifier& notifier);
// Does what a plan entry says: makes the file writable; a skipped entry then fails as the
// operation fails for it (FileError::refused(kEmptyNameFailure), or std::system_error EEXIST);
// creates the new folders, moves the file without replacing anything (a refusal throws a
// std::system_error with the system's error), removes the folders the move emptied (up to
// the folder it moved into) and gives the catalogue entry its new path. Returns the new path.
// With a journal (the batch's), the new path and the folders to be made are recorded in it
// before any of them is made.
std::string ApplyRenameEntry(TrackCatalogue& cat, ListId list, const FilePlan& plan,
                             Journal* journal = nullptr);
// The batch of Rename File over the entries of `plans` that are not skipped.
bool ApplyRenamePlan(BatchContext& ctx, ListId list, const std::vector<FilePlan>& plans,
                     const FormatUse& use);

// The Status of a file whose fields render no name by the filename format.
inline constexpr const char* kEmptyNameFailure = "The format gives an empty name";

// Gives the file of `row` its new name by the filename format (from the row's fields of
// `list`) in its folder; returns the new full path. The rendered name is made harmless
// (HarmlessFileName). Nothing rendered throws FileError::refused(kEmptyNameFailure); a rename
// refused by the system (a file of that name exists, name too long) throws a
// std::system_error with the system's error; an existing file is never replaced.
std::string RenameByFilenameFormat(TrackCatalogue& cat, ListId list, int row,
                                   const std::string& path, CCustomFormat& engine,
                                   const RenameOptions& options);

// Moves the file of `row` into the folder tree of `dirFormat` built from the row's fields,
// creating the folders; returns the new full path. A move the system refuses (a file of that
// name exists there) throws a std::system_error with the system's error: the file stays and
// the row's Status says why. After a move, the folders the file left are removed while they
// are empty, up to the folder it moved into.
std::string MoveByDirectoryFormat(TrackCatalogue& cat, ListId list, int row,
                                  const CDirectoryFormat& dirFormat, const RenameOptions& options,
                                  Notifier& notifier);

// Gives the file at catalogue `index` its new path and name (the part after the last '/').
void SetFilePath(TrackCatalogue& cat, int index, const std::string& newPath);

} // namespace tavrin
