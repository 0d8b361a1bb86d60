// SPDX-License-Identifier: GPL-3.0-or-later
// Non-ID3 removal and ID3v2 writes on real files: old-or-new after a crash at any step (with
// no run in between), an appended ID3v2 tag kept as a boundary, and a growing
// write that keeps the file's attributes, ACL, owner and hard links.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/file_error.h"
#include "platform/recovery.h"
#include "platform/temp_file.h"
#include "support/crash_injection.h"
#include "support/process.h"
#include "tags/appended_tags.h"
#include "tags/id3v2_access.h"
#include "tags/tag_cutting.h"
#include "unit/tags/id3v2_fixtures.h"

namespace tavrin::test {
namespace {

Bytes Trailer() {
    return Id3v1Trailer({.title = "Trailer", .artist = "A", .track = 7});
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        Append(all, p);
    return all;
}

// An ID3v2.4 tag with a footer, as players append it after the audio.
Bytes AppendedId3v2() {
    Bytes body = RawFrame(4, "TIT2", TextData("Appended"));
    Bytes t = {'I', 'D', '3', 4, 0, 0x10};
    Append(t, Synchsafe(static_cast<uint32_t>(body.size())));
    Append(t, body);
    Bytes footer = {'3', 'D', 'I', 4, 0, 0x10};
    Append(footer, Synchsafe(static_cast<uint32_t>(body.size())));
    Append(t, footer);
    return t;
}

struct CutCase {
    const char* name;
    Bytes after; // after the audio, before the cut
    Bytes kept;  // after the audio, after the cut
};

std::vector<CutCase> CutCases() {
    const Bytes ape = ApeTag({{"Title", "T"}, {"Artist", std::string(200, 'a')}}, true);
    return {
        {"APEv2 + ID3v1", Cat({ape, Trailer()}), Trailer()},
        {"Lyrics3 v2 + ID3v1", Cat({Lyrics3v2(std::string(300, 'w')), Trailer()}), Trailer()},
        {"short Lyrics3 v2 + ID3v1", Cat({Lyrics3v2("short"), Trailer()}), Trailer()},
        {"APEv2, no trailer", ape, {}},
        {"APEv2 + appended ID3v2 + ID3v1", Cat({ape, AppendedId3v2(), Trailer()}),
         Cat({AppendedId3v2(), Trailer()})},
        {"APEv2 + appended ID3v2", Cat({ape, AppendedId3v2()}), AppendedId3v2()},
        {"Lyrics3 + APEv2 + appended ID3v2", Cat({Lyrics3v1("x"), ape, AppendedId3v2()}),
         AppendedId3v2()},
    };
}

TEST(NonId3Removal, KeepsTheId3TagsInTheirOrderAndCutsTheRest) {
    for (const CutCase& c : CutCases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const Bytes tag = RawTag(3, RawFrame(3, "TIT2", TextData("T")), 10);
        const std::string path = WriteMp3(dir, "r.mp3", tag, c.after);
        const Bytes expected = Cat({tag, Audio(), c.kept});
        EXPECT_TRUE(RemoveNonId3Tags(path));
        EXPECT_EQ(ReadFileBytes(path), expected);
        EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"r.mp3"});
        const AppendedTags now = ReadAppendedTags(path);
        EXPECT_EQ(now.size, c.kept.size());
        EXPECT_FALSE(now.ape || now.lyrics3);
        EXPECT_TRUE(RemoveNonId3Tags(path)) << "nothing left to cut";
        EXPECT_EQ(ReadFileBytes(path), expected);
    }
}

TEST(NonId3Removal, AnAppendedId3v2TagIsABoundary) {
    const Bytes file = Cat({Audio(), ApeTag({{"Title", "T"}}, true), AppendedId3v2(), Trailer()});
    AppendedTags tags = ParseAppendedTags(file.data(), file.size(), file.size(), nullptr);
    EXPECT_TRUE(tags.id3v2);
    EXPECT_TRUE(tags.ape);
    EXPECT_TRUE(tags.id3v1);
    EXPECT_EQ(tags.size, file.size() - Audio().size());
    ASSERT_EQ(tags.parts.size(), 3u);
    EXPECT_EQ(tags.parts[0].kind, AppendedKind::ape);
    EXPECT_EQ(tags.parts[1].kind, AppendedKind::id3v2);
    EXPECT_EQ(tags.parts[2].kind, AppendedKind::id3v1);
    EXPECT_EQ(tags.parts[1].size, AppendedId3v2().size());

    // A footer whose header does not match is no tag.
    Bytes broken = Cat({Audio(), AppendedId3v2()});
    broken[Audio().size() + 1] = 'X';
    EXPECT_FALSE(ParseAppendedTags(broken.data(), broken.size(), broken.size(), nullptr).id3v2);
}

