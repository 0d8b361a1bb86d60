// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Check Streams: every frame of a loaded file walked and what was found kept with its record
// (the Stream and AudioHash columns, the true Length and Bitrate, the MPEG info panel).
#include "catalogue/track_catalogue.h"
#include "mpeg/stream_walk.h"

namespace tavrin {

// Walks the stream of the file of catalogue entry `index` and keeps its report in the
// entry's MpegFields. Throws FileError when the file cannot be read (the record then keeps
// what it had).
StreamWalk CheckStreamOfEntry(TrackCatalogue& cat, int index, const WalkOptions& options = {});

} // namespace tavrin
