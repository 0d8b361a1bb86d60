// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/id3v2_plain_text.h"

#include <algorithm>

namespace tavrin {

namespace {

enum : uint8_t { kLatin1 = 0, kUtf16 = 1, kUtf16Be = 2, kUtf8 = 3 };

// The byte order of a UTF-16 value: from its own byte order mark, or given.
enum class Order { fromBom, bigEndian, littleEndian };

void PutUtf8(std::string* out, uint32_t cp) {
    if (!out)
        return;
    if (cp < 0x80) {
        out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        const char b[2] = {static_cast<char>(0xC0 | (cp >> 6)),
                           static_cast<char>(0x80 | (cp & 0x3F))};
        out->append(b, 2);
    } else if (cp < 0x10000) {
        const char b[3] = {static_cast<char>(0xE0 | (cp >> 12)),
                           static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                           static_cast<char>(0x80 | (cp & 0x3F))};
        out->append(b, 3);
    } else {
        const char b[4] = {
            static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
            static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
        out->append(b, 4);
    }
}

// The length of the well-formed UTF-8 sequence at p (n bytes left) and its code point; 0 when
// the bytes there are not well-formed UTF-8.
size_t Utf8Sequence(const uint8_t* p, size_t n, uint32_t& cp) {
    const uint8_t c = p[0];
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    size_t len;
    uint8_t lo = 0x80, hi = 0xBF; // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
        if (c == 0xE0)
            lo = 0xA0; // no overlong forms
        else if (c == 0xED)
            hi = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (n < len || p[1] < lo || p[1] > hi)
        return 0;
    for (size_t i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    return len;
}

// One value as TagLib holds it after reading `n` bytes in encoding `enc`: every byte is
// converted, and the value ends at its first NUL. Its code points go to `out` (as UTF-8).
bool ReadValue(const uint8_t* p, size_t n, uint8_t enc, Order order, std::string* out) {
    if (enc == kLatin1) {
        for (size_t i = 0; i < n && p[i] != 0; ++i)
            PutUtf8(out, p[i]);
        return true;
    }
    if (enc == kUtf8) {
        bool ended = false;
        for (size_t i = 0; i < n;) {
            uint32_t cp = 0;
            const size_t len = Utf8Sequence(p + i, n - i, cp);
            if (len == 0)
                return false;
            i += len;
            ended = ended || cp == 0;
            if (!ended)
                PutUtf8(out, cp);
        }
        return true;
    }
    // UTF-16: a value read by its byte order mark needs one; without it the value is empty.
    if (order == Order::fromBom) {
        if (n < 2)
            return true;
        if (p[0] == 0xFF && p[1] == 0xFE)
            order = Order::littleEndian;
        else if (p[0] == 0xFE && p[1] == 0xFF)
            order = Order::bigEndian;
        else
            return true;
        p += 2;
        n -= 2;
    }
    const bool be = order == Order::bigEndian;
    auto unit = [&](size_t i) -> uint32_t {
        return be ? (uint32_t(p[2 * i]) << 8) | p[2 * i + 1]
                  : (uint32_t(p[2 * i + 1]) << 8) | p[2 * i];
    };
    const size_t units = n / 2;
    for (size_t i = 0; i < units; ++i) {
        uint32_t u = unit(i);
        if (u == 0)
            break;
        if (u >= 0xD800 && u <= 0xDFFF) {
            if (u >= 0xDC00 || i + 1 >= units)
                return false;
            const uint32_t low = unit(i + 1);
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        }
        PutUtf8(out, u);
    }
    return true;
}

size_t AlignOf(uint8_t enc) {
    return enc == kLatin1 || enc == kUtf8 ? 1 : 2;
}

// Whether the text delimiter of the encoding (one NUL, two in UTF-16) is at p.
bool DelimiterAt(const uint8_t* p, size_t align) {
    return p[0] == 0 && (align == 1 || p[1] == 0);
}

} // namespace

bool ReadPlainTextFrame(const uint8_t* d, size_t n, std::string* out) {
    if (n < 2)
        return true; // no text
    const uint8_t enc = d[0];
    if (enc > kUtf8)
        return false;
    const size_t align = AlignOf(enc);
    // Trailing NULs are dropped; the rest, rounded up to whole characters, splits at the
    // delimiters into values; empty values are skipped.
    size_t len = n - 1;
    while (len > 0 && d[len] == 0)
        --len;
    while (len % align != 0)
        ++len;
    const uint8_t* v = d + 1;
    const size_t vn = std::min(len, n - 1);

    bool firstPiece = true;
    bool anyValue = false;
    uint32_t firstBom = 0;
    auto value = [&](size_t from, size_t to) -> bool {
        const bool first = firstPiece;
        firstPiece = false;
        if (from == to)
            return true;
        const uint8_t* p = v + from;
        const size_t pn = to - from;
        Order order = enc == kUtf16Be ? Order::bigEndian : Order::fromBom;
        if (enc == kUtf16) {
            const uint32_t head = pn >= 2 ? (uint32_t(p[0]) << 8) | p[1] : p[0];
            if (first) {
                firstBom = head;
            } else if (head != 0xFEFF && head != 0xFFFE) {
                // A later value without its own mark is read in the order of the first one.
                if (firstBom == 0xFEFF)
                    order = Order::bigEndian;
                else if (firstBom == 0xFFFE)
                    order = Order::littleEndian;
            }
        }
        if (anyValue && out)
            out->push_back(' ');
        anyValue = true;
        return ReadValue(p, pn, enc, order, out);
    };
    size_t prev = 0;
    for (size_t off = 0; off + align <= vn; off += align) {
        if (!DelimiterAt(v + off, align))
            continue;
        if (!value(prev, off))
            return false;
        prev = off + align;
    }
    if (prev < vn && !value(prev, vn))
        return false;
    return true;
}

bool ReadPlainCommentFrame(const uint8_t* d, size_t n, std::string* description,
                           std::string* text) {
    if (n < 5)
        return true; // no room for a text: both empty
    const uint8_t enc = d[0];
    if (enc > kUtf8)
        return false;
    const size_t align = AlignOf(enc);
    // After the language: the description up to the first delimiter, the text after it. With
    // no delimiter, or nothing after it, both are empty.
    const uint8_t* v = d + 4;
    const size_t vn = n - 4;
    for (size_t off = 0; off + align <= vn; off += align) {
        if (!DelimiterAt(v + off, align))
            continue;
        const size_t textAt = off + align;
        if (textAt >= vn)
            return true;
        const Order order = enc == kUtf16Be ? Order::bigEndian : Order::fromBom;
        return ReadValue(v, off, enc, order, description) &&
               ReadValue(v + textAt, vn - textAt, enc, order, text);
    }
    return true;
}

} // namespace tavrin
