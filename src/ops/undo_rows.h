// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What an undo changed, shown in the lists: a file moved back gets its old name and path, a
// file brought back from the trash gets its rows back, each file its Status and re-read tags.
#include <vector>

#include "catalogue/track_catalogue.h"
#include "journal/undo.h"

namespace tavrin {

// For each undone file the catalogue holds (by its path before the undo, or after it): its
// name and path become the ones after the undo; a file without rows (moved to the trash) gets
// a row at the end of both lists; the Status is the undo's ("ERROR: <reason>" keeps its
// reason); the rows of a restored file are re-read (RefreshRow). Returns the catalogue
// indices touched.
std::vector<int> ShowUndoInCatalogue(TrackCatalogue& cat, const std::vector<UndoFile>& files);

} // namespace tavrin
