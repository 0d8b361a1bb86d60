// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/track_catalogue.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include "mpeg/mpeg_audio_info.h"
#include "platform/ascii.h"
#include "platform/codepage.h"
#include "platform/file_error.h"
#include "platform/path.h"
#include "tags/id3v1_file.h"
#include "tags/image_type.h"
#include "tags/replay_gain_tags.h"
#include "tags/tag_fields.h"

namespace tavrin {

namespace {

// The position in this array is the column number, so the order must match the column constants.
// The constructor copies it into both lists and then overrides some of the ID3v2.x names.
const char* const kColumnNames[] = {
    "FileName", "Title",       "Artist",   "Album",     "Year",     "Comment",
    "Track",    "Genre",       "FilePath", "TagInfo",   "FileSize", "HeaderPosition",
    "Length",   "MPEGVersion", "Bitrate",  "Frequency", "Mode",     "Frames",
    "CRC",      "Copyright",   "Original", "Emphasis",
};
constexpr int kSharedColumns = 22;

// columnName returns a reference, so its answer for a bad column must be an object that outlives
// the call.
const std::string kEmpty;

// The search resumes at the erase position, so text that moves up into the gap is examined too.
// `what` must not be empty: an empty match would be found at the same place forever.
void eraseAll(std::string& text, std::string_view what) {
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos))
        text.erase(pos, what.size());
}

// Columns 0..21 except the field texts, the same in both lists.
std::string sharedCellText(const FileRef& ref, const MpegFields& mp, int column) {
    // A name that is not UTF-8 is shown read in the ID3v1 code page; the file keeps its name.
    if (column == colFileName)
        return ReadInputPath(ref.name).text;
    if (column == colFilePath)
        return ReadInputPath(ref.path).text;
    if (std::optional<MpegItem> item = MpegItemOfColumn(column))
        return MpegText(mp, *item);
    return std::string();
}

static_assert(colTitle == 1 && colGenre == 7 && colAudioHash == kV2Columns - 1);

} // namespace

std::string MainTagText(const Id3v2Fields& f) {
    switch (f.container) {
    case ContainerKind::mp3:
        break;
    case ContainerKind::flac:
    case ContainerKind::oggVorbis:
    case ContainerKind::opus:
        return f.noTag != 0 ? "No Tag" : "Vorbis Comment";
    case ContainerKind::mp4:
        return f.noTag != 0 ? "No Tag" : "MP4 Tag";
    case ContainerKind::wav:
    case ContainerKind::aiff:
        if (f.noTag != 0)
            return "No Tag";
        return "ID3v2." + std::to_string(f.version) + " Tag (" +
               (f.container == ContainerKind::wav ? "RIFF" : "AIFF") + ")";
    }
    return f.noTag != 0 ? "No ID3v2.x Tag" : "ID3v2.x Tag";
}

// Gives nullopt for a column that shows no MPEG item, which sharedCellText relies on to fall
// through to an empty text.
std::optional<MpegItem> MpegItemOfColumn(int column) {
    switch (column) {
    case colFileSize:
        return MpegItem::fileSize;
    case colHeaderPosition:
        return MpegItem::headerPosition;
    case colLength:
        return MpegItem::length;
    case colMpegVersion:
        return MpegItem::version;
    case colBitrate:
        return MpegItem::bitrate;
    case colFrequency:
        return MpegItem::frequency;
    case colMode:
        return MpegItem::mode;
    case colFrames:
        return MpegItem::frames;
    case colCrc:
        return MpegItem::crc;
    case colCopyright:
        return MpegItem::copyright;
    case colOriginal:
        return MpegItem::original;
    case colEmphasis:
        return MpegItem::emphasis;
    default:
        return std::nullopt;
    }
}

bool IsStreamColumn(ListId list, int column) {
    return list == ListId::v1 ? column == colV1Stream || column == colV1AudioHash
                              : column == colStream || column == colAudioHash;
}

// The order of the tests matters: a stored reason replaces the generic text of either error code,
// and osError is looked at before fileError. With both codes 0 and the reason "x" the result is
// "OK: x"; with osError set as well it is "ERROR: x".
std::string statusText(const FileState& state) {
    if (!state.reason.empty() && (state.osError != 0 || state.fileError != 0))
        return "ERROR: " + state.reason;
    if (state.osError != 0)
        return "ERROR: " + OsErrorText(state.osError);
    if (state.fileError == 0 && !state.reason.empty())
        return "OK: " + state.reason; // done, with something to tell (frames kept as they were)
    if (state.fileError == 0)
        return state.ran ? "OK" : ""; // a file read well shows nothing until an operation ran
    std::string text = FileCauseText(state.fileError);
    eraseAll(text, "an unnamed ");
    return "ERROR: " + text;
}

