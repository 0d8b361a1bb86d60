// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/row_filter.h"

#include <algorithm>

#include "platform/ascii.h"
#include "platform/utf8_case.h"
#include "tags/id3v1_file.h"

namespace tavrin {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return FilterFold(a) == FilterFold(b);
}

// The 1-based character position of a byte offset of a UTF-8 text.
size_t characterPosition(std::string_view text, size_t offset) {
    size_t chars = 0;
    // Counts the bytes that start a character; UTF-8 continuation bytes (10xxxxxx) are passed
    // over. In "é:" the colon is at byte 2, one character precedes it, so its position is 2.
    for (size_t i = 0; i < offset && i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ++chars;
    return chars + 1;
}

size_t codePoints(std::string_view text) {
    return characterPosition(text, text.size()) - 1;
}

// The result is a view into the caller's text, so it must not outlive it.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    return s;
}

// The number a track text starts with ("07/12" -> 7); 0 without digits.
long trackNumber(std::string_view s) {
    s = trimmed(s);
    long n = 0;
    // The bound on n ends the loop before a long run of digits can overflow: "123456789" gives
    // 123456.
    for (size_t i = 0; i < s.size() && s[i] >= '0' && s[i] <= '9' && n < 100000; ++i)
        n = n * 10 + (s[i] - '0');
    return n;
}

// The same text, or the ID3v1.1 field holds the start of the longer ID3v2.x text and is full.
bool sameText(std::string_view v1, std::string_view v2, size_t slot) {
    v1 = trimmed(v1);
    v2 = trimmed(v2);
    if (v1 == v2)
        return true;
    // Fullness is counted in characters, because an accented letter takes two or more bytes in
    // UTF-8. With slot 4, "1999" equals "1999-05-01"; with slot 0, a non-empty v1 text that begins
    // the v2 text is enough. An empty v1 text equals just an empty v2 text.
    return !v1.empty() && codePoints(v1) >= slot && v2.substr(0, v1.size()) == v1;
}

// The quoted flag tells a deliberate "" from a missing text, which are both empty.
struct Part {
    std::string text;
    bool quoted = false;
    size_t start = 0; // byte offset where it began
};

class Parser {
  public:
    Parser(std::string_view expression, const TrackCatalogue& cat, ListId list)
        : s_(expression), cat_(cat), list_(list) {}

    std::vector<RowFilter::Term> parse() {
        std::vector<RowFilter::Term> terms;
        while (true) {
            while (pos_ < s_.size() && isSpace(s_[pos_]))
                ++pos_;
            if (pos_ >= s_.size())
                break;
            terms.push_back(term());
            // A bare word ends at a space or at a ':' that term() consumes, so another character
            // here can follow just a closing quote, as in "a"b.
            if (pos_ < s_.size() && !isSpace(s_[pos_]))
                fail(pos_, "a space must follow the closing quote");
        }
        return terms;
    }

  private:
    // Offsets inside the parser are bytes; they become character positions here, so that messages
    // are right after accented letters.
    [[noreturn]] void fail(size_t offset, const std::string& cause) const {
        throw FilterSyntaxError(characterPosition(s_, offset), cause);
    }

    RowFilter::Term term() {
        RowFilter::Term t;
        const size_t start = pos_;
        if (s_[pos_] == '-') {
            t.negated = true;
            ++pos_;
            if (pos_ >= s_.size() || isSpace(s_[pos_]))
                fail(start, "'-' must be followed by the term it excludes");
        }
        const Part first = part(true);
        if (pos_ < s_.size() && s_[pos_] == ':') {
            if (first.text.empty() && !first.quoted)
                fail(pos_, "a column name is missing before ':'");
            ++pos_;
            bool exact = false;
            if (pos_ < s_.size() && s_[pos_] == '=') {
                exact = true;
                ++pos_;
            }
            const Part value = part(false);
            if (value.text.empty() && !value.quoted)
                fail(value.start, "a text must follow '" + first.text + ":' (" + first.text +
                                      ":\"\" finds an empty " + first.text + ")");
            if (!first.quoted && !exact && !value.quoted && presetOf(first, value, t))
                return t;
            t.column = columnOf(first);
            t.kind =
                exact || value.text.empty() ? RowFilter::Term::exact : RowFilter::Term::contains;
            t.text = FilterFold(value.text);
            return t;
        }
        if (!first.quoted && equalsIgnoringCase(first.text, "v1!=v2")) {
            t.kind = RowFilter::Term::named;
            t.preset = RowFilter::Preset::v1NotV2;
            return t;
        }
        if (first.text.empty())
            fail(first.start, "an empty text matches every file (Field:\"\" finds an empty "
                              "field)");
        t.kind = RowFilter::Term::anyText;
        t.text = FilterFold(first.text);
        return t;
    }

