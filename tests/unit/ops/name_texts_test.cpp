// SPDX-License-Identifier: GPL-3.0-or-later
// The names tagging from names reads, as texts: a name or folder that is not UTF-8 is read in
// the ID3v1 code page, only the folders the directory format reads count, and one that cannot
// be read refuses the file. A text that is not valid UTF-8 never reaches an ID3v2 frame.
#include <gtest/gtest.h>

#include "ops/custom_format_ops.h"
#include "ops/write_tags.h"
#include "platform/file_error.h"
#include "support/temp_dir.h"
#include "unit/ops/ops_fixtures.h"

namespace tavrin {
namespace {

using namespace tavrin::test;

FormatUse Use(const char* nameFormat, const char* dirFormat) {
    RecordingNotifier notifier;
    FormatUse use;
    use.useFilenameFormat = nameFormat != nullptr;
    use.useDirectoryFormat = dirFormat != nullptr;
    if (nameFormat) {
        EXPECT_TRUE(ParseFilenameFormat(nameFormat, notifier, use.nameFormat));
    }
    if (dirFormat) {
        EXPECT_TRUE(ParseDirectoryFormat(dirFormat, notifier, use.dirFormat));
    }
    return use;
}

TEST(NameTexts, OnlyTheNamesTheFormatsReadAreReadAsText) {
    struct Case {
        const char* what;
        const char* nameFormat;
        const char* dirFormat;
        std::string path;
        std::string name;    // the file name read
        std::string folders; // the path the directory format splits
        bool decoded;
        std::string problem; // "" when the file is not refused
    };
    const std::vector<Case> cases = {
        {"UTF-8 name", "<Title>", nullptr, "/m/Caf\xC3\xA9.mp3", "Caf\xC3\xA9.mp3", "", false, ""},
        {"Latin-1 name", "<Title>", nullptr, "/m/Caf\xE9.mp3", "Caf\xC3\xA9.mp3", "", true, ""},
        // A Latin-1 folder the filename format does not read is left alone.
        {"Latin-1 folder, name format", "<Title>", nullptr, "/m/Caf\xE9/a.mp3", "a.mp3", "", false,
         ""},
        {"Latin-1 level", nullptr, "<Current Folder>/<Album>/", "/m/Caf\xE9/a.mp3", "",
         "/m/Caf\xC3\xA9/a.mp3", true, ""},
        // A folder above the levels read is not read: neither said nor refused.
        {"Latin-1 folder above the levels", nullptr, "<Current Folder>/<Album>/",
         "/Bad\x81/Caf\xC3\xA9/a.mp3", "", "/Bad\x81/Caf\xC3\xA9/a.mp3", false, ""},
        // An absolute root is compared with the folders: every folder is read.
        {"absolute root", nullptr, "/m/<Album>/", "/m/Caf\xE9/a.mp3", "", "/m/Caf\xC3\xA9/a.mp3",
         true, ""},
        {"name with a byte the code page lacks", "<Title>", nullptr, "/m/A\x81.mp3", "", "", true,
         "the file name is neither UTF-8 nor CP1252 (byte 0x81)"},
        {"folder with a byte the code page lacks", nullptr, "<Current Folder>/<Album>/",
         "/m/A\x81/a.mp3", "", "", true, "a folder name is neither UTF-8 nor CP1252 (byte 0x81)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FormatUse use = Use(c.nameFormat, c.dirFormat);
        try {
            const NameTexts texts = ReadNameTexts(use, c.path);
            EXPECT_EQ(c.problem, "");
            EXPECT_EQ(texts.name, c.name);
            EXPECT_EQ(texts.path, c.folders);
            EXPECT_EQ(texts.decoded, c.decoded);
        } catch (const FileError& e) {
            EXPECT_EQ(e.reason(), c.problem);
        }
    }
}

TEST(NameTexts, AnInvalidTextNeverBecomesAnEmptyFrame) {
    // Every text from outside is read first; should one slip through, the write is refused
    // and the file keeps its bytes (TagLib would write an empty frame).
    TempDir dir;
    const std::string path = dir.file("a.mp3");
    WriteFileBytes(path, Mp3(Id3v2Tag(3, Text23("TIT2", "Old"), 16)));
    const Bytes before = ReadFileBytes(path);
    TagBoxValues box;
    SetBoxField(box, ListId::v2, TagField::title, "Caf\xE9", path);
    EXPECT_THROW(WriteTagsOfFile(ListId::v2, box, path, false), FileError);
    EXPECT_EQ(ReadFileBytes(path), before);
}

} // namespace
} // namespace tavrin
