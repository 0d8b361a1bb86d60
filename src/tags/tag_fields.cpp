// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/tag_fields.h"

namespace tavrin {

namespace {

using F = TagField;
using V = Id3v2Field;

// Columns 1..7 of both lists show the classic fields; the added ones follow the ID3v2.x
// list's Status column (24), so stored column settings keep their meaning.
constexpr std::array<TagFieldInfo, kTagFieldCount> kTable = {{
    {F::title, V::title, "TIT2", true, "title", "Title", "Title", 1, "<Title>", 2, "title", false},
    {F::artist, V::artist, "TPE1", true, "artist", "Artist", "Artist", 2, "<Artist>", 1, "artist",
     false},
    {F::album, V::album, "TALB", true, "album", "Album", "Album", 3, "<Album>", 3, "album", false},
    {F::year, V::year, "TDRC", true, "year", "Year", "Year", 4, "<Year>", 4, "year", false},
    {F::comment, V::comment, "COMM", true, "comment", "Comment", "Comment", 5, "<Comment>", 5,
     "comment", false},
    {F::genre, V::genre, "TCON", true, "genre", "Genre", "Genre", 7, "<Genre>", 7, "genre", false},
    {F::track, V::track, "TRCK", true, "track", "Track", "Track", 6, "<Track>", 6, "track", false},
    {F::albumArtist, V::albumArtist, "TPE2", false, "albumartist", "Album Artist", "Album Artist",
     25, "<Album Artist>", 8, "album-artist", false},
    {F::disc, V::disc, "TPOS", false, "disc", "Disc", "Disc", 26, "<Disc>", 9, "disc", false},
    {F::composer, V::composer, "TCOM", false, "composer", "Composer", "Composer", 27, "<Composer>",
     10, "composer", false},
    {F::bpm, V::bpm, "TBPM", false, "bpm", "BPM", "BPM", 28, "<BPM>", 11, "bpm", false},
    {F::publisher, V::publisher, "TPUB", false, "publisher", "Publisher", "Publisher", 29,
     "<Publisher>", 12, "publisher", false},
    {F::originalArtist, V::originalArtist, "TOPE", false, "originalartist", "Original Artist",
     "Original Artist", 30, "<Original Artist>", 13, "original-artist", false},
    // "Copyright" already names the MPEG copyright bit's column.
    {F::copyright, V::copyright, "TCOP", false, "copyright", "Copyright", "Copyright Message", 31,
     "<Copyright>", 14, "copyright", false},
    {F::encodedBy, V::encodedBy, "TENC", false, "encodedby", "Encoded By", "Encoded By", 32,
     "<Encoded By>", 15, "encoded-by", false},
    {F::url, V::url, "WXXX", false, "url", "URL", "URL", 33, "", -1, "url", true},
}};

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
    return kTable[size_t(field) < kTable.size() ? size_t(field) : 0];
}

const TagFieldInfo& FieldInfo(Id3v2Field field) {
    for (const TagFieldInfo& row : kTable)
        if (row.v2 == field)
            return row;
    return kTable[0];
}

const std::array<TagField, kExtraFieldCount>& ExtraFields() {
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
    if (std::string* t = ClassicText(record, field))
        t->assign(text);
}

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

bool FieldOfColumn(int column, TagField& field) {
    for (const TagFieldInfo& row : kTable) {
        if (row.column == column) {
            field = row.field;
            return true;
        }
    }
    return false;
}

} // namespace tavrin
