// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/frame_lines.h"

#include "ops/export_list.h"

namespace tavrin {

namespace {

std::string Tabbed(const std::vector<std::string>& fields) {
    std::string line;
    for (const std::string& field : fields) {
        // The tab depends on the line having text already, so the first field must not be empty;
        // "FILE" and "FRAME" see to that. A later empty field still gets its tab and keeps its
        // column.
        if (!line.empty())
            line += '\t';
        line += TabDelimitedText(field);
    }
    return line;
}

} // namespace

std::string FramesFileLine(const std::string& path, const Id3v2FrameListing& listing) {
    std::vector<std::string> fields{"FILE", path, Id3v2VersionText(listing),
                                    std::to_string(listing.tagSize),
                                    std::to_string(listing.frames.size())};
    if (!listing.note.empty())
        fields.push_back(listing.note);
    return Tabbed(fields);
}

std::vector<std::string> FrameCells(const Id3v2FrameInfo& frame) {
    return {frame.id,       frame.description,          frame.language,
            frame.encoding, std::to_string(frame.size), frame.flags,
            frame.value};
}

std::string FrameLine(const Id3v2FrameInfo& frame) {
    std::vector<std::string> fields{"FRAME"};
    for (std::string& cell : FrameCells(frame))
        fields.push_back(std::move(cell));
    return Tabbed(fields);
}

} // namespace tavrin
