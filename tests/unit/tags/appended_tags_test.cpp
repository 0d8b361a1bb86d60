// SPDX-License-Identifier: GPL-3.0-or-later
// The tags after the audio (ID3v1, Lyrics3 v1/v2, APEv2, MusicMatch): sizes, lyrics, damaged
// sizes, reading from a tail; and the two cutting operations, RemoveNonId3Tags and
// StripLeadingBytes, with injected failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_error.h"
#include "support/fault_injection.h"
#include "tags/appended_tags.h"
#include "tags/id3v2_access.h"
#include "tags/tag_cutting.h"
#include "unit/tags/id3v2_fixtures.h"

namespace tavrin::test {
namespace {

AppendedTags ParseWhole(const Bytes& file) {
    size_t need = 12345;
    AppendedTags r = ParseAppendedTags(file.data(), file.size(), file.size(), &need);
    EXPECT_EQ(need, 0u);
    return r;
}

Bytes Trailer() {
    return Id3v1Trailer({.title = "Trailer", .artist = "A", .track = 7});
}

struct FormatCase {
    std::string name;
    Bytes after; // bytes after the audio
    uint64_t size;
    bool id3v1, lyrics3, ape, musicMatch;
    std::string lyrics;
};

std::vector<FormatCase> FormatCases() {
    Bytes l3v2 = Lyrics3v2("Line one\r\nLine two");
    Bytes l3v1 = Lyrics3v1("Old lyrics");
    Bytes ape = ApeTag({{"Title", "T"}, {"Artist", "A"}}, true);
    Bytes ape1 = ApeTag({{"Title", "T"}}, false);
    Bytes mm = MusicMatchTag(7868, 100, false);
    Bytes mmh = MusicMatchTag(8132, 0, true);
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes b;
        for (const Bytes& p : parts)
            Append(b, p);
        return b;
    };
    const uint64_t t = 128;
    return {
        {"nothing", {}, 0, false, false, false, false, ""},
        {"ID3v1", Trailer(), t, true, false, false, false, ""},
        {"Lyrics3 v2.00 + ID3v1", cat({l3v2, Trailer()}), l3v2.size() + t, true, true, false, false,
         "Line one\r\nLine two"},
        {"Lyrics3 v2.00 alone", l3v2, l3v2.size(), false, true, false, false,
         "Line one\r\nLine two"},
        {"Lyrics3 v1.00 + ID3v1", cat({l3v1, Trailer()}), l3v1.size() + t, true, true, false, false,
         "Old lyrics"},
        {"APEv2 + ID3v1", cat({ape, Trailer()}), ape.size() + t, true, false, true, false, ""},
        {"APEv1 alone", ape1, ape1.size(), false, false, true, false, ""},
        {"MusicMatch + ID3v1", cat({mm, Trailer()}), mm.size() + t, true, false, false, true, ""},
        {"MusicMatch with header", mmh, mmh.size(), false, false, false, true, ""},
        {"all of them", cat({mm, ape, l3v2, Trailer()}), mm.size() + ape.size() + l3v2.size() + t,
         true, true, true, true, "Line one\r\nLine two"},
    };
}

TEST(AppendedTags, EachFormatFromTheEnd) {
    TempDir dir;
    for (const FormatCase& c : FormatCases()) {
        SCOPED_TRACE(c.name);
        Bytes file = Audio();
        Append(file, c.after);
        AppendedTags r = ParseWhole(file);
        EXPECT_EQ(r.size, c.size);
        EXPECT_EQ(r.id3v1, c.id3v1);
        EXPECT_EQ(r.lyrics3, c.lyrics3);
        EXPECT_EQ(r.ape, c.ape);
        EXPECT_EQ(r.musicMatch, c.musicMatch);
        EXPECT_EQ(r.lyrics, c.lyrics);

        std::string path = dir.file("f.mp3");
        WriteFileBytes(path, file);
        AppendedTags p = ReadAppendedTags(path);
        EXPECT_EQ(p.size, c.size);
        EXPECT_EQ(p.lyrics, c.lyrics);
    }
}

TEST(AppendedTags, ATailTooShortAsksForWhatItNeeds) {
    Bytes big = ApeTag({{"Cover", std::string(100000, 'x')}}, true);
    Bytes file = Audio();
    Append(file, big);
    Append(file, Trailer());
    size_t tail = 4096, need = 0;
    AppendedTags r = ParseAppendedTags(file.data() + file.size() - tail, tail, file.size(), &need);
    EXPECT_GE(need, big.size() + 128);
    EXPECT_LE(need, file.size());
    for (int round = 0; round < 3 && need > 0; ++round) {
        tail = need;
        r = ParseAppendedTags(file.data() + file.size() - tail, tail, file.size(), &need);
    }
    EXPECT_EQ(need, 0u);
    EXPECT_EQ(r.size, big.size() + 128);
    EXPECT_TRUE(r.ape);
    // Without a way to ask, the tag that does not fit is left out.
    r = ParseAppendedTags(file.data() + file.size() - 4096, 4096, file.size(), nullptr);
    EXPECT_EQ(r.size, 128u);
}

TEST(AppendedTags, DamagedSizesNeverReachBeyondTheFile) {
    Bytes l3 = Lyrics3v2("words");
    auto patched = [](Bytes b, size_t fromEnd, const std::string& text) {
        std::copy(text.begin(), text.end(), b.end() - static_cast<ptrdiff_t>(fromEnd));
        return b;
    };
    Bytes ape = ApeTag({{"Title", "T"}}, true);
    Bytes apeHuge = ape;
    Bytes le = Le32(0x7FFFFFF0);
    std::copy(le.begin(), le.end(), apeHuge.end() - 32 + 12);
    Bytes apeCount = ape;
    apeCount[apeCount.size() - 32 + 16] = 9; // more items than the bytes hold
    Bytes mm = MusicMatchTag(7868, 10, false);
    Bytes mmBad = mm;
    Bytes big = Le32(0xFFFFFF00);
    std::copy(big.begin(), big.end(), mmBad.end() - 68 + 12); // version offset before image
    const std::vector<std::pair<std::string, Bytes>> cases = {
        {"Lyrics3 size beyond the file", patched(l3, 15, "999999")},
        {"Lyrics3 size not digits", patched(l3, 15, "00a012")},
        {"Lyrics3 size misses LYRICSBEGIN", patched(l3, 15, "000020")},
        {"Lyrics3 v1 without begin", ToBytes("no begin hereLYRICSEND")},
        {"APE size beyond the file", apeHuge},
        {"APE items do not fit", apeCount},
        {"MusicMatch offsets inverted", mmBad},
        {"MusicMatch footer alone", Bytes(mm.end() - 48, mm.end())},
    };
    for (const auto& [name, after] : cases) {
        SCOPED_TRACE(name);
        for (bool trailer : {false, true}) {
            Bytes file = Audio();
            Append(file, after);
            if (trailer)
                Append(file, Trailer());
            AppendedTags r = ParseWhole(file);
            EXPECT_EQ(r.size, trailer ? 128u : 0u);
            EXPECT_FALSE(r.lyrics3 || r.ape || r.musicMatch);
        }
    }
    // Tiny files: every prefix of a tag alone.
    Bytes all = Lyrics3v2("x");
    Append(all, Trailer());
    for (size_t n = 0; n <= all.size(); ++n) {
        Bytes f(all.end() - static_cast<ptrdiff_t>(n), all.end());
        size_t need = 0;
        AppendedTags r = ParseAppendedTags(f.data(), f.size(), f.size(), &need);
        EXPECT_LE(r.size, n);
        EXPECT_LE(need, n);
    }
}

TEST(AppendedTags, Lyrics3TextIsDecodedWithTheId3v1CodePage) {
    Bytes file = Audio();
    Append(file, Lyrics3v2("Caf\xE9"));
    EXPECT_EQ(ParseWhole(file).lyrics, "Caf\xC3\xA9");
}

// ---- RemoveNonId3Tags ---------------------------------------------------------------------------

TEST(RemoveNonId3Tags, CutsEveryAppendedTagAndKeepsTheTrailer) {
    TempDir dir;
    const Bytes tag = RawTag(3, RawFrame(3, "TIT2", TextData("T")), 10);
    for (const FormatCase& c : FormatCases()) {
        SCOPED_TRACE(c.name);
        std::string path = WriteMp3(dir, "r.mp3", tag, c.after);
        Bytes expected = tag;
        Append(expected, Audio());
        if (c.id3v1)
            Append(expected, Trailer());
        EXPECT_TRUE(RemoveNonId3Tags(path));
        EXPECT_EQ(ReadFileBytes(path), expected);
    }
    std::string other = WriteMp3(dir, "song.ogg", {}, Lyrics3v2("x"));
    Bytes before = ReadFileBytes(other);
    EXPECT_FALSE(RemoveNonId3Tags(other));
    EXPECT_EQ(ReadFileBytes(other), before);
}

TEST(RemoveNonId3Tags, AFailedCutOfAHardLinkedFileLeavesTheOldFileAtBothNames) {
    TempDir dir;
    Bytes after = Lyrics3v2(std::string(300, 'w'));
    Append(after, Trailer());
    std::string path = WriteMp3(dir, "t.mp3", {}, after), link = dir.file("u.mp3");
    ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
    const Bytes original = ReadFileBytes(path);
    StepLog log;
    {
        ScopedFault record(log.hook());
        EXPECT_TRUE(RemoveNonId3Tags(path));
    }
    ASSERT_TRUE(log.has("truncate")) << "rewritten in place";
    for (size_t k = 1; k <= log.steps->size(); ++k) {
        SCOPED_TRACE("failing step " + (*log.steps)[k - 1].first);
        WriteFileBytes(path, original); // in place: the link stays
        {
            ScopedFault fault(FailNthStep(static_cast<int>(k), EIO));
            EXPECT_THROW(RemoveNonId3Tags(path), FileError);
        }
        EXPECT_EQ(ReadFileBytes(path), original);
        EXPECT_EQ(ReadFileBytes(link), original);
        EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"t.mp3", "u.mp3"}));
    }
}

