// SPDX-License-Identifier: GPL-3.0-or-later
// Tavrin's own reader of the texts the lists show against TagLib's: both must give the same
// fields for every tag. A table of hand-made frames (every encoding, odd lengths, missing
// terminators, UTF-16 without byte order mark, empty frames, multi-value frames, genre forms,
// flags that send a frame to TagLib) in every version, then many random tags. The whole test
// suite also runs with TAVRIN_ID3V2_CROSSCHECK=1 (tests/support/linked), which compares the
// two readers on every tag any test reads.
#include <gtest/gtest.h>

#include <random>

#include "../../../fuzz/fuzz_harness.h"
#include "tags/id3v2_access.h"
#include "tags/id3v2_plain_text.h"
#include "unit/tags/id3v2_fixtures.h"

namespace tavrin::test {
namespace {

std::string Hex(const Bytes& b) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (uint8_t c : b) {
        s += digits[c >> 4];
        s += digits[c & 15];
        s += ' ';
    }
    return s;
}

void ExpectSameFields(const Bytes& tag) {
    SCOPED_TRACE(Hex(tag));
    const Id3v2Fields own = ParseId3v2Fields(tag.data(), tag.size(), false);
    const Id3v2Fields ref = ParseId3v2FieldsWithTagLib(tag.data(), tag.size(), false);
    EXPECT_EQ(own.title, ref.title);
    EXPECT_EQ(own.artist, ref.artist);
    EXPECT_EQ(own.album, ref.album);
    EXPECT_EQ(own.year, ref.year);
    EXPECT_EQ(own.comment, ref.comment);
    EXPECT_EQ(own.track, ref.track);
    EXPECT_EQ(own.genre, ref.genre);
    for (TagField field : ExtraFields())
        EXPECT_EQ(FieldText(own, field), FieldText(ref, field)) << FieldInfo(field).label;
    EXPECT_EQ(own.noLyrics, ref.noLyrics);
    EXPECT_EQ(own.noPicture, ref.noPicture);
    EXPECT_EQ(own.noTag, ref.noTag);
}

Bytes B(std::initializer_list<int> bytes) {
    Bytes b;
    for (int c : bytes)
        b.push_back(static_cast<uint8_t>(c));
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        Append(out, p);
    return out;
}

const std::string kCafe = "Caf\xC3\xA9";
const std::string kCjk = "\xE6\x97\xA5\xE6\x9C\xAC";
const std::string kEmoji = "\xF0\x9F\x8E\xB5"; // outside the BMP: a surrogate pair in UTF-16

Bytes Le(const std::string& utf8) {
    Bytes b;
    for (char16_t c : Utf16(utf8))
        Append(b, {uint8_t(c), uint8_t(c >> 8)});
    return b;
}
Bytes Be(const std::string& utf8) {
    return EncodeText(utf8, Enc::utf16be);
}
const Bytes kBomLe = {0xFF, 0xFE}, kBomBe = {0xFE, 0xFF}, kNul = {0}, kNul2 = {0, 0};

// Frame data (encoding byte first) the own reader must read itself, not hand to TagLib.
struct TextCase {
    const char* what;
    Bytes data;
};

std::vector<TextCase> TextFrameCases() {
    return {
        {"Latin-1", Cat({kNul, ToBytes("Title")})},
        {"Latin-1 high bytes", B({0, 'C', 'a', 'f', 0xE9, 0xFF, 0x80})},
        {"Latin-1 terminated", Cat({kNul, ToBytes("Abc"), kNul})},
        {"Latin-1 many NULs", Cat({kNul, ToBytes("Abc"), kNul, kNul, kNul})},
        {"Latin-1 two values", Cat({kNul, ToBytes("A"), kNul, ToBytes("B")})},
        {"Latin-1 empty value between", Cat({kNul, ToBytes("A"), kNul, kNul, ToBytes("B")})},
        {"Latin-1 leading NUL", Cat({kNul, kNul, ToBytes("A")})},
        {"encoding byte only", B({0})},
        {"encoding and NUL", B({0, 0})},
        {"UTF-8", Cat({B({3}), ToBytes(kCafe + " " + kCjk + kEmoji)})},
        {"UTF-8 values", Cat({B({3}), ToBytes(kCafe), kNul, ToBytes(kCjk), kNul})},
        {"UTF-16 LE BOM", Cat({B({1}), kBomLe, Le(kCafe + kCjk)})},
        {"UTF-16 BE BOM", Cat({B({1}), kBomBe, Be(kCafe)})},
        {"UTF-16 pair", Cat({B({1}), kBomLe, Le("a" + kEmoji + "b")})},
        {"UTF-16 terminated", Cat({B({1}), kBomLe, Le("Abc"), kNul2})},
        {"UTF-16 odd length", Cat({B({1}), kBomLe, Le("Abc"), B({'d'})})},
        {"UTF-16 odd length with NUL", Cat({B({1}), kBomLe, Le("Abc"), kNul})},
        {"UTF-16 BOM only", Cat({B({1}), kBomLe})},
        {"UTF-16 one byte", B({1, 0xFF})},
        {"UTF-16 without BOM (LE bytes)", Cat({B({1}), Le("Abc")})},
        {"UTF-16 without BOM (BE bytes)", Cat({B({1}), Be("Abc")})},
        {"UTF-16 values, one BOM", Cat({B({1}), kBomLe, Le("A"), kNul2, Le("B")})},
        {"UTF-16 values, one BOM, BE", Cat({B({1}), kBomBe, Be("A"), kNul2, Be("B")})},
        {"UTF-16 values, two BOMs", Cat({B({1}), kBomLe, Le("A"), kNul2, kBomBe, Be("B")})},
        {"UTF-16 values, empty first", Cat({B({1}), kNul2, kBomLe, Le("A"), kNul2, Le("B")})},
        {"UTF-16 values, BOM-only first", Cat({B({1}), kBomLe, kNul2, Le("B")})},
        {"UTF-16 unaligned NULs", Cat({B({1}), kBomLe, B({'A', 0, 0, 'B', 0, 0})})},
        {"UTF-16BE", Cat({B({2}), Be(kCafe + kCjk)})},
        {"UTF-16BE values", Cat({B({2}), Be("A"), kNul2, Be("B"), kNul2})},
        {"UTF-16BE with a BOM", Cat({B({2}), kBomBe, Be("A")})},
        {"UTF-16BE odd", Cat({B({2}), Be("Ab"), B({'c'})})},
        {"genre (17)", Cat({kNul, ToBytes("(17)")})},
        {"genre 17", Cat({kNul, ToBytes("17")})},
        {"genre (17)Rock", Cat({kNul, ToBytes("(17)Rock")})},
        {"genre values", Cat({kNul, ToBytes("17"), kNul, ToBytes("Rock")})},
    };
}

// Frame data the own reader hands to TagLib (only TagLib can say what it reads as).
std::vector<TextCase> DeclinedTextCases() {
    return {
        {"unknown encoding", Cat({B({4}), ToBytes("abc")})},
        {"invalid UTF-8", Cat({B({3}), B({'a', 0xC3, 'b'})})},
        {"overlong UTF-8", Cat({B({3}), B({0xC0, 0x80, 'a'})})},
        {"UTF-8 surrogate", Cat({B({3}), B({0xED, 0xA0, 0x80})})},
        {"lone high surrogate", Cat({B({1}), kBomLe, B({0x3D, 0xD8, 'a', 0})})},
        {"lone low surrogate", Cat({B({2}), B({0xDC, 0x00, 0, 'a'})})},
        {"high surrogate at the end", Cat({B({2}), B({0, 'a', 0xD8, 0x3D})})},
    };
}

std::vector<TextCase> CommentCases() {
    auto comm = [](uint8_t enc, const Bytes& desc, const Bytes& delim, const Bytes& text) {
        return Cat({B({enc}), ToBytes("eng"), desc, delim, text});
    };
    return {
        {"Latin-1", comm(0, ToBytes("desc"), kNul, ToBytes("text"))},
        {"no description", comm(0, {}, kNul, ToBytes("text"))},
        {"no terminator", comm(0, ToBytes("text"), {}, {})},
        {"empty text", comm(0, ToBytes("desc"), kNul, {})},
        {"text with NUL", comm(0, {}, kNul, Cat({ToBytes("a"), kNul, ToBytes("b")}))},
        {"ID3v1 Comment", comm(0, ToBytes("ID3v1 Comment"), kNul, ToBytes("t"))},
        {"four bytes", B({0, 'e', 'n', 'g'})},
        {"language cut", B({0, 'e', 'n'})},
        {"five bytes", B({0, 'e', 'n', 'g', 'x'})},
        {"UTF-8", comm(3, ToBytes(kCafe), kNul, ToBytes(kCjk + kEmoji))},
        {"UTF-16", comm(1, Cat({kBomLe, Le("d")}), kNul2, Cat({kBomLe, Le(kCafe)}))},
        {"UTF-16 BE BOMs", comm(1, Cat({kBomBe, Be("d")}), kNul2, Cat({kBomBe, Be(kCjk)}))},
        {"UTF-16 text without BOM", comm(1, Cat({kBomLe, Le("d")}), kNul2, Le("text"))},
        {"UTF-16 no description", comm(1, {}, kNul2, Cat({kBomLe, Le("text")}))},
        {"UTF-16 odd text", comm(1, {}, kNul2, Cat({kBomLe, Le("te"), B({'x'})}))},
        {"UTF-16 ID3v1 Comment",
         comm(1, Cat({kBomLe, Le("ID3v1 Comment")}), kNul2, Cat({kBomLe, Le("x")}))},
        {"UTF-16BE", comm(2, Be("d"), kNul2, Be(kCafe))},
        {"UTF-16BE unaligned NUL", comm(2, B({0, 'd', 0}), kNul2, Be("x"))},
    };
}

// The id of a field frame in each version.
struct Ids {
    const char* v22;
    const char* v23;
};
const Ids kTextIds[] = {{"TT2", "TIT2"}, {"TP1", "TPE1"}, {"TAL", "TALB"}, {"TYE", "TYER"},
                        {"TRK", "TRCK"}, {"TCO", "TCON"}, {"TP2", "TPE2"}, {"TCM", "TCOM"},
                        {"TPA", "TPOS"}, {"TBP", "TBPM"}, {"TPB", "TPUB"}, {"TOA", "TOPE"},
                        {"TCR", "TCOP"}, {"TEN", "TENC"}};

TEST(Id3v2OwnReader, TakesTheFramesItShouldAndDeclinesWhatOnlyTagLibCanRead) {
    for (const TextCase& c : TextFrameCases()) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(ReadPlainTextFrame(c.data.data(), c.data.size(), nullptr));
    }
    for (const TextCase& c : DeclinedTextCases()) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(ReadPlainTextFrame(c.data.data(), c.data.size(), nullptr));
    }
    for (const TextCase& c : CommentCases()) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(ReadPlainCommentFrame(c.data.data(), c.data.size(), nullptr, nullptr));
    }
}

