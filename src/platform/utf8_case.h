// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Letter case of UTF-8 texts, by the Unicode data of ICU in the root locale (no language's
// special rules: a Turkish dotless i stays one, an upper-case I lowers to i): every script
// with letter case (Latin with Vietnamese, Greek, Cyrillic, Armenian, Georgian, ...), full
// mappings where one letter becomes several (ß upper-cased is SS), and the final sigma (ΟΔΟΣ
// lowers to οδος with a final ς). Texts compare without regard to letter case by the simple
// case folding, one letter for one (ẞ and ß fold alike, SS stays ss: the folding of the
// regular expressions of find_replace). Bytes that are not valid UTF-8 are kept unchanged.
// ASCII takes a fast path without ICU.
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

// One letter to one letter (the simple mappings: ß stays ß, Georgian letters have no title
// case); every other character maps to itself.
char32_t UpperChar(char32_t c);
char32_t LowerChar(char32_t c);
char32_t TitleChar(char32_t c);
// The simple case folding (for comparing texts without regard to letter case): Σ, σ and ς
// give σ, ẞ gives ß.
char32_t FoldChar(char32_t c);

// The full mappings of one character, appended to `out` (one to three characters).
void AppendUpper(std::u32string& out, char32_t c);
void AppendTitle(std::u32string& out, char32_t c);
// `finalSigma`: c is a capital sigma at the end of a word (ς rather than σ); FinalSigmaAt
// tells.
void AppendLower(std::u32string& out, char32_t c, bool finalSigma = false);
// Whether text[i] is a capital sigma that lowers to a final sigma: a cased letter before it,
// none after it (characters that ignore case skipped).
bool FinalSigmaAt(std::u32string_view text, size_t i);

// Decodes UTF-8 into code points; an invalid byte b becomes 0xDC00 + b (kept on encoding).
std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view text);

// Whole texts by the full mappings (the final sigma included).
std::string Utf8Upper(std::string_view text);
std::string Utf8Lower(std::string_view text);
// The case-folded text (FoldChar of each character): texts that differ only in letter case
// fold to the same text, of as many characters.
std::string Utf8Fold(std::string_view text);
std::u32string FoldText(std::u32string_view text);

} // namespace tavrin