TEST(RemoveNonId3Tags, ATagShorterThanTheTrailerIsCutThroughAFileBesideIt) {
    TempDir dir;
    Bytes after = Lyrics3v2("short");
    Append(after, Trailer());
    std::string path = WriteMp3(dir, "s.mp3", {}, after);
    const Bytes original = ReadFileBytes(path);
    Bytes want = Audio();
    Append(want, Trailer());
    StepLog log;
    {
        ScopedFault record(log.hook());
        EXPECT_TRUE(RemoveNonId3Tags(path));
    }
    EXPECT_EQ(ReadFileBytes(path), want);
    for (size_t k = 1; k <= log.steps->size(); ++k) {
        SCOPED_TRACE("failing step " + (*log.steps)[k - 1].first);
        WriteFileBytes(path, original);
        {
            ScopedFault fault(FailNthStep(static_cast<int>(k), EIO));
            EXPECT_THROW(RemoveNonId3Tags(path), FileError);
        }
        EXPECT_EQ(ReadFileBytes(path), original);
        EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"s.mp3"});
    }
}

// ---- StripLeadingBytes --------------------------------------------------------------------------

TEST(StripLeadingBytes, CutsTheFrontThroughAFileBesideIt) {
    TempDir dir;
    TempDir elsewhere;
    const Bytes tag = RawTag(3, RawFrame(3, "TIT2", TextData("T")), 100);
    Bytes rest = Audio();
    Append(rest, Trailer());
    std::string path = WriteMp3(dir, "s.mp3", tag, Trailer());
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);

    auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(elsewhere.path());
    EXPECT_TRUE(StripLeadingBytes(path, tag.size()));
    std::filesystem::current_path(cwd);

    EXPECT_EQ(ReadFileBytes(path), rest);
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"s.mp3"});
    EXPECT_TRUE(ListFolder(elsewhere.path()).empty()); // no "tempfile.tmp" in the current folder
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u); // made writable, mode otherwise kept
    EXPECT_EQ(ReadId3v2Fields(path, false).noTag, 1);
}

