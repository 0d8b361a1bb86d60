// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli check over real lame streams damaged as real files are, with mp3val as a second
// opinion on each of them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>

#include "cli/cli_fixture.h"
#include "support/lame_fixture.h"

namespace tavrin::test {
namespace {

using Kinds = std::set<std::string>;

Bytes Vbr() {
    return LameEncode({"-V", "2"});
}
Bytes Cbr() {
    return LameEncode({"-b", "128"});
}

uint32_t Be32(const Bytes& b, size_t at) {
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) |
           b[at + 3];
}

// A frame boundary inside the audio: the start of the 21st frame.
size_t Boundary(const Bytes& mp3) {
    return LayerThreeFrameOffsets(mp3).at(20);
}

Bytes Random(size_t n, uint32_t seed) {
    Bytes b(n);
    for (uint8_t& c : b) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<uint8_t>(seed >> 24);
    }
    return b;
}

struct StreamCase {
    std::string name;
    std::function<Bytes()> build;
    Kinds kinds;  // what check names
    Kinds mp3val; // what mp3val warns about, in the same words
};

const std::vector<StreamCase>& Cases() {
    static const std::vector<StreamCase> cases = {
        {"vbr-with-xing", [] { return Vbr(); }, {}, {}},
        {"vbr-without-xing",
         [] {
             return LameEncode({"-V", "2", "-t"});
         },
         {"no-vbr-header"},
         {"no-vbr-header"}},
        {"cbr-with-info", [] { return Cbr(); }, {}, {}},
        {"cbr-with-crcs",
         [] {
             return LameEncode({"-b", "128", "-p"});
         },
         {},
         {}},
        {"tagged-cbr",
         [] {
             Bytes b = Id3v2Tag(3, Id3v2TextFrame("TIT2", "Title"), 100);
             b = Concat(b, Cbr());
             return Concat(b, Id3v1Trailer(Id3v1Spec{"T", "A", "B", "2001", "C", 1, 12}));
         },
         {},
         {}},
        {"xing-frame-count-doubled",
         [] {
             Bytes b = Vbr();
             const size_t at = static_cast<size_t>(XingTagOffset(b)) + 8;
             const uint32_t n = Be32(b, at) * 2;
             for (int i = 0; i < 4; ++i)
                 b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(n >> (24 - 8 * i));
             FixLameTagCrc(b);
             return b;
         },
         {"vbr-header-frames"},
         {"vbr-header-frames"}},
        {"vbr-and-cbr-joined",
         [] { return Concat(Vbr(), Cbr()); },
         {"vbr-header-frames", "vbr-header-bytes", "two-streams", "lame-crc"},
         {"vbr-header-frames", "vbr-header-bytes"}},
        {"sample-rate-changes",
         [] {
             return Concat(LameEncode({"-b", "128", "-t"}),
                           LameEncode({"-b", "128", "-t"}, 3, 48000));
         },
         {"two-streams"},
         {}},
        {"random-bytes-between-frames",
         [] {
             Bytes b = Cbr();
             return InsertedAt(b, Boundary(b), Random(1500, 7));
         },
         {"resync"},
         {"resync"}},
        {"zeros-between-frames",
         [] {
             Bytes b = Cbr();
             return InsertedAt(b, Boundary(b), Bytes(4096, 0));
         },
         {"resync"},
         {"resync"}},
        {"last-333-bytes-cut",
         [] {
             Bytes b = Cbr();
             b.resize(b.size() - 333);
             return b;
         },
         {"truncated", "vbr-header-bytes", "lame-crc"},
         {"truncated"}},
        {"junk-after-the-last-frame",
         [] { return Concat(Cbr(), ToBytes(std::string(120, 'j'))); },
         {"tail-junk"},
         {"tail-junk"}},
        {"info-renamed-xing",
         [] {
             Bytes b = Cbr();
             std::memcpy(&b[static_cast<size_t>(XingTagOffset(b))], "Xing", 4);
             FixLameTagCrc(b);
             return b;
         },
         {"xing-on-cbr"},
         {}},
        {"lame-tag-edited",
         [] {
             Bytes b = Cbr();
             b[static_cast<size_t>(XingTagOffset(b)) + 130] ^= 0x55; // the lowpass byte
             return b;
         },
         {"lame-crc"},
         {}},
        {"frame-with-a-wrong-crc",
         [] {
             Bytes b = LameEncode({"-b", "128", "-p"});
             b[LayerThreeFrameOffsets(b).at(10) + 4] ^= 0xFF;
             return b;
         },
         {"frame-crc"},
         {"frame-crc"}},
        {"id3-tag-between-frames",
         [] {
             Bytes b = Cbr();
             return InsertedAt(b, Boundary(b), Id3v2Tag(3, Id3v2TextFrame("TIT2", "In"), 0));
         },
         {"id3-in-audio"},
         {"resync"}},
    };
    return cases;
}

