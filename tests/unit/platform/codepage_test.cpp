// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

class CodePage : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(SetId3v1CodePage("WINDOWS-1252")); }
    void TearDown() override { SetId3v1CodePage("WINDOWS-1252"); }
};

TEST_F(CodePage, DefaultIsWindows1252) {
    // Checked in a fresh process state would be ideal; SetUp selects it explicitly, so check
    // the name and that é is one byte 0xE9.
    EXPECT_EQ(Id3v1CodePage(), "WINDOWS-1252");
    EXPECT_EQ(Id3v1Encode("caf\xC3\xA9"), "caf\xE9");
    EXPECT_EQ(Id3v1Decode("caf\xE9"), "caf\xC3\xA9");
}

TEST_F(CodePage, Windows1252RoundTripsItsCharacters) {
    // Every byte the code page defines decodes to UTF-8 and encodes back to itself.
    for (int b = 1; b < 256; ++b) {
        std::string byte(1, static_cast<char>(b));
        std::string utf8 = Id3v1Decode(byte);
        if (utf8 == "?" && b != '?')
            continue; // undefined in Windows-1252
        EXPECT_EQ(Id3v1Encode(utf8), byte) << "byte " << b;
    }
    EXPECT_EQ(Id3v1Decode("\x80"), "\xE2\x82\xAC"); // euro sign
}

TEST_F(CodePage, UndefinedUnencodableAndInvalidBecomeQuestionMarks) {
    struct Case {
        const char* what;
        std::string input;
        std::string encoded;
    };
    const Case encodeCases[] = {
        {"CJK characters",
         "A\xE6\x97\xA5\xE6\x9C\xAC"
         "B",
         "A??B"},
        {"emoji (4 bytes)", "x\xF0\x9F\x8E\xB5y", "x?y"},
        {"stray continuation byte",
         "a\x80"
         "b",
         "a?b"},
        {"invalid lead byte",
         "a\xFF"
         "b",
         "a?b"},
        {"cut-off sequence at end", "ab\xC3", "ab?"},
        {"overlong slash",
         "a\xC0\xAF"
         "b",
         "a??b"},
        {"UTF-16 surrogate",
         "a\xED\xA0\x80"
         "b",
         "a???b"},
    };
    for (const auto& c : encodeCases)
        EXPECT_EQ(Id3v1Encode(c.input), c.encoded) << c.what;

    // 0x81, 0x8D, 0x8F, 0x90 and 0x9D are undefined in Windows-1252.
    EXPECT_EQ(Id3v1Decode("a\x81"
                          "b\x8D"),
              "a?b?");
}

TEST_F(CodePage, EncodedSizeCountsCodePageBytes) {
    EXPECT_EQ(Id3v1EncodedSize(""), 0u);
    EXPECT_EQ(Id3v1EncodedSize("\xC3\xA9\xC3\xA9"), 2u); // two é: 4 UTF-8 bytes, 2 stored
    EXPECT_EQ(Id3v1EncodedSize("\xE6\x97\xA5"), 1u);     // one '?'
}

TEST_F(CodePage, Cp1251HoldsCyrillic) {
    ASSERT_TRUE(SetId3v1CodePage("CP1251"));
    EXPECT_EQ(Id3v1CodePage(), "CP1251");
    const std::string privet = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"; // Привет
    std::string bytes = Id3v1Encode(privet);
    EXPECT_EQ(bytes, "\xCF\xF0\xE8\xE2\xE5\xF2");
    EXPECT_EQ(Id3v1Decode(bytes), privet);
    // é is not in CP1251.
    EXPECT_EQ(Id3v1Encode("\xC3\xA9"), "?");
}

TEST_F(CodePage, MultiByteCodePagesWork) {
    ASSERT_TRUE(SetId3v1CodePage("GBK"));
    const std::string zhongwen = "\xE4\xB8\xAD\xE6\x96\x87"; // 中文
    std::string bytes = Id3v1Encode(zhongwen);
    EXPECT_EQ(bytes.size(), 4u);
    EXPECT_EQ(Id3v1Decode(bytes), zhongwen);
    // A lead byte cut off at the end of a field decodes as '?', not as garbage or nothing.
    EXPECT_EQ(Id3v1Decode(bytes.substr(0, 3)), "\xE4\xB8\xAD?");
}

TEST_F(CodePage, UnknownNameKeepsTheOldCodePage) {
    ASSERT_TRUE(SetId3v1CodePage("CP1251"));
    EXPECT_FALSE(SetId3v1CodePage("NO-SUCH-CODEPAGE"));
    EXPECT_FALSE(SetId3v1CodePage(""));
    EXPECT_EQ(Id3v1CodePage(), "CP1251");
    EXPECT_EQ(Id3v1Encode("\xD0\x9F"), "\xCF");
}

} // namespace
} // namespace tavrin
