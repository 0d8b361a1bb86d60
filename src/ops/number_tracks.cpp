// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/number_tracks.h"

#include <map>
#include <memory>
#include <unordered_map>

#include "ops/write_tags.h"
#include "platform/temp_file.h"
#include "tags/id3v1_file.h"

namespace tavrin {

namespace {

std::string padded(int n, int width) {
    // A number longer than the width is never cut: at width 2, 5 gives "05" and 123 stays "123";
    // width 0 adds nothing.
    std::string text = std::to_string(n);
    if (static_cast<int>(text.size()) < width)
        text.insert(0, size_t(width) - text.size(), '0');
    return text;
}

// The number of each row and the size of its group, in the order of `rows`.
std::vector<std::pair<int, int>> numbersOfRows(const TrackCatalogue& cat, ListId list,
                                               const std::vector<int>& rows,
                                               const NumberTracksOptions& options) {
    std::map<std::string, int> groupSize, next;
    std::vector<std::string> groups;
    groups.reserve(rows.size());
    for (int row : rows) {
        const TrackCatalogue& c = cat;
        groups.push_back(options.perFolder
                             ? ParentFolder(c.refs[size_t(c.indexOfRow(list, row))].path)
                             : std::string());
        ++groupSize[groups.back()];
    }
    std::vector<std::pair<int, int>> out;
    out.reserve(rows.size());
    for (const std::string& group : groups) {
        auto [it, fresh] = next.try_emplace(group, options.start);
        out.emplace_back(it->second++, groupSize[group]);
    }
    return out;
}

} // namespace

std::vector<std::string> TrackNumbersOfRows(const TrackCatalogue& cat, ListId list,
                                            const std::vector<int>& rows,
                                            const NumberTracksOptions& options) {
    std::vector<std::string> texts;
    for (const auto& [n, total] : numbersOfRows(cat, list, rows, options)) {
        if (list == ListId::v1) {
            texts.push_back(std::to_string(n)); // the track byte: no padding, no total
            continue;
        }
        std::string text = padded(n, options.width);
        if (options.withTotal)
            text += "/" + padded(total, options.width);
        texts.push_back(text);
    }
    return texts;
}

std::string NumberTracksProblem(const TrackCatalogue& cat, ListId list,
                                const std::vector<int>& rows, const NumberTracksOptions& options) {
    if (options.start < 0)
        return "the first track number must be 0 or more";
    if (options.width < 0 || options.width > 9)
        return "the width must be from 0 to 9 digits";
    if (list == ListId::v1) {
        for (const auto& [n, total] : numbersOfRows(cat, list, rows, options))
            if (n > CId3v1File::kMaxTrack)
                return "an ID3v1.1 track is a number from 0 to 255: track " + std::to_string(n) +
                       " does not fit";
    }
    return std::string();
}

TagOperation NumberTracksOperation(const TrackCatalogue& cat, ListId list,
                                   const std::vector<int>& rows,
                                   const NumberTracksOptions& options) {
    // The text of each file, by catalogue index: a plan's scratch copy and the run see the same.
    auto trackOf = std::make_shared<std::unordered_map<int, std::string>>();
    const std::vector<std::string> texts = TrackNumbersOfRows(cat, list, rows, options);
    for (size_t k = 0; k < rows.size(); ++k)
        (*trackOf)[cat.indexOfRow(list, rows[k])] = texts[k];
    TagOperation op{"Numbered Tracks", list,
                    [list, trackOf](const StepTarget& target) {
                        auto it = trackOf->find(target.index());
                        if (it == trackOf->end())
                            return; // a row that was not numbered
                        TagBoxValues box;
                        box.ticked.set(TagField::track);
                        box.texts[TagField::track] = it->second;
                        box.trackNumber = std::stoi(it->second);
                        WriteTagsOfFile(list, box, target.filePath, false);
                    },
                    [](int done, int total) {
                        return "Status: Numbered " + std::to_string(done) + " of " +
                               std::to_string(total) + " Files";
                    }};
    // The track the list showed is replaced.
    ListFields reads;
    reads.of(list) = FieldSet::Of(TagField::track);
    op.reads = ReadsOfEveryRow(reads);
    return op;
}

} // namespace tavrin
