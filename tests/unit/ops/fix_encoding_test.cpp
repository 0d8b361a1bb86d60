// SPDX-License-Identifier: GPL-3.0-or-later
// Fix Text Encoding: ISO-8859-1 texts that are really CP1251 (or another single-byte code page)
// are written back as Unicode; what is already Unicode, and every other frame, keeps its
// bytes; a byte that is no character of the code page, or an ID3v1 code page that cannot hold
// the repaired text, leaves the file as it is.
#include <gtest/gtest.h>

#include "ops/batch_plan.h"
#include "ops/fix_encoding.h"
#include "platform/codepage.h"
#include "platform/file_error.h"
#include "unit/ops/ops_fixtures.h"

namespace tavrin {
namespace {

using namespace tavrin::test;

// "Реакция" and "Кино" in CP1251 and in KOI8-R.
const std::string kReaction1251 = "\xD0\xE5\xE0\xEA\xF6\xE8\xFF";
const std::string kKino1251 = "\xCA\xE8\xED\xEE";
const std::string kKinoKoi8 = "\xEB\xC9\xCE\xCF";
const std::string kReaction = "Реакция";
const std::string kKino = "Кино";

// Each frame as mutagen reads it: "ID enc=N text" (COMM/USLT: "ID[desc] enc=N text",
// TXXX: "TXXX[desc] enc=N text"), sorted; frames without text: "ID".
std::vector<std::string> FramesWithEncoding(const std::string& path) {
    // translate=False keeps the frame IDs of the tag's own version, and load_v1=False keeps
    // mutagen from falling back on an ID3v1 trailer. The text of a USLT frame is one string where
    // COMM and TXXX hold a list, so joining it would put a slash between its letters.
    static const char* script = R"PY(
import sys
from mutagen.id3 import ID3
t = ID3(sys.argv[1], translate=False, load_v1=False)
out = []
for f in t.values():
    fid = f.FrameID
    if fid in ("COMM", "USLT", "TXXX"):
        text = f.text if fid == "USLT" else "/".join(f.text)
        out.append("%s[%s] enc=%d %s" % (fid, f.desc, f.encoding, text))
    elif hasattr(f, "text"):
        out.append("%s enc=%d %s" % (fid, f.encoding, "/".join(str(x) for x in f.text)))
    else:
        out.append(fid)
print("VERSION=2.%d" % t.version[1])
for line in sorted(out):
    print(line)
)PY";
    ProcessResult r = RunPython(script, {path});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    return OutputLines(r.out);
}

Bytes Utf16Text23(const std::string& id, const std::u16string& text) {
    // Encoding byte 1 is UTF-16 with a byte order mark, and FF FE puts the low byte first: "Р"
    // (U+0420) follows as 20 04.
    Bytes d{1, 0xFF, 0xFE};
    for (char16_t c : text) {
        d.push_back(uint8_t(c & 0xFF));
        d.push_back(uint8_t(c >> 8));
    }
    return Frame23(id, d);
}

// Both parts go in as raw bytes under encoding byte 0, so the description can carry CP1251 bytes
// as well as the value.
Bytes Txxx23(const std::string& desc, const std::string& value) {
    Bytes d{0};
    Put(d, desc);
    d.push_back(0);
    Put(d, value);
    return Frame23("TXXX", d);
}

class FixEncoding : public OpsTest {
  protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so the tests of this fixture do
        // not reach RunPython without mutagen.
        if (!MutagenAvailable())
            GTEST_SKIP() << "python3-mutagen is not installed";
    }
    // The ID3v1 code page outlives a single test. Resetting it here, not at the end of the test
    // that sets CP1251, also covers an ASSERT that leaves the body early.
    void TearDown() override { SetId3v1CodePage("WINDOWS-1252"); }

    // With v1 set, the ID3v1 trailer is repaired along with the ID3v2 tag, whichever of the two
    // lists the operation runs on.
    static FixEncodingOptions from(const std::string& name, bool v1 = false) {
        std::optional<SingleByteCodePage> page = SingleByteCodePage::open(name);
        EXPECT_TRUE(page.has_value()) << name;
        return {*page, v1};
    }
    void run(const FixEncodingOptions& options, ListId list = ListId::v2) {
        RunTagOperation(ctx, FixEncodingOperation(list, options), allRows(list));
    }
};

