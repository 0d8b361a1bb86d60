// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli repair over real lame streams damaged as real files are: the dry run changes
// nothing, the repair leaves them clean for check and for mp3val with the tags and the audio
// as they were, and undo puts every byte back.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>

#include "cli/cli_fixture.h"
#include "support/lame_fixture.h"

namespace tavrin::test {
namespace {

Bytes Vbr() {
    return LameEncode({"-V", "2"});
}
Bytes Cbr() {
    return LameEncode({"-b", "128"});
}
size_t Boundary(const Bytes& mp3) {
    return LayerThreeFrameOffsets(mp3).at(20);
}

const Bytes& Head() {
    static const Bytes head = Id3v2Tag(3, Id3v2TextFrame("TIT2", "Repaired"), 200);
    return head;
}
const Bytes& Tail() {
    static const Bytes tail = Id3v1Trailer(Id3v1Spec{"Repaired", "Artist", "Album", "2020"});
    return tail;
}

// The decoded samples (16-bit PCM) ffmpeg gives for a file.
std::string Pcm(const std::string& path) {
    const ProcessResult r =
        RunProcess({"ffmpeg", "-v", "error", "-i", path, "-map", "0:a", "-f", "s16le", "-"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    return r.out;
}

enum class Sound { notCompared, asDamaged, asOriginal };

struct RepairCase {
    std::string name;
    std::function<Bytes()> original; // the stream before the damage
    std::function<Bytes(const Bytes&)> damage;
    std::set<std::string> left; // what check still finds after the repair
    Sound sound;
};

std::vector<RepairCase> Cases() {
    auto same = [](const Bytes& b) { return b; };
    return {
        {"vbr-with-xing", Vbr, same, {}, Sound::asDamaged},
        {"vbr-without-xing",
         [] {
             return LameEncode({"-V", "2", "-t"});
         },
         same,
         {},
         Sound::asDamaged},
        {"xing-frame-count-doubled",
         Vbr,
         [](const Bytes& s) {
             Bytes b = s;
             const size_t at = static_cast<size_t>(XingTagOffset(b)) + 8;
             b[at + 2] = static_cast<uint8_t>(b[at + 2] + 1); // 256 frames more
             FixLameTagCrc(b);
             return b;
         },
         {},
         Sound::asOriginal},
        {"vbr-and-cbr-joined",
         Vbr,
         [](const Bytes& s) { return Concat(s, Cbr()); },
         {},
         Sound::notCompared},
        {"random-bytes-between-frames",
         Cbr,
         [](const Bytes& s) {
             Bytes junk(1500);
             uint32_t seed = 99;
             for (uint8_t& c : junk)
                 c = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
             return InsertedAt(s, Boundary(s), junk);
         },
         {},
         Sound::asOriginal},
        {"zeros-between-frames",
         Cbr,
         [](const Bytes& s) { return InsertedAt(s, Boundary(s), Bytes(4096, 0)); },
         {},
         Sound::asOriginal},
        {"last-333-bytes-cut",
         Cbr,
         [](const Bytes& s) { return Bytes(s.begin(), s.end() - 333); },
         {},
         Sound::notCompared}, // the cut frame, decoded in part before, is gone
        {"junk-after-the-last-frame",
         Cbr,
         [](const Bytes& s) { return Concat(s, ToBytes(std::string(120, 'j'))); },
         {},
         Sound::asOriginal},
        {"info-renamed-xing",
         Cbr,
         [](const Bytes& s) {
             Bytes b = s;
             std::memcpy(&b[static_cast<size_t>(XingTagOffset(b))], "Xing", 4);
             FixLameTagCrc(b);
             return b;
         },
         {},
         Sound::asOriginal},
        {"frame-with-a-wrong-crc",
         [] {
             return LameEncode({"-b", "128", "-p"});
         },
         [](const Bytes& s) {
             Bytes b = s;
             b[LayerThreeFrameOffsets(b).at(10) + 4] ^= 0xFF;
             return b;
         },
         {"frame-crc"},
         Sound::asDamaged},
    };
}

class CliStreamRepair : public CliTest {};

TEST_F(CliStreamRepair, MendsEveryFixtureKeepsTagsAndAudioAndUndoPutsEveryByteBack) {
    struct File {
        const RepairCase* c;
        std::string path, damagedSha, originalPath;
    };
    const std::vector<RepairCase> cases = Cases();
    std::vector<File> files;
    for (const RepairCase& c : cases) {
        const Bytes original = c.original();
        File f{&c, put(c.name + ".mp3", Concat(Concat(Head(), c.damage(original)), Tail())), "",
               dir.file(c.name + "-original.mp3")};
        WriteFileBytes(f.originalPath, Concat(Concat(Head(), original), Tail()));
        f.damagedSha = Sha256Hex(f.path);
        files.push_back(f);
    }
    std::map<std::string, std::string> damagedPcm;
    for (const File& f : files)
        damagedPcm[f.path] = Pcm(f.path);

    // The dry run: a REPAIR line for each damaged file, nothing changed.
    ProcessResult r = run({"repair", "--dry-run", music});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    for (const File& f : files) {
        SCOPED_TRACE(f.c->name);
        const bool healthy = f.c->name == "vbr-with-xing";
        EXPECT_EQ(r.out.find("REPAIR\t" + f.path + "\t") != std::string::npos,
                  !healthy && f.c->left.empty())
            << r.out;
        EXPECT_EQ(Sha256Hex(f.path), f.damagedSha);
    }

    r = run({"repair", music});
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    for (const File& f : files) {
        SCOPED_TRACE(f.c->name);
        const Bytes now = ReadFileBytes(f.path);
        ASSERT_GE(now.size(), Head().size() + Tail().size());
        EXPECT_TRUE(std::equal(Head().begin(), Head().end(), now.begin())) << "ID3v2 bytes";
        EXPECT_TRUE(std::equal(Tail().begin(), Tail().end(), now.end() - Tail().size()))
            << "ID3v1 bytes";
        const ProcessResult c = run({"check", f.path});
        std::set<std::string> left;
        for (const std::string& line : OutputLines(c.out))
            if (line.rfind("PROBLEM\t", 0) == 0)
                left.insert(line.substr(line.find('\t', 8) + 1, line.find(':', line.find('\t', 8)) -
                                                                    line.find('\t', 8) - 1));
        EXPECT_EQ(left, f.c->left) << c.out;
        if (f.c->left.empty()) {
            const ProcessResult v = RunProcess({"mp3val", f.path});
            EXPECT_EQ(v.out.find("WARNING: \"" + f.path + "\" ("), std::string::npos) << v.out;
            EXPECT_EQ(v.out.find("Wrong"), std::string::npos) << v.out;
            EXPECT_EQ(v.out.find("VBR detected"), std::string::npos) << v.out;
            EXPECT_EQ(v.out.find("Garbage"), std::string::npos) << v.out;
            EXPECT_EQ(v.out.find("truncated"), std::string::npos) << v.out;
        }
        if (f.c->sound == Sound::asDamaged)
            EXPECT_TRUE(Pcm(f.path) == damagedPcm[f.path]) << "decoded audio changed";
        if (f.c->sound == Sound::asOriginal)
            EXPECT_TRUE(Pcm(f.path) == Pcm(f.originalPath)) << "decoded audio differs";
    }
    // The joined file counts both parts.
    r = run({"export", "--columns", "Length", file("vbr-and-cbr-joined.mp3")});
    EXPECT_EQ(r.out, "\"Length\"\r\n\"00:06\"\r\n");

    r = run({"undo"});
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    for (const File& f : files) {
        SCOPED_TRACE(f.c->name);
        EXPECT_EQ(Sha256Hex(f.path), f.damagedSha);
    }
    // And again: the redo repairs them as before.
    r = run({"redo"});
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    r = run({"check", file("zeros-between-frames.mp3")});
    EXPECT_EQ(r.exitStatus, 0) << r.out;
}

TEST_F(CliStreamRepair, AFileChangedSinceTheRepairIsNotUndone) {
    const Bytes cbr = Cbr();
    const std::string a = put("a.mp3", InsertedAt(cbr, Boundary(cbr), Bytes(4096, 0)));
    ProcessResult r = run({"repair", a});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    Bytes now = ReadFileBytes(a);
    now[now.size() / 2] ^= 1; // another program changed the audio
    WriteFileBytes(a, now);
    r = run({"undo"});
    EXPECT_NE(r.out.find("ERROR: Changed since the batch"), std::string::npos) << r.out;
    EXPECT_EQ(ReadFileBytes(a), now);
}

} // namespace
} // namespace tavrin::test
