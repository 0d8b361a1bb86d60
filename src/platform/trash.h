// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The freedesktop.org trash: a deleted file is moved into "files/" of a trash folder and a
// "<name>.trashinfo" in "info/" records where it came from and when. The home trash is
// $XDG_DATA_HOME/Trash ($HOME/.local/share/Trash); a file on another file system goes to the
// trash at the top of its own (".Trash/<uid>" when the administrator made ".Trash", else
// ".Trash-<uid>"), and to the home trash (copied across) when that cannot be made.
// Every trash folder used (with its "files" and "info") is a real folder of the user, not a
// link, that no one else may write into: folders another user planted are never used.
//
// Moving into the trash takes two steps, so the undo journal can record where the file goes
// before it goes: reserve a name (the .trashinfo is written, created exclusively), then move.
#include <string>

namespace tavrin {

struct TrashSlot {
    std::string filesPath; // where the file is kept in the trash
    std::string infoPath;  // its .trashinfo
    std::string infoText;  // what the .trashinfo holds
};

// The home trash folder ($XDG_DATA_HOME/Trash, else $HOME/.local/share/Trash).
std::string HomeTrashFolder();

// The trash of the file system whose top folder is `top`: "<top>/.Trash/<uid>" when
// "<top>/.Trash" is a real folder (not a link) with the sticky bit, else "<top>/.Trash-<uid>";
// either made 0700 when missing and used only when it, its "files" and its "info" are real
// folders of this user that no one else may write into. "" when neither can be used.
std::string TopTrashFolder(const std::string& top);

// Chooses the trash for the file at `path` (an absolute path) and reserves a name there that
// neither "files/" nor "info/" holds ("song.mp3", else "song.2.mp3", ...): its .trashinfo is
// written and synced. Throws FileError, also when the home trash is needed but is not a
// folder of this user only (a link, say).
TrashSlot ReserveTrashSlot(const std::string& path);

// Moves the file into its reserved slot, never replacing anything; on failure the .trashinfo
// is removed again. Throws FileError.
void MoveIntoTrash(const std::string& path, const TrashSlot& slot);

// Writes a .trashinfo created exclusively (EEXIST when one is there), synced. Throws FileError.
void WriteTrashInfo(const std::string& infoPath, const std::string& text);
// Removes a .trashinfo; a missing one is no error. Throws FileError.
void RemoveTrashInfo(const std::string& infoPath);

// The "files/" path a .trashinfo stands for ("" when `infoPath` is not one).
std::string TrashFilesPathOfInfo(const std::string& infoPath);

} // namespace tavrin