TEST_F(FixEncoding, Cp1251TextsMarkedLatin1BecomeUtf16AndTheListShowsThem) {
    Bytes frames;
    Put(frames, Text23("TIT2", kReaction1251));
    Put(frames, Text23("TPE1", kKino1251));
    const Bytes trck = Text23("TRCK", "7");
    const Bytes priv = Frame23("PRIV", ToBytes(std::string("owner\0\xD0\xE5", 8)));
    const Bytes wxxx = Frame23("WXXX", ToBytes(std::string("\0\0http://x/\xD0", 12)));
    Put(frames, trck);
    Put(frames, LangText23("COMM", "rus", "", kKino1251));
    Put(frames, Txxx23(kKino1251, kReaction1251));
    Put(frames, priv);
    Put(frames, wxxx);
    const std::string path = put("a.mp3", Mp3(Id3v2Tag(3, frames, 64)));
    const Bytes audio = AudioBytes(path);
    load();
    EXPECT_EQ(cell(ListId::v2, "a.mp3", colTitle),
              "\xC3\x90\xC3\xA5\xC3\xA0\xC3\xAA\xC3\xB6\xC3\xA8\xC3\xBF");

    run(from("CP1251"));

    EXPECT_EQ(status(ListId::v2, "a.mp3"), "OK");
    EXPECT_EQ(cell(ListId::v2, "a.mp3", colTitle), kReaction);
    EXPECT_EQ(cell(ListId::v2, "a.mp3", colArtist), kKino);
    EXPECT_EQ(cell(ListId::v2, "a.mp3", colComment), kKino);
    EXPECT_EQ(
        FramesWithEncoding(path),
        (std::vector<std::string>{"VERSION=2.3", "COMM[] enc=1 " + kKino, "PRIV",
                                  "TIT2 enc=1 " + kReaction, "TPE1 enc=1 " + kKino, "TRCK enc=0 7",
                                  "TXXX[" + kKino + "] enc=1 " + kReaction, "WXXX"}));
    // The frames it did not repair keep their bytes; the audio is untouched.
    const std::string now = ToString(ReadFileBytes(path));
    for (const Bytes* kept : {&trck, &priv, &wxxx})
        EXPECT_NE(now.find(ToString(*kept)), std::string::npos) << ToString(*kept);
    EXPECT_EQ(AudioBytes(path), audio);
}

TEST_F(FixEncoding, UnicodeTextsAndPlainAsciiLeaveTheFileByteIdentical) {
    Bytes frames;
    Put(frames, Utf16Text23("TIT2", u"Реакция"));
    Put(frames, Text23("TPE1", "Kino"));
    const std::string path =
        put("u.mp3", Mp3(Id3v2Tag(3, frames, 16), Id3v1Trailer({.title = "Kino"})));
    const Bytes before = ReadFileBytes(path);
    load();
    run(from("CP1251", true));
    EXPECT_EQ(status(ListId::v2, "u.mp3"), "OK");
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_TRUE(PlanTagOperation(cat, FixEncodingOperation(ListId::v2, from("CP1251")),
                                 allRows(ListId::v2))[0]
                    .unchanged());
}

TEST_F(FixEncoding, AnId3v24TagGetsUtf8) {
    Bytes frames = Id3v2TextFrame("TIT2", kKinoKoi8, 4);
    const std::string path = put("b.mp3", Mp3(Id3v2Tag(4, frames, 16)));
    load();
    // The code page name is accepted in lower case too. The result has encoding 3, UTF-8, which
    // ID3v2.4 allows and ID3v2.3 does not.
    run(from("koi8-r"));
    EXPECT_EQ(FramesWithEncoding(path),
              (std::vector<std::string>{"VERSION=2.4", "TIT2 enc=3 " + kKino}));
}

