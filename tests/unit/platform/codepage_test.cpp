// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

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

TEST_F(CodePage, OnlySingleByteCodePagesAreTaken) {
    // A code page is taken when every byte alone is one character (or none) that encodes to
    // one byte again; the others would not read back from a fixed-size field.
    struct Case {
        const char* name;
        bool taken;
    };
    for (const Case c : {Case{"WINDOWS-1252", true},
                         {"cp1251", true},
                         {"KOI8-R", true},
                         {"ISO-8859-2", true},
                         {"CP437", true},
                         {"MACINTOSH", true},
                         {"CP1255", true}, // its letters combine: decoded by iconv itself
                         {"CP1258", true},
                         {"ASCII", true},
                         {"UTF-8", false},
                         {"UTF-16", false},
                         {"UTF-16LE", false},
                         {"UCS-2", false},
                         {"UTF-32", false},
                         {"UTF-7", false},
                         {"SHIFT_JIS", false},
                         {"GBK", false},
                         {"BIG5", false},
                         {"EUC-JP", false},
                         {"ISO-2022-JP", false}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SetId3v1CodePage("CP1251"));
        EXPECT_EQ(SetId3v1CodePage(c.name), c.taken);
        EXPECT_EQ(Id3v1CodePageProblem(c.name).empty(), c.taken) << Id3v1CodePageProblem(c.name);
        if (!c.taken) {
            EXPECT_EQ(Id3v1CodePageProblem(c.name), "it is not a single-byte code page");
            EXPECT_EQ(Id3v1CodePage(), "CP1251") << "a refused code page keeps the old one";
        }
    }
    EXPECT_EQ(Id3v1CodePageProblem("NO-SUCH-CODEPAGE"), "iconv does not know it");
}

TEST_F(CodePage, LabelNamesTheCodePageAsMessagesShowIt) {
    for (const auto& [name, label] :
         std::vector<std::pair<std::string, std::string>>{{"WINDOWS-1252", "CP1252"},
                                                          {"windows-1251", "CP1251"},
                                                          {"cp1250", "CP1250"},
                                                          {"KOI8-R", "KOI8-R"},
                                                          {"iso-8859-2", "ISO-8859-2"}}) {
        ASSERT_TRUE(SetId3v1CodePage(name));
        EXPECT_EQ(Id3v1CodePageLabel(), label);
        EXPECT_EQ(ReadAsNote(), "read as " + label);
    }
}

// A text from outside: UTF-8 as it is, else read in the ID3v1 code page, or refused.
TEST_F(CodePage, InputTextIsUtf8OrReadInTheCodePage) {
    struct Case {
        const char* codePage;
        std::string bytes;
        std::string text;
        bool decoded;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {"WINDOWS-1252", "", "", false, ""},
        {"WINDOWS-1252", "Plain", "Plain", false, ""},
        {"WINDOWS-1252", "Caf\xC3\xA9", "Caf\xC3\xA9", false, ""},           // UTF-8 é
        {"WINDOWS-1252", "\xF0\x9F\x8E\xB5", "\xF0\x9F\x8E\xB5", false, ""}, // 🎵
        {"WINDOWS-1252", "Caf\xE9", "Caf\xC3\xA9", true, ""},                // Latin-1 é
        {"WINDOWS-1252", "\x93Hi\x94 \x80", "\xE2\x80\x9CHi\xE2\x80\x9D \xE2\x82\xAC", true, ""},
        // One bad byte makes the whole text a code-page text, UTF-8 look-alikes included.
        {"WINDOWS-1252", "\xC3\xA9\xE9", "\xC3\x83\xC2\xA9\xC3\xA9", true, ""},
        {"WINDOWS-1252", "\xC0\x80", "\xC3\x80\xE2\x82\xAC", true, ""},             // overlong NUL
        {"WINDOWS-1252", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC", true, ""}, // surrogate
        {"WINDOWS-1252", "\xF5\x80\x80", "\xC3\xB5\xE2\x82\xAC\xE2\x82\xAC", true,
         ""},                                           // past U+10FFFF
        {"WINDOWS-1252", "\xC3", "\xC3\x83", true, ""}, // a sequence cut off
        // 0x81 is no character of Windows-1252: refused, shown as '?'.
        {"WINDOWS-1252",
         "A\x81"
         "B",
         "A?B", true, "neither UTF-8 nor CP1252 (byte 0x81)"},
        {"CP1251", "\xCF\xF0\xE8\xE2\xE5\xF2", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
         true, ""},
        {"CP1251", "\x98", "?", true, "neither UTF-8 nor CP1251 (byte 0x98)"},
        // CP1258 decodes through iconv (a letter and its combining mark become one).
        {"CP1258", "\xE2\xEC", "\xE1\xBA\xA5", true, ""},
        {"CP1258", "a\xEC\x81", "\xC3\xA1?", true, "neither UTF-8 nor CP1258 (byte 0x81)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage + (": " + c.bytes));
        ASSERT_TRUE(SetId3v1CodePage(c.codePage));
        const InputText in = ReadInputText(c.bytes);
        EXPECT_EQ(in.text, c.text);
        EXPECT_EQ(in.decoded, c.decoded);
        EXPECT_EQ(in.problem, c.problem);
        EXPECT_EQ(IsValidUtf8(c.bytes), !c.decoded);
    }
}

TEST_F(CodePage, InputPathReadsEachNameOnItsOwn) {
    // A Latin-1 folder above a UTF-8 name: each part is read alone, the '/' kept.
    InputText in = ReadInputPath("/music/Caf\xE9/R\xC3\xA9sum\xC3\xA9.mp3");
    EXPECT_EQ(in.text, "/music/Caf\xC3\xA9/R\xC3\xA9sum\xC3\xA9.mp3");
    EXPECT_TRUE(in.decoded);
    EXPECT_TRUE(in.ok());
    in = ReadInputPath("/music/ok/Bad\x81.mp3");
    EXPECT_EQ(in.text, "/music/ok/Bad?.mp3");
    EXPECT_EQ(in.problem, "neither UTF-8 nor CP1252 (byte 0x81)");
    in = ReadInputPath("/music/R\xC3\xA9sum\xC3\xA9/a.mp3");
    EXPECT_FALSE(in.decoded);
    EXPECT_EQ(in.text, "/music/R\xC3\xA9sum\xC3\xA9/a.mp3");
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