    // A quoted text, or a bare word up to a space (and up to ':' for the first part of a term).
    Part part(bool stopAtColon) {
        Part p;
        p.start = pos_;
        if (pos_ < s_.size() && s_[pos_] == '"') {
            p.quoted = true;
            ++pos_;
            while (true) {
                if (pos_ >= s_.size())
                    fail(p.start, "the quote opened here is not closed");
                const char c = s_[pos_++];
                if (c == '"')
                    break;
                // A backslash escapes a quote or another backslash; before other characters it is
                // kept, so "a\b" stays a\b while "a\"b" gives a"b.
                if (c == '\\' && pos_ < s_.size() && (s_[pos_] == '"' || s_[pos_] == '\\'))
                    p.text += s_[pos_++];
                else
                    p.text += c;
            }
            return p;
        }
        while (pos_ < s_.size() && !isSpace(s_[pos_]) && !(stopAtColon && s_[pos_] == ':')) {
            if (s_[pos_] == '"')
                fail(pos_, "a quote inside a word: put the whole text in quotes");
            p.text += s_[pos_++];
        }
        return p;
    }

    bool presetOf(const Part& name, const Part& value, RowFilter::Term& t) {
        using P = RowFilter::Preset;
        struct Known {
            const char* name;
            const char* value;
            P preset;
        };
        static const Known known[] = {
            {"has", "v1", P::hasV1},
            {"has", "v2", P::hasV2},
            {"has", "lyrics", P::hasLyrics},
            {"has", "picture", P::hasPicture},
            {"has", "replaygain", P::hasReplayGain},
            {"version", "2.3", P::version23},
            {"version", "2.4", P::version24},
            {"status", "error", P::statusError},
            {"stream", "problem", P::streamProblem},
            {"stream", "ok", P::streamOk},
            {"format", "mp3", P::formatMp3},
            {"format", "flac", P::formatFlac},
            {"format", "vorbis", P::formatVorbis},
            {"format", "ogg", P::formatVorbis},
            {"format", "opus", P::formatOpus},
            {"format", "mp4", P::formatMp4},
            {"format", "m4a", P::formatMp4},
            {"format", "wav", P::formatWav},
            {"format", "aiff", P::formatAiff},
            {"format", "aif", P::formatAiff},
        };
        bool nameKnown = false;
        for (const Known& k : known) {
            if (!equalsIgnoringCase(name.text, k.name))
                continue;
            nameKnown = true;
            if (equalsIgnoringCase(value.text, k.value)) {
                t.kind = RowFilter::Term::named;
                t.preset = k.preset;
                return true;
            }
        }
        if (!nameKnown || findColumn(name.text) >= 0)
            return false; // a column's text (Status:OK)
        std::string choices;
        for (const Known& k : known)
            if (equalsIgnoringCase(name.text, k.name))
                choices += std::string(choices.empty() ? "" : ", ") + k.name + ":" + k.value;
        fail(value.start,
             "\"" + value.text + "\" is not known after " + name.text + ": (" + choices + ")");
    }

    int findColumn(std::string_view name) const {
        for (int c = 0; c < cat_.columnCount(list_); ++c)
            if (equalsIgnoringCase(cat_.columnName(list_, c), name))
                return c;
        return -1;
    }

    // Turns a name into a column number while parsing, so matching does no name lookups. An
    // unknown name throws with the list's column names.
    int columnOf(const Part& name) const {
        const int c = findColumn(name.text);
        if (c >= 0)
            return c;
        std::string names;
        for (int k = 0; k < cat_.columnCount(list_); ++k)
            names += (k ? ", " : "") + cat_.columnName(list_, k);
        fail(name.start, "no column is named \"" + name.text + "\" (columns: " + names +
                             "; quote a text with ':' in it)");
    }

    std::string_view s_;
    const TrackCatalogue& cat_;
    ListId list_;
    size_t pos_ = 0;
};

// Appends the case-folded form of a text, without the '\0' that separates the columns.
void appendFolded(std::string& out, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            std::string rest = Utf8Fold(text.substr(i));
            rest.erase(std::remove(rest.begin(), rest.end(), '\0'), rest.end());
            out += rest;
            return;
        }
        if (c == '\0')
            continue;
        out += AsciiLower(c);
    }
}

