#include "ops/field_set.h"

#include <cctype>

namespace tavrin {

std::string_view FieldName(TagField field) {
    switch (field) {
    case TagField::title:
        return "title";
    case TagField::artist:
        return "artist";
    case TagField::album:
        return "album";
    case TagField::year:
        return "year";
    case TagField::comment:
        return "comment";
    case TagField::genre:
        return "genre";
    case TagField::track:
        return "track";
    }
    return "";
}

Id3v2Field ToId3v2Field(TagField field) {
    switch (field) {
    case TagField::title:
        return Id3v2Field::title;
    case TagField::artist:
        return Id3v2Field::artist;
    case TagField::album:
        return Id3v2Field::album;
    case TagField::year:
        return Id3v2Field::year;
    case TagField::comment:
        return Id3v2Field::comment;
    case TagField::genre:
        return Id3v2Field::genre;
    case TagField::track:
        return Id3v2Field::track;
    }
    return Id3v2Field::title;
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

std::optional<FieldSet> FieldSet::Parse(std::string_view text, std::string* badName) {
    FieldSet s;
    size_t pos = 0;
    for (;;) {
        size_t comma = text.find(',', pos);
        std::string_view part = text.substr(
            pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
        std::string name;
        for (char c : part)
            if (c != ' ' && c != '\t')
                name += char(std::tolower(static_cast<unsigned char>(c)));
        bool known = false;
        for (TagField f : kBoxFieldOrder) {
            if (name == FieldName(f)) {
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
    for (TagField f : kBoxFieldOrder) {
        if (!has(f))
            continue;
        if (!out.empty())
            out += ',';
        out += FieldName(f);
    }
    return out;
}

} // namespace tavrin
