// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the settings file reader on any text, the settings store on what it
// reads (format checks included), and writing: a written value reads back as written, and the
// text of a file reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/settings_store.h"
#include "format/format_settings.h"
#include "platform/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tavrin;
    std::string_view in(reinterpret_cast<const char*>(data), size);
    IniFile ini;
    ini.parse(in);
    const std::string text = ini.text();
    IniFile again;
    again.parse(text);
    if (again.text() != text)
        __builtin_trap();

    Settings s;
    NullNotifier n;
    loadSettings(ini, s, n, FormatSettingsChecks());
    saveSettings(ini, s);
    Settings back;
    IniFile written;
    written.parse(ini.text());
    loadSettings(written, back, n, FormatSettingsChecks());
    // A line break inside a value is written as a space.
    auto flat = [](std::string v) {
        for (char& c : v)
            if (c == '\n' || c == '\r')
                c = ' ';
        return v;
    };
    std::vector<std::string> ffList;
    for (const std::string& f : s.ffList)
        ffList.push_back(flat(f));
    if (back.casesymbols != flat(s.casesymbols) || back.initialPath != flat(s.initialPath) ||
        back.ffList != ffList || back.crv1FClr != s.crv1FClr || back.arCopyTag != s.arCopyTag)
        __builtin_trap();

    // A value written under a key made from the input reads back (line breaks as spaces).
    size_t cut = in.find('=');
    std::string key(in.substr(0, cut == std::string_view::npos ? 0 : cut));
    std::string value(cut == std::string_view::npos ? in : in.substr(cut + 1));
    bool usableKey = !key.empty() && key.find_first_of("=\r\n[;#") == std::string::npos &&
                     key.find_first_not_of(" \t\v\f") != std::string::npos && key.front() != ' ' &&
                     key.back() != ' ' && key.front() != '\t' && key.back() != '\t' &&
                     key.front() != '\v' && key.back() != '\v' && key.front() != '\f' &&
                     key.back() != '\f';
    if (usableKey) {
        IniFile w;
        w.writeString("S", key, value);
        IniFile r;
        r.parse(w.text());
        std::string expected = value;
        for (char& c : expected)
            if (c == '\n' || c == '\r')
                c = ' ';
        if (r.readString("S", key, "\x01missing") != expected)
            __builtin_trap();
    }
    return 0;
}
