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
    if (!SetId3v1CodePage(s.id3v1CodePage))
        notifier.notify("Unknown ID3v1 code page \"" + s.id3v1CodePage +
                            "\" in the settings; using " + Id3v1CodePage() + ".",
                        NoticeKind::error);
    SetNewId3v2Version(s.id3v2Version);
}

} // namespace tavrin
