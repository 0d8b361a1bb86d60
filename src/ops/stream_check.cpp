// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/stream_check.h"

#include <memory>

namespace tavrin {

StreamWalk CheckStreamOfEntry(TrackCatalogue& cat, int index, const WalkOptions& options) {
    StreamWalk walk = WalkStream(cat.refs[size_t(index)].path, options);
    cat.mpeg[size_t(index)].stream = std::make_shared<const StreamReport>(ReportOfWalk(walk));
    return walk;
}

} // namespace tavrin
