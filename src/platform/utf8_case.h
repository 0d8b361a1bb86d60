// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Letter case of UTF-8 texts without a locale: ASCII, Latin-1 Supplement, Latin Extended-A,
// Greek and Cyrillic letters change case; every other character stays as it is. Bytes that
// are not valid UTF-8 are kept unchanged.
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

char32_t UpperChar(char32_t c);
char32_t LowerChar(char32_t c);

// Decodes UTF-8 into code points; an invalid byte b becomes 0xDC00 + b (kept on encoding).
std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view text);

std::string Utf8Upper(std::string_view text);
std::string Utf8Lower(std::string_view text);

} // namespace tavrin
