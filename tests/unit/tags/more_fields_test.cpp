// SPDX-License-Identifier: GPL-3.0-or-later
// The added ID3v2 fields (album artist ... URL): read from every tag version into the record's
// compact store, written and removed through the tag writer with every other frame kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tags/id3v2_access.h"
#include "tags/tag_fields.h"
#include "unit/tags/id3v2_fixtures.h"

namespace tavrin {
namespace {

using namespace tavrin::test;

// A record without the added fields grows by one pointer.
static_assert(sizeof(ExtraTexts) == sizeof(void*));

TEST(ExtraTexts, KeepsNineTextsAndNoHeapWhenAllAreEmpty) {
    ExtraTexts t;
    EXPECT_TRUE(t.empty());
    t.set(8, "url");
    t.set(0, "first");
    t.set(4, std::string("cut\0here", 8));
    EXPECT_EQ(t.get(0), "first");
    EXPECT_EQ(t.get(4), "cut");
    EXPECT_EQ(t.get(8), "url");
    EXPECT_EQ(t.get(1), "");
    ExtraTexts copy = t;
    EXPECT_TRUE(copy == t);
    copy.set(0, "");
    EXPECT_EQ(t.get(0), "first");
    copy.set(4, "");
    copy.set(8, "");
    EXPECT_TRUE(copy.empty());
    EXPECT_FALSE(copy == t);
}

struct FrameIds {
    TagField field;
    const char* v22;
    const char* v23;
};
const FrameIds kTextFrames[] = {
    {TagField::albumArtist, "TP2", "TPE2"}, {TagField::disc, "TPA", "TPOS"},
    {TagField::composer, "TCM", "TCOM"},    {TagField::bpm, "TBP", "TBPM"},
    {TagField::publisher, "TPB", "TPUB"},   {TagField::originalArtist, "TOA", "TOPE"},
    {TagField::copyright, "TCR", "TCOP"},   {TagField::encodedBy, "TEN", "TENC"},
};

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        Append(out, p);
    return out;
}

Bytes UrlData(const std::string& desc, const std::string& url) {
    Bytes d{0};
    Append(d, Bytes(desc.begin(), desc.end()));
    d.push_back(0);
    Append(d, Bytes(url.begin(), url.end()));
    return d;
}

TEST(MoreFieldsRead, EachTextFieldReadsItsFirstFrameInEveryVersion) {
    for (int version : {2, 3, 4}) {
        for (const FrameIds& f : kTextFrames) {
            SCOPED_TRACE(std::string(f.v23) + " v2." + std::to_string(version));
            const std::string id = version == 2 ? f.v22 : f.v23;
            const Bytes tag =
                RawTag(version, Cat({RawFrame(version, id, TextData("Caf\xc3\xa9", Enc::utf16)),
                                     RawFrame(version, id, TextData("second"))}));
            const Id3v2Fields r = ParseId3v2Fields(tag.data(), tag.size(), false);
            for (TagField other : ExtraFields())
                EXPECT_EQ(FieldText(r, other), other == f.field ? "Caf\xc3\xa9" : "");
            EXPECT_EQ(r.artist, f.field == TagField::albumArtist || f.field == TagField::composer
                                    ? "Caf\xc3\xa9" // the artist falls back to TPE2 / TCOM
                                    : "");
        }
    }
}

TEST(MoreFieldsRead, TheUrlIsTheFirstWxxxWithoutDescription) {
    for (int version : {2, 3, 4}) {
        SCOPED_TRACE(version);
        const std::string id = version == 2 ? "WXX" : "WXXX";
        const Bytes tag = RawTag(version, Cat({RawFrame(version, id, UrlData("Shop", "http://a")),
                                               RawFrame(version, id, UrlData("", "http://b")),
                                               RawFrame(version, id, UrlData("", "http://c"))}));
        EXPECT_EQ(FieldText(ParseId3v2Fields(tag.data(), tag.size(), false), TagField::url),
                  "http://b");
        const Bytes described = RawTag(version, RawFrame(version, id, UrlData("Shop", "http://a")));
        EXPECT_EQ(
            FieldText(ParseId3v2Fields(described.data(), described.size(), false), TagField::url),
            "");
    }
}

TEST(MoreFieldsWrite, EachFieldIsWrittenAndRemovedKeepingTheOtherFramesBytes) {
    TempDir dir;
    for (int version : {3, 4}) {
        SCOPED_TRACE(version);
        const Bytes txxx = RawFrame(version, "TXXX", UrlData("KEY", "value"));
        const Bytes priv = RawFrame(version, "PRIV", Bytes{'o', 'w', 'n', 0, 1, 2, 3, 0xFF});
        const std::string path = dir.file("v" + std::to_string(version) + ".mp3");
        WriteFileBytes(path, Cat({RawTag(version, Cat({txxx, priv}), 64), Audio()}));
        for (const TagFieldInfo& row : TagFieldTable()) {
            if (!IsExtraField(row.field))
                continue;
            SCOPED_TRACE(row.label);
            const std::string text = row.latin1Only ? "http://x.example/\xc3\xa9" : "\xd0\x96 1/2";
            ASSERT_TRUE(SetId3v2TextField(path, row.field, text));
            Id3v2Fields r = ReadId3v2Fields(path, false);
            EXPECT_EQ(FieldText(r, row.field), text);
            EXPECT_FALSE(SetId3v2TextField(path, row.field, text)); // the same text: no write
            const Bytes bytes = ReadFileBytes(path);
            EXPECT_NE(std::search(bytes.begin(), bytes.end(), txxx.begin(), txxx.end()),
                      bytes.end());
            EXPECT_NE(std::search(bytes.begin(), bytes.end(), priv.begin(), priv.end()),
                      bytes.end());
            ASSERT_TRUE(SetId3v2TextField(path, row.field, ""));
            r = ReadId3v2Fields(path, false);
            EXPECT_TRUE(r.more.empty());
        }
        EXPECT_EQ(ReadFileBytes(path), Cat({RawTag(version, Cat({txxx, priv}), 64), Audio()}));
    }
}

} // namespace
} // namespace tavrin