bool presetMatches(RowFilter::Preset p, const TrackCatalogue& cat, int index) {
    const Id3v1Fields& v1 = cat.v1Tags[size_t(index)];
    const Id3v2Fields& v2 = cat.v2Tags[size_t(index)];
    switch (p) {
    case RowFilter::Preset::hasV1:
        return v1.noTag == 0;
    case RowFilter::Preset::hasV2:
        return v2.noTag == 0;
    case RowFilter::Preset::hasLyrics:
        return v2.noLyrics == 0;
    case RowFilter::Preset::hasPicture:
        return v2.noPicture == 0;
    case RowFilter::Preset::hasReplayGain:
        return v2.gains.any();
    case RowFilter::Preset::version23:
        return v2.noTag == 0 && v2.version == 3;
    case RowFilter::Preset::version24:
        return v2.noTag == 0 && v2.version == 4;
    case RowFilter::Preset::v1NotV2:
        return TagsDiffer(v1, v2);
    case RowFilter::Preset::statusError: {
        const FileState& s = cat.states[size_t(index)];
        return s.osError != 0 || s.fileError != 0;
    }
    case RowFilter::Preset::streamProblem:
    case RowFilter::Preset::streamOk: {
        const auto& report = cat.mpeg[size_t(index)].stream;
        return report && report->problem() == (p == RowFilter::Preset::streamProblem);
    }
    case RowFilter::Preset::formatMp3:
        return v2.container == ContainerKind::mp3;
    case RowFilter::Preset::formatFlac:
        return v2.container == ContainerKind::flac;
    case RowFilter::Preset::formatVorbis:
        return v2.container == ContainerKind::oggVorbis;
    case RowFilter::Preset::formatOpus:
        return v2.container == ContainerKind::opus;
    case RowFilter::Preset::formatMp4:
        return v2.container == ContainerKind::mp4;
    case RowFilter::Preset::formatWav:
        return v2.container == ContainerKind::wav;
    case RowFilter::Preset::formatAiff:
        return v2.container == ContainerKind::aiff;
    }
    return false;
}

} // namespace

// what() carries position and cause together, as in "position 5: ..."; both are also kept apart.
FilterSyntaxError::FilterSyntaxError(size_t position, const std::string& cause)
    : std::runtime_error("position " + std::to_string(position) + ": " + cause),
      position_(position), cause_(cause) {}

std::string FilterFold(std::string_view text) {
    return Utf8Fold(text); // ASCII byte by byte, anything else by the Unicode case folding
}

bool TagsDiffer(const Id3v1Fields& v1, const Id3v2Fields& v2) {
    return !sameText(v1.title, v2.title, 30) || !sameText(v1.artist, v2.artist, 30) ||
           !sameText(v1.album, v2.album, 30) || !sameText(v1.year, v2.year, 4) ||
           trackNumber(v1.track) != trackNumber(v2.track) ||
           !sameText(CId3v1File::GenreShownText(v1.genre), CId3v1File::GenreShownText(v2.genre), 0);
}

void FilterTexts::build(const TrackCatalogue& cat, ListId list) {
    begin(cat, list);
    buildSome(cat, list, cat.refs.size());
}

void FilterTexts::begin(const TrackCatalogue& cat, ListId list) {
    clear();
    columns_ = cat.columnCount(list);
    const size_t entries = cat.refs.size();
    // One offset for each cell, plus a last one that marks the end of the text.
    starts_.assign(entries * size_t(columns_) + 1, 0);
    rowOf_.assign(entries, -1);
    const std::vector<int>& order = cat.rows(list);
    // cellText wants a row, so the row order is inverted here. Walking backwards lets the lowest
    // row win for an entry listed twice: with the order 4, 7, 4, entry 4 gets row 0. Entries in no
    // row keep -1.
    for (size_t r = order.size(); r-- > 0;)
        if (order[r] >= 0 && size_t(order[r]) < entries)
            rowOf_[size_t(order[r])] = int(r);
    text_.reserve(entries * size_t(columns_) * 12);
}

// Handles up to `entries` more entries and returns true once all are done. The row order must stay
// unchanged between begin() and the last call, because rowOf_ holds row numbers taken in begin().
bool FilterTexts::buildSome(const TrackCatalogue& cat, ListId list, size_t entries) {
    const size_t end = std::min(entryCount(), next_ + entries);
    for (; next_ < end; ++next_) {
        for (int c = 0; c < columns_; ++c) {
            starts_[next_ * size_t(columns_) + size_t(c)] = uint32_t(text_.size());
            if (rowOf_[next_] >= 0)
                appendFolded(text_, cat.cellText(list, rowOf_[next_], c));
            // The separator is written for entries without a row too, so each entry has the same
            // number of cells. It also stops a search from matching across two columns: "ab" and
            // "cd" are stored as "ab\0cd\0", where "bc" is not found.
            text_ += '\0';
        }
    }
    if (next_ < entryCount())
        return false;
    starts_.back() = uint32_t(text_.size());
    // Assigning an empty vector gives the memory back, where clear() would keep it.
    rowOf_ = std::vector<int>();
    return true;
}

void FilterTexts::clear() {
    columns_ = 0;
    text_.clear();
    starts_.clear();
    rowOf_.clear();
    next_ = 0;
}

