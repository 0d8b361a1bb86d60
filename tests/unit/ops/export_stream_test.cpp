// SPDX-License-Identifier: GPL-3.0-or-later
// Export Data streams: the text is handed on in pieces as rows are formatted, never held
// whole; the pieces together are the export, each ends at a line end, and a file written piece
// by piece holds exactly that text.
#include "ops/export_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/recorders.h"
#include "support/temp_dir.h"

namespace tavrin {
namespace {

TrackCatalogue manyRows(int n) {
    TrackCatalogue cat;
    cat.resize(n);
    for (int i = 0; i < n; ++i) {
        Id3v1Fields v1;
        v1.title = "Title\t" + std::to_string(i) + " \"q\"";
        v1.comment = std::string(size_t(i % 200), 'c');
        Id3v2Fields v2;
        v2.title = v1.title;
        cat.setEntry(i, FileRef{std::to_string(i) + ".mp3", "/m/" + std::to_string(i) + ".mp3"},
                     FileState{}, v1, v2, MpegFields{});
    }
    cat.count = n;
    cat.link();
    return cat;
}

TEST(ExportStream, PiecesMakeTheWholeTextAndEndAtLineEnds) {
    const TrackCatalogue cat = manyRows(3000); // several hundred KiB
    std::vector<int> rows;
    for (int r = 2999; r >= 0; r -= 2) // any order, some rows left out
        rows.push_back(r);
    for (ExportFormat format : {ExportFormat::tabDelimited, ExportFormat::csv}) {
        const std::string whole = ExportText(cat, ListId::v1, cat.v1ExportColumns, rows, format);
        std::string joined;
        int pieces = 0;
        WriteExport(cat, ListId::v1, cat.v1ExportColumns, rows, format,
                    [&](const char* data, size_t size) {
                        ASSERT_GE(size, 2u);
                        EXPECT_EQ(std::string(data + size - 2, 2), "\r\n");
                        joined.append(data, size);
                        ++pieces;
                    });
        EXPECT_EQ(joined, whole);
        EXPECT_GT(pieces, 2);
        std::string expectedStart = ExportLine(cat, ListId::v1, cat.v1ExportColumns, -1, format) +
                                    ExportLine(cat, ListId::v1, cat.v1ExportColumns, 1, format);
        EXPECT_EQ(whole.substr(0, expectedStart.size()), expectedStart);

        test::TempDir dir;
        test::RecordingNotifier notifier;
        const std::string path = dir.file("list.txt");
        ASSERT_EQ(ExportToFile(cat, ListId::v1, rows, path, format, notifier),
                  ExportOutcome::written);
        EXPECT_EQ(test::ReadFileText(path), whole);
    }
}

} // namespace
} // namespace tavrin
