// SPDX-License-Identifier: GPL-3.0-or-later
// The trailer bytes each writer leaves, and what the reader makes of given bytes.
#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "id3v1_test_files.h"
#include "support/fault_injection.h"
#include "support/mp3_fixture.h"
#include "support/temp_dir.h"
#include "tags/id3v1_file.h"

namespace tavrin {
namespace {

using namespace test;

// The tests cut a file at this offset, so audio and trailer can be compared apart. It is well
// above the 128 bytes of a trailer, so a write that lands too early hits audio bytes and is
// noticed.
constexpr size_t kAudioSize = 1000;

// The zero-filled buffer supplies the padding and the copy stops at the smaller of the two
// lengths. "Hello" in 30 bytes gives 5 letters and 25 zeros, while a text of 40 bytes gives its
// first 30 with no terminator. A std::string with a zero inside passes whole, whereas a plain
// literal ends at its first zero.
Bytes Field(std::string_view text, size_t size) {
    Bytes b(size, 0);
    std::memcpy(b.data(), text.data(), std::min(size, text.size()));
    return b;
}

// Replaces `size` bytes of a trailer at `offset` by `bytes` (padded with zeros).
Bytes With(Bytes trailer, size_t offset, const Bytes& bytes) {
    // The copy has no bounds check: `offset` plus the length of `bytes` must stay within the
    // trailer. The trailer is a by-value copy, so the caller's stays as it was and calls can be
    // nested.
    std::copy(bytes.begin(), bytes.end(), trailer.begin() + static_cast<long>(offset));
    return trailer;
}

// Works on its own copy like With. It serves the one-byte places: 125 (zero when a track follows),
// 126 (track) and 127 (genre).
Bytes WithByte(Bytes trailer, size_t offset, uint8_t value) {
    trailer[offset] = value;
    return trailer;
}

// A version 1.0 trailer: its comment runs 30 bytes, over bytes 125 and 126.
Bytes Version10Trailer() {
    // The comment starts at byte 97, so its last two characters, '3' and '4', fall on bytes 125
    // and 126. A byte 125 other than zero is what tells this layout from one that holds a track.
    return Id3v1Trailer({.title = "Song",
                         .artist = "Band",
                         .album = "Record",
                         .year = "1999",
                         .comment = "abcdefghijklmnopqrstuvwxyz1234",
                         .track = std::nullopt,
                         .genre = 17});
}

// Starts from a well-formed trailer and overwrites whole fields with the kinds of padding CleanTag
// has to remove. Each With call must span its field, or remains of the first text would stay
// behind.
Bytes PaddedTrailer() {
    Bytes t = Id3v1Trailer({"Abcd", "", "Album", "2001", "", 9, 31});
    t = With(t, 3, Field("Abcd                          ", 30));         // blank padding
    // The explicit length of 20 carries the embedded zero and the text after it; without it the
    // string would end at "Art". The CleanPadding row expects just "Art" to remain.
    t = With(t, 33, Field(std::string("Art\0junk after zero", 20), 30)); // stray bytes
    t = With(t, 63, Field("Album \t\r\n", 30));                          // mixed blanks
    // These digits fill bytes 97 to 125, so the last '9' replaces the zero that marked a track.
    // Byte 126 still holds the track number 9, which now counts as the comment's thirtieth byte: a
    // tab.
    t = With(t, 97, Field("12345678901234567890123456789", 29));         // 29 comment bytes
    return t;
}

// One row of the writer table. `call` gets the path of a file made of audio plus `tail`;
// afterwards both its return value and every byte of the file are compared.
struct WriteCase {
    const char* name;
    Bytes tail;                                  // bytes after the audio before the call
    std::function<int(const std::string&)> call; // the operation on the file
    int result;
    Bytes expectedTail; // bytes after the audio afterwards
};

// Expected trailers are made from the starting trailer by replacing just the bytes the call may
// touch, so a change to a neighbouring field fails the row too. The offsets are 3 for title, 33
// for artist, 63 for album, 93 for year, 97 for comment, 126 for track and 127 for genre.
std::vector<WriteCase> WriteCases() {
    const Bytes empty = Id3v1Trailer({});
    // Every field holds something, so bytes left over from a longer old value show up. Writing "X"
    // over "Old title" must leave one letter and 29 zeros.
    const Bytes full =
        Id3v1Trailer({"Old title", "Old artist", "Old album", "1980", "Old comment", 5, 17});
    // Longer than any text field, so each write of it is cut. The title keeps 30 digits and ends
    // in '9'; a comment beside a track keeps 28 and ends in '7', leaving bytes 125 and 126 alone.
    const std::string forty = "0123456789012345678901234567890123456789";
    return {
        {"TitleShort", empty, [](auto& p) { return CId3v1File::WriteTitle(p, "Hello"); }, 1,
         With(empty, 3, Field("Hello", 30))},
        {"TitleCutNoTerminator", full,
         [forty](auto& p) { return CId3v1File::WriteTitle(p, forty); }, 1,
         With(full, 3, Field(forty, 30))},
        {"TitleEmptyIsZeros", full, [](auto& p) { return CId3v1File::WriteTitle(p, ""); }, 1,
         With(full, 3, Bytes(30, 0))},
        {"TitleShorterClearsOld", full, [](auto& p) { return CId3v1File::WriteTitle(p, "X"); }, 1,
         With(full, 3, Field("X", 30))},
        {"Artist", full, [](auto& p) { return CId3v1File::WriteArtist(p, "Someone"); }, 1,
         With(full, 33, Field("Someone", 30))},
        {"Album", full, [](auto& p) { return CId3v1File::WriteAlbum(p, "Something"); }, 1,
         With(full, 63, Field("Something", 30))},
        {"YearCutToFour", full, [](auto& p) { return CId3v1File::WriteYear(p, "20245"); }, 1,
         With(full, 93, Field("2024", 4))},
        {"CommentCutTo28", full, [forty](auto& p) { return CId3v1File::WriteComment(p, forty); }, 1,
         With(full, 97, Field(forty, 28))},
        {"CommentOfVersion10Has30Bytes", Version10Trailer(),
         [forty](auto& p) { return CId3v1File::WriteComment(p, forty); }, 1,
         With(Version10Trailer(), 97, Field(forty, 30))},
        {"TrackMakesVersion11", Version10Trailer(),
         [](auto& p) { return CId3v1File::WriteTrack(p, 7); }, 1,
         WithByte(WithByte(Version10Trailer(), 125, 0), 126, 7)},
        {"Track255", full, [](auto& p) { return CId3v1File::WriteTrack(p, 255); }, 1,
         WithByte(full, 126, 255)},
        {"Track300IsZero", full, [](auto& p) { return CId3v1File::WriteTrack(p, 300); }, 1,
         WithByte(full, 126, 0)},
        {"TrackNegativeIsZero", full, [](auto& p) { return CId3v1File::WriteTrack(p, -5); }, 1,
         WithByte(full, 126, 0)},
        {"Genre", full, [](auto& p) { return CId3v1File::WriteGenre(p, 147); }, 1,
         WithByte(full, 127, 147)},
        {"GenreLowByte", full, [](auto& p) { return CId3v1File::WriteGenre(p, 256 + 8); }, 1,
         WithByte(full, 127, 8)},
        {"GenreMinusOneWritesNothing", full, [](auto& p) { return CId3v1File::WriteGenre(p, -1); },
         0, full},
        {"CreateAppendsOtherTrailer",
         {},
         [](auto& p) { return CId3v1File::CreateTagIfMissing(p); },
         1,
         WithByte(With(Bytes(128, 0), 0, Field("TAG", 3)), 127, 12)},
        {"CreateTwiceAddsOne",
         {},
         [](auto& p) {
             // The first call appends the trailer and the second has to find it and still return
             // 1. A second append would leave 256 bytes after the audio instead of 128.
             CId3v1File::CreateTagIfMissing(p);
             return CId3v1File::CreateTagIfMissing(p);
         },
         1,
         WithByte(With(Bytes(128, 0), 0, Field("TAG", 3)), 127, 12)},
        {"CreateKeepsExisting", full, [](auto& p) { return CId3v1File::CreateTagIfMissing(p); }, 1,
         full},
        {"RemoveTag", full, [](auto& p) { return CId3v1File::RemoveTag(p); }, 1, {}},
        {"RemoveOnlyTheLastOfTwo", Concat(full, empty),
         [](auto& p) { return CId3v1File::RemoveTag(p); }, 1, full},
        {"RemoveWithoutTrailer", {}, [](auto& p) { return CId3v1File::RemoveTag(p); }, 1, {}},
        {"CleanPadding", PaddedTrailer(),
         [](auto& p) {
             // CleanTag is run for its effect on the bytes; the constant 1 just fills the result
             // column of the table.
             CId3v1File::CleanTag(p);
             return 1;
         },
         1,
         [] {
             // A version 1.0 trailer (byte 125 is '9'): its comment keeps 29 bytes, the tab
             // in byte 126 is trailing white space.
             Bytes t = Id3v1Trailer({"Abcd", "Art", "Album", "2001", "", 9, 31});
             // A field of 30 bytes covers 97 to 126: the 29 digits end on byte 125, and byte 126
             // goes from 9 to 0. The former track number is thus cleaned away as a blank.
             return With(t, 97, Field("12345678901234567890123456789", 30));
         }()},
        {"CleanVersion10KeepsItsComment", Version10Trailer(),
         [](auto& p) {
             // Bytes 125 and 126 are '3' and '4' here. Treating the comment as 28 bytes, or byte
             // 126 as a track, would damage a trailer that has nothing to clean.
             CId3v1File::CleanTag(p);
             return 1;
         },
         1, Version10Trailer()},
        {"CleanWithoutTrailer",
         {},
         [](auto& p) {
             // With no trailer to clean, the call must neither add one nor shorten the audio.
             CId3v1File::CleanTag(p);
             return 1;
         },
         1,
         {}},
    };
}

TEST(Id3v1Writers, LeaveExactTrailerBytes) {
    TempDir dir;
    for (const WriteCase& c : WriteCases()) {
        // All rows share one test, so the row's name has to be attached to each failure.
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string(c.name) + ".mp3");
        WriteFileBytes(path, Concat(Audio(kAudioSize), c.tail));
        EXPECT_EQ(c.call(path), c.result);
        Bytes after = ReadFileBytes(path);
        // An assertion, because the slices below step kAudioSize bytes into `after` and would run
        // past the end of a shorter file. It also ends the test, so the remaining rows are not run
        // after a wrong size.
        ASSERT_EQ(after.size(), kAudioSize + c.expectedTail.size());
        EXPECT_EQ(Bytes(after.begin(), after.begin() + kAudioSize), Audio(kAudioSize))
            << "the audio changed";
        EXPECT_EQ(Bytes(after.begin() + kAudioSize, after.end()), c.expectedTail);
    }
}

TEST(Id3v1Writers, EncodeTextsInTheCodePage) {
    CodePageGuard guard;
    TempDir dir;
    const std::string path = dir.file("a.mp3");
    WriteFileBytes(path, Concat(Audio(kAudioSize), Id3v1Trailer({})));
    auto titleBytes = [&] {
        Bytes b = ReadFileBytes(path);
        // The trailer starts 128 bytes before the end and the title 3 bytes into it, which gives
        // end - 125 to end - 95, a span of 30 bytes.
        return Bytes(b.end() - 125, b.end() - 95);
    };

    // No code page has been chosen yet in this test, so this checks the one in effect at the
    // start. The "é" takes two bytes in UTF-8 but must be stored as the single byte E9.
    CId3v1File::WriteTitle(path, "Café");
    EXPECT_EQ(titleBytes(), Field("Caf\xE9", 30));
    // Two characters of three UTF-8 bytes each become two question marks, not six: replacement
    // goes by character. The zeros after them also show that the previous title is gone.
    CId3v1File::WriteTitle(path, "日本");
    EXPECT_EQ(titleBytes(), Field("??", 30)) << "a character the code page lacks becomes '?'";

    // The writers take no code page argument, so this choice affects the calls that follow. If it
    // failed, the comparisons below would mean nothing, hence the assertion.
    ASSERT_TRUE(SetId3v1CodePage("CP1251"));
    CId3v1File::WriteTitle(path, "Привет");
    EXPECT_EQ(titleBytes(), Field("\xCF\xF0\xE8\xE2\xE5\xF2", 30));
    // The field size counts encoded bytes: 40 Cyrillic letters (80 UTF-8 bytes) keep 30.
    std::string letters;
    for (int i = 0; i < 40; ++i)
        letters += "Ж";
    // Cutting the UTF-8 text to 30 bytes before encoding would leave 15 letters. Encoding first
    // gives 40 bytes of C6, of which 30 fill the field.
    CId3v1File::WriteTitle(path, letters);
    EXPECT_EQ(titleBytes(), Bytes(30, 0xC6));
}

TEST(Id3v1Writers, CutMultiByteCodePageAtCharacters) {
    CodePageGuard guard;
    // CP1258 writes a Vietnamese letter as two bytes (the letter and a combining mark).
    if (!SetId3v1CodePage("CP1258"))
        GTEST_SKIP() << "iconv has no CP1258";
    TempDir dir;
    const std::string path = dir.file("a.mp3");
    WriteFileBytes(path, Concat(Audio(kAudioSize), Id3v1Trailer({})));
    std::string text = "a";
    for (int i = 0; i < 15; ++i)
        text += "ấ"; // 31 bytes: the last letter does not fit whole
    CId3v1File::WriteTitle(path, text);
    Bytes b = ReadFileBytes(path);
    EXPECT_EQ(Bytes(b.end() - 125, b.end() - 95),
              Field(Id3v1Encode(text.substr(0, 1 + 14 * 3)), 30));
}

// One row of the reader table. The same expected fields apply whether the trailer is read from a
// file or parsed from memory.
struct ReadCase {
    const char* name;
    Bytes tail;
    Id3v1Fields expected;
};

// Track and genre are texts because the reader returns them that way: a missing track is "0" and a
// genre appears by name. `noTag` is 1 when no trailer was found, and it defaults to 0 since most
// rows have one.
Id3v1Fields Fields(std::string title, std::string artist, std::string album, std::string year,
                   std::string comment, std::string track, std::string genre, int noTag = 0) {
    Id3v1Fields f;
    f.title = std::move(title);
    f.artist = std::move(artist);
    f.album = std::move(album);
    f.year = std::move(year);
    f.comment = std::move(comment);
    f.track = std::move(track);
    f.genre = std::move(genre);
    f.noTag = noTag;
    return f;
}

// Compares field by field without stopping, so one run shows every field that differs and names
// it.
void ExpectFields(const Id3v1Fields& got, const Id3v1Fields& want) {
    EXPECT_EQ(got.title, want.title);
    EXPECT_EQ(got.artist, want.artist);
    EXPECT_EQ(got.album, want.album);
    EXPECT_EQ(got.year, want.year);
    EXPECT_EQ(got.comment, want.comment);
    EXPECT_EQ(got.track, want.track);
    EXPECT_EQ(got.genre, want.genre);
    EXPECT_EQ(got.noTag, want.noTag);
}

std::vector<ReadCase> ReadCases() {
    // What the reader gives when there is no trailer. It differs from an all-zero trailer, whose
    // genre number 0 reads as "Blues" and whose `noTag` is 0.
    const Id3v1Fields none = Fields("", "", "", "", "", "0", "Other", 1);
    // The rows probe the edges of each conversion. Genre 147 is the last with a name, so 148 and
    // 255 both read as "Other". A zero between letters turns into a space, trailing blanks go and
    // leading ones stay. In the Cp1252 row the byte 80 is the euro sign; the space after it also
    // ends the hex escape, which would otherwise take the digit 5 as part of the number.
    return {
        {"NoTrailer", {}, none},
        {"AllZeros", With(Bytes(128, 0), 0, Field("TAG", 3)),
         Fields("", "", "", "", "", "0", "Blues")},
        {"Full", Id3v1Trailer({"Title", "Artist", "Album", "1999", "Comment", 12, 17}),
         Fields("Title", "Artist", "Album", "1999", "Comment", "12", "Rock")},
        {"Genre255IsOther", Id3v1Trailer({"", "", "", "", "", 255, 255}),
         Fields("", "", "", "", "", "255", "Other")},
        {"Genre147", Id3v1Trailer({"", "", "", "", "", 0, 147}),
         Fields("", "", "", "", "", "0", "Synthpop")},
        {"Genre148IsOther", Id3v1Trailer({"", "", "", "", "", 0, 148}),
         Fields("", "", "", "", "", "0", "Other")},
        {"ZeroInsideReadsAsSpace", Id3v1Trailer({std::string("Ab\0cd", 5), "", "", "", "", 0, 0}),
         Fields("Ab cd", "", "", "", "", "0", "Blues")},
        {"TrailingBlanksGoLeadingStay", Id3v1Trailer({"  x y \t\r\n\v\f", "", "", "", "", 0, 0}),
         Fields("  x y", "", "", "", "", "0", "Blues")},
        {"FullFieldsNoTerminator",
         Id3v1Trailer({std::string(30, 'T'), std::string(30, 'A'), std::string(30, 'L'), "2000",
                       std::string(28, 'C'), 1, 1}),
         Fields(std::string(30, 'T'), std::string(30, 'A'), std::string(30, 'L'), "2000",
                std::string(28, 'C'), "1", "Classic Rock")},
        {"Version10", Version10Trailer(),
         Fields("Song", "Band", "Record", "1999", "abcdefghijklmnopqrstuvwxyz1234", "0", "Rock")},
        {"Cp1252", Id3v1Trailer({"Caf\xE9", "Mot\xF6rhead", "", "", "\x80 5", 0, 0}),
         Fields("Café", "Motörhead", "", "", "€ 5", "0", "Blues")},
        {"ShortFileHasNoTrailer", Bytes{'T', 'A', 'G'}, none},
    };
}

TEST(Id3v1Reader, ReadsFields) {
    TempDir dir;
    for (const ReadCase& c : ReadCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string(c.name) + ".mp3");
        WriteFileBytes(path, Concat(Audio(kAudioSize), c.tail));
        ExpectFields(CId3v1File::ReadTag(path), c.expected);
        Bytes all = ReadFileBytes(path);
        // ParseTag gets the whole file, audio included, and must find the trailer at the end of
        // the buffer by itself. Checking both entry points against one expectation keeps them in
        // agreement.
        ExpectFields(CId3v1File::ParseTag(all.data(), all.size()), c.expected);
    }
}

