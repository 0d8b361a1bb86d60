// SPDX-License-Identifier: GPL-3.0-or-later
// The code pages of Fix Text Encoding: each decodes its own bytes of a word to the word, a
// byte the code page lacks is reported (never shown as '?'), and names that are no
// single-byte code page are refused.
#include <gtest/gtest.h>

#include "platform/codepage.h"

namespace tavrin {
namespace {

struct Case {
    const char* codePage;
    const char* bytes;
    const char* text;
};

TEST(SingleByteCodePage, DecodesEachCodePagesBytes) {
    const Case cases[] = {
        {"CP1251", "\xD0\xE5\xE0\xEA\xF6\xE8\xFF", "Реакция"},
        {"cp1251", "\xCA\xE8\xED\xEE", "Кино"},
        {"KOI8-R", "\xEB\xC9\xCE\xCF", "Кино"},
        {"KOI8-U", "\xA4\xA6", "єі"},
        {"CP866", "\x8A\xA8\xAD\xAE", "Кино"},
        {"ISO-8859-5", "\xBA\xD8\xDD\xDE", "Кино"},
        {"MACCYRILLIC", "\x8A\xE8\xED\xEE", "Кино"},
        {"CP1250", "\x9C\xB9\xE6", "śąć"},
        {"ISO-8859-2", "\xB6\xB1\xE6", "śąć"},
        {"CP1253", "\xC1\xE8\xDE\xED\xE1", "Αθήνα"},
        {"ISO-8859-7", "\xC1\xE8\xDE\xED\xE1", "Αθήνα"},
        {"CP1254", "\xFE\xF0", "şğ"},
        {"ISO-8859-9", "\xFE\xF0", "şğ"},
        {"CP1257", "\xE0\xEB", "ąė"},
        {"ISO-8859-13", "\xE0\xEB", "ąė"},
        {"ISO-8859-8", "\xF9\xEC\xE5\xED", "שלום"},
        {"CP1256", "\xD3\xE1\xC7\xE3", "سلام"},
        {"CP1252", "\x80\xE9", "€é"},
        {"ISO-8859-15", "\xA4\xE9", "€é"},
        {"CP874", "\xA1", "ก"},
    };
    for (const Case& c : cases) {
        std::optional<SingleByteCodePage> page = SingleByteCodePage::open(c.codePage);
        ASSERT_TRUE(page.has_value()) << c.codePage;
        EXPECT_EQ(page->decode(c.bytes), std::optional<std::string>(c.text)) << c.codePage;
        EXPECT_EQ(page->decode("plain ASCII ?"), std::optional<std::string>("plain ASCII ?"))
            << c.codePage;
    }
}

TEST(SingleByteCodePage, EveryOfferedCodePageOpensAndTheNameIsUpperCase) {
    for (const CodePageName& name : CommonCodePages()) {
        std::optional<SingleByteCodePage> page = SingleByteCodePage::open(name.name);
        ASSERT_TRUE(page.has_value()) << name.name;
        EXPECT_EQ(page->name(), name.name);
    }
    EXPECT_EQ(SingleByteCodePage::open("koi8-r")->name(), "KOI8-R");
    EXPECT_NE(CommonCodePageList().find("CP1251, "), std::string::npos);
}

TEST(SingleByteCodePage, AByteTheCodePageLacksIsReported) {
    // 0x98 is undefined in CP1251; 0x81, 0x8D, 0x8F, 0x90, 0x9D in CP1252.
    EXPECT_EQ(SingleByteCodePage::open("CP1251")->decode("\xD0\x98"), std::nullopt);
    EXPECT_EQ(SingleByteCodePage::open("CP1252")->decode("a\x81"), std::nullopt);
    EXPECT_EQ(SingleByteCodePage::open("CP1251")->decode(""), std::optional<std::string>(""));
}

TEST(SingleByteCodePage, NamesThatAreNoSingleByteCodePageAreRefused) {
    for (const char* name : {"", "NO-SUCH-PAGE", "UTF-8", "SHIFT_JIS", "UTF-16"})
        EXPECT_FALSE(SingleByteCodePage::open(name).has_value()) << name;
}

} // namespace
} // namespace tavrin
