// SPDX-License-Identifier: GPL-3.0-or-later
// Interoperation with python3-mutagen: trailers it writes read back through CId3v1File, and
// trailers we write read back the same in mutagen, in Windows-1252 and in CP1251.
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "id3v1_test_files.h"
#include "support/mutagen.h"
#include "support/temp_dir.h"
#include "tags/id3v1_file.h"

namespace tavrin {
namespace {

using namespace test;

// Two lower-case digits per byte, the form Python's hex() prints, so "é" becomes "c3a9". The bytes
// are taken as unsigned char because a negative value would index outside the digits.
std::string Hex(std::string_view s) {
    static const char digits[] = "0123456789abcdef";
    std::string h;
    for (unsigned char c : s) {
        h += digits[c >> 4];
        h += digits[c & 15];
    }
    return h;
}

// Reads pairs of digits, so "54" becomes 'T'. An odd digit at the end is ignored, and text that is
// not hex makes std::stoi throw.
std::string Unhex(std::string_view h) {
    std::string s;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        s += static_cast<char>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16));
    return s;
}

// Texts cross the command line as hex of their UTF-8 bytes. mutagen reads and writes ID3v1
// texts as Latin-1; going through Latin-1 gives the code page's own bytes.
const char* kReadScript = R"(
import sys
from mutagen.id3 import ParseID3v1
path, cp = sys.argv[1], sys.argv[2]
data = open(path, 'rb').read()[-128:]
frames = ParseID3v1(data)
if frames is None:
    print('none'); sys.exit(0)
for key in ('TIT2', 'TPE1', 'TALB', 'TDRC', 'COMM', 'TRCK', 'TCON'):
    if key in frames:
        text = frames[key].text[0]
        text = str(text).encode('latin1').decode(cp) if key not in ('TDRC',) else str(text)
        print(key, text.encode('utf-8').hex())
)";

// Arguments are the path, the codec, five texts in hex, the track and the genre number. Encoding
// in the code page and decoding as Latin-1 turns each byte into the character of the same value,
// which mutagen then writes as that byte: "К" in cp1251 is CA and arrives in the file as CA. Mode
// 'ab' puts the trailer after the audio.
const char* kWriteScript = R"(
import sys
from mutagen.id3 import MakeID3v1, TIT2, TPE1, TALB, TDRC, COMM, TRCK, TCON
path, cp = sys.argv[1], sys.argv[2]
title, artist, album, year, comment = (bytes.fromhex(a).decode('utf-8') for a in sys.argv[3:8])
track, genre = sys.argv[8], sys.argv[9]
def cpText(t):
    return t.encode(cp).decode('latin1')
frames = {
    'TIT2': TIT2(encoding=0, text=cpText(title)),
    'TPE1': TPE1(encoding=0, text=cpText(artist)),
    'TALB': TALB(encoding=0, text=cpText(album)),
    'TDRC': TDRC(encoding=0, text=year),
    'COMM': COMM(encoding=0, lang='eng', desc='', text=cpText(comment)),
    'TRCK': TRCK(encoding=0, text=track),
    'TCON': TCON(encoding=0, text=genre),
}
with open(path, 'ab') as f:
    f.write(MakeID3v1(frames))
)";

// Input for both directions of the exchange. The two code page names must mean the same page, or
// the sides would disagree about every letter outside ASCII.
struct InteropCase {
    const char* name;
    const char* codePage; // iconv name for us, Python codec name for mutagen's side
    const char* pythonCodec;
    std::string title, artist, album, year, comment;
    int track;
    int genre;
};

// The texts come back unchanged only because they fit: at most 30 encoded bytes, 28 for the
// comment, and no blanks at the end. FullFields sits right at those limits, with the highest track
// and the last named genre. Tracks are never 0, since mutagen gives no track for that.
std::vector<InteropCase> Cases() {
    return {
        {"Ascii", "WINDOWS-1252", "cp1252", "Title", "Artist", "Album", "1999", "A comment", 7, 17},
        {"FullFields", "WINDOWS-1252", "cp1252", std::string(30, 't'), std::string(30, 'a'),
         std::string(30, 'b'), "2024", std::string(28, 'c'), 255, 147},
        {"Cp1252", "WINDOWS-1252", "cp1252", "Café", "Motörhead", "Ça ira", "1977", "5 € – ok", 12,
         80},
        {"Cp1251", "CP1251", "cp1251", "Группа крови", "Кино", "Звезда по имени", "1988",
         "Комментарий ё", 1, 17},
    };
}

