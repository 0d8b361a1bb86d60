// SPDX-License-Identifier: GPL-3.0-or-later
// Export Data over a loaded folder: the exact bytes for real cell texts.
#include "ops/export_list.h"
#include "ops_fixtures.h"

namespace tavrin {
namespace {

using namespace test;

TEST_F(OpsTest, ExportOfLoadedRowsIsByteExact) {
    put("b.mp3",
        Mp3(Id3v2Tag(3, Text23("TIT2", "Bee"), 26), Id3v1Trailer({.title = "Bee v1", .track = 2})));
    put("a.mp3", Mp3({}));
    load();
    ASSERT_EQ(cell(ListId::v2, "b.mp3", colHeaderPosition), "50 bytes");
    const std::vector<int> columns = {colFileName, colTitle, colTrack, colHeaderPosition,
                                      colLyrics};
    // Selected in another order than the screen's: the lines follow the screen.
    EXPECT_EQ(ExportText(cat, ListId::v2, columns, {1, 0}),
              "\"FileName\"\t\"Title\"\t\"Track\"\t\"HeaderPosition\"\t\"Lyrics\"\r\n"
              "\"a.mp3\"\t\"\"\t\"\"\t\"0 bytes\"\t\"No\"\r\n"
              "\"b.mp3\"\t\"Bee\"\t\"\"\t\"50 bytes\"\t\"No\"\r\n");
    EXPECT_EQ(ExportText(cat, ListId::v1, {colTitle, colTrack, colGenre, colV1Status}, {1}),
              "\"Title\"\t\"Track\"\t\"Genre\"\t\"Status\"\r\n"
              "\"Bee v1\"\t\"2\"\t\"Other\"\t\"\"\r\n"); // no operation ran: no Status
}

} // namespace
} // namespace tavrin
