// SPDX-License-Identifier: GPL-3.0-or-later
// The ID3v1 decoding table of single-byte code pages against iconv itself: every byte alone
// and random texts read the same in every code page it takes (the multibyte ones are refused).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/codepage.h"

namespace tavrin {
namespace {

TEST(Id3v1CodePageTable, DecodesAsIconvDoesInEveryCodePage) {
    std::mt19937 rng(1252);
    for (const char* page : {"WINDOWS-1252", "CP1251", "CP1253", "CP1255", "CP1258", "ISO-8859-2",
                             "ISO-8859-7", "ISO-8859-8", "KOI8-R", "CP437", "CP850", "MACINTOSH",
                             "TCVN5712-1", "UTF-8", "SHIFT_JIS", "GBK", "BIG5", "UTF-7"}) {
        if (!SetId3v1CodePage(page))
            continue; // not in this system's iconv
        SCOPED_TRACE(page);
        for (int b = 0; b < 256; ++b) {
            const std::string one(1, static_cast<char>(b));
            ASSERT_EQ(Id3v1Decode(one), Id3v1DecodeWithConverter(one)) << "byte " << b;
        }
        for (int i = 0; i < 300; ++i) {
            std::string text(rng() % 31, '\0');
            for (char& c : text)
                c = static_cast<char>(rng() % 4 ? 0x80 + rng() % 128 : rng() % 128);
            ASSERT_EQ(Id3v1Decode(text), Id3v1DecodeWithConverter(text));
        }
    }
    ASSERT_TRUE(SetId3v1CodePage("WINDOWS-1252"));
    EXPECT_EQ(Id3v1Decode("Caf\xE9 \x80"), "Caf\xC3\xA9 \xE2\x82\xAC");
}

} // namespace
} // namespace tavrin