// mp3val's warnings in check's words.
Kinds Mp3valKinds(const std::string& out) {
    static const std::vector<std::pair<std::string, std::string>> words = {
        {"VBR detected, but no VBR header", "no-vbr-header"},
        {"Wrong number of MPEG frames specified in Xing header", "vbr-header-frames"},
        {"Wrong number of MPEG data bytes specified in Xing header", "vbr-header-bytes"},
        {"resynchronized", "resync"},
        {"truncated or there is garbage at the end", "truncated"},
        {"Garbage at the end", "tail-junk"},
        {"Wrong CRC", "frame-crc"},
    };
    Kinds kinds;
    for (const std::string& line : OutputLines(out)) {
        if (line.rfind("WARNING", 0) != 0 || line.find("No supported tags") != std::string::npos)
            continue;
        bool known = false;
        for (const auto& [text, kind] : words)
            if (line.find(text) != std::string::npos) {
                kinds.insert(kind);
                known = true;
            }
        if (!known)
            kinds.insert("unknown: " + line);
    }
    return kinds;
}

class CliStreamCheck : public CliTest {};

TEST_F(CliStreamCheck, NamesTheKindsOfEachDamageAsMp3valDoesAndChangesNothing) {
    std::map<std::string, const StreamCase*> byPath;
    std::map<std::string, std::string> hashes;
    for (const StreamCase& c : Cases()) {
        const std::string path = put(c.name + ".mp3", c.build());
        byPath[path] = &c;
        hashes[path] = Sha256Hex(path);
    }
    const ProcessResult r = run({"check", music});
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    std::map<std::string, Kinds> found;
    for (const std::string& line : OutputLines(r.out)) {
        const size_t tab1 = line.find('\t');
        const size_t tab2 = line.find('\t', tab1 + 1);
        ASSERT_NE(tab1, std::string::npos) << line;
        const std::string verdict = line.substr(0, tab1);
        const std::string path =
            line.substr(tab1 + 1, tab2 == std::string::npos ? std::string::npos : tab2 - tab1 - 1);
        ASSERT_TRUE(byPath.count(path)) << line;
        if (verdict == "OK") {
            EXPECT_EQ(tab2, std::string::npos) << line;
            found[path];
        } else {
            ASSERT_EQ(verdict, "PROBLEM") << line;
            const std::string finding = line.substr(tab2 + 1);
            const size_t colon = finding.find(": ");
            ASSERT_NE(colon, std::string::npos) << line;
            EXPECT_GT(finding.size(), colon + 2) << "a detail: " << line;
            found[path].insert(finding.substr(0, colon));
        }
    }
    for (const auto& [path, c] : byPath) {
        SCOPED_TRACE(c->name);
        ASSERT_TRUE(found.count(path)) << "no line for the file";
        EXPECT_EQ(found[path], c->kinds);
        const ProcessResult v = RunProcess({"mp3val", path});
        EXPECT_EQ(Mp3valKinds(v.out), c->mp3val) << v.out;
        EXPECT_EQ(Sha256Hex(path), hashes[path]);
    }
}

TEST_F(CliStreamCheck, HealthyFilesExitZeroAndOffsetsNameTheDamage) {
    const std::string a = put("a.mp3", Vbr());
    const std::string b = put("b.mp3", Cbr());
    ProcessResult r = run({"check", a, b});
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "OK\t" + a + "\nOK\t" + b + "\n");

    const Bytes cbr = Cbr();
    const size_t at = Boundary(cbr);
    const std::string zeros = put("zeros.mp3", InsertedAt(cbr, at, Bytes(4096, 0)));
    r = run({"check", zeros});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "PROBLEM\t" + zeros + "\tresync: at " + std::to_string(at) + ", 4096 bytes\n");

    const std::string missing = file("missing.mp3");
    r = run({"check", a, missing});
    EXPECT_EQ(r.exitStatus, 2) << "a PATH that cannot be read";
}

// --json: one array for scripts, the same findings with raw numbers; python3 reads it.
TEST_F(CliStreamCheck, JsonGivesTheFindingsWithRawNumbers) {
    const Bytes cbr = Cbr();
    const size_t at = Boundary(cbr);
    const std::string a = put("a.mp3", cbr);
    const std::string zeros = put("zeros.mp3", InsertedAt(cbr, at, Bytes(4096, 0)));
    ProcessResult r = run({"check", "--json", a, zeros});
    EXPECT_EQ(r.exitStatus, 1);
    ProcessOptions options;
    options.input = r.out;
    ProcessResult py = RunProcess(
        {"/usr/bin/python3", "-c",
         "import json,sys\n"
         "for x in json.load(sys.stdin):\n"
         "    print(x['path'].rsplit('/',1)[1], x['ok'], x['sample_rate_hz'], x['vbr'],\n"
         "          len(x['audio_hash']), [(p['kind'], p['offset'], p['bytes']) for p in "
         "x['problems']])\n"},
        options);
    ASSERT_EQ(py.exitStatus, 0) << py.err << r.out;
    EXPECT_EQ(py.out, "a.mp3 True 44100 False 16 []\nzeros.mp3 False 44100 False 16 [('resync', " +
                          std::to_string(at) + ", 4096)]\n");
}

