// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/convert_version.h"

#include "platform/file_ops.h"
#include "tags/id3v2_access.h"

namespace tavrin {

std::string AlreadyVersionReason(int version) {
    return "already ID3v2." + std::to_string(version);
}

TagOperation ConvertVersionOperation(int version, ListId list) {
    const std::string name = "ID3v2." + std::to_string(version);
    return {"Converted to " + name, list, [version, name](const StepTarget& target) {
                const std::string& path = target.filePath;
                if (!HasMp3Extension(path))
                    return; // a file that fails the ".mp3" rule is never changed
                MakeWritable(path);
                const Id3v2Conversion done = ConvertId3v2Version(path, version);
                // A file left as it is: skipped in the plan, said in the Status of a run.
                if (!done.written) {
                    const std::string why =
                        done.from == 0 ? kNoV2Tag : AlreadyVersionReason(version);
                    target.note(why);
                    target.report(why);
                    return;
                }
                if (done.kept.empty())
                    return;
                std::string ids;
                for (const std::string& id : done.kept)
                    ids += (ids.empty() ? "" : ", ") + id;
                target.report("kept " + ids + " (no " + name + " form)");
            }};
}

} // namespace tavrin
