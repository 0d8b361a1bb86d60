// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The filter of the lists: an expression parsed once into a predicate over the rows of a list,
// judged on the texts the list's cells show (TrackCatalogue::cellText).
//
//   words separated by spaces     every word must match
//   text                          any column contains the text (letter case ignored)
//   Field:text                    the column with that header name contains the text
//   Field:=text                   the column's whole text is the text (letter case ignored)
//   Field:""                      the column is empty
//   "two words"  "Album Artist":x quotes around a text or a name with spaces (\" and \\ inside)
//   -term                         the term must not match
//   has:v1 has:v2 has:lyrics has:picture version:2.3 version:2.4 v1!=v2 status:error
//   has:replaygain                a track or album gain is there (the Track/Album Gain columns)
//   format:mp3 format:flac format:vorbis (or ogg) format:opus format:mp4 (or m4a)
//   format:wav format:aiff (or aif)  the kind of file, by its content
//
// Column names are the list's header names (TrackCatalogue::columnName), matched ignoring
// letter case, so every column of the list can be named.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/track_catalogue.h"

namespace tavrin {

// A bad expression: where (the 1-based character position in the expression) and why.
// what() is "position N: cause".
class FilterSyntaxError : public std::runtime_error {
  public:
    FilterSyntaxError(size_t position, const std::string& cause);
    size_t position() const { return position_; }
    const std::string& cause() const { return cause_; }

  private:
    size_t position_;
    std::string cause_;
};

// The texts of a list's columns in lower case, for every entry the list shows, made once and
// reused for every expression until the catalogue changes (a list of 100,000 files is
// filtered again at each typed character without reading its cells again).
class FilterTexts {
  public:
    void build(const TrackCatalogue& cat, ListId list);
    // The same in steps, so a window can make the texts while it waits for the user: begin,
    // then buildSome until it says the texts are complete. The catalogue's entries and the
    // list's row order must not change in between (begin again when they did).
    void begin(const TrackCatalogue& cat, ListId list);
    // Makes the texts of up to `entries` more entries; true when every entry has its texts.
    bool buildSome(const TrackCatalogue& cat, ListId list, size_t entries);
    void clear();
    bool empty() const { return starts_.empty(); }
    bool complete() const { return !starts_.empty() && next_ == entryCount(); }
    // The lower-case text of a column of a catalogue entry.
    std::string_view column(int index, int column) const;
    // The texts of every column of an entry, each followed by a '\0'.
    std::string_view all(int index) const;

  private:
    size_t entryCount() const { return columns_ ? (starts_.size() - 1) / size_t(columns_) : 0; }

    int columns_ = 0;
    std::string text_;
    std::vector<uint32_t>
        starts_;             // entry * columns + column -> start in text_; one more at the end
    std::vector<int> rowOf_; // while building: the list's row of each entry (-1: none)
    size_t next_ = 0;        // the first entry without its texts
};

class RowFilter {
  public:
    // The filter of an empty expression: every row matches.
    RowFilter() = default;
    // Parses an expression against the columns of a list. Throws FilterSyntaxError.
    static RowFilter Parse(std::string_view expression, const TrackCatalogue& cat, ListId list);

    bool matchesEverything() const { return terms_.empty(); }
    // Whether the filter asks what a check of the stream found (stream:problem, stream:ok, or
    // the Stream or AudioHash column of `list` by name): the files must be walked first.
    bool needsStream(ListId list) const;
    // Whether a row of the list matches; `texts` (built for that list) makes it fast.
    bool matches(const TrackCatalogue& cat, ListId list, int row,
                 const FilterTexts* texts = nullptr) const;

    enum class Preset {
        hasV1,
        hasV2,
        hasLyrics,
        hasPicture,
        version23,
        version24,
        v1NotV2,
        statusError,
        hasReplayGain,
        streamProblem, // a check of the stream found something
        streamOk,      // a check of the stream found nothing
        formatMp3,     // the kind of file, judged by its content
        formatFlac,
        formatVorbis,
        formatOpus,
        formatMp4,
        formatWav,
        formatAiff,
    };
    struct Term {
        enum Kind { anyText, contains, exact, named } kind = anyText; // named: a preset
        bool negated = false;
        int column = -1;
        Preset preset = Preset::hasV1;
        std::string text; // lower case
    };

  private:
    std::vector<Term> terms_;
};

// The case-folded form of a UTF-8 text (Utf8Fold: the Unicode simple case folding of every
// script), as the filter compares texts.
std::string FilterFold(std::string_view text);

// Whether any of Title, Artist, Album, Year, Track and Genre differs between the ID3v1.1 and
// the ID3v2.x tag of an entry (a track "7/12" is track 7; a text the ID3v1.1 field cut at its
// size is the same as the longer ID3v2.x text).
bool TagsDiffer(const Id3v1Fields& v1, const Id3v2Fields& v2);

// The rows of a list that match, in row order.
std::vector<int> MatchingRows(const RowFilter& filter, const TrackCatalogue& cat, ListId list,
                              const FilterTexts* texts = nullptr);

// Keeps in both lists only the entries whose row in `list` matches (in their row order).
void KeepMatchingRows(TrackCatalogue& cat, ListId list, const RowFilter& filter);

} // namespace tavrin
