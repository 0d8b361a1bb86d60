// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/field_set.h"
#include "platform/ascii.h"

#include <cctype>

namespace tavrin {

std::string_view FieldName(TagField field) {
    return FieldInfo(field).name;
}

Id3v2Field ToId3v2Field(TagField field) {
    return FieldInfo(field).v2;
}

FieldSet FieldSet::FromFlags(const std::array<int, 7>& flags) {
    FieldSet s;
    // Position i stands for kBoxFieldOrder[i]: {1, 0, 0, 0, 0, 0, 1} gives title and track.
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
    // Table order, not input order: a set parsed from "track,title" prints as "title,track".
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