class Id3v1Mutagen : public ::testing::Test {
  protected:
    // A skip raised in SetUp also keeps the test body from running, so the tests need no check of
    // their own.
    void SetUp() override {
        if (!MutagenAvailable())
            GTEST_SKIP() << "python3-mutagen is not installed";
    }
    TempDir dir;
    CodePageGuard guard;
};

TEST_F(Id3v1Mutagen, TrailerWrittenByMutagenReadsBack) {
    for (const InteropCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SetId3v1CodePage(c.codePage));
        const std::string path = dir.file(std::string(c.name) + ".mp3");
        WriteFileBytes(path, Audio(700));
        ProcessResult r =
            RunPython(kWriteScript,
                      {path, c.pythonCodec, Hex(c.title), Hex(c.artist), Hex(c.album), Hex(c.year),
                       Hex(c.comment), std::to_string(c.track), std::to_string(c.genre)});
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        // Confirms that the script added exactly one trailer before the reader is judged by it.
        ASSERT_EQ(ReadFileBytes(path).size(), 700u + 128u);
        const Id3v1Fields f = CId3v1File::ReadTag(path);
        EXPECT_EQ(f.noTag, 0);
        EXPECT_EQ(f.title, c.title);
        EXPECT_EQ(f.artist, c.artist);
        EXPECT_EQ(f.album, c.album);
        EXPECT_EQ(f.year, c.year);
        EXPECT_EQ(f.comment, c.comment);
        EXPECT_EQ(f.track, std::to_string(c.track));
        // The script was given a number, while the reader returns the name that belongs to it.
        EXPECT_EQ(f.genre, CId3v1File::GenreName(c.genre));
    }
}

TEST_F(Id3v1Mutagen, TrailerWeWriteReadsBackInMutagen) {
    for (const InteropCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SetId3v1CodePage(c.codePage));
        const std::string path = dir.file(std::string(c.name) + ".mp3");
        WriteFileBytes(path, Audio(700));
        // Creates the trailer that the seven writers after it need; without it each would raise an
        // error.
        CId3v1File::CreateTagIfMissing(path);
        CId3v1File::WriteTitle(path, c.title);
        CId3v1File::WriteArtist(path, c.artist);
        CId3v1File::WriteAlbum(path, c.album);
        CId3v1File::WriteYear(path, c.year);
        CId3v1File::WriteComment(path, c.comment);
        CId3v1File::WriteTrack(path, c.track);
        CId3v1File::WriteGenre(path, c.genre);

        ProcessResult r = RunPython(kReadScript, {path, c.pythonCodec});
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        std::map<std::string, std::string> got;
        std::istringstream lines(r.out);
        std::string key, hex;
        // Each line is a key and a hex text separated by a blank. An empty text would leave its
        // key without a partner and shift the pairs after it, so the cases here leave no text
        // empty. A lone "none" forms no pair and leaves the map empty.
        while (lines >> key >> hex)
            got[key] = Unhex(hex);
        // Indexing a missing key yields an empty string, so a frame mutagen did not find fails as
        // a comparison.
        EXPECT_EQ(got["TIT2"], c.title);
        EXPECT_EQ(got["TPE1"], c.artist);
        EXPECT_EQ(got["TALB"], c.album);
        EXPECT_EQ(got["TDRC"], c.year);
        EXPECT_EQ(got["COMM"], c.comment);
        EXPECT_EQ(got["TRCK"], std::to_string(c.track));
        // mutagen's frame holds the genre number as text, unlike ReadTag, which gives the name.
        EXPECT_EQ(got["TCON"], std::to_string(c.genre));
    }
}

TEST_F(Id3v1Mutagen, EmptyTrailerOfCreateTagIfMissing) {
    const std::string path = dir.file("empty.mp3");
    WriteFileBytes(path, Audio(700));
    CId3v1File::CreateTagIfMissing(path);
    // The complete output is compared and not a map of it, so any additional frame found in the
    // new trailer fails the test.
    ProcessResult r = RunPython(kReadScript, {path, "cp1252"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // No text, track 0 (absent in mutagen), genre 12.
    EXPECT_EQ(r.out, "TCON " + Hex("12") + "\n");
}

} // namespace
} // namespace tavrin
