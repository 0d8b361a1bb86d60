// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one table of tag fields: the seven classic ones (ID3v1.1 has a slot for each) and the
// ID3v2 fields added to them. A row says where the field lives in an ID3v2 tag, whether the
// ID3v1.1 trailer has a slot for it (only such fields are copied and synced between the
// tags), the ID3v2.x list column and header it shows under (the export and the filter use
// the same header), its custom format placeholder, its command-line option and the label of
// its tag box field. The tag boxes, the list, the export, the formats and tavrin-cli all read
// their fields from here.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tags/track_records.h"

namespace tavrin {

// The fields of the ID3v2 tag layer (the first seven in their usual order).
enum class Id3v2Field {
    title,
    artist,
    album,
    year,
    comment,
    track,
    genre,
    albumArtist,
    disc,
    composer,
    bpm,
    publisher,
    originalArtist,
    copyright,
    encodedBy,
    url
};

// The fields in the order of the tag edit box and of "arCopyTag" (the first seven), then the
// added ID3v2 fields in the order of their Id3v2Field.
enum class TagField : uint8_t {
    title,
    artist,
    album,
    year,
    comment,
    genre,
    track,
    albumArtist,
    disc,
    composer,
    bpm,
    publisher,
    originalArtist,
    copyright,
    encodedBy,
    url
};

inline constexpr size_t kTagFieldCount = 16;
inline constexpr size_t kClassicFieldCount = 7;
inline constexpr size_t kExtraFieldCount = kTagFieldCount - kClassicFieldCount;
static_assert(kExtraFieldCount == ExtraTexts::kCount);

struct TagFieldInfo {
    TagField field;
    Id3v2Field v2;
    // The ID3v2.3/2.4 frame a new value goes into (the year: TYER in 2.3, TDRC in 2.4; the
    // URL: a WXXX without description).
    const char* frame;
    bool v1;                 // the ID3v1.1 trailer has a slot for it: copied and synced
    const char* name;        // lower-case name: --fields, settings keys ("albumartist")
    const char* label;       // the tag box label ("Album Artist")
    const char* header;      // the ID3v2.x list column's header, also in exports and filters
    int column;              // that column's index
    const char* placeholder; // the custom format placeholder ("" when the field has none)
    int placeholderCode;     // its code (-1 when none)
    const char* option;      // the tavrin-cli write option without its dashes
    bool latin1Only;         // the frame's value is ISO-8859-1 text only (a URL)
};

// Every field, in TagField order.
const std::array<TagFieldInfo, kTagFieldCount>& TagFieldTable();
const TagFieldInfo& FieldInfo(TagField field);
const TagFieldInfo& FieldInfo(Id3v2Field field);
inline TagField ToTagField(Id3v2Field field) {
    return FieldInfo(field).field;
}
// Whether the field is one of the added ID3v2 fields, and its slot among them.
inline bool IsExtraField(TagField field) {
    return size_t(field) >= kClassicFieldCount;
}
inline size_t ExtraSlot(TagField field) {
    return size_t(field) - kClassicFieldCount;
}
// The added fields in table order.
const std::array<TagField, kExtraFieldCount>& ExtraFields();

// A field's text in a record of the ID3v2.x list, and setting it.
std::string FieldText(const Id3v2Fields& record, TagField field);
void SetFieldText(Id3v2Fields& record, TagField field, std::string_view text);
// The same for the ID3v1.1 list (the added fields read "").
std::string FieldText(const Id3v1Fields& record, TagField field);

// The field of a custom format placeholder code, null for none (<Ignore>, unknown codes).
const TagFieldInfo* FieldOfPlaceholderCode(int code);

// The field shown in a column of the ID3v2.x list; false for a column that shows no field.
bool FieldOfColumn(int column, TagField& field);

} // namespace tavrin
