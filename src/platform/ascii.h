// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ASCII letter case and digits, for names Tavrin compares or builds: extensions, ini keys,
// column and field names, placeholders. Only 'A'..'Z' and 'a'..'z' change case; every other
// byte (UTF-8 included) stays as it is, whatever the C locale says. Letter case of user text
// in general goes through platform/utf8_case.h.
#include <string>
#include <string_view>

namespace tavrin {

constexpr char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}
constexpr char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

inline std::string AsciiLowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = AsciiLower(c);
    return out;
}
inline std::string AsciiUppered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = AsciiUpper(c);
    return out;
}

// True when the texts are the same but for ASCII letter case.
constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

// True when `text` ends with `suffix`, ASCII letter case ignored.
constexpr bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           EqualsIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

// True when `text` is not empty and holds only the digits '0'..'9'.
constexpr bool IsAsciiDigits(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace tavrin
