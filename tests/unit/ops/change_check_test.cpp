// SPDX-License-Identifier: GPL-3.0-or-later
// Operations that compute new texts from the texts the lists show check them against the file
// before they write it: a file another program changed since the load keeps that program's
// bytes, its Status says it changed, and both lists show it as it is now. A change to a field
// the operation does not read is no reason to refuse the file, and is kept. The plan (the
// preview, --dry-run) skips the file for the same reason.
#include <functional>
#include <memory>

#include "journal/journal.h"
#include "ops/batch_plan.h"
#include "ops/case_corrector.h"
#include "ops/copy_sync.h"
#include "ops/custom_format_ops.h"
#include "ops/find_replace.h"
#include "ops/fix_encoding.h"
#include "ops/import_text.h"
#include "ops/number_tracks.h"
#include "ops_fixtures.h"
#include "tags/id3v1_file.h"

namespace tavrin {
namespace {

using namespace test;

// The file of a case: an ID3v2.3 tag of text frames and an ID3v1.1 trailer.
struct Tags {
    std::vector<std::pair<std::string, std::string>> frames; // id, Latin-1 text
    Id3v1Spec v1;
};

Bytes FileOf(const Tags& tags) {
    Bytes frames;
    for (const auto& [id, text] : tags.frames)
        Put(frames, Text23(id, text));
    return Mp3(Id3v2Tag(3, frames, 64), Id3v1Trailer(tags.v1));
}

class ChangeCheck : public OpsTest {
  protected:
    // The records of both lists are what the file holds now.
    void expectRowsShowTheFile(const std::string& name) {
        const std::string path = dir.file(name);
        const int index = cat.indexOfRow(ListId::v1, rowOf(ListId::v1, name));
        const Id3v1Fields v1 = CId3v1File::ReadTag(path);
        const Id3v2Fields v2 = ReadId3v2Fields(path, false);
        for (TagField f : kAllFieldOrder) {
            if (FieldInfo(f).v1) {
                EXPECT_EQ(FieldText(cat.v1Tags[size_t(index)], f), FieldText(v1, f))
                    << FieldName(f);
            }
            EXPECT_EQ(FieldText(cat.v2Tags[size_t(index)], f), FieldText(v2, f)) << FieldName(f);
        }
    }
};

struct Case {
    std::string name;
    ListId list;
    Tags loaded; // the file when the lists read it
    Tags other;  // what another program wrote afterwards
    std::function<TagOperation(const TrackCatalogue&, const std::vector<int>& rows)> op;
    // Empty: the file is refused and keeps the other program's bytes. Otherwise the
    // operation runs (the change is to a field it does not read): the file afterwards.
    std::optional<Tags> after;
};

std::vector<Case> Cases() {
    static const CCaseCorrector corrector;
    auto replace = [](const TrackCatalogue&, const std::vector<int>&) {
        return ReplaceOperation(ListId::v2, FieldSet::Of(TagField::title),
                                TextReplacer("abc", "abd", ReplaceMode{}));
    };
    auto number = [](const TrackCatalogue& cat, const std::vector<int>& rows) {
        NumberTracksOptions options;
        options.start = 5;
        return NumberTracksOperation(cat, ListId::v2, rows, options);
    };
    const Tags song = {{{"TIT2", "abc song"}, {"TALB", "Album"}, {"TRCK", "9"}}, {}};
    return {
        {"replace: the title replaced in changed",
         ListId::v2,
         song,
         {{{"TIT2", "abc other"}, {"TALB", "Album"}, {"TRCK", "9"}}, {}},
         replace,
         std::nullopt},
        {"replace: the album changed",
         ListId::v2,
         song,
         {{{"TIT2", "abc song"}, {"TALB", "Other"}, {"TRCK", "9"}}, {}},
         replace,
         Tags{{{"TIT2", "abd song"}, {"TALB", "Other"}, {"TRCK", "9"}}, {}}},
        {"case on the ID3v1.1 list: its title changed",
         ListId::v1,
         {{{"TIT2", "x"}}, {.title = "hello world"}},
         {{{"TIT2", "x"}}, {.title = "other words"}},
         [](const TrackCatalogue&, const std::vector<int>&) {
             return CaseOperation(ListId::v1, corrector);
         },
         std::nullopt},
        {"case on the ID3v1.1 list: the ID3v2 title changed",
         ListId::v1,
         {{{"TIT2", "x"}}, {.title = "hello world"}},
         {{{"TIT2", "other words"}}, {.title = "hello world"}},
         [](const TrackCatalogue&, const std::vector<int>&) {
             return CaseOperation(ListId::v1, corrector);
         },
         Tags{{{"TIT2", "other words"}}, {.title = "Hello World"}}},
        {"case on the ID3v2.x list",
         ListId::v2,
         {{{"TIT2", "hello world"}}, {}},
         {{{"TIT2", "other words"}}, {}},
         [](const TrackCatalogue&, const std::vector<int>&) {
             return CaseOperation(ListId::v2, corrector);
         },
         std::nullopt},
        {"fix encoding: the title changed",
         ListId::v2,
         {{{"TIT2", "\xD0\xE5\xE0"}}, {}},
         {{{"TIT2", "\xCF\xF0\xE8"}}, {}},
         [](const TrackCatalogue&, const std::vector<int>&) {
             return FixEncodingOperation(ListId::v2,
                                         FixEncodingOptions{*SingleByteCodePage::open("CP1251")});
         },
         std::nullopt},
        {"number: the track changed",
         ListId::v2,
         song,
         {{{"TIT2", "abc song"}, {"TALB", "Album"}, {"TRCK", "7"}}, {}},
         number,
         std::nullopt},
        {"number: the title changed",
         ListId::v2,
         song,
         {{{"TIT2", "other"}, {"TALB", "Album"}, {"TRCK", "9"}}, {}},
         number,
         Tags{{{"TIT2", "other"}, {"TALB", "Album"}, {"TRCK", "5"}}, {}}},
        {"import: the title changed",
         ListId::v2,
         {{{"TIT2", "Old"}}, {}},
         {{{"TIT2", "Other"}}, {}},
         [](const TrackCatalogue&, const std::vector<int>& rows) {
             RecordingNotifier quiet;
             FormatUse use;
             EXPECT_TRUE(ParseFilenameFormat("<Title>", quiet, use.nameFormat));
             return ImportOperation(ListId::v2, ParseImportText("Imported\n", &use.nameFormat, {}),
                                    rows);
         },
         std::nullopt},
        {"copy to ID3v2: the title it replaces changed",
         ListId::v1,
         {{{"TIT2", "Old"}}, {.title = "V1"}},
         {{{"TIT2", "Other"}}, {.title = "V1"}},
         [](const TrackCatalogue&, const std::vector<int>&) {
             return CopyOperation(ListId::v1, CopyDirection::v1ToV2, FieldSet::Of(TagField::title));
         },
         std::nullopt},
        {"copy to ID3v2: the trailer's title it copies changed",
         ListId::v1,
         {{{"TIT2", "Old"}}, {.title = "V1"}},
         {{{"TIT2", "Old"}}, {.title = "V1b"}},
         [](const TrackCatalogue&, const std::vector<int>&) {
             return CopyOperation(ListId::v1, CopyDirection::v1ToV2, FieldSet::Of(TagField::title));
         },
         std::nullopt},
        {"sync: the ID3v2 title it would copy changed",
         ListId::v1,
         {{{"TIT2", "T"}}, {}},
         {{{"TIT2", "Other"}}, {}},
         [](const TrackCatalogue&, const std::vector<int>&) { return SyncOperation(ListId::v1); },
         std::nullopt},
    };
}

TEST_F(ChangeCheck, AFileChangedSinceTheLoadIsRefusedAndShownAsItIs) {
    struct Mode {
        const char* name;
        bool withJournal;
        bool viaPlan; // the run applies the plan (the window's preview)
    };
    for (const Mode& mode :
         {Mode{"run without a journal", false, false},
          Mode{"run with the undo journal", true, false}, Mode{"the plan applied", false, true}}) {
        SCOPED_TRACE(mode.name);
        const bool withJournal = mode.withJournal;
        std::unique_ptr<Journal> journal;
        if (withJournal)
            journal = std::make_unique<Journal>(JournalOptions{dir.file("state/journal.sqlite")});
        ctx.journal = journal.get();
        const std::vector<Case> cases = Cases();
        for (size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(c.name);
            const std::string name = std::string(mode.viaPlan  ? "p"
                                                 : withJournal ? "j"
                                                               : "f") +
                                     std::to_string(i) + ".mp3";
            put(name, FileOf(c.loaded));
            cat = TrackCatalogue();
            load();
            const std::vector<int> rows = {rowOf(c.list, name)};
            const TagOperation op = c.op(cat, rows);
            put(name, FileOf(c.other)); // another program writes the file
            const Bytes other = ReadFileBytes(dir.file(name));

            const std::vector<FilePlan> plans = PlanTagOperation(cat, op, rows);
            ASSERT_EQ(plans.size(), 1u);
            ASSERT_TRUE(mode.viaPlan ? ApplyTagPlan(ctx, op, plans)
                                     : RunTagOperation(ctx, op, rows));
            if (!c.after) {
                EXPECT_EQ(plans[0].skipReason, kChangedSinceLoaded);
                EXPECT_EQ(status(c.list, name), "ERROR: Changed since it was loaded");
                EXPECT_EQ(ReadFileBytes(dir.file(name)), other);
            } else {
                EXPECT_FALSE(plans[0].skipped()) << plans[0].skipReason;
                EXPECT_EQ(status(c.list, name), "OK");
                const Tags& expected = *c.after;
                const Id3v2Fields v2 = ReadId3v2Fields(dir.file(name), false);
                for (const auto& [id, text] : expected.frames)
                    EXPECT_EQ(id == "TIT2"   ? v2.title
                              : id == "TALB" ? v2.album
                                             : v2.track,
                              text)
                        << id;
                EXPECT_EQ(CId3v1File::ReadTag(dir.file(name)).title, expected.v1.title);
                EXPECT_EQ(AudioBytes(dir.file(name)), FixtureAudio());
            }
            expectRowsShowTheFile(name);
        }
    }
}

} // namespace
} // namespace tavrin
