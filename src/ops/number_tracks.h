// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Number Tracks: the track field of the selected files set to 1, 2, 3... in list order, with
// the count of numbered files as the total ("3/12" in ID3v2.x), restarted in each folder when
// asked, padded with zeros to a width. A TagOperation: planned, previewed and undone as any.
#include <string>
#include <vector>

#include "ops/batch_plan.h"

namespace tavrin {

struct NumberTracksOptions {
    int start = 1;          // the first number (of each folder with perFolder)
    bool withTotal = false; // ID3v2.x: "n/N", N the files numbered in the group
    bool perFolder = false; // restart at `start` in each folder
    int width = 0;          // ID3v2.x: zero padding of n and N ("01/05")
};

// The track text of each row, in the order of `rows` (the list order).
std::vector<std::string> TrackNumbersOfRows(const TrackCatalogue& cat, ListId list,
                                            const std::vector<int>& rows,
                                            const NumberTracksOptions& options);

// Why the options cannot number these rows, or "" when they can: a negative start or a width
// outside 0..9; on the ID3v1.1 list a number above 255 (the track is one byte).
std::string NumberTracksProblem(const TrackCatalogue& cat, ListId list,
                                const std::vector<int>& rows, const NumberTracksOptions& options);

// The operation over `rows` (in list order): each file's track field of the list's tag.
TagOperation NumberTracksOperation(const TrackCatalogue& cat, ListId list,
                                   const std::vector<int>& rows,
                                   const NumberTracksOptions& options);

} // namespace tavrin
