// SPDX-License-Identifier: GPL-3.0-or-later
// Stored column settings of the ID3v2.x list written before its added field columns: the
// order and widths keep their meaning and the added columns are appended, hidden.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/settings_store.h"
#include "catalogue/track_catalogue.h"
#include "support/recorders.h"
#include "support/temp_dir.h"

namespace tavrin {
namespace {

// As setup.ini stores a list: each number followed by a comma.
std::string Joined(const std::vector<int>& v) {
    std::string s;
    for (int x : v)
        s += std::to_string(x) + ",";
    return s;
}

TEST(ColumnSettings, AnOlderV2ListGetsTheAddedColumnsAppendedHidden) {
    test::TempDir dir;
    std::vector<int> order = {0, 24, 2, 1};
    for (int c = 3; c < 24; ++c)
        order.push_back(c);
    const std::vector<int> widths(25, 70);
    struct Case {
        std::string order, widths;
        bool kept;
    };
    const Case cases[] = {
        {Joined(order), Joined(widths), true},
        {Joined(std::vector<int>(order.begin(), order.end() - 1)), "70,70,", false}, // too short
        {Joined(order) + "25,", Joined(widths) + "70,", false}, // neither the old nor the new list
    };
    for (const Case& c : cases) {
        test::WriteFileText(dir.file("setup.ini"), "[ID3v2ColOrder]\nColOrder=" + c.order +
                                                       "\n[ID3v2ColWidth]\nColWidth=" + c.widths +
                                                       "\n");
        test::RecordingNotifier notifier;
        Settings s;
        loadSettings(dir.file("setup.ini"), s, notifier);
        if (!c.kept) {
            EXPECT_TRUE(s.v2ColOrder.empty()) << c.order;
            EXPECT_TRUE(s.v2ColWidth.empty()) << c.widths;
            continue;
        }
        std::vector<int> wantOrder = order, wantWidths = widths;
        for (int col = kV2ClassicColumns; col < kV2Columns; ++col) {
            wantOrder.push_back(col);
            wantWidths.push_back(0);
        }
        EXPECT_EQ(s.v2ColOrder, wantOrder);
        EXPECT_EQ(s.v2ColWidth, wantWidths);
    }
}

// Settings written before the ReplayGain columns (34 columns): they keep their meaning and
// the two columns come after them, hidden.
TEST(ColumnSettings, AListBeforeTheGainColumnsGetsThemAppendedHidden) {
    test::TempDir dir;
    std::vector<int> order;
    for (int c = kV2ColumnsBeforeGains - 1; c >= 0; --c)
        order.push_back(c);
    const std::vector<int> widths(size_t(kV2ColumnsBeforeGains), 60);
    test::WriteFileText(dir.file("setup.ini"), "[ID3v2ColOrder]\nColOrder=" + Joined(order) +
                                                   "\n[ID3v2ColWidth]\nColWidth=" + Joined(widths) +
                                                   "\n");
    test::RecordingNotifier notifier;
    Settings s;
    loadSettings(dir.file("setup.ini"), s, notifier);
    std::vector<int> wantOrder = order, wantWidths = widths;
    // The gain columns, then the columns that came after them.
    for (int col = colTrackGain; col < kV2Columns; ++col) {
        wantOrder.push_back(col);
        wantWidths.push_back(0);
    }
    EXPECT_EQ(s.v2ColOrder, wantOrder);
    EXPECT_EQ(s.v2ColWidth, wantWidths);
}

TEST(ColumnSettings, ListsWrittenBeforeTheStreamColumnsKeepTheirOrderAndWidths) {
    test::TempDir dir;
    struct Case {
        const char* section;
        int stored, columns; // stored entries, columns now
        bool kept;
    };
    const Case cases[] = {
        {"ID3v1", kV1ClassicColumns, kV1Columns, true},
        {"ID3v1", kV1ClassicColumns + 1, kV1Columns, false},
        {"ID3v2", kV2ColumnsBeforeGains, kV2Columns, true},
        {"ID3v2", kV2ColumnsBeforeStream, kV2Columns, true},
        {"ID3v2", kV2ColumnsBeforeStream + 1, kV2Columns, false},
        {"ID3v2", kV2Columns, kV2Columns, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " " + std::to_string(c.stored));
        // Reversed, so a list taken as the default would show.
        std::vector<int> order, widths;
        for (int i = c.stored - 1; i >= 0; --i) {
            order.push_back(i);
            widths.push_back(40 + i);
        }
        test::WriteFileText(dir.file("setup.ini"),
                            "[" + std::string(c.section) + "ColOrder]\nColOrder=" + Joined(order) +
                                "\n[" + c.section + "ColWidth]\nColWidth=" + Joined(widths) + "\n");
        test::RecordingNotifier notifier;
        Settings s;
        loadSettings(dir.file("setup.ini"), s, notifier);
        const bool v1 = std::string(c.section) == "ID3v1";
        const std::vector<int>& gotOrder = v1 ? s.v1ColOrder : s.v2ColOrder;
        const std::vector<int>& gotWidths = v1 ? s.v1ColWidth : s.v2ColWidth;
        if (!c.kept) {
            EXPECT_TRUE(gotOrder.empty());
            EXPECT_TRUE(gotWidths.empty());
            continue;
        }
        for (int col = c.stored; col < c.columns; ++col) {
            order.push_back(col);
            widths.push_back(0);
        }
        EXPECT_EQ(gotOrder, order);
        EXPECT_EQ(gotWidths, widths);
    }
}

} // namespace
} // namespace tavrin