TrackCatalogue::TrackCatalogue() {
    for (int c = 0; c < kSharedColumns; ++c) {
        v1ColumnNames[c] = kColumnNames[c];
        v2ColumnNames[c] = kColumnNames[c];
    }
    v1ColumnNames[colV1Status] = "Status";
    v1ColumnNames[colV1Stream] = "Stream";
    v1ColumnNames[colV1AudioHash] = "AudioHash";
    v2ColumnNames[colLyrics] = "Lyrics";
    v2ColumnNames[colPicture] = "Picture";
    v2ColumnNames[colV2Status] = "Status";
    v2ColumnNames[colTrackGain] = "Track Gain";
    v2ColumnNames[colAlbumGain] = "Album Gain";
    for (const TagFieldInfo& row : TagFieldTable())
        v2ColumnNames[size_t(row.column)] = row.header;
    v2ColumnNames[colStream] = "Stream";
    v2ColumnNames[colAudioHash] = "AudioHash";
    for (int c = 0; c < colV1Status; ++c)
        v1ExportColumns.push_back(c);
    for (int c = 0; c < colV2Status; ++c)
        v2ExportColumns.push_back(c);
}

// Column names and export columns stay. rowOf_ may keep old rows, because rowOfIndex checks a
// remembered row before it trusts it.
void TrackCatalogue::clear() {
    refs.clear();
    states.clear();
    v1Tags.clear();
    v2Tags.clear();
    mpeg.clear();
    v1Rows.clear();
    v2Rows.clear();
    count = 0;
    pathIndex_ = PathIndex();
}

void TrackCatalogue::reserve(int n) {
    // A negative n counts as 0; cast directly, it would become a huge size.
    const size_t size = static_cast<size_t>(std::max(n, 0));
    refs.reserve(size);
    states.reserve(size);
    v1Tags.reserve(size);
    v2Tags.reserve(size);
    mpeg.reserve(size);
    v1Rows.reserve(size);
    v2Rows.reserve(size);
}

// Changes the table sizes but never raises count, which the caller sets before link. Fill the new
// rows before the first path lookup: two blank paths count as duplicates, and lookups then scan
// the whole table until clear or resize drops the index.
void TrackCatalogue::resize(int n) {
    size_t size = static_cast<size_t>(std::max(n, 0));
    refs.resize(size);
    states.resize(size);
    v1Tags.resize(size);
    v2Tags.resize(size);
    mpeg.resize(size);
    // New rows reference nothing until link(); a row whose entry is gone references nothing.
    for (std::vector<int>* order : {&v1Rows, &v2Rows}) {
        order->resize(size, -1);
        for (int& index : *order) {
            if (index >= 0 && static_cast<size_t>(index) >= size)
                index = -1;
        }
    }
    count = std::min(count, static_cast<int>(size));
    pathIndex_ = PathIndex();
}

// Throws std::out_of_range for a bad i before anything is changed. The index members are set again
// after the copy because v1 and v2 may come from another entry, and `ran` keeps its earlier value.
void TrackCatalogue::setEntry(int i, const FileRef& ref, const FileState& state,
                              const Id3v1Fields& v1, const Id3v2Fields& v2, const MpegFields& mp) {
    refs.at(i) = ref;
    states.at(i).osError = state.osError;
    states.at(i).fileError = state.fileError;
    states.at(i).reason = state.reason;
    v1Tags.at(i) = v1;
    v1Tags[i].index = i;
    v2Tags.at(i) = v2;
    v2Tags[i].index = i;
    mpeg.at(i) = mp;
    // An index not yet built needs no update, as the first lookup reads all the paths. Once
    // duplicates are known the cells are no longer consulted, so adding to them would be
    // pointless.
    if (!pathIndex_.cells.empty() && !pathIndex_.duplicates && !insertPath(i))
        pathIndex_.duplicates = true;
}

void TrackCatalogue::link() {
    int n = std::max(count, 0);
    n = std::min({n, static_cast<int>(refs.size()), static_cast<int>(states.size()),
                  static_cast<int>(v1Tags.size()), static_cast<int>(v2Tags.size()),
                  static_cast<int>(mpeg.size())});
    count = n;
    v1Rows.clear();
    v2Rows.resize(n);
    for (int i = 0; i < n; ++i) {
        v1Tags[i].index = i;
        v2Tags[i].index = i;
        // An ID3v1 trailer is an MP3 thing: the ID3v1.1 list shows MP3 files only.
        if (v2Tags[i].container == ContainerKind::mp3)
            v1Rows.push_back(i);
        v2Rows[i] = i;
    }
}