TEST(Id3v1Reader, FilesShorterThanATrailer) {
    TempDir dir;
    const Id3v1Fields none = Fields("", "", "", "", "", "0", "Other", 1);
    // 127 is one byte short of a trailer, 3 leaves just the marker and 0 is an empty file.
    for (size_t size : {0, 3, 127}) {
        SCOPED_TRACE(size);
        const std::string path = dir.file("short.mp3");
        // The marker stands at the very start, so a reader that falls back to the beginning of a
        // short file would wrongly find a trailer.
        Bytes bytes = Concat(Bytes{'T', 'A', 'G'}, Audio(200));
        bytes.resize(size);
        WriteFileBytes(path, bytes);
        ExpectFields(CId3v1File::ReadTag(path), none);
    }
    // Exactly 128 bytes: the whole file is the trailer.
    const std::string path = dir.file("only.mp3");
    WriteFileBytes(path, Id3v1Trailer({"Only", "", "", "", "", 3, 13}));
    ExpectFields(CId3v1File::ReadTag(path), Fields("Only", "", "", "", "", "3", "Pop"));
    // Creating a trailer on a short file appends one.
    const std::string tiny = dir.file("tiny.mp3");
    WriteFileBytes(tiny, Audio(10));
    CId3v1File::CreateTagIfMissing(tiny);
    // 10 bytes of audio plus 128 bytes of trailer.
    EXPECT_EQ(ReadFileBytes(tiny).size(), 138u);
    // The texts match those of a file without a trailer; what differs is `noTag`, which is 0 here.
    // "Other" now comes from the stored genre number 12.
    ExpectFields(CId3v1File::ReadTag(tiny), Fields("", "", "", "", "", "0", "Other"));
}

