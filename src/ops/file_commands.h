// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file side of the list pages' file commands: renaming a file by editing its name in a
// list, and the bookkeeping after files were deleted (moved to the trash by the window).
#include <string>
#include <vector>

#include "catalogue/track_catalogue.h"
#include "journal/journal.h"
#include "ops/batch_loop.h"

namespace tavrin {

// Why a typed name is refused before anything is tried; 0 when it may be used. A name must
// stay in the file's folder: it may not be empty, "." or "..", nor hold '/' or a NUL byte
// (EINVAL); longer than the system allows: ENAMETOOLONG.
int CheckNewFileName(const std::string& name);

// Rename in place: the file of `row` in `list` gets the name `typedName` (kept as typed: no
// extension is added, nothing is trimmed) in its own folder. An empty name is a cancelled
// edit: nothing happens and "" is returned. Otherwise the row's state is reset first;
// then the file is made writable and renamed, never replacing an existing file (a name that
// differs only in letter case is a normal rename; the same name changes nothing).
// On success the file's name and path change in the catalogue (both lists show them) and the
// new path is returned. On failure the row's state gets the error (a refused name or a
// refused rename: the system's error code; a failure to make it writable: the file-error
// cause) and "" is returned; the file and the catalogue keep the old name.
// With a journal the rename is recorded in it as a batch of its own ("Renamed File"), so undo
// takes it back; a journal that cannot be written refuses the rename (the row gets its error).
// The rename is one batch of the batch loop (RunBatch): a failure gives the Status any batch
// gives for it.
std::string RenameInList(TrackCatalogue& cat, ListId list, int row, const std::string& typedName,
                         Journal* journal = nullptr);
// The same with the front end's notifier, progress and journal.
std::string RenameInList(BatchContext& ctx, ListId list, int row, const std::string& typedName);

// The name a rename typed into the list gives the file `oldName`: the file keeps its own
// extension (the letters after the last dot, as the file spells them: ".mp3", ".MP3"). A typed
// name that ends with it in any letter case takes the file's spelling ("Song.MP3" for a.mp3:
// "Song.mp3"); any other name gets it added ("Song": "Song.mp3", "Song.ogg": "Song.ogg.mp3",
// "Mr. Brown": "Mr. Brown.mp3"); the extension alone leaves no name and gives "" (nothing is
// renamed). A file without an extension takes the name as typed; "" stays "".
std::string NameKeepingExtension(const std::string& oldName, const std::string& typedName);

// After the files of `rows` (selected rows of `list`, any order) were deleted: their rows
// leave both row orders; the catalogue entries stay, shown by no row, until the next load.
// Returns the number of rows `list` has left.
int RemoveRowsOfDeletedFiles(TrackCatalogue& cat, ListId list, const std::vector<int>& rows);

// The same by catalogue indices (for a front end that knows which files were really deleted).
void RemoveRowsOfIndices(TrackCatalogue& cat, const std::vector<int>& indices);

} // namespace tavrin
