// SPDX-License-Identifier: GPL-3.0-or-later
// The ReplayGain texts Tavrin writes, and the values it reads from every place writers put
// them: TXXX (any letter case, any text encoding), RVA2, an APEv2 tag (mp3gain) and the LAME
// header; the TXXX frames win, then RVA2, APEv2 and LAME. Also the change that writes a TXXX by
// its description and the one that removes every ReplayGain frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "loudness/loudness.h"
#include "support/mp3_fixture.h"
#include "support/temp_dir.h"
#include "tags/id3v2_access.h"
#include "tags/replay_gain_tags.h"
#include "unit/tags/id3v2_fixtures.h"

namespace tavrin {
namespace {

using namespace tavrin::test;

Bytes operator+(Bytes a, const Bytes& b) {
    Append(a, b);
    return a;
}

TEST(ReplayGainTexts, GainsHaveASignAndTwoDecimalsPeaksSix) {
    struct Case {
        double gain;
        const char* text;
    };
    for (const Case& c : {Case{5.0, "+5.00 dB"}, Case{14.994, "+14.99 dB"},
                          Case{-0.372, "-0.37 dB"}, Case{-0.004, "+0.00 dB"}, Case{0.0, "+0.00 dB"},
                          Case{7.595, "+7.60 dB"}, Case{-12.5, "-12.50 dB"}})
        EXPECT_EQ(GainText(c.gain), c.text) << c.gain;
    EXPECT_EQ(PeakText(0.0708123), "0.070812");
    EXPECT_EQ(PeakText(1.2), "1.200000");
    EXPECT_EQ(PeakText(-0.1), "0.000000");
}

TEST(ReplayGainTexts, GainTextsAreReadAsWritersWriteThem) {
    struct Case {
        const char* text;
        bool ok;
        int32_t hundredths;
    };
    for (const Case& c :
         {Case{"+5.00 dB", true, 500}, Case{"-3.2 dB", true, -320}, Case{"2.5", true, 250},
          Case{"+1.234560 dB", true, 123}, Case{" -0,5 db", true, -50}, Case{"-6.00dB", true, -600},
          Case{"", false, 0}, Case{"dB", false, 0}, Case{"+5.00 dBFS", false, 0},
          Case{"loud", false, 0}, Case{"99999 dB", false, 0}}) {
        int32_t got = 0;
        EXPECT_EQ(ParseGainText(c.text, got), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(got, c.hundredths) << c.text;
    }
    EXPECT_EQ(GainColumnText(500, GainSource::txxx), "+5.00 dB");
    EXPECT_EQ(GainColumnText(-5, GainSource::rva2), "-0.05 dB (RVA2)");
    EXPECT_EQ(GainColumnText(-1234, GainSource::ape), "-12.34 dB (APEv2)");
    EXPECT_EQ(GainColumnText(80, GainSource::lame), "+0.80 dB (LAME)");
    EXPECT_EQ(GainColumnText(80, GainSource::none), "");
}

Bytes UserText(int version, const std::string& description, const std::string& value,
               Enc enc = Enc::latin1) {
    Bytes data = {uint8_t(enc)};
    Append(data, EncodeText(description, enc));
    if (enc == Enc::utf16 || enc == Enc::utf16be)
        Append(data, {0, 0});
    else
        data.push_back(0);
    Append(data, EncodeText(value, enc));
    return RawFrame(version, "TXXX", data);
}

// An RVA2 frame with one channel of `type` and an adjustment in 1/512 dB.
Bytes RelativeVolume(const std::string& identification, uint8_t type, int16_t adjustment) {
    Bytes data = ToBytes(identification);
    data.push_back(0);
    Append(data, {type, uint8_t(uint16_t(adjustment) >> 8), uint8_t(adjustment), 16, 0x40, 0});
    return RawFrame(4, "RVA2", data);
}

ReplayGainShown GainsOfTag(const Bytes& tag) {
    return ParseId3v2Fields(tag.data(), tag.size(), false).gains;
}

TEST(ReplayGainRead, Id3v2FramesInAnyLetterCaseAndEncoding) {
    struct Case {
        const char* name;
        Bytes tag;
        ReplayGainShown want;
    };
    const Case cases[] = {
        {"upper-case TXXX",
         RawTag(3, UserText(3, "REPLAYGAIN_TRACK_GAIN", "+5.00 dB") +
                       UserText(3, "REPLAYGAIN_ALBUM_GAIN", "-1.25 dB")),
         {500, -125, GainSource::txxx, GainSource::txxx}},
        {"lower case, UTF-16",
         RawTag(3, UserText(3, "replaygain_track_gain", "-3.10 dB", Enc::utf16)),
         {-310, 0, GainSource::txxx, GainSource::none}},
        {"UTF-8 in ID3v2.4",
         RawTag(4, UserText(4, "ReplayGain_Album_Gain", "+2.00 dB", Enc::utf8)),
         {0, 200, GainSource::none, GainSource::txxx}},
        {"RVA2 track and album",
         RawTag(4, RelativeVolume("track", 1, -1280) + RelativeVolume("album", 1, 512)),
         {-250, 100, GainSource::rva2, GainSource::rva2}},
        {"TXXX before RVA2 whatever the order",
         RawTag(4, RelativeVolume("track", 1, -1280) +
                       UserText(4, "REPLAYGAIN_TRACK_GAIN", "+1.00 dB")),
         {100, 0, GainSource::txxx, GainSource::none}},
        {"not a gain", RawTag(3, UserText(3, "REPLAYGAIN_TRACK_GAIN", "loud")), {}},
        {"another TXXX", RawTag(3, UserText(3, "MOOD", "+5.00 dB")), {}},
        {"a truncated RVA2",
         RawTag(4, RawFrame(4, "RVA2", ToBytes(std::string("track\0\1", 7)))),
         {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GainsOfTag(c.tag), c.want) << c.name;
}

TEST(ReplayGainRead, ApeTagAndLameHeaderWhenTheId3v2TagHasNone) {
    TempDir dir;
    // The LAME header's fields: track -6.0 dB (name 1, originator 3, sign), album +1.2 dB.
    const FrameSpec spec;
    Bytes first = Frame(spec, XingSpec{.flags = 0, .id = "Info"});
    const size_t lame = size_t(XingOffset(spec)) + 8;
    std::memcpy(first.data() + lame, "LAME3.100", 9);
    const uint16_t track = (1 << 13) | (3 << 10) | (1 << 9) | 60;
    const uint16_t album = (2 << 13) | (3 << 10) | 12;
    first[lame + 15] = uint8_t(track >> 8);
    first[lame + 16] = uint8_t(track);
    first[lame + 17] = uint8_t(album >> 8);
    first[lame + 18] = uint8_t(album);

    struct Case {
        const char* name;
        Bytes tag, ape;
        ReplayGainShown want;
    };
    const Case cases[] = {
        {"LAME alone", {}, {}, {-600, 120, GainSource::lame, GainSource::lame}},
        {"APEv2 before LAME",
         {},
         ApeTag({{"REPLAYGAIN_TRACK_GAIN", "+1.234560 dB"}, {"MP3GAIN_UNDO", "+004,+004,N"}}, true),
         {123, 120, GainSource::ape, GainSource::lame}},
        {"ID3v2 before APEv2",
         RawTag(3, UserText(3, "REPLAYGAIN_TRACK_GAIN", "+2.00 dB")),
         ApeTag({{"replaygain_track_gain", "+1.00 dB"}, {"REPLAYGAIN_ALBUM_GAIN", "-2.00 dB"}},
                false),
         {200, -200, GainSource::txxx, GainSource::ape}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mp3Builder b;
        b.raw(c.tag).raw(first).frames(spec, 3).raw(c.ape).id3v1({.title = "t"});
        const std::string path = b.writeTo(dir.file("a.mp3"));
        const ReplayGainShown fromTag = GainsOfTag(c.tag);
        ReplayGainShown got = fromTag;
        ReadFileReplayGain(path, long(c.tag.size()), got);
        EXPECT_EQ(got, c.want);
        const AppendedTags appended = ReadAppendedTags(path);
        const Bytes bytes = ReadFileBytes(path);
        EXPECT_EQ(ApeHasMp3GainUndo(bytes.data(), bytes.size(), bytes.size(), appended),
                  std::string(c.name) == "APEv2 before LAME");
    }
}

// The writes: a TXXX by its description replaces the frames of any letter case in place and
// leaves a tag that holds the value already as it is; the removal takes every ReplayGain frame.
TEST(ReplayGainWrite, UserTextReplacesEveryLetterCaseAndKeepsTheRest) {
    TempDir dir;
    const Bytes others = RawFrame(3, "TIT2", TextData("Title")) + UserText(3, "MOOD", "calm");
    struct Case {
        const char* name;
        Bytes frames;
        bool written;
        std::vector<std::string> after; // the TXXX descriptions = values, in tag order
    };
    const Case cases[] = {
        {"none there", others, true, {"MOOD=calm", "REPLAYGAIN_TRACK_GAIN=+5.00 dB"}},
        {"lower case and a second one",
         UserText(3, "replaygain_track_gain", "-1.00 dB") + others +
             UserText(3, "REPLAYGAIN_TRACK_GAIN", "+5.00 dB"),
         true,
         {"REPLAYGAIN_TRACK_GAIN=+5.00 dB", "MOOD=calm"}},
        {"the value is there",
         UserText(3, "REPLAYGAIN_TRACK_GAIN", "+5.00 dB") + others,
         false,
         {"REPLAYGAIN_TRACK_GAIN=+5.00 dB", "MOOD=calm"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mp3Builder b;
        b.raw(RawTag(3, c.frames, 64)).frames(FrameSpec{}, 3);
        const std::string path = b.writeTo(dir.file("w.mp3"));
        const Bytes before = ReadFileBytes(path);
        Id3v2Changes changes;
        changes.setUserText("REPLAYGAIN_TRACK_GAIN", "+5.00 dB");
        EXPECT_EQ(ApplyId3v2Changes(path, changes), c.written);
        if (!c.written)
            EXPECT_EQ(ReadFileBytes(path), before);
        std::vector<std::string> texts;
        for (const ReplayGainText& t : ReadReplayGainTexts(path))
            texts.push_back(t.description + "=" + t.value);
        std::vector<std::string> want;
        for (const std::string& a : c.after)
            if (a.rfind("REPLAYGAIN", 0) == 0)
                want.push_back(a);
        EXPECT_EQ(texts, want);
        const Bytes after = ReadFileBytes(path);
        EXPECT_EQ(after[3], 3); // the version stays
        EXPECT_EQ(ReadId3v2Fields(path, false).title, "Title");
    }

    Mp3Builder b;
    b.raw(RawTag(4, UserText(4, "replaygain_album_peak", "0.5") + RelativeVolume("track", 1, 512) +
                        UserText(4, "MOOD", "calm")))
        .frames(FrameSpec{}, 3);
    const std::string path = b.writeTo(dir.file("r.mp3"));
    Id3v2Changes remove;
    remove.removeReplayGain();
    EXPECT_TRUE(ApplyId3v2Changes(path, remove));
    EXPECT_TRUE(ReadReplayGainTexts(path).empty());
    EXPECT_FALSE(ReadId3v2Fields(path, false).gains.any());
    EXPECT_FALSE(ApplyId3v2Changes(path, remove)); // nothing left to remove
}

} // namespace
} // namespace tavrin
