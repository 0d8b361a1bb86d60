// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Loading the settings with the stored formats checked by the format parsers.
#include <string>

#include "catalogue/settings_store.h"

namespace tavrin {

// The format checks of the settings store: the filename and directory format parsers.
FormatChecks FormatSettingsChecks();

// loadSettings with the stored formats validated: invalid ones are dropped (the active ones
// replaced by the defaults), each with the parser's messages through `notifier`.
void LoadSettingsWithFormats(const std::string& iniPath, Settings& s, Notifier& notifier);

// What the window and the command line do with their settings file: LoadSettingsWithFormats,
// then the tag settings take effect — the ID3v1 code page (an unknown one is reported and the
// current one kept) and the version of a new ID3v2 tag.
void LoadProgramSettings(const std::string& iniPath, Settings& s, Notifier& notifier);

} // namespace tavrin