TEST(Id3v2OwnReader, TextFramesReadAsTagLibReadsThemInEveryVersion) {
    std::vector<TextCase> cases = TextFrameCases();
    for (const TextCase& c : DeclinedTextCases())
        cases.push_back(c);
    for (int version : {2, 3, 4}) {
        for (const TextCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " v2." + std::to_string(version));
            for (const Ids& ids : kTextIds) {
                const std::string id = version == 2 ? ids.v22 : ids.v23;
                ExpectSameFields(RawTag(version, RawFrame(version, id, c.data), 8));
            }
            // The first frame of a field gives its text, even when it reads empty.
            const std::string title = version == 2 ? "TT2" : "TIT2";
            ExpectSameFields(RawTag(version, Cat({RawFrame(version, title, c.data),
                                                  RawFrame(version, title, TextData("second"))})));
            ExpectSameFields(RawTag(version, Cat({RawFrame(version, title, TextData("first")),
                                                  RawFrame(version, title, c.data)})));
        }
    }
}

TEST(Id3v2OwnReader, CommentsReadAsTagLibReadsThem) {
    for (int version : {2, 3, 4}) {
        const std::string id = version == 2 ? "COM" : "COMM";
        for (const TextCase& c : CommentCases()) {
            SCOPED_TRACE(std::string(c.what) + " v2." + std::to_string(version));
            ExpectSameFields(RawTag(version, RawFrame(version, id, c.data)));
            // Which comment is shown: the one after an "ID3v1 Comment", or the first.
            for (const TextCase& other : CommentCases()) {
                ExpectSameFields(RawTag(version, Cat({RawFrame(version, id, c.data),
                                                      RawFrame(version, id, other.data)})));
            }
        }
    }
}

