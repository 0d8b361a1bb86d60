// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which tag fields an operation touches: the ticks of a tag edit box, the fields a copy takes
// ("arCopyTag": the seven classic fields), the command line's --fields, the fields a format
// supplies. The fields themselves are rows of tags/tag_fields.h.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tags/id3v2_access.h" // Id3v2Field
#include "tags/tag_fields.h"   // TagField

namespace tavrin {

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
// The ID3v2 field of the tag layer.
Id3v2Field ToId3v2Field(TagField field);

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

} // namespace tavrin
