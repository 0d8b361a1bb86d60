// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/utf8_case.h"

#include <array>

#include <unicode/casemap.h>
#include <unicode/stringoptions.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

namespace tavrin {

namespace {

// A code point DecodeUtf8 made of an invalid byte, or anything outside Unicode: kept as it is.
bool mapped(char32_t c) {
    return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

enum class Mapping { upper, lower, title };

// The full mapping of one code point by ICU, appended to out.
void appendMapped(std::u32string& out, char32_t c, Mapping how) {
    if (!mapped(c)) {
        out += c;
        return;
    }
    UChar src[2];
    int32_t srcLength = 0;
    U16_APPEND_UNSAFE(src, srcLength, c);
    UChar dest[16];
    UErrorCode error = U_ZERO_ERROR;
    int32_t length = 0;
    switch (how) {
    case Mapping::upper:
        length = u_strToUpper(dest, 16, src, srcLength, "", &error);
        break;
    case Mapping::lower:
        length = u_strToLower(dest, 16, src, srcLength, "", &error);
        break;
    case Mapping::title:
        // The letter alone, as the first of a word (the caller decides which letters those are).
        length = icu::CaseMap::toTitle("",
                                       U_TITLECASE_WHOLE_STRING | U_TITLECASE_NO_BREAK_ADJUSTMENT |
                                           U_TITLECASE_NO_LOWERCASE,
                                       nullptr, src, srcLength, dest, 16, nullptr, error);
        break;
    }
    if (U_FAILURE(error) || length <= 0 || length > 16) {
        out += c;
        return;
    }
    for (int32_t i = 0; i < length;) {
        UChar32 m;
        U16_NEXT(dest, i, length, m);
        out += char32_t(m);
    }
}

char32_t asciiLower(char32_t c) {
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}
char32_t asciiUpper(char32_t c) {
    return (c >= 'a' && c <= 'z') ? c - 32 : c;
}

bool cased(char32_t c) {
    return mapped(c) && u_hasBinaryProperty(UChar32(c), UCHAR_CASED);
}
bool caseIgnorable(char32_t c) {
    return mapped(c) && u_hasBinaryProperty(UChar32(c), UCHAR_CASE_IGNORABLE);
}

bool allAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

char32_t UpperChar(char32_t c) {
    if (c < 0x80)
        return asciiUpper(c);
    return mapped(c) ? char32_t(u_toupper(UChar32(c))) : c;
}

char32_t LowerChar(char32_t c) {
    if (c < 0x80)
        return asciiLower(c);
    return mapped(c) ? char32_t(u_tolower(UChar32(c))) : c;
}

char32_t TitleChar(char32_t c) {
    if (c < 0x80)
        return asciiUpper(c);
    return mapped(c) ? char32_t(u_totitle(UChar32(c))) : c;
}

char32_t FoldChar(char32_t c) {
    if (c < 0x80)
        return asciiLower(c);
    // The two-byte UTF-8 range (Latin, Greek, Cyrillic, Armenian, ...) from a table: the
    // sort and the filter fold every character of 100,000 rows.
    static const std::array<char32_t, 0x800> kTwoByte = [] {
        std::array<char32_t, 0x800> t{};
        for (char32_t k = 0; k < t.size(); ++k)
            t[k] = char32_t(u_foldCase(UChar32(k), U_FOLD_CASE_DEFAULT));
        return t;
    }();
    if (c < 0x800)
        return kTwoByte[c];
    return mapped(c) ? char32_t(u_foldCase(UChar32(c), U_FOLD_CASE_DEFAULT)) : c;
}

void AppendUpper(std::u32string& out, char32_t c) {
    if (c < 0x80)
        out += asciiUpper(c);
    else
        appendMapped(out, c, Mapping::upper);
}

void AppendTitle(std::u32string& out, char32_t c) {
    if (c < 0x80)
        out += asciiUpper(c);
    else
        appendMapped(out, c, Mapping::title);
}

void AppendLower(std::u32string& out, char32_t c, bool finalSigma) {
    if (c < 0x80)
        out += asciiLower(c);
    else if (c == 0x3A3 && finalSigma)
        out += char32_t(0x3C2);
    else
        appendMapped(out, c, Mapping::lower);
}

bool FinalSigmaAt(std::u32string_view text, size_t i) {
    if (i >= text.size() || text[i] != 0x3A3)
        return false;
    size_t b = i;
    while (b > 0 && caseIgnorable(text[b - 1]))
        --b;
    if (b == 0 || !cased(text[b - 1]))
        return false;
    size_t a = i + 1;
    while (a < text.size() && caseIgnorable(text[a]))
        ++a;
    return a == text.size() || !cased(text[a]);
}

std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        size_t len = 0;
        char32_t cp = 0;
        char32_t min = 0;
        if (b < 0x80) {
            out += char32_t(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2, cp = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3, cp = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4, cp = b & 0x07, min = 0x10000;
        }
        // A stray continuation byte or a lead byte of 0xF8 and above leaves len at 0; a sequence
        // cut off by the end of the text fails too.
        bool ok = len != 0 && i + len <= s.size();
        for (size_t k = 1; ok && k < len; ++k) {
            unsigned char c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms such as C0 80 fall below min. Surrogates are refused because a decoded
        // 0xDC80 would look like an escaped byte and be encoded as one byte instead of three.
        if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (!ok) {
            // Only one byte is consumed, so decoding resumes at the next: E2 82 41 gives 0xDCE2,
            // 0xDC82, 'A'.
            out += char32_t(0xDC00 + b);
            ++i;
            continue;
        }
        out += cp;
        i += len;
    }
    return out;
}

std::string EncodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        // Must come before the three-byte branch, which would otherwise take these values.
        if (c >= 0xDC80 && c <= 0xDCFF) {
            out += char(c - 0xDC00); // an invalid byte of the input, kept as it was
        } else if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string Utf8Upper(std::string_view text) {
    if (allAscii(text)) {
        std::string out(text);
        for (char& c : out)
            c = char(asciiUpper(char32_t(c)));
        return out;
    }
    std::u32string out;
    for (char32_t c : DecodeUtf8(text))
        AppendUpper(out, c);
    return EncodeUtf8(out);
}

std::string Utf8Lower(std::string_view text) {
    if (allAscii(text)) {
        std::string out(text);
        for (char& c : out)
            c = char(asciiLower(char32_t(c)));
        return out;
    }
    const std::u32string u = DecodeUtf8(text);
    std::u32string out;
    out.reserve(u.size());
    for (size_t i = 0; i < u.size(); ++i)
        AppendLower(out, u[i], FinalSigmaAt(u, i));
    return EncodeUtf8(out);
}

std::u32string FoldText(std::u32string_view text) {
    std::u32string out(text);
    for (char32_t& c : out)
        c = FoldChar(c);
    return out;
}

std::string Utf8Fold(std::string_view text) {
    if (allAscii(text)) {
        std::string out(text);
        for (char& c : out)
            c = char(asciiLower(char32_t(c)));
        return out;
    }
    return EncodeUtf8(FoldText(DecodeUtf8(text)));
}

} // namespace tavrin