TEST(StripLeadingBytes, CountsAtTheEdges) {
    TempDir dir;
    std::string path = WriteMp3(dir, "e.mp3", {}, {});
    const Bytes original = ReadFileBytes(path);
    EXPECT_FALSE(StripLeadingBytes(path, 0));
    EXPECT_FALSE(StripLeadingBytes(path, original.size() + 1));
    EXPECT_EQ(ReadFileBytes(path), original);
    std::string other = WriteMp3(dir, "e.mp4", {}, {});
    EXPECT_FALSE(StripLeadingBytes(other, 10));
    EXPECT_EQ(ReadFileBytes(other), original);
    EXPECT_TRUE(StripLeadingBytes(path, original.size()));
    EXPECT_TRUE(ReadFileBytes(path).empty());
    EXPECT_THROW(StripLeadingBytes(dir.file("missing.mp3"), 10), FileError);
}

TEST(StripLeadingBytes, AnInjectedFailureAtAnyStepLeavesTheFileWhole) {
    TempDir dir;
    std::string path = WriteMp3(dir, "f.mp3", RawTag(3, RawFrame(3, "TIT2", TextData("T")), 10));
    const Bytes original = ReadFileBytes(path);
    StepLog log;
    {
        ScopedFault record(log.hook());
        ASSERT_TRUE(StripLeadingBytes(path, 10));
    }
    for (size_t k = 1; k <= log.steps->size(); ++k) {
        SCOPED_TRACE("failing step " + (*log.steps)[k - 1].first);
        WriteFileBytes(path, original);
        {
            ScopedFault fault(FailNthStep(static_cast<int>(k), ENOSPC));
            EXPECT_THROW(StripLeadingBytes(path, 10), FileError);
        }
        EXPECT_EQ(ReadFileBytes(path), original);
        EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"f.mp3"});
    }
}

} // namespace
} // namespace tavrin::test