TEST_F(CliStreamCheck, AFileWithoutFramesIsAProblem) {
    const std::string text = put("text.mp3", ToBytes(std::string(5000, 'x')));
    ProcessResult r = run({"check", text});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "PROBLEM\t" + text + "\tno-frames: no MPEG audio frame\n");
}

TEST_F(CliStreamCheck, ExportWalksTheStreamsForTheStreamColumns) {
    const Bytes cbr = Cbr();
    const std::string a = put("a.mp3", Concat(Id3v2Tag(3, Id3v2TextFrame("TIT2", "A"), 64), cbr));
    const std::string b = put("b.mp3", Concat(cbr, Id3v1Trailer(Id3v1Spec{"B", "C", "D"})));
    const std::string c = put("c.mp3", InsertedAt(cbr, Boundary(cbr), Bytes(4096, 0)));
    const std::string d = put("d.mp3", Vbr());
    for (const char* list : {"v1", "v2"}) {
        SCOPED_TRACE(list);
        const ProcessResult r =
            run({"export", "--list", list, "--columns", "FileName,Stream,audiohash", music});
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        const std::vector<std::string> lines = OutputLines(r.out);
        ASSERT_EQ(lines.size(), 5u) << r.out;
        EXPECT_EQ(lines[0], "\"FileName\"\t\"Stream\"\t\"AudioHash\"\r");
        auto cells = [&lines](size_t i) {
            std::vector<std::string> out;
            std::string line = lines[i].substr(0, lines[i].size() - 1);
            size_t pos = 0;
            while (pos < line.size()) {
                size_t end = line.find('\t', pos);
                if (end == std::string::npos)
                    end = line.size();
                out.push_back(line.substr(pos + 1, end - pos - 2));
                pos = end + 1;
            }
            return out;
        };
        EXPECT_EQ(cells(1)[1], "OK");
        EXPECT_EQ(cells(2)[1], "OK");
        EXPECT_EQ(cells(3)[1], "resync");
        EXPECT_EQ(cells(4)[1], "OK");
        EXPECT_EQ(cells(1)[2].size(), 16u);
        EXPECT_EQ(cells(1)[2], cells(2)[2]) << "the same audio under other tags";
        EXPECT_EQ(cells(1)[2], cells(3)[2]) << "junk between frames is no audio";
        EXPECT_NE(cells(1)[2], cells(4)[2]);
    }
    // A filter on the stream walks the files first.
    ProcessResult r = run({"export", "--columns", "FileName", "--filter", "stream:problem", music});
    EXPECT_EQ(r.out, "\"FileName\"\r\n\"c.mp3\"\r\n") << r.err;
    r = run({"export", "--columns", "FileName", "--filter", "-stream:ok", music});
    EXPECT_EQ(r.out, "\"FileName\"\r\n\"c.mp3\"\r\n") << r.err;
    r = run({"export", "--columns", "FileName", "--filter", "Stream:=OK", music});
    EXPECT_EQ(r.out, "\"FileName\"\r\n\"a.mp3\"\r\n\"b.mp3\"\r\n\"d.mp3\"\r\n") << r.err;
}

TEST_F(CliStreamCheck, TheLengthIsTheWalksOnceTheStreamIsWalked) {
    // 6 s of VBR without a header: the first frame's bitrate gives another length.
    const std::string a = put("a.mp3", LameEncode({"-V", "2", "-t"}, 6));
    ProcessResult r = run({"export", "--columns", "Length", a});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out, "\"Length\"\r\n\"00:06\"\r\n") << "the fast reading";
    r = run({"export", "--columns", "Length,Stream", a});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "\"Length\"\t\"Stream\"\r\n\"00:06\"\t\"no VBR header\"\r\n");
    // Two streams joined: both parts count.
    const std::string j =
        put("j.mp3", Concat(LameEncode({"-V", "2"}, 6), LameEncode({"-b", "128"}, 6)));
    r = run({"export", "--columns", "Length", "--filter", "stream:problem", j});
    EXPECT_EQ(r.out, "\"Length\"\r\n\"00:12\"\r\n") << r.err;
}

} // namespace
} // namespace tavrin::test