// Valid after buildSome() has returned true. The view points into text_ and ends with the next
// clear() or build; a number out of range gives an empty view.
std::string_view FilterTexts::column(int index, int column) const {
    const size_t k = size_t(index) * size_t(columns_) + size_t(column);
    if (index < 0 || column < 0 || column >= columns_ || k + 1 >= starts_.size())
        return {};
    // The length is the distance to the next offset, less the separator: offsets 0 and 3 give the
    // two bytes of "ab".
    return std::string_view(text_).substr(starts_[k], starts_[k + 1] - starts_[k] - 1);
}

// Unlike column(), the view keeps the separators, so one search covers all columns of the entry.
std::string_view FilterTexts::all(int index) const {
    const size_t k = size_t(index) * size_t(columns_);
    if (index < 0 || k + size_t(columns_) >= starts_.size())
        return {};
    return std::string_view(text_).substr(starts_[k], starts_[k + size_t(columns_)] - starts_[k]);
}

// Column numbers are settled for this list, so the filter should be used with the same one. Bad
// syntax throws FilterSyntaxError.
RowFilter RowFilter::Parse(std::string_view expression, const TrackCatalogue& cat, ListId list) {
    RowFilter filter;
    filter.terms_ = Parser(expression, cat, list).parse();
    return filter;
}

bool RowFilter::needsStream(ListId list) const {
    for (const Term& t : terms_) {
        if (t.kind == Term::named &&
            (t.preset == Preset::streamProblem || t.preset == Preset::streamOk))
            return true;
        if ((t.kind == Term::contains || t.kind == Term::exact) && IsStreamColumn(list, t.column))
            return true;
    }
    return false;
}

// `texts` must have been built for the same list. Being addressed by index, it still fits after
// the rows are sorted anew, but not after a tag's text changes.
bool RowFilter::matches(const TrackCatalogue& cat, ListId list, int row,
                        const FilterTexts* texts) const {
    if (row < 0 || row >= cat.rowCount(list))
        return false;
    const int index = cat.indexOfRow(list, row);
    if (index < 0 || size_t(index) >= cat.refs.size())
        return false;
    const bool cached = texts && texts->complete();
    // Without the cache the returned view points into scratch, so it holds until the next call
    // that uses the same scratch.
    auto columnText = [&](int column, std::string& scratch) -> std::string_view {
        if (cached)
            return texts->column(index, column);
        scratch = FilterFold(cat.cellText(list, row, column));
        return scratch;
    };
    std::string scratch;
    for (const Term& t : terms_) {
        bool hit = false;
        switch (t.kind) {
        case Term::named:
            hit = presetMatches(t.preset, cat, index);
            break;
        case Term::contains:
            hit = columnText(t.column, scratch).find(t.text) != std::string_view::npos;
            break;
        case Term::exact:
            hit = columnText(t.column, scratch) == t.text;
            break;
        case Term::anyText:
            if (cached) {
                hit = texts->all(index).find(t.text) != std::string_view::npos;
            } else {
                for (int c = 0; c < cat.columnCount(list) && !hit; ++c)
                    hit = columnText(c, scratch).find(t.text) != std::string_view::npos;
            }
            break;
        }
        // A plain term fails the row when it misses, a negated one when it hits; the first failure
        // decides. With no terms the loop is skipped and the row passes.
        if (hit == t.negated)
            return false;
    }
    return true;
}

// Returns row numbers in ascending order, not catalogue indexes.
std::vector<int> MatchingRows(const RowFilter& filter, const TrackCatalogue& cat, ListId list,
                              const FilterTexts* texts) {
    std::vector<int> rows;
    const int n = cat.rowCount(list);
    rows.reserve(size_t(n));
    for (int r = 0; r < n; ++r)
        if (filter.matches(cat, list, r, texts))
            rows.push_back(r);
    return rows;
}

// The filter is judged on `list` alone, but its result is applied to both lists. Just the row
// orders shrink; the catalogue's records stay where they are.
void KeepMatchingRows(TrackCatalogue& cat, ListId list, const RowFilter& filter) {
    if (filter.matchesEverything())
        return;
    // Marks go by catalogue index because the two lists may order the same files differently. They
    // are complete before the erasing starts, since matching reads the row order that is about to
    // change.
    std::vector<char> keep(cat.refs.size(), 0);
    for (int r : MatchingRows(filter, cat, list))
        keep[size_t(cat.indexOfRow(list, r))] = 1;
    for (ListId l : {ListId::v1, ListId::v2}) {
        std::vector<int>& order = cat.rows(l);
        // remove_if keeps the remaining rows in their order, so a sorted list stays sorted.
        // Entries with an index out of range are dropped as well.
        order.erase(std::remove_if(order.begin(), order.end(),
                                   [&](int i) {
                                       return i < 0 || size_t(i) >= keep.size() || !keep[size_t(i)];
                                   }),
                    order.end());
    }
}

} // namespace tavrin
