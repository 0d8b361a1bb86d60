// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The in-memory model of the loaded folder: parallel arrays by catalogue index (the order
// in which the scan found the files) and one row order per list.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tags/track_records.h"

namespace tavrin {

// The two lists. The ID3v1.1 list is current on the "ID3v1.1" tab, the ID3v2.x list on the
// other three tabs. The ID3v1.1 list shows the MP3 files; the ID3v2.x list every file, with its
// main tag (the ID3v2 tag of an MP3, WAV or AIFF; the Vorbis comments of FLAC, Ogg Vorbis and
// Opus; the item list of MP4).
enum class ListId { v1 = 0, v2 = 1 };

// Column indices, the same in both lists up to 21.
enum Column : int {
    colFileName = 0,
    colTitle,
    colArtist,
    colAlbum,
    colYear,
    colComment,
    colTrack,
    colGenre,
    colFilePath,
    colTagInfo,
    colFileSize,
    colHeaderPosition,
    colLength,
    colMpegVersion,
    colBitrate,
    colFrequency,
    colMode,
    colFrames,
    colCrc,
    colCopyright,
    colOriginal,
    colEmphasis,
    colV1Status = 22,
    // The ID3v1.1 list's stream columns, after its Status column.
    colV1Stream = 23,
    colV1AudioHash = 24,
    colLyrics = 22,
    colPicture = 23,
    colV2Status = 24,
    // The ID3v2.x list's added fields (tags/tag_fields.h), after its Status column.
    colAlbumArtist = 25,
    colDisc,
    colComposer,
    colBpm,
    colPublisher,
    colOriginalArtist,
    colCopyrightText,
    colEncodedBy,
    colUrl,
    // The ReplayGain values the file holds (tags/replay_gain_tags.h).
    colTrackGain = 34,
    colAlbumGain,
    // What a check of the stream found, and the hash of the audio frames (empty until then).
    colStream,
    colAudioHash,
};
constexpr int kV1Columns = 25;
constexpr int kV2Columns = 38;
// The ID3v1.1 columns stored settings knew before the stream columns.
constexpr int kV1ClassicColumns = 23;
// The ID3v2.x columns stored settings knew before the added fields: a stored column order or
// width list of this length gets the added columns appended.
constexpr int kV2ClassicColumns = 25;
// ... the ones it knew before the ReplayGain columns (the same rule),
constexpr int kV2ColumnsBeforeGains = 34;
// ... and before the stream columns.
constexpr int kV2ColumnsBeforeStream = 36;

// "ERROR: " + the reason of a refusal, else the system's message (osError first) or the
// cause's message; without an error "OK" once an operation has run on the file (setRowState),
// and "" for a file as it was loaded.
std::string statusText(const FileState& state);

// True for the columns of a list that show what a check of the stream found (Stream,
// AudioHash).
bool IsStreamColumn(ListId list, int column);

// The TagInfo text of a record of the ID3v2.x list read from another container than MP3: the
// kind of its main tag ("Vorbis Comment", "MP4 Tag", "ID3v2.3 Tag (RIFF)", "ID3v2.4 Tag (AIFF)")
// or "No Tag".
std::string MainTagText(const Id3v2Fields& record);

// The MPEG item a column shows (FileSize .. Emphasis); none for the other columns.
std::optional<MpegItem> MpegItemOfColumn(int column);

class TrackCatalogue {
  public:
    TrackCatalogue();

    int count = 0;
    int countedFiles = 0;
    std::vector<FileRef> refs;
    std::vector<FileState> states;
    std::vector<Id3v1Fields> v1Tags;
    std::vector<Id3v2Fields> v2Tags;
    std::vector<MpegFields> mpeg;
    std::vector<int> v1Rows; // row -> catalogue index
    std::vector<int> v2Rows;
    std::array<std::string, kV1Columns> v1ColumnNames;
    std::array<std::string, kV2Columns> v2ColumnNames;
    std::vector<int> v1ExportColumns; // default 0..21
    std::vector<int> v2ExportColumns; // default 0..23

    void clear();
    void resize(int n);
    // Room for n entries (and rows) without making them: a catalogue then grows to n in steps
    // without moving what it holds.
    void reserve(int n);
    void setEntry(int i, const FileRef& ref, const FileState& state, const Id3v1Fields& v1,
                  const Id3v2Fields& v2, const MpegFields& mp);
    void link();

    // Rows of a list (the length of its row order).
    int rowCount(ListId list) const;
    std::vector<int>& rows(ListId list) { return list == ListId::v1 ? v1Rows : v2Rows; }
    const std::vector<int>& rows(ListId list) const { return list == ListId::v1 ? v1Rows : v2Rows; }
    int indexOfRow(ListId list, int row) const { return rows(list)[row]; }

    // The record shown in a row of each list, and through its index the file's other parts.
    Id3v1Fields& v1Record(int row) { return v1Tags[v1Rows[row]]; }
    Id3v2Fields& v2Record(int row) { return v2Tags[v2Rows[row]]; }
    FileRef& refOfRow(ListId list, int row) { return refs[indexOfRow(list, row)]; }
    FileState& stateOfRow(ListId list, int row) { return states[indexOfRow(list, row)]; }
    MpegFields& mpegOfRow(ListId list, int row) { return mpeg[indexOfRow(list, row)]; }

    // Records the outcome of an operation on the row's file (its Status).
    void setRowState(ListId list, int row, const FileState& state);

    // The catalogue index of the loaded file at `path`, -1 when none; and the row of a list
    // that shows an entry, -1 when none. Both answer in constant time: a path index and each
    // list's row of every entry are kept, checked against the records on every answer and
    // mended from them when the records changed under them (a file renamed through its FileRef,
    // rows sorted or dropped), so an answer is never stale.
    int indexOfPath(const std::string& path) const;
    int rowOfIndex(ListId list, int index) const;
    // The first row of a list showing the file at `path`, -1 when none.
    int rowOfPath(ListId list, const std::string& path) const;
    // Renames or moves the file of an entry (its path and name) and keeps the path index.
    void setPath(int index, const std::string& path);

    // The text a cell shows (and an export writes): column names and texts of the lists.
    // FileName and FilePath are texts too: a name that is not UTF-8 is shown read in the ID3v1
    // code page (ReadInputPath); a file is always reached by refs[].path, never by this text.
    std::string cellText(ListId list, int row, int column) const;
    // The text a tag box edits: the cell's text, but the ID3v2.x Genre as stored ("(13)", which
    // the cell shows as "Pop"), so a write of the box leaves the stored text as it is.
    std::string editText(ListId list, int row, int column) const;
    int columnCount(ListId list) const { return list == ListId::v1 ? kV1Columns : kV2Columns; }
    const std::string& columnName(ListId list, int column) const;
    // The column whose name is `name` (letter case ignored), -1 when none.
    int columnOfName(ListId list, std::string_view name) const;

  private:
    // Open addressing over catalogue indices (-1: free), by the hash of their paths. A cell
    // whose entry's path changed is simply not matched; the table is rebuilt when it fills.
    struct PathIndex {
        std::vector<int> cells;
        size_t used = 0;
        bool duplicates = false; // two entries share a path: lookups scan the rows instead
    };
    mutable PathIndex pathIndex_;
    mutable std::array<std::vector<int>, 2> rowOf_; // per list: catalogue index -> row

    void buildPathIndex() const;
    bool insertPath(int index) const; // false when the path is there under another entry
};

} // namespace tavrin