TEST(Id3v1Reader, DecodesWithTheChosenCodePage) {
    CodePageGuard guard;
    ASSERT_TRUE(SetId3v1CodePage("CP1251"));
    TempDir dir;
    const std::string path = dir.file("a.mp3");
    // Six letters of one byte each, then two blanks that have to be dropped on reading.
    WriteFileBytes(path, Concat(Audio(kAudioSize),
                                Id3v1Trailer({"\xCF\xF0\xE8\xE2\xE5\xF2  ", "", "", "", ""})));
    EXPECT_EQ(CId3v1File::ReadTag(path).title, "Привет");
}

TEST(Id3v1Codec, WrittenFieldsReadBack) {
    TempDir dir;
    // The mixed-case extension must count as .mp3. Otherwise the calls would leave the file alone
    // and the final read would report no trailer.
    const std::string path = dir.file("Round Trip.Mp3");
    WriteFileBytes(path, Audio(kAudioSize));
    // Has to come first: the field writers refuse a file that has no trailer yet.
    CId3v1File::CreateTagIfMissing(path);
    CId3v1File::WriteTitle(path, "Título");
    CId3v1File::WriteArtist(path, "  Lead spaces");
    CId3v1File::WriteAlbum(path, std::string(35, 'x'));
    CId3v1File::WriteYear(path, "1977");
    CId3v1File::WriteComment(path, "trailing   ");
    CId3v1File::WriteTrack(path, 42);
    // The name is turned into a number first. An unknown name would give -1, which writes nothing,
    // and the genre would stay "Other".
    CId3v1File::WriteGenre(path, CId3v1File::GenreNumber("Punk"));
    // Not every text returns as it was given: the album is cut from 35 to 30 letters and the
    // comment loses its trailing blanks, while the artist keeps its leading ones.
    ExpectFields(CId3v1File::ReadTag(path), Fields("Título", "  Lead spaces", std::string(30, 'x'),
                                                   "1977", "trailing", "42", "Punk"));
}

} // namespace
} // namespace tavrin