TEST(Id3v2OwnReader, FlaggedFramesAndTagsReadAsTagLibReadsThem) {
    const Bytes text = TextData("Flagged " + kCafe, Enc::utf8);
    // v2.3: compression, encryption, grouping, and the status flags; v2.4: the same and
    // unsynchronisation and the data length indicator.
    for (int version : {3, 4}) {
        for (uint16_t flags : {0x8000, 0x4000, 0x2000, 0x0080, 0x0040, 0x0020, 0x0008, 0x0004,
                               0x0002, 0x0001, 0x0003, 0x0009}) {
            SCOPED_TRACE("v2." + std::to_string(version) + " flags " + std::to_string(flags));
            Bytes data = text;
            if (flags & 0x0001 && version == 4)
                data = Cat({Synchsafe(uint32_t(text.size())), text});
            ExpectSameFields(RawTag(version, Cat({RawFrame(version, "TIT2", data, flags),
                                                  RawFrame(version, "TPE1", TextData("A"))})));
        }
    }
    // Tag-wide unsynchronisation (undone by the walk below v2.4, by TagLib in v2.4).
    const Bytes ff = Cat({kNul, B({'a', 0xFF, 0xE0, 'b'})});
    for (int version : {2, 3, 4})
        ExpectSameFields(RawTag(
            version, Unsynchronise(RawFrame(version, version == 2 ? "TT2" : "TIT2", ff)), 4, 0x80));
    // An ID3v2.2 frame inside a v2.3 tag, as some players write it.
    ExpectSameFields(RawTag(3, RawFrame(3, std::string("TT2\0", 4), TextData("Old"))));
    // A v2.4 frame size stored plain.
    Bytes longText = TextData(std::string(200, 'x'));
    Bytes plain = Cat({ToBytes("TIT2"), Be32(uint32_t(longText.size())), B({0, 0}), longText});
    ExpectSameFields(RawTag(4, Cat({plain, RawFrame(4, "TPE1", TextData("A"))})));
}

TEST(Id3v2OwnReader, RandomTagsReadAsTagLibReadsThem) {
    std::mt19937 rng(20261215);
    std::uniform_int_distribution<int> byte(0, 255), length(0, 400);
    // Bytes biased towards what a tag holds: NULs, encodings, BOM bytes, ASCII, surrogates.
    const uint8_t common[] = {0, 0, 0, 1, 2, 3, 0xFF, 0xFE, 0xD8, 0xDC, 'a', ' ', '(', '1'};
    for (int i = 0; i < 20000; ++i) {
        Bytes input(static_cast<size_t>(length(rng)));
        for (uint8_t& b : input) {
            int r = byte(rng);
            b = r < 128 ? common[r % sizeof common] : static_cast<uint8_t>(byte(rng));
        }
        if (!fuzz::Id3v2ReadersAgree(input.data(), input.size())) {
            const Bytes tag = fuzz::Id3v2TagFromBytes(input.data(), input.size());
            ExpectSameFields(input);
            ExpectSameFields(tag);
            FAIL() << "input " << Hex(input);
        }
    }
}

} // namespace
} // namespace tavrin::test
