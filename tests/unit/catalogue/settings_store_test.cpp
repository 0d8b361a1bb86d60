// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file: IniFile's reading rules and the settings store's keys, defaults,
// encodings and crash-safe save.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include "catalogue/settings_store.h"
#include "catalogue/track_catalogue.h"
#include "format/format_settings.h"
#include "platform/file_error.h"
#include "platform/ini_file.h"
#include "support/fault_injection.h"
#include "support/recorders.h"
#include "support/temp_dir.h"

namespace tavrin {
namespace {

using test::RecordingNotifier;
using test::TempDir;

TEST(IniFile, ReadsSectionsAndKeysWithoutRegardToCaseTrimmedAndUnquoted) {
    IniFile ini;
    ini.parse("; a comment\n"
              "[Prefs]\r\n"
              "  Name =  spaced value  \r\n"
              "quoted=\"  keep inner  \"\n"
              "single='x'\n"
              "mismatched=\"abc'\n"
              "name=second wins not\n"
              "garbage line\n"
              "[Other]\n"
              "n=12abc\n");
    EXPECT_EQ(ini.readString("prefs", "NAME"), "spaced value");
    EXPECT_EQ(ini.readString("PREFS", "quoted"), "  keep inner  ");
    EXPECT_EQ(ini.readString("Prefs", "single"), "x");
    EXPECT_EQ(ini.readString("Prefs", "mismatched"), "\"abc'");
    EXPECT_EQ(ini.readString("Prefs", "missing", "def"), "def");
    EXPECT_EQ(ini.readString("Other", "name", "def"), "def"); // keys belong to their section
    EXPECT_EQ(ini.readInt("other", "n", 5), 12);
    EXPECT_EQ(ini.readInt("other", "missing", 5), 5);
}

TEST(IniFile, ReadIntTakesAnOptionalMinusAndTheLeadingDigits) {
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"12abc", 12},
        {"abc", 0},
        {"-7", -7},
        {"-", 0},
        {"", 0},
        {"007", 7},
        {"- 3", 0},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
        {"+5", 0},
        {"1,2,", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IniFile::parseInt(c.text), c.value) << c.text;
}

TEST(IniFile, WritesReplaceTheFirstKeyAndKeepEveryOtherLine) {
    IniFile ini;
    ini.parse("; keep me\n[A]\nx=1\nunknown stuff\nX=2\n\n[B]\ny=3\n");
    ini.writeInt("a", "X", 9);
    ini.writeString("B", "z", "new");
    ini.writeString("C", "k", "v");
    EXPECT_EQ(ini.text(),
              "; keep me\n[A]\nX=9\nunknown stuff\nX=2\n\n[B]\ny=3\nz=new\n\n[C]\nk=v\n");
}

TEST(IniFile, ValuesThatWouldNotReadBackAreQuotedAndLineBreaksCannotAddKeys) {
    const char* values[] = {" lead", "trail ", "\"quoted\"", "'", "\"", "a\"b", "", "x"};
    for (const char* v : values) {
        IniFile ini;
        ini.writeString("S", "k", v);
        IniFile back;
        back.parse(ini.text());
        EXPECT_EQ(back.readString("S", "k", "missing"), v) << v;
    }
    IniFile ini;
    ini.writeString("S", "k", "one\n[Evil]\nkey=1");
    IniFile back;
    back.parse(ini.text());
    EXPECT_FALSE(back.hasKey("Evil", "key"));
    EXPECT_EQ(back.readString("S", "k"), "one [Evil] key=1");
}

TEST(IniFile, TextReadsBackToItself) {
    // Found by fuzzing: stray carriage returns at a line end.
    const char* texts[] = {"[A]\r\r\r\nk=v\r\r\n", "k=v\r", "\r\n\r\n[S]\rx=1\n", "no line end",
                           "\xEF\xBB\xBF\xEF\xBB\xBF=5\n[A]\nk=v\n"};
    for (const char* t : texts) {
        IniFile a;
        a.parse(t);
        IniFile b;
        b.parse(a.text());
        EXPECT_EQ(b.text(), a.text()) << t;
    }
    IniFile ini;
    ini.parse("[A]\r\r\nk=v\r\r\n");
    EXPECT_EQ(ini.readString("A", "k"), "v");
    // A byte order mark is no part of the first line and is written back.
    ini.parse("\xEF\xBB\xBF[A]\nk=v\n");
    EXPECT_EQ(ini.readString("A", "k"), "v");
    EXPECT_EQ(ini.text(), "\xEF\xBB\xBF[A]\nk=v\n");
}

TEST(IniFile, MissingFileLoadsEmpty) {
    TempDir dir;
    IniFile ini;
    EXPECT_FALSE(ini.load(dir.file("none.ini")));
    EXPECT_EQ(ini.readInt("A", "b", 4), 4);
}

Settings loadFrom(const std::string& text, RecordingNotifier& notifier) {
    TempDir dir;
    test::WriteFileText(dir.file("setup.ini"), text);
    Settings s;
    LoadSettingsWithFormats(dir.file("setup.ini"), s, notifier);
    return s;
}

TEST(SettingsStore, NoFileGivesEveryDefault) {
    TempDir dir;
    RecordingNotifier notifier;
    Settings s;
    s.nTab = 3;
    s.ffList.clear();
    LoadSettingsWithFormats(dir.file("setup.ini"), s, notifier);
    Settings d;
    EXPECT_TRUE(notifier.notices.empty());
    EXPECT_EQ(s.recurse, 1); // music lives in Artist/Album folders
    EXPECT_EQ(s.filterIndex, 1);
    EXPECT_EQ(s.nTab, 1); // the ID3v2.x list
    EXPECT_FALSE(s.placement.valid());
    EXPECT_EQ(s.filenameFormat, "<Artist> - <Title>");
    EXPECT_EQ(s.ffList, std::vector<std::string>{"<Artist> - <Title>"});
    EXPECT_EQ(s.ffSelection, 0);
    EXPECT_EQ(s.dirFormat, "<Current Folder>/<Artist>/<Album>/");
    EXPECT_EQ(s.dfList, std::vector<std::string>{"<Current Folder>/<Artist>/<Album>/"});
    EXPECT_EQ(s.tagBox1, TagBoxTicks{});
    EXPECT_EQ(s.tagBox2, TagBoxTicks{});
    EXPECT_EQ(s.crv1FClr, 0x00fff5e7u);
    EXPECT_EQ(s.crv2NoTagTxtClr, 0x005063afu);
    EXPECT_EQ(s.casesymbols.size(), 41u);
    EXPECT_EQ(s.casesymbols, "()[]{}0123456789.~`!@#$%^&*-_+=|\\:;\"<>,?/");
    EXPECT_EQ(s.id3v1Export.size(), 22u);
    EXPECT_EQ(s.id3v2Export.size(), 24u);
    EXPECT_EQ(s.arCopyTag, d.arCopyTag);
    EXPECT_EQ(s.id3v1CodePage, "WINDOWS-1252");
    EXPECT_EQ(s.id3v2Version, 3);
    EXPECT_FALSE(s.initialPath.empty());
}

TEST(SettingsStore, SavedSettingsReadBackTheSame) {
    TempDir dir;
    Settings s;
    s.initialPath = "/music/in";
    s.recurse = 1;
    s.filterIndex = 2;
    s.initialPicPath = "/pics";
    s.nTab = 2;
    s.placement = {0, 1, 10, 20, 810, 620};
    s.cfChk = 1;
    s.filenameFormat = "<Track> - <Title>";
    s.ffList = {"<Artist> - <Title>", "<Track> - <Title>"};
    s.bUseLZero = 1;
    s.leadzero1 = "00";
    s.leadzero2 = "";
    s.bappendbit = 1;
    s.bappendmode = 1;
    s.dfChk = 1;
    s.dirFormat = "/sorted/<Artist>/";
    s.dfList = {"/sorted/<Artist>/", "<Current Folder>/<Artist>/<Album>/"};
    s.tagBox1.year = 0;
    s.tagBox2.comment = 0;
    s.bTime = 1;
    s.bAutoLoad = 1;
    s.casesymbols = " ()\"";
    s.prefixwords = "Mc";
    s.upperwords = "DJ";
    s.lowerwords = "of";
    s.crv1FClr = 0;
    s.crv2FClr = 0x00123456;
    s.id3v1Export = {0, 2, 5};
    s.bpromptID3v1 = 0;
    s.id3v2Export = {24, 1};
    s.bpromptcopy = 0;
    s.arCopyTag = {1, 0, 1, 0, 1, 0, 1};
    s.id3v1CodePage = "CP1251";
    s.id3v2Version = 4;
    s.v1ColOrder.clear();
    for (int i = kV1Columns - 1; i >= 0; --i)
        s.v1ColOrder.push_back(i);
    s.v2ColWidth.assign(kV2Columns, 80);
    saveSettings(dir.file("setup.ini"), s);

    RecordingNotifier notifier;
    Settings r;
    LoadSettingsWithFormats(dir.file("setup.ini"), r, notifier);
    EXPECT_TRUE(notifier.notices.empty());
    EXPECT_EQ(r.initialPath, s.initialPath);
    EXPECT_EQ(r.recurse, 1);
    EXPECT_EQ(r.filterIndex, 2);
    EXPECT_EQ(r.initialPicPath, "/pics");
    EXPECT_EQ(r.nTab, 2);
    EXPECT_EQ(r.placement, s.placement);
    EXPECT_EQ(r.cfChk, 1);
    EXPECT_EQ(r.filenameFormat, s.filenameFormat);
    EXPECT_EQ(r.ffList, s.ffList);
    EXPECT_EQ(r.ffSelection, 1);
    EXPECT_EQ(r.bUseLZero, 1);
    EXPECT_EQ(r.leadzero1, "00");
    EXPECT_EQ(r.leadzero2, "");
    EXPECT_EQ(r.bappendbit, 1);
    EXPECT_EQ(r.bappendmode, 1);
    EXPECT_EQ(r.dfChk, 1);
    EXPECT_EQ(r.dirFormat, s.dirFormat);
    EXPECT_EQ(r.dfList, s.dfList);
    EXPECT_EQ(r.dfSelection, 0);
    EXPECT_EQ(r.tagBox1, s.tagBox1);
    EXPECT_EQ(r.tagBox2, s.tagBox2);
    EXPECT_EQ(r.bTime, 1);
    EXPECT_EQ(r.bAutoLoad, 1);
    EXPECT_EQ(r.casesymbols, s.casesymbols);
    EXPECT_EQ(r.prefixwords, "Mc");
    EXPECT_EQ(r.upperwords, "DJ");
    EXPECT_EQ(r.lowerwords, "of");
    EXPECT_EQ(r.crv1FClr, 0u);
    EXPECT_EQ(r.crv2FClr, 0x00123456u);
    EXPECT_EQ(r.id3v1Export, s.id3v1Export);
    EXPECT_EQ(r.bpromptID3v1, 0);
    EXPECT_EQ(r.id3v2Export, s.id3v2Export);
    EXPECT_EQ(r.bpromptcopy, 0);
    EXPECT_EQ(r.arCopyTag, s.arCopyTag);
    EXPECT_EQ(r.id3v1CodePage, "CP1251");
    EXPECT_EQ(r.id3v2Version, 4);
    EXPECT_EQ(r.v1ColOrder, s.v1ColOrder);
    EXPECT_TRUE(r.v1ColWidth.empty());
    EXPECT_EQ(r.v2ColWidth, s.v2ColWidth);
}

TEST(SettingsStore, SaveWritesTheAlwaysWrittenKeysFirstInTheirOrder) {
    TempDir dir;
    Settings s;
    s.ffList = {"<Artist>", "<Title>"};
    saveSettings(dir.file("setup.ini"), s);
    const std::string text = test::ReadFileText(dir.file("setup.ini"));
    const char* inOrder[] = {
        "[CustomFormat]\nFFlistcount=2\nFF0=<Artist>\nFF1=<Title>\n",
        "[TagBoxes]\nArtist1=1\nTitle1=1\nAlbum1=1\nYear1=1\nComment1=1\nGenre1=1\nTrack1=1\n"
        "Artist2=1\nTitle2=1\nAlbum2=1\nYear2=1\nComment2=1\nGenre2=1\nTrack2=1\n",
        "[Preferences]\nbTime=0\nbAutoLoad=0\ncasesymbols=",
        "\nprefixwords=Mc,O',N',3D\nupperwords=DJ,MC,ABBA,MLTR,TLC,LL,II,UB40\n"
        "lowerwords=and,aka,vs,feat\ncrv1FClr=fff5e7\ncrv1FTxtClr=0\ncrv1NoTagClr=e8e8e8\n"
        "crv1NoTagTxtClr=5063af\ncrv2NoTagTxtClr=5063af\ncrv2NoTagClr=e8e8e8\ncrv2FTxtClr=0\n"
        "crv2FClr=fff5e7\n",
    };
    size_t pos = 0;
    for (const char* part : inOrder) {
        size_t at = text.find(part, pos);
        ASSERT_NE(at, std::string::npos) << part << "\n---\n" << text;
        pos = at;
    }
}

TEST(SettingsStore, ShorterListRemovesTheStaleEntriesAndUnknownLinesStay) {
    TempDir dir;
    test::WriteFileText(dir.file("setup.ini"),
                        "; my notes\n[CustomFormat]\nFFlistcount=3\nFF0=<Artist>\nFF1=<Title>\n"
                        "FF2=<Album>\n[Mine]\nfoo=bar\n");
    Settings s;
    s.ffList = {"<Year>"};
    saveSettings(dir.file("setup.ini"), s);
    IniFile ini;
    ASSERT_TRUE(ini.load(dir.file("setup.ini")));
    EXPECT_EQ(ini.readInt("CustomFormat", "FFlistcount", -1), 1);
    EXPECT_EQ(ini.readString("CustomFormat", "FF0"), "<Year>");
    EXPECT_FALSE(ini.hasKey("CustomFormat", "FF1"));
    EXPECT_FALSE(ini.hasKey("CustomFormat", "FF2"));
    EXPECT_EQ(ini.readString("Mine", "foo"), "bar");
    EXPECT_EQ(test::ReadFileText(dir.file("setup.ini")).rfind("; my notes\n", 0), 0u);
}

TEST(SettingsStore, ColoursRoundTripInBothWritings) {
    EXPECT_EQ(ParseColour("fff5e7"), ParseColour("00fff5e7"));
    EXPECT_EQ(ParseColour("00FFF5E7"), 0x00fff5e7u);
    EXPECT_EQ(FormatColour(0x00fff5e7), "fff5e7");
    EXPECT_EQ(FormatColour(0), "0");
    EXPECT_EQ(ParseColour(""), 0u);
    EXPECT_EQ(ParseColour("xyz"), 0u);
    EXPECT_EQ(ParseColour("12g"), 0u);
    EXPECT_EQ(ParseColour("0x10"), 0u);
    EXPECT_EQ(ParseColour("1ffffffff"), 0u);
    EXPECT_EQ(ParseColour("00000000ff"), 0xffu);
    EXPECT_EQ(ColourRed(0x00fff5e7), 0xe7);
    EXPECT_EQ(ColourGreen(0x00fff5e7), 0xf5);
    EXPECT_EQ(ColourBlue(0x00fff5e7), 0xff);
    EXPECT_EQ(MakeColour(0xe7, 0xf5, 0xff), 0x00fff5e7u);

    RecordingNotifier n;
    Settings s =
        loadFrom("[Preferences]\ncrv1FClr=fff5e7\ncrv2FClr=00fff5e7\ncrv1FTxtClr=blue\n", n);
    EXPECT_EQ(s.crv1FClr, s.crv2FClr);
    EXPECT_EQ(s.crv1FTxtClr, 0u);
}

TEST(SettingsStore, MalformedValuesGiveTheirStatedResults) {
    RecordingNotifier n;
    Settings s = loadFrom("[OpenDlg]\nRecursesubdir=abc\nnFilterIndex=3x\n"
                          "[CurrentTab]\nnTab=9\n"
                          "[Version 1.2]\nflags=0\nshowCmd=1\nx1=1\ny1=2\nx2=3\n"
                          "[Preferences]\narCopyTag=101\nID3v2Version=7\n",
                          n);
    EXPECT_EQ(s.recurse, 0);
    EXPECT_EQ(s.filterIndex, 3);
    EXPECT_EQ(s.nTab, 1);              // out of range: the default
    EXPECT_FALSE(s.placement.valid()); // y2 missing
    EXPECT_EQ(s.arCopyTag, (std::array<int, 7>{1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(s.id3v2Version, 3);

    s = loadFrom("[Preferences]\narCopyTag=1010101\n", n);
    EXPECT_EQ(s.arCopyTag, (std::array<int, 7>{1, 0, 1, 0, 1, 0, 1}));
}

TEST(SettingsStore, ExportListsNeedTheirCountOfItems) {
    const struct {
        const char* text;
        int count;
        std::vector<int> expected; // empty: the default list
    } cases[] = {
        {"0,2,5,", 3, {0, 2, 5}}, {"0,2,5,", 4, {}}, {"0,2,5", 3, {}},      {"0,,5,", 3, {}},
        {"0,2,5,", 0, {}},        {"", 3, {}},       {"0,2,5,", 2, {0, 2}}, {"0,99,", 2, {}},
        {"-1,", 1, {}},           {"22,", 1, {22}},
    };
    for (const auto& c : cases) {
        RecordingNotifier n;
        Settings s = loadFrom(std::string("[Preferences]\nID3v1Export=") + c.text +
                                  "\nID3v1nExport=" + std::to_string(c.count) + "\n",
                              n);
        EXPECT_EQ(s.id3v1Export, c.expected.empty() ? DefaultExportColumns(false) : c.expected)
            << c.text << " / " << c.count;
    }
}

TEST(SettingsStore, StoredFormatListsDropInvalidEntriesWithTheirMessages) {
    RecordingNotifier n;
    Settings s = loadFrom("[CustomFormat]\nFilenameFormat=<artist>\nFFlistcount=4\n"
                          "FF0=<Artist> - <Title>\nFF2=<Artist><Title>\nFF3=<TRACK> - <title>\n"
                          "DirFormat=\\Music\\<Artist>\\\nDFlistcount=2\nDF0=/a:b/<Artist>/\n"
                          "DF1=\\Music\\<Artist>\\\n",
                          n);
    EXPECT_EQ(s.filenameFormat, "<Artist> - <Title>");
    EXPECT_EQ(s.ffList, std::vector<std::string>{"<Artist> - <Title>"});
    EXPECT_EQ(s.ffSelection, 0);
    EXPECT_EQ(s.dirFormat, "\\Music\\<Artist>\\");
    EXPECT_EQ(s.dfList, std::vector<std::string>{"\\Music\\<Artist>\\"});
    EXPECT_EQ(s.dfSelection, 0);
    // One message per dropped entry, naming it.
    const std::vector<std::string> starts{
        "Invalid Format \"<artist>\": ",          // FilenameFormat
        "Invalid Format \"<Artist><Title>\": ",   // FF2
        "Invalid Format \"<TRACK> - <title>\": ", // FF3
        "Invalid Format \"/a:b/<Artist>/\": ",    // DF0
    };
    ASSERT_EQ(n.texts().size(), starts.size());
    for (size_t i = 0; i < starts.size(); ++i)
        EXPECT_EQ(n.texts()[i].rfind(starts[i], 0), 0u) << n.texts()[i];
}

TEST(SettingsStore, ListCountsAndSelection) {
    RecordingNotifier n;
    Settings s =
        loadFrom("[CustomFormat]\nFilenameFormat=<TITLE>\nFFlistcount=2\nFF0=<Title>\n", n);
    EXPECT_EQ(s.filenameFormat, "<Artist> - <Title>"); // "<TITLE>" is no placeholder
    EXPECT_EQ(s.ffList, std::vector<std::string>{"<Title>"});
    EXPECT_EQ(s.ffSelection, -1);

    s = loadFrom("[CustomFormat]\nFilenameFormat=<Title>\nFFlistcount=0\nDFlistcount=0\n", n);
    EXPECT_TRUE(s.ffList.empty());
    EXPECT_TRUE(s.dfList.empty());
    EXPECT_EQ(s.ffSelection, -1);

    // A case-insensitive match selects the entry.
    s = loadFrom("[CustomFormat]\nDirFormat=/M/<Artist>/\nDFlistcount=1\nDF0=/m/<Artist>/\n", n);
    EXPECT_EQ(s.dfSelection, 0);
}

TEST(SettingsStore, ColumnLayoutMustFitTheList) {
    RecordingNotifier n;
    Settings s = loadFrom("[ID3v1ColOrder]\nColOrder=0,1,2,\n[ID3v1ColWidth]\nColWidth=5,\n", n);
    EXPECT_TRUE(s.v1ColOrder.empty());
    EXPECT_TRUE(s.v1ColWidth.empty());
    std::string order;
    for (int i = 0; i < kV1Columns; ++i)
        order += std::to_string(i == 0 ? 1 : i == 1 ? 0 : i) + ",";
    s = loadFrom("[ID3v1ColOrder]\nColOrder=" + order + "\n", n);
    ASSERT_EQ(s.v1ColOrder.size(), size_t(kV1Columns));
    EXPECT_EQ(s.v1ColOrder[0], 1);
    // A repeated column is not an order.
    s = loadFrom("[ID3v1ColOrder]\nColOrder=0,0" + order.substr(3) + "\n", n);
    EXPECT_TRUE(s.v1ColOrder.empty());
}

TEST(SettingsStore, InterruptedSaveLeavesThePreviousFile) {
    TempDir dir;
    Settings s;
    s.bTime = 1;
    saveSettings(dir.file("setup.ini"), s);
    const std::string before = test::ReadFileText(dir.file("setup.ini"));
    for (const char* step : {"write", "fsync", "rename"}) {
        s.bTime = 0;
        s.initialPath = "/changed";
        {
            test::ScopedFault fault(test::FailStep(step, ENOSPC));
            EXPECT_THROW(saveSettings(dir.file("setup.ini"), s), FileError) << step;
        }
        EXPECT_EQ(test::ReadFileText(dir.file("setup.ini")), before) << step;
        EXPECT_EQ(test::ListFolder(dir.path()), std::vector<std::string>{"setup.ini"}) << step;
    }
}

TEST(SettingsStore, SaveCreatesTheSettingsFolder) {
    TempDir dir;
    std::string path = dir.path() + "/config/tavrin/setup.ini";
    saveSettings(path, Settings{});
    IniFile ini;
    EXPECT_TRUE(ini.load(path));
    EXPECT_EQ(ini.readInt("CustomFormat", "FFlistcount", -1), 1);
}

TEST(SettingsStore, DefaultPathIsBesideTheProgramWhenItsFolderIsWritable) {
    // Tests run from a writable build folder: the settings file is the portable one.
    std::string path = DefaultSettingsPath();
    ASSERT_GE(path.size(), 10u);
    EXPECT_EQ(path.substr(path.size() - 10), "/setup.ini");
}

} // namespace
} // namespace tavrin
