// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/tag_fields.h"

#include "platform/ascii.h"

namespace tavrin {

namespace {

using F = TagField;

// Columns 1..7 of both lists show the classic fields; the added ones follow the ID3v2.x
// list's Status column (24), so stored column settings keep their meaning.
constexpr std::array<TagFieldInfo, kTagFieldCount> kTable = {{
    {F::title, "TIT2", true, "title", "Title", "Title", 1, "<Title>", 2, "title", "T", "the title",
     false},
    {F::artist, "TPE1", true, "artist", "Artist", "Artist", 2, "<Artist>", 1, "artist", "A",
     "the artist", false},
    {F::album, "TALB", true, "album", "Album", "Album", 3, "<Album>", 3, "album", "B", "the album",
     false},
    {F::year, "TDRC", true, "year", "Year", "Year", 4, "<Year>", 4, "year", "Y", "the year", false},
    {F::comment, "COMM", true, "comment", "Comment", "Comment", 5, "<Comment>", 5, "comment", "C",
     "the comment", false},
    {F::genre, "TCON", true, "genre", "Genre", "Genre", 7, "<Genre>", 7, "genre", "G",
     "the genre (v1: a name of the genre table; v2: any text)", false},
    {F::track, "TRCK", true, "track", "Track", "Track", 6, "<Track>", 6, "track", "N",
     "the track (v1: 0..255; v2: any text, such as 7/12)", false},
    {F::albumArtist, "TPE2", false, "albumartist", "Album Artist", "Album Artist", 25,
     "<Album Artist>", 8, "album-artist", "A", "v2 only: the album artist (TPE2)", false},
    {F::disc, "TPOS", false, "disc", "Disc", "Disc", 26, "<Disc>", 9, "disc", "D",
     "v2 only: the disc (TPOS), any text, such as 1/2", false},
    {F::composer, "TCOM", false, "composer", "Composer", "Composer", 27, "<Composer>", 10,
     "composer", "C", "v2 only: the composer (TCOM)", false},
    {F::bpm, "TBPM", false, "bpm", "BPM", "BPM", 28, "<BPM>", 11, "bpm", "N",
     "v2 only: the beats per minute (TBPM)", false},
    {F::publisher, "TPUB", false, "publisher", "Publisher", "Publisher", 29, "<Publisher>", 12,
     "publisher", "P", "v2 only: the publisher (TPUB)", false},
    {F::originalArtist, "TOPE", false, "originalartist", "Original Artist", "Original Artist", 30,
     "<Original Artist>", 13, "original-artist", "A", "v2 only: the original artist (TOPE)", false},
    // "Copyright" already names the MPEG copyright bit's column.
    {F::copyright, "TCOP", false, "copyright", "Copyright", "Copyright Message", 31, "<Copyright>",
     14, "copyright", "C", "v2 only: the copyright message (TCOP)", false},
    {F::encodedBy, "TENC", false, "encodedby", "Encoded By", "Encoded By", 32, "<Encoded By>", 15,
     "encoded-by", "E", "v2 only: who encoded the file (TENC)", false},
    {F::url, "WXXX", false, "url", "URL", "URL", 33, "", -1, "url", "URL",
     "v2 only: the URL (a WXXX frame without description)", true},
}};

// Checks that row i describes the field whose numeric value is i. FieldInfo(TagField) relies on
// this to index without searching, so a row inserted out of order stops the build.
constexpr bool TableInOrder() {
    for (size_t i = 0; i < kTable.size(); ++i)
        if (size_t(kTable[i].field) != i)
            return false;
    return true;
}
static_assert(TableInOrder());

} // namespace

const std::array<TagFieldInfo, kTagFieldCount>& TagFieldTable() {
    return kTable;
}

const TagFieldInfo& FieldInfo(TagField field) {
    // A value outside the table gets the first row, title, so the returned reference is valid for
    // any input.
    return kTable[size_t(field) < kTable.size() ? size_t(field) : 0];
}

const std::array<TagField, kExtraFieldCount>& ExtraFields() {
    // Built on the first call and shared afterwards. Entry i comes from row kClassicFieldCount +
    // i, so the classic rows have to stay together at the front.
    static const std::array<TagField, kExtraFieldCount> fields = [] {
        std::array<TagField, kExtraFieldCount> out{};
        for (size_t i = 0; i < kExtraFieldCount; ++i)
            out[i] = kTable[kClassicFieldCount + i].field;
        return out;
    }();
    return fields;
}

namespace {

// The member of a classic field (const or not, as the record is); null for an added field.
template <class Record> auto ClassicText(Record& r, TagField field) -> decltype(&r.title) {
    switch (field) {
    case TagField::title:
        return &r.title;
    case TagField::artist:
        return &r.artist;
    case TagField::album:
        return &r.album;
    case TagField::year:
        return &r.year;
    case TagField::comment:
        return &r.comment;
    case TagField::genre:
        return &r.genre;
    case TagField::track:
        return &r.track;
    default:
        return nullptr;
    }
}

} // namespace

std::string FieldText(const Id3v2Fields& record, TagField field) {
    // Added fields are split off first, because ExtraSlot gives a slot number only for them and
    // ClassicText would return null.
    if (IsExtraField(field))
        return std::string(record.more.get(ExtraSlot(field)));
    const std::string* text = ClassicText(record, field);
    return text ? *text : std::string();
}

void SetFieldText(Id3v2Fields& record, TagField field, std::string_view text) {
    if (IsExtraField(field)) {
        record.more.set(ExtraSlot(field), text);
        return;
    }
    // A field that is neither added nor classic has no member, and the call leaves the record
    // unchanged.
    if (std::string* t = ClassicText(record, field))
        t->assign(text);
}

// An ID3v1 record is asked for classic fields only; an added field such as composer reads as empty
// text.
std::string FieldText(const Id3v1Fields& record, TagField field) {
    const std::string* text = ClassicText(record, field);
    return text ? *text : std::string();
}

const TagFieldInfo* FieldOfPlaceholderCode(int code) {
    for (const TagFieldInfo& row : kTable)
        if (code >= 0 && row.placeholderCode == code)
            return &row;
    return nullptr;
}

// `field` is written only on a match. Column 7 gives genre and 25 album artist; column 24 belongs
// to no row, so it returns false and the caller's value stays as it was.
bool FieldOfColumn(int column, TagField& field) {
    for (const TagFieldInfo& row : kTable) {
        if (row.column == column) {
            field = row.field;
            return true;
        }
    }
    return false;
}

std::string_view FieldName(TagField field) {
    return FieldInfo(field).name;
}

FieldSet FieldSet::FromFlags(const std::array<int, 7>& flags) {
    FieldSet s;
    for (size_t i = 0; i < kBoxFieldOrder.size(); ++i)
        s.set(kBoxFieldOrder[i], flags[i] != 0);
    return s;
}

std::array<int, 7> FieldSet::toFlags() const {
    std::array<int, 7> flags{};
    for (size_t i = 0; i < kBoxFieldOrder.size(); ++i)
        flags[i] = has(kBoxFieldOrder[i]) ? 1 : 0;
    return flags;
}

std::optional<FieldSet> FieldSet::Parse(std::string_view text, std::string* badName,
                                        FieldSet allowed) {
    FieldSet s;
    size_t pos = 0;
    for (;;) {
        size_t comma = text.find(',', pos);
        std::string_view part = text.substr(
            pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
        std::string name;
        for (char c : part)
            if (c != ' ' && c != '\t')
                name += AsciiLower(c);
        bool known = false;
        for (TagField f : kAllFieldOrder) {
            if (allowed.has(f) && name == FieldName(f)) {
                s.set(f);
                known = true;
            }
        }
        if (!known) {
            if (badName)
                *badName = std::string(part);
            return std::nullopt;
        }
        if (comma == std::string_view::npos)
            break;
        pos = comma + 1;
    }
    return s;
}

std::string FieldSet::toString() const {
    std::string out;
    for (TagField f : kAllFieldOrder) {
        if (!has(f))
            continue;
        if (!out.empty())
            out += ',';
        out += FieldName(f);
    }
    return out;
}

} // namespace tavrin
