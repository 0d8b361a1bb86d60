// SPDX-License-Identifier: GPL-3.0-or-later
// A catalogue record keeps the analysis as numbers (MpegFields); the texts formatted from the
// record are the texts of the analysis itself, and the numbers the sort uses are the leading
// numbers of those texts.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "catalogue/row_sort.h"
#include "mpeg/mpeg_audio_info.h"
#include "support/mp3_fixture.h"

namespace tavrin {
namespace {

using test::FrameSpec;
using test::Mp3Builder;
using test::MpegVersion;
using test::XingSpec;

// Analyses MP3 images built in memory, copies each result into an MpegFields record and formats
// texts from both, which must agree. Images() supplies the inputs, from plain constant bitrate
// streams to junk and an empty file, and TextsOf() flattens the texts into a vector so that one
// comparison covers them all. The numbers used for sorting are checked against the texts of the
// same record. A second test pins down the record made without any analysis.
std::vector<std::string> TextsOf(const MpegTexts& t) {
    return {t.fileSize, t.headerPosition, t.length, t.version, t.bitrate,
            t.frames,   t.frequency,      t.mode,   t.crc,     t.copyright,
            t.original, t.emphasis,       t.invalid};
}

struct Image {
    const char* name;
    std::string bytes;
    long long fileSize; // the size the analysis is told (past the bytes: zeros)
};

std::string Bytes(const Mp3Builder& b) {
    return std::string(b.build().begin(), b.build().end());
}

std::vector<Image> Images() {
    // The three specs differ in version, layer, channel mode (3, 2 and 1) and emphasis, so that
    // those texts vary between images.
    FrameSpec mpeg25;
    mpeg25.version = MpegVersion::v25;
    mpeg25.frequencyIndex = 2;
    mpeg25.bitrateIndex = 1;
    mpeg25.channelMode = 3;
    FrameSpec flagged;
    flagged.version = MpegVersion::v2;
    flagged.layer = 2;
    flagged.crc = true;
    flagged.copyright = true;
    flagged.original = true;
    flagged.emphasis = 3;
    flagged.channelMode = 2;
    FrameSpec layer1;
    layer1.layer = 1;
    layer1.emphasis = 1;
    layer1.channelMode = 1;
    std::vector<Image> out;
    // extra raises only the size reported to the analysis; the bytes themselves stay as built.
    auto add = [&](const char* name, const Mp3Builder& b, long long extra = 0) {
        std::string bytes = Bytes(b);
        out.push_back({name, bytes, static_cast<long long>(bytes.size()) + extra});
    };
    add("cbr", Mp3Builder().frames(FrameSpec{}, 20));
    // The 1171 zero bytes put the first frame away from offset 0, and the trailer leaves bytes
    // after the last frame that are not audio.
    add("cbr after junk and a trailer",
        Mp3Builder().raw(std::string(1171, '\0')).frames(FrameSpec{}, 9).id3v1({.title = "t"}));
    add("xing", Mp3Builder().frames(FrameSpec{}, 30, XingSpec{.frames = 1000}));
    add("xing counting no frames", Mp3Builder().frames(FrameSpec{}, 30, XingSpec{.frames = 0}));
    // The largest count a 32-bit field can hold; kept in a signed 32-bit integer it would turn
    // into -1.
    add("xing counting 2^32-1 frames",
        Mp3Builder().frames(FrameSpec{}, 3, XingSpec{.frames = 0xFFFFFFFFu}));
    add("info frame", Mp3Builder().frames(FrameSpec{}, 3, XingSpec{.frames = 7, .id = "Info"}));
    add("mpeg 2.5 mono 8 kbps", Mp3Builder().frames(mpeg25, 40));
    add("mpeg 2 layer II with every flag", Mp3Builder().frames(flagged, 12));
    add("layer I", Mp3Builder().frames(layer1, 12));
    // Three billion bytes exceed a signed 32-bit integer, so the size has to stay 64 bits wide
    // from the analysis to the record.
    add("long: hours", Mp3Builder().frames(FrameSpec{}, 4), 3'000'000'000LL);
    add("no header: junk", Mp3Builder().raw(std::string(5000, 'x')));
    add("no header: one frame alone", Mp3Builder().frames(FrameSpec{}, 1));
    add("no header: empty", Mp3Builder());
    return out;
}

TEST(MpegNumbers, TextsOfTheRecordAreTheTextsOfTheAnalysis) {
    const MpegItem numeric[] = {MpegItem::fileSize, MpegItem::headerPosition, MpegItem::bitrate,
                                MpegItem::frames};
    for (const Image& image : Images()) {
        SCOPED_TRACE(image.name);
        CMpegAudioInfo info;
        info.AnalyzeBytes(image.bytes, image.fileSize, 0, {});
        const MpegFields record = info.Numbers();
        EXPECT_EQ(TextsOf(CMpegAudioInfo(record).FormatTexts()), TextsOf(info.FormatTexts()));
        // A text such as "3,363,450 bytes" must sort as 3363450: the commas are ignored and
        // reading stops at the unit.
        for (MpegItem item : numeric)
            EXPECT_EQ(MpegNumber(record, item),
                      LeadingNumberIgnoringCommas(MpegText(record, item)));
        if (info.headerPosition() < 0) {
            EXPECT_EQ(record.headerPosition, -1);
            EXPECT_EQ(MpegText(record, MpegItem::invalid), "Yes");
        }
    }
}

TEST(MpegNumbers, ARecordWithoutAHeaderShowsOnlyItsSize) {
    const MpegFields none = CMpegAudioInfo::NoHeaderFields(3363450);
    EXPECT_EQ(MpegText(none, MpegItem::fileSize), "3,363,450 bytes");
    EXPECT_EQ(MpegText(none, MpegItem::version), "MPEG 0 Layer 0");
    EXPECT_EQ(MpegText(none, MpegItem::length), "0 bytes");
    // The number follows the shown text, not the stored field: the test above expects -1 in the
    // record of an analysis that found no header, yet the sort sees 0.
    EXPECT_EQ(MpegNumber(none, MpegItem::headerPosition), 0);
    // A negative size is shown as zero.
    EXPECT_EQ(MpegText(CMpegAudioInfo::NoHeaderFields(-5), MpegItem::fileSize), "0 bytes");
    // A record default-constructed (an entry not yet filled) shows the same, for 0 bytes.
    EXPECT_EQ(TextsOf(CMpegAudioInfo(MpegFields{}).FormatTexts()),
              TextsOf(CMpegAudioInfo(CMpegAudioInfo::NoHeaderFields(0)).FormatTexts()));
}

} // namespace
} // namespace tavrin
