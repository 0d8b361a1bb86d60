#include "format/format_settings.h"

#include "format/format_parser.h"

namespace tavrin {

FormatChecks FormatSettingsChecks() {
    return FormatChecks{&IsValidFilenameFormat, &IsValidDirectoryFormat};
}

void LoadSettingsWithFormats(const std::string& iniPath, Settings& s, Notifier& notifier) {
    loadSettings(iniPath, s, notifier, FormatSettingsChecks());
}

} // namespace tavrin