int TrackCatalogue::rowCount(ListId list) const {
    return static_cast<int>(rows(list).size());
}

// Setting `ran` is what makes a success without a reason read "OK" instead of nothing.
void TrackCatalogue::setRowState(ListId list, int row, const FileState& state) {
    FileState& target = stateOfRow(list, row);
    target.osError = state.osError;
    target.fileError = state.fileError;
    target.reason = state.reason;
    target.ran = true;
}

std::string TrackCatalogue::cellText(ListId list, int row, int column) const {
    if (row < 0 || row >= rowCount(list) || column < 0 || column >= columnCount(list))
        return std::string();
    int index = indexOfRow(list, row);
    if (index < 0 || static_cast<size_t>(index) >= refs.size())
        return std::string();
    const FileRef& ref = refs[index];
    const MpegFields& mp = mpeg[index];
    if (list == ListId::v1) {
        const Id3v1Fields& f = v1Tags[index];
        TagField field;
        if (column >= colTitle && column <= colGenre && FieldOfColumn(column, field))
            return FieldText(f, field);
        if (column == colTagInfo)
            return f.noTag == 0 ? "ID3v1.1 Tag" : "No ID3v1.1 Tag";
        if (column == colV1Status)
            return statusText(states[index]);
        if (column == colV1Stream)
            return mp.stream ? mp.stream->summary : std::string();
        if (column == colV1AudioHash)
            return mp.stream ? mp.stream->audioHash : std::string();
        return sharedCellText(ref, mp, column);
    }
    const Id3v2Fields& f = v2Tags[index];
    if (column == colGenre)
        return CId3v1File::GenreShownText(f.genre); // "(13)" reads "Pop"
    if (TagField field; FieldOfColumn(column, field))
        return FieldText(f, field);
    switch (column) {
    case colTagInfo:
        if (f.container != ContainerKind::mp3)
            return MainTagText(f);
        if (f.noTag != 0)
            return "No ID3v2.x Tag";
        // Tags stacked after the first one: "ID3v2.x Tag + 1 more".
        return f.extraTags == 0 ? "ID3v2.x Tag"
                                : "ID3v2.x Tag + " + std::to_string(f.extraTags) + " more";
    case colLyrics:
        return f.noLyrics == 0 ? "Yes" : "No";
    case colTrackGain:
        return GainColumnText(f.gains.track, f.gains.trackFrom);
    case colAlbumGain:
        return GainColumnText(f.gains.album, f.gains.albumFrom);
    case colPicture:
        // "Yes (600×600)" when the image's header gives its size.
        if (f.noPicture != 0)
            return "No";
        if (f.pictureWidth == 0 || f.pictureHeight == 0)
            return "Yes";
        return "Yes (" + ImageSizeText({f.pictureWidth, f.pictureHeight}) + ")";
    case colV2Status:
        return statusText(states[index]);
    case colStream:
        return mp.stream ? mp.stream->summary : std::string();
    case colAudioHash:
        return mp.stream ? mp.stream->audioHash : std::string();
    default:
        return sharedCellText(ref, mp, column);
    }
}

std::string TrackCatalogue::editText(ListId list, int row, int column) const {
    if (list == ListId::v2 && column == colGenre && row >= 0 && row < rowCount(list)) {
        const int index = indexOfRow(list, row);
        if (index >= 0 && static_cast<size_t>(index) < v2Tags.size())
            return v2Tags[size_t(index)].genre;
    }
    return cellText(list, row, column);
}

void TrackCatalogue::buildPathIndex() const {
    PathIndex& ix = pathIndex_;
    size_t capacity = 16;
    // Doubling keeps the capacity a power of two, as the probe mask requires, and at least twice
    // the number of entries: 10 entries need 20 cells and get 32. At most half full, the table
    // cannot trigger another rebuild from insertPath while it is being filled.
    while (capacity < refs.size() * 2)
        capacity *= 2;
    ix.cells.assign(capacity, -1);
    ix.used = 0;
    ix.duplicates = false;
    for (size_t i = 0; i < refs.size(); ++i)
        if (!insertPath(static_cast<int>(i)))
            ix.duplicates = true;
}

