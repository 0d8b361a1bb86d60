// SPDX-License-Identifier: GPL-3.0-or-later
#include "format/format_settings.h"

#include "format/format_parser.h"
#include "platform/codepage.h"
#include "tags/id3v2_access.h"

namespace tavrin {

FormatChecks FormatSettingsChecks() {
    return FormatChecks{&IsValidFilenameFormat, &IsValidDirectoryFormat};
}

void LoadSettingsWithFormats(const std::string& iniPath, Settings& s, Notifier& notifier) {
    loadSettings(iniPath, s, notifier, FormatSettingsChecks());
}

void LoadProgramSettings(const std::string& iniPath, Settings& s, Notifier& notifier) {
    LoadSettingsWithFormats(iniPath, s, notifier);
    // A code page that cannot be the ID3v1 code page (unknown to iconv, or not single-byte:
    // UTF-16 would not read back from a fixed-size field) gives Windows-1252, said once.
    if (!SetId3v1CodePage(s.id3v1CodePage)) {
        const std::string problem = Id3v1CodePageProblem(s.id3v1CodePage);
        SetId3v1CodePage(kDefaultId3v1CodePage);
        notifier.notify("The ID3v1 code page \"" + s.id3v1CodePage +
                            "\" in the settings cannot be used (" + problem + "); using " +
                            Id3v1CodePage() + ".",
                        NoticeKind::error);
    }
    SetNewId3v2Version(s.id3v2Version);
}

} // namespace tavrin