TEST_F(FixEncoding, ABytesThatIsNoCharacterOfTheCodePageLeavesTheFileAsItIs) {
    // 0x98 has no character in CP1251.
    Bytes frames;
    // This title could be repaired by itself. It shows that one bad frame holds back the whole
    // file, not just that frame.
    Put(frames, Text23("TIT2", kReaction1251));
    Put(frames, Text23("TALB", "\x98"));
    const std::string path = put("c.mp3", Mp3(Id3v2Tag(3, frames)));
    const Bytes before = ReadFileBytes(path);
    load();
    run(from("CP1251"));
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_EQ(status(ListId::v2, "c.mp3"),
              "ERROR: Tag left unchanged: frame TALB holds bytes that are not text in CP1251");
}

TEST_F(FixEncoding, Id3v1TextsAreWrittenInTheId3v1CodePageOrLeftAndReported) {
    // The trailer holds KOI8-R bytes; the ID3v1 code page is CP1251.
    ASSERT_TRUE(SetId3v1CodePage("CP1251"));
    const std::string path =
        put("d.mp3", Mp3(Id3v2Tag(3, Text23("TIT2", kKinoKoi8)),
                         Id3v1Trailer({.title = kKinoKoi8, .artist = "Band", .track = 2})));
    load();
    run(from("KOI8-R", true), ListId::v1);
    EXPECT_EQ(status(ListId::v1, "d.mp3"), "OK");
    EXPECT_EQ(cell(ListId::v1, "d.mp3", colTitle), kKino);
    EXPECT_EQ(cell(ListId::v2, "d.mp3", colTitle), kKino);
    const Bytes all = ReadFileBytes(path);
    EXPECT_EQ(std::string(all.end() - 125, all.end() - 121), kKino1251);
    EXPECT_EQ(cell(ListId::v1, "d.mp3", colArtist), "Band");
    EXPECT_EQ(cell(ListId::v1, "d.mp3", colTrack), "2");

    // Windows-1252 cannot hold Cyrillic: the ID3v2 tag is repaired all the same, the trailer
    // keeps its bytes and the Status says why.
    ASSERT_TRUE(SetId3v1CodePage("WINDOWS-1252"));
    const std::string other = put(
        "e.mp3", Mp3(Id3v2Tag(3, Text23("TIT2", kKino1251)), Id3v1Trailer({.title = kKino1251})));
    const Bytes before = ReadFileBytes(other);
    load();
    run(from("CP1251", true));
    const Bytes after = ReadFileBytes(other);
    EXPECT_TRUE(std::equal(before.end() - 128, before.end(), after.end() - 128));
    EXPECT_EQ(cell(ListId::v2, "e.mp3", colTitle), kKino);
    EXPECT_EQ(ReadId3v2Fields(other, false).title, kKino);
    EXPECT_EQ(status(ListId::v2, "e.mp3"),
              "OK: ID3v1.1 title left as it is: CP1252 cannot hold \"" + kKino + "\"");
}

TEST_F(FixEncoding, ThePlanListsEachValueThatChangesOnce) {
    Bytes frames;
    Put(frames, Text23("TIT2", kReaction1251));
    Put(frames, Txxx23("MOOD", kKino1251));
    Put(frames, LangText23("USLT", "rus", "", kKino1251));
    const std::string path = put("p.mp3", Mp3(Id3v2Tag(3, frames)));
    const Bytes before = ReadFileBytes(path);
    load();
    const std::vector<FilePlan> plans = PlanTagOperation(
        cat, FixEncodingOperation(ListId::v2, from("CP1251")), allRows(ListId::v2));
    EXPECT_EQ(ReadFileBytes(path), before);
    ASSERT_EQ(plans.size(), 1u);
    std::vector<std::string> lines = PlanLines(plans[0]);
    std::sort(lines.begin(), lines.end());
    const std::string latin1Kino = "\xC3\x8A\xC3\xA8\xC3\xAD\xC3\xAE";
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "SET\t" + path + "\tID3v2 Lyrics\t" + latin1Kino + "\t" + kKino,
                  "SET\t" + path + "\tID3v2 TXXX \"MOOD\"\t" + latin1Kino + "\t" + kKino,
                  "SET\t" + path + "\tID3v2 Title\t" +
                      "\xC3\x90\xC3\xA5\xC3\xA0\xC3\xAA\xC3\xB6\xC3\xA8\xC3\xBF\t" + kReaction}));
}

} // namespace
} // namespace tavrin
