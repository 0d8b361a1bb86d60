// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/prefs_show_preferences.h"

#include "catalogue/settings_store.h"
#include "catalogue/track_catalogue.h"
#include "platform/version.h"
#include "ui/prefs_colors_page.h"
#include "ui/prefs_copy_tags_page.h"
#include "ui/prefs_correct_case_page.h"
#include "ui/prefs_dlg.h"
#include "ui/prefs_export_columns_page.h"
#include "ui/prefs_group_page.h"
#include "ui/prefs_misc_page.h"
#include "ui/prefs_show_hide_columns_page.h"

namespace tavrin {

namespace {

template <size_t N> std::vector<std::string> namesOf(const std::array<std::string, N>& a) {
    return {a.begin(), a.end()};
}

} // namespace

std::unique_ptr<CPrefsDlg> BuildPreferences(int startPage, PrefsTarget& target, QWidget* parent) {
    Settings& s = *target.settings;
    if (target.v1ColumnNames.empty() || target.v2ColumnNames.empty()) {
        const TrackCatalogue standard;
        if (target.v1ColumnNames.empty())
            target.v1ColumnNames = namesOf(standard.v1ColumnNames);
        if (target.v2ColumnNames.empty())
            target.v2ColumnNames = namesOf(standard.v2ColumnNames);
    }

    auto dlg = std::make_unique<CPrefsDlg>(parent);
    auto* v1Tab = new CGroupPage;
    auto* v2Tab = new CGroupPage;
    auto* v1Export = new CExportColumnsPage(target.v1ColumnNames, s.id3v1Export, s.bpromptID3v1);
    auto* v2Export = new CExportColumnsPage(target.v2ColumnNames, s.id3v2Export, s.bpromptID3v2);
    auto* v1Columns = new CShowHideColumnsPage(target.v1Header, false);
    auto* v2Columns = new CShowHideColumnsPage(target.v2Header, true);
    auto* correctCase =
        new CCorrectCasePage(s.casesymbols, s.prefixwords, s.upperwords, s.lowerwords);
    auto* colors =
        new CColorsPage({&s.crv1FClr, &s.crv1FTxtClr, &s.crv1NoTagClr, &s.crv1NoTagTxtClr,
                         &s.crv2NoTagTxtClr, &s.crv2NoTagClr, &s.crv2FTxtClr, &s.crv2FClr});
    auto* copyTags = new CCopyTagsPage(s.arCopyTag, s.bpromptcopy);
    auto* misc = new CMiscPage(s.bTime, s.bAutoLoad);
    misc->setId3v1Options(&s.bAlsoWriteV1, &s.id3v1CodePage);
    misc->setMp3Only(&s.bMp3Only);
    misc->setPreviewFlags(
        {{QStringLiteral("Rename File"), &s.bPreviewRename},
         {QStringLiteral("Write Tags from the file name and folders"), &s.bPreviewTagFromNames},
         {QStringLiteral("Clean Filenames"), &s.bPreviewCleanFilenames},
         {QStringLiteral("Correct Case of Tags"), &s.bPreviewCorrectCase},
         {QStringLiteral("Convert ID3v2 to 2.3 / 2.4"), &s.bPreviewConvert},
         {QStringLiteral("Remove All Non-ID3 Tags"), &s.bPreviewRemoveNonId3},
         {QStringLiteral("Remove Extra ID3v2 Tags"), &s.bPreviewRemoveExtraV2},
         {QStringLiteral("Copy ID3v1.1 <---- ID3v2.x"), &s.bPreviewCopyToV1}});

    dlg->AddPage(v1Tab, QStringLiteral("ID3v1.1 Tab"));
    dlg->AddPage(v2Tab, QStringLiteral("ID3v2.x Tab"));
    dlg->AddPage(v1Export, QStringLiteral("ID3v1.1 Export Tags"), v1Tab);
    dlg->AddPage(v2Export, QStringLiteral("ID3v2.x Export Tags"), v2Tab);
    dlg->AddPage(v1Columns, QStringLiteral("ID3v1.1 Show/Hide Columns"), v1Tab);
    dlg->AddPage(v2Columns, QStringLiteral("ID3v2.x Show/Hide Columns"), v2Tab);
    dlg->AddPage(correctCase, QStringLiteral("Correct Case"));
    dlg->AddPage(colors, QStringLiteral("Colors"));
    dlg->AddPage(copyTags, QStringLiteral("Copy Tags"));
    dlg->AddPage(misc, QStringLiteral("Miscellaneous"));

    CSAPrefsSubDlg* const byCode[] = {v1Tab,     v2Tab,       v1Export, v2Export, v1Columns,
                                      v2Columns, correctCase, colors,   copyTags, misc};
    const bool known = startPage >= 1 && startPage <= 10;
    dlg->SetStartPage(known ? byCode[startPage - 1] : v1Columns);
    dlg->SetTitle(QStringLiteral("Preferences"));
    dlg->SetConstantText(QStringLiteral("Tavrin ") + QString::fromLatin1(kVersion));
    return dlg;
}

int ShowPreferences(int startPage, PrefsTarget& target, QWidget* parent) {
    std::unique_ptr<CPrefsDlg> dlg = BuildPreferences(startPage, target, parent);
    // The dialog and the pages it owns are destroyed on return, so the result is reduced to a
    // number first.
    return dlg->exec() == QDialog::Accepted ? 1 : 0;
}

} // namespace tavrin
