// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/replay_gain.h"

#include <set>

#include "loudness/loudness.h"
#include "platform/ascii.h"
#include "platform/file_ops.h"
#include "platform/path.h"
#include "tags/id3v2_access.h"
#include "tags/replay_gain_tags.h"
#include "tags/tag_fields.h"

namespace tavrin {
namespace {

// The value a tag holds for `key` as Tavrin writes it: the text of the one frame of that
// description (any letter case); "" when there is none; a frame of another letter case or
// a second frame reads as a value that must be written again.
std::string StoredValue(const std::vector<ReplayGainText>& texts, const std::string& key,
                        bool* exact, std::string* otherCase) {
    std::string value;
    int count = 0;
    for (const ReplayGainText& t : texts)
        if (EqualsIgnoringAsciiCase(t.description, key)) {
            if (count++ == 0)
                value = t.value;
            if (t.description != key && otherCase->empty())
                *otherCase = t.description;
        }
    *exact = *exact && count <= 1 && otherCase->empty();
    return value;
}

std::string TxxxName(const char* key) {
    return std::string("ID3v2 TXXX \"") + key + "\"";
}

} // namespace

ReplayGainResults MeasureReplayGain(const TrackCatalogue& cat, ListId list,
                                    const std::vector<int>& rows, const ReplayGainOptions& options,
                                    const std::function<bool(int done, int total)>& tick) {
    ReplayGainResults results;
    std::vector<std::string> paths;
    std::vector<std::string> albums; // the album key of each path ("": none)
    std::set<std::string> seen;
    for (int row : rows) {
        if (row < 0 || row >= cat.rowCount(list))
            continue;
        const int index = cat.indexOfRow(list, row);
        const std::string& path = cat.refs[size_t(index)].path;
        if (!seen.insert(path).second)
            continue;
        if (!HasMp3Extension(path)) {
            results[path].error = "ReplayGain is measured and written in MP3 files only";
            continue;
        }
        std::string album;
        if (options.albumBy == AlbumBy::folder) {
            album = "\x01" + ParentPath(path);
        } else if (options.albumBy == AlbumBy::album) {
            const Id3v2Fields& v2 = cat.v2Tags[size_t(index)];
            const std::string name = FieldText(v2, TagField::album);
            if (!name.empty())
                album = FieldText(v2, TagField::albumArtist) + '\0' + name;
        }
        paths.push_back(path);
        albums.push_back(album);
    }
    const int total = static_cast<int>(paths.size());
    LoudnessOptions measure;
    measure.truePeak = options.truePeak;
    std::function<bool(int)> onTick;
    if (tick)
        onTick = [&](int done) { return tick(done, total); };
    const std::vector<TrackLoudness> tracks = MeasureFiles(paths, measure, onTick);

    std::map<std::string, std::vector<const TrackLoudness*>> byAlbum;
    for (size_t i = 0; i < paths.size(); ++i)
        if (!albums[i].empty() && tracks[i].measured)
            byAlbum[albums[i]].push_back(&tracks[i]);
    std::map<std::string, AlbumLoudness> measuredAlbums;
    for (const auto& [key, members] : byAlbum)
        measuredAlbums[key] = MeasureAlbum(members);

    for (size_t i = 0; i < paths.size(); ++i) {
        ReplayGainValues& v = results[paths[i]];
        const TrackLoudness& t = tracks[i];
        if (!t.measured) {
            v.error = t.error;
            continue;
        }
        v.measured = true;
        v.trackGain = GainText(t.gain());
        v.trackPeak = PeakText(t.peak);
        auto album = measuredAlbums.find(albums[i]);
        if (!albums[i].empty() && album != measuredAlbums.end() && album->second.measured) {
            v.album = true;
            v.albumGain = GainText(album->second.gain());
            v.albumPeak = PeakText(album->second.peak);
        }
    }
    return results;
}

TagOperation ReplayGainOperation(ListId list, std::shared_ptr<const ReplayGainResults> results) {
    return {"ReplayGain Written", list, [results](const StepTarget& target) {
                const std::string& path = target.filePath;
                const auto found = results->find(target.namePath);
                if (found == results->end())
                    throw FileError::refused("not measured", target.namePath);
                const ReplayGainValues& v = found->second;
                if (!v.measured)
                    throw FileError::refused(v.error, target.namePath);
                struct Value {
                    const char* key;
                    const std::string& text;
                };
                std::vector<Value> values = {{kTrackGainKey, v.trackGain},
                                             {kTrackPeakKey, v.trackPeak}};
                if (v.album) {
                    values.push_back({kAlbumGainKey, v.albumGain});
                    values.push_back({kAlbumPeakKey, v.albumPeak});
                }
                const std::vector<ReplayGainText> stored = ReadReplayGainTexts(path);
                bool exact = true;
                Id3v2Changes changes;
                for (const Value& value : values) {
                    std::string otherCase;
                    const std::string old = StoredValue(stored, value.key, &exact, &otherCase);
                    exact = exact && old == value.text;
                    if (!otherCase.empty())
                        target.tell({"ID3v2 TXXX description", otherCase, value.key});
                    if (old != value.text)
                        target.tell({TxxxName(value.key), old, value.text});
                    changes.setUserText(value.key, value.text);
                }
                if (exact) {
                    target.note(kReplayGainUnchanged);
                    target.report(kReplayGainUnchanged);
                    return; // the file keeps every byte
                }
                MakeWritable(path);
                ApplyId3v2Changes(path, changes);
            }};
}

TagOperation RemoveReplayGainOperation(ListId list) {
    return {"Removed ReplayGain", list, [](const StepTarget& target) {
                const std::string& path = target.filePath;
                if (!HasMp3Extension(path))
                    return;
                for (const ReplayGainText& t : ReadReplayGainTexts(path))
                    target.tell({t.description.rfind("RVA2 ", 0) == 0
                                     ? "ID3v2 " + t.description
                                     : "ID3v2 TXXX \"" + t.description + "\"",
                                 t.value, ""});
                Id3v2Changes changes;
                changes.removeReplayGain();
                MakeWritable(path);
                ApplyId3v2Changes(path, changes);
            }};
}

} // namespace tavrin
