// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Delete File: the files of the selected rows go to the trash, as one batch of the batch loop,
// so the undo journal records where each one went and undo brings it back.
#include <vector>

#include "ops/batch_loop.h"

namespace tavrin {

inline constexpr const char* kTrashLabel = "Moved to Trash";

// Moves the files of `rows` of `list` to the trash (ReserveTrashSlot, then MoveIntoTrash; with
// a journal the slot is recorded before the move). The rows of the files moved leave both
// lists (their catalogue entries stay); a file that could not be moved keeps its rows, its
// Status telling why. Returns the paths that could not be moved with their status text.
std::vector<std::pair<std::string, std::string>> MoveFilesToTrash(BatchContext& ctx, ListId list,
                                                                  const std::vector<int>& rows);

} // namespace tavrin
