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
#include <optional>
#include <string>
#include <string_view>

#include "tags/track_records.h"

namespace tavrin {

// The fields, in the order of the tag edit box and of "arCopyTag" (the first seven), then the
// added ID3v2 fields. Every layer names a field by it: the records, the tag boxes, the ID3v2
// tag edit, the formats and tavrin-cli.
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
    const char* optionValue; // the option's value in its help ("T")
    const char* optionHelp;  // the option's help ("the title")
    bool latin1Only;         // the frame's value is ISO-8859-1 text only (a URL)
};

// Every field, in TagField order.
const std::array<TagFieldInfo, kTagFieldCount>& TagFieldTable();
const TagFieldInfo& FieldInfo(TagField field);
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

// ---- Field orders and sets: which fields an operation touches (the ticks of a tag edit box,
// the fields a copy takes - "arCopyTag": the seven classic fields -, the command line's
// --fields, the fields a format supplies).

// The seven classic fields in box order.
inline constexpr std::array<TagField, 7> kBoxFieldOrder = {
    TagField::title,   TagField::artist, TagField::album, TagField::year,
    TagField::comment, TagField::genre,  TagField::track};

// The order in which a copy or a sync handles the fields (track before genre).
inline constexpr std::array<TagField, 7> kCopyFieldOrder = {
    TagField::title,   TagField::artist, TagField::album, TagField::year,
    TagField::comment, TagField::track,  TagField::genre};

// Every field: the seven classic ones in box order, then the added ID3v2 fields.
inline constexpr std::array<TagField, kTagFieldCount> kAllFieldOrder = {
    TagField::title,          TagField::artist,    TagField::album,     TagField::year,
    TagField::comment,        TagField::genre,     TagField::track,     TagField::albumArtist,
    TagField::disc,           TagField::composer,  TagField::bpm,       TagField::publisher,
    TagField::originalArtist, TagField::copyright, TagField::encodedBy, TagField::url};

// The lower-case name of a field ("title", ... "track", "albumartist"), as --fields spells it.
std::string_view FieldName(TagField field);

class FieldSet {
  public:
    constexpr FieldSet() = default;
    // Every field; the seven classic ones.
    static constexpr FieldSet All() { return FieldSet(kAllBits); }
    static constexpr FieldSet Classic() { return FieldSet(0x7F); }
    static constexpr FieldSet None() { return FieldSet(0); }
    static constexpr FieldSet Of(TagField f) { return FieldSet(uint16_t(1u << unsigned(f))); }

    constexpr bool has(TagField f) const { return (bits_ >> unsigned(f)) & 1u; }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr FieldSet& set(TagField f, bool on = true) {
        bits_ = on ? uint16_t(bits_ | (1u << unsigned(f))) : uint16_t(bits_ & ~(1u << unsigned(f)));
        return *this;
    }
    constexpr FieldSet with(TagField f) const { return FieldSet(*this).set(f); }
    constexpr FieldSet operator&(FieldSet o) const { return FieldSet(uint16_t(bits_ & o.bits_)); }
    constexpr FieldSet operator|(FieldSet o) const { return FieldSet(uint16_t(bits_ | o.bits_)); }
    constexpr FieldSet operator~() const { return FieldSet(uint16_t(~bits_ & kAllBits)); }
    constexpr bool operator==(const FieldSet&) const = default;
    constexpr uint16_t bits() const { return bits_; }

    // From seven flags in box order (the settings' "arCopyTag" and tag box ticks: non-zero is
    // set) and back.
    static FieldSet FromFlags(const std::array<int, 7>& flags);
    std::array<int, 7> toFlags() const;

    // "title,artist,track" (names in any order, any letter case, blanks around names
    // ignored); nullopt when a name is unknown or the text names no field. `badName` gets the
    // first unknown name. Only the fields of `allowed` are known (copies: the classic seven).
    static std::optional<FieldSet> Parse(std::string_view text, std::string* badName = nullptr,
                                         FieldSet allowed = All());
    // The names of the fields in table order, joined by ','.
    std::string toString() const;

  private:
    static constexpr uint16_t kAllBits = uint16_t((1u << kTagFieldCount) - 1);
    constexpr explicit FieldSet(uint16_t bits) : bits_(bits) {}
    uint16_t bits_ = 0;
};

// One text per field, indexed by the field: what a tag edit box holds and shows.
class FieldTexts {
  public:
    std::string& operator[](TagField f) { return texts_[size_t(f)]; }
    const std::string& operator[](TagField f) const { return texts_[size_t(f)]; }
    bool operator==(const FieldTexts&) const = default;

  private:
    std::array<std::string, kTagFieldCount> texts_;
};

} // namespace tavrin