// Returns false when another entry already has this path; the caller must then set `duplicates`.
// The path is read from refs, so it has to be stored there before the call.
bool TrackCatalogue::insertPath(int index) const {
    PathIndex& ix = pathIndex_;
    // Keeps at least a quarter of the cells free, so every probe reaches an empty cell and ends.
    // With 16 cells the twelfth insertion passes (48 > 48 is false) and the thirteenth rebuilds
    // (52 > 48).
    if ((ix.used + 1) * 4 > ix.cells.size() * 3) {
        buildPathIndex(); // full of stale cells, or the catalogue grew: start again
        return !ix.duplicates;
    }
    const std::string& path = refs[size_t(index)].path;
    const size_t mask = ix.cells.size() - 1;
    // Linear probing that wraps through the mask: with 16 cells, a hash ending in cell 15
    // continues at cell 0.
    for (size_t s = std::hash<std::string>{}(path)&mask;; s = (s + 1) & mask) {
        int& cell = ix.cells[s];
        if (cell < 0) {
            cell = index;
            ++ix.used;
            return true;
        }
        if (cell == index)
            return true;
        // Compares the entry's present path, so a cell left behind by a renamed entry does not
        // match its old path and is stepped over.
        if (static_cast<size_t>(cell) < refs.size() && refs[size_t(cell)].path == path)
            return false;
    }
}

// With duplicates the hash cells are skipped and the scan below returns the lowest index holding
// the path.
int TrackCatalogue::indexOfPath(const std::string& path) const {
    PathIndex& ix = pathIndex_;
    if (ix.cells.empty())
        buildPathIndex();
    if (!ix.duplicates) {
        const size_t mask = ix.cells.size() - 1;
        for (size_t s = std::hash<std::string>{}(path)&mask; ix.cells[s] >= 0; s = (s + 1) & mask) {
            const int i = ix.cells[s];
            if (static_cast<size_t>(i) < refs.size() && refs[size_t(i)].path == path)
                return i;
        }
    }
    // Not in the index: a path the catalogue does not hold, or one changed behind its back
    // (then it goes into the index for next time).
    for (size_t i = 0; i < refs.size(); ++i) {
        if (refs[i].path == path) {
            if (!ix.duplicates && !insertPath(static_cast<int>(i)))
                ix.duplicates = true;
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A remembered row is used only if that row still shows the entry, so code that sorts or changes
// rows need not report it. An entry that no row shows costs a full reread on each call.
int TrackCatalogue::rowOfIndex(ListId list, int index) const {
    const std::vector<int>& order = rows(list);
    if (index < 0)
        return -1;
    std::vector<int>& rowOf = rowOf_[static_cast<size_t>(list)];
    auto shown = [&]() {
        if (static_cast<size_t>(index) >= rowOf.size())
            return false;
        const int r = rowOf[size_t(index)];
        return r >= 0 && static_cast<size_t>(r) < order.size() && order[size_t(r)] == index;
    };
    if (shown())
        return rowOf[size_t(index)];
    // The rows changed since the last answer (sorted, dropped, linked again): read them again.
    // The first row showing an entry is the one found.
    rowOf.assign(std::max(refs.size(), size_t(index) + 1), -1);
    // Goes backwards so that the lowest row is written last: for rows 5, 2, 5, entry 5 first gets
    // row 2 and then row 0.
    for (size_t r = order.size(); r-- > 0;) {
        const int i = order[r];
        if (i >= 0 && static_cast<size_t>(i) < rowOf.size())
            rowOf[size_t(i)] = static_cast<int>(r);
    }
    return shown() ? rowOf[size_t(index)] : -1;
}

int TrackCatalogue::rowOfPath(ListId list, const std::string& path) const {
    const int index = indexOfPath(path);
    if (index < 0)
        return -1;
    // Must be read after indexOfPath, since that call may build the index and discover the
    // duplicates.
    if (!pathIndex_.duplicates)
        return rowOfIndex(list, index);
    // Entries that share a path: the first row showing one of them.
    const std::vector<int>& order = rows(list);
    for (size_t r = 0; r < order.size(); ++r) {
        const int i = order[r];
        if (i >= 0 && static_cast<size_t>(i) < refs.size() && refs[size_t(i)].path == path)
            return static_cast<int>(r);
    }
    return -1;
}

void TrackCatalogue::setPath(int index, const std::string& path) {
    FileRef& ref = refs.at(size_t(index));
    ref.path = path;
    ref.name = BaseName(path);
    if (!pathIndex_.cells.empty() && !pathIndex_.duplicates && !insertPath(index))
        pathIndex_.duplicates = true;
}

const std::string& TrackCatalogue::columnName(ListId list, int column) const {
    if (column < 0 || column >= columnCount(list))
        return kEmpty;
    return list == ListId::v1 ? v1ColumnNames[column] : v2ColumnNames[column];
}

int TrackCatalogue::columnOfName(ListId list, std::string_view name) const {
    for (int c = 0; c < columnCount(list); ++c)
        if (EqualsIgnoringAsciiCase(columnName(list, c), name))
            return c;
    return -1;
}

} // namespace tavrin
