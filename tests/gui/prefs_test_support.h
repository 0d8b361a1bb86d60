// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared by the preferences tests: the main window's values (settings) and two list views
// with the lists' columns, standing in for the main window's lists.
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <memory>
#include <sstream>
#include <string>

#include "catalogue/settings_store.h"
#include "catalogue/track_catalogue.h"
#include "ui/prefs_show_preferences.h"

namespace tavrin::test {

struct PrefsFixtureLists {
    TrackCatalogue catalogue;
    QStandardItemModel v1Model{0, kV1Columns};
    QStandardItemModel v2Model{0, kV2Columns};
    QTableView v1View;
    QTableView v2View;
    Settings settings;
    PrefsTarget target;

    PrefsFixtureLists() {
        for (int c = 0; c < kV1Columns; ++c)
            v1Model.setHeaderData(c, Qt::Horizontal,
                                  QString::fromStdString(catalogue.v1ColumnNames[c]));
        for (int c = 0; c < kV2Columns; ++c)
            v2Model.setHeaderData(c, Qt::Horizontal,
                                  QString::fromStdString(catalogue.v2ColumnNames[c]));
        for (auto* view : {&v1View, &v2View}) {
            view->resize(800, 300);
            for (int c = 0; c < 25; ++c)
                view->horizontalHeader()->resizeSection(c, 50 + c);
        }
        v1View.setModel(&v1Model);
        v2View.setModel(&v2Model);
        for (auto* view : {&v1View, &v2View})
            for (int c = 0; c < view->model()->columnCount(); ++c)
                view->horizontalHeader()->resizeSection(c, 50 + c);
        target.settings = &settings;
        target.v1Header = v1View.horizontalHeader();
        target.v2Header = v2View.horizontalHeader();
    }
};

// The layout of a list header: widths (0 = hidden) by column, then the display order.
inline std::string HeaderState(const QHeaderView* h) {
    std::ostringstream out;
    for (int c = 0; c < h->count(); ++c)
        out << (h->isSectionHidden(c) ? 0 : h->sectionSize(c)) << ',';
    out << '|';
    for (int v = 0; v < h->count(); ++v)
        out << h->logicalIndex(v) << ',';
    return out.str();
}

// Every value the preference pages edit, as one text (for "only these changed" checks).
inline std::string PrefsState(const Settings& s) {
    std::ostringstream out;
    out << "v1Export=" << FormatIntList(s.id3v1Export) << " p1=" << s.bpromptID3v1
        << " v2Export=" << FormatIntList(s.id3v2Export) << " p2=" << s.bpromptID3v2
        << " case=" << s.casesymbols << '|' << s.prefixwords << '|' << s.upperwords << '|'
        << s.lowerwords << " colours=" << std::hex << s.crv1FClr << ',' << s.crv1FTxtClr << ','
        << s.crv1NoTagClr << ',' << s.crv1NoTagTxtClr << ',' << s.crv2FClr << ',' << s.crv2FTxtClr
        << ',' << s.crv2NoTagClr << ',' << s.crv2NoTagTxtClr << std::dec << " copy=";
    for (int f : s.arCopyTag)
        out << f;
    out << " pc=" << s.bpromptcopy << " time=" << s.bTime << " auto=" << s.bAutoLoad;
    return out.str();
}

} // namespace tavrin::test