TEST(NonId3Removal, ACrashAtAnyStepLeavesTheOldOrTheNewFile) {
    for (const CutCase& c : CutCases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("c.mp3");
        const Bytes old = Cat({Audio(), c.after}), now = Cat({Audio(), c.kept});
        int n = 1;
        for (bool crashed = true; crashed; ++n) {
            SCOPED_TRACE("crash at step " + std::to_string(n));
            WriteFileBytes(path, old);
            crashed = CrashAtStep(n, [&] { RemoveNonId3Tags(path); });
            // Old or new as the crash left it, with no run in between: the file was replaced
            // in one step, nothing waits to be put back.
            const Bytes content = ReadFileBytes(path);
            EXPECT_TRUE(content == old || content == now) << content.size() << " bytes";
            for (const std::string& name : ListFolder(dir.path()))
                EXPECT_FALSE(IsRecoveryFileName(name)) << name;
            EXPECT_TRUE(TidyFolder(dir.path()).empty()); // the next load: stale temporary files go
            EXPECT_EQ(ReadFileBytes(path), content);
            EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"c.mp3"});
        }
        EXPECT_EQ(ReadFileBytes(path), now);
        EXPECT_GT(n, 5);
    }
}

TEST(GrowingWrite, KeepsAttributesAclOwnerAndHardLinks) {
    TempDir dir;
    const Bytes tag = RawTag(3, RawFrame(3, "TIT2", TextData("Old")), 0);
    const std::string path = WriteMp3(dir, "g.mp3", tag, Trailer());
    ASSERT_EQ(::setxattr(path.c_str(), "user.rating", "4", 1, 0), 0);
    auto tool = [](const std::string& cmd) {
        ProcessResult r = RunProcess({"/bin/sh", "-c", cmd});
        return r.exitStatus == 0 ? r.out : std::string("(" + cmd + " failed)");
    };
    const bool tools = RunProcess({"/bin/sh", "-c", "command -v setfacl getfattr"}).exitStatus == 0;
    if (tools) {
        ASSERT_EQ(RunProcess({"setfacl", "-m", "u:12345:rw", path}).exitStatus, 0);
    }
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(path.c_str(), 12345, 12345), 0);
    }
    const std::string attrs = tool("getfattr -d -m - " + path + " | tail -n +2");
    const std::string acl = tool("getfacl -c " + path);

    ASSERT_TRUE(
        ApplyId3v2Changes(path, Id3v2Changes().setField(TagField::album, std::string(3000, 'x'))));
    EXPECT_EQ(ReadId3v2Fields(path, false).album, std::string(3000, 'x'));
    EXPECT_EQ(ReadId3v2Fields(path, false).title, "Old");
    if (tools) {
        EXPECT_EQ(tool("getfattr -d -m - " + path + " | tail -n +2"), attrs);
        EXPECT_EQ(tool("getfacl -c " + path), acl);
    }
    char v[4] = {};
    EXPECT_EQ(::getxattr(path.c_str(), "user.rating", v, sizeof v), 1);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    if (root) {
        EXPECT_EQ(st.st_uid, 12345u);
        EXPECT_EQ(st.st_gid, 12345u);
    }

    // Two names of one file: written in place, both show the new tag.
    const std::string other = dir.file("other name.mp3");
    ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
    ASSERT_TRUE(
        ApplyId3v2Changes(path, Id3v2Changes().setField(TagField::artist, std::string(5000, 'y'))));
    EXPECT_EQ(ReadId3v2Fields(other, false).artist, std::string(5000, 'y'));
    EXPECT_EQ(ReadFileBytes(other), ReadFileBytes(path));
    struct stat a {
    }, b{};
    ASSERT_EQ(::stat(path.c_str(), &a), 0);
    ASSERT_EQ(::stat(other.c_str(), &b), 0);
    EXPECT_EQ(a.st_ino, b.st_ino);
    EXPECT_EQ(a.st_ino, st.st_ino) << "the same file, changed in place";
    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"g.mp3", "other name.mp3"}));
}

} // namespace
} // namespace tavrin::test
