// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Repair Streams: what a walk of a file's frames found and can be mended without touching a
// frame of audio: the Xing/Info header rebuilt from the walk (counts, TOC, the LAME tag's
// CRCs; "Xing" or "Info" as the stream is), a Xing header added to a VBR stream without one,
// junk between frames and after the last one, a cut last frame and a joined stream's second
// header removed. The audio frames kept are byte-identical; the tags are not touched.
#include <string>
#include <vector>

#include "journal/tag_regions.h"
#include "ops/session.h"

namespace tavrin {

struct StreamRepairPlan {
    std::vector<std::string> repairs; // "remove junk (8358, 1500 bytes)", in file order
    std::vector<std::string> left;    // what is not mended, and why
    std::vector<AudioPatch> patches;  // what the repair writes
};

// The repair of the file as it is now. Throws FileError.
StreamRepairPlan PlanStreamRepair(const std::string& path);

// The batch: each file's plan made again just before its step, the patches recorded in the
// journal, then written crash-safely; a file with nothing to mend is left as it is ("OK:
// nothing to repair"), one with findings that cannot be mended says so after "OK: ".
Operation RepairStreamsOperation();

} // namespace tavrin
