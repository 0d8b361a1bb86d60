// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: case correction with the default rules and with rules taken from the
// input, and the UTF-8 letter case helpers. Valid UTF-8 in must give valid UTF-8 out; bytes
// that are not UTF-8 must survive a change of case unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ops/case_corrector.h"
#include "platform/utf8_case.h"

namespace {

bool validUtf8(std::string_view s) {
    for (char32_t c : tavrin::DecodeUtf8(s))
        if (c >= 0xDC80 && c <= 0xDCFF)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tavrin;
    std::string_view in(reinterpret_cast<const char*>(data), size);
    static const CCaseCorrector defaults;
    std::string out = defaults.CorrectCase(std::string(in));
    if (validUtf8(in) && !validUtf8(out))
        __builtin_trap();
    if (!in.empty() && out.find('_') != std::string::npos)
        __builtin_trap();

    // Rules from the input: four parts separated by '\n', then the text.
    std::string parts[5];
    size_t k = 0;
    for (char c : in) {
        if (c == '\n' && k < 4)
            ++k;
        else
            parts[k] += c;
    }
    CCaseCorrector edited(parts[0], parts[1], parts[2], parts[3]);
    (void)edited.CorrectCase(parts[4]);

    if (EncodeUtf8(DecodeUtf8(in)) != in)
        __builtin_trap();
    std::string up = Utf8Upper(in);
    if (validUtf8(in) != validUtf8(up))
        __builtin_trap();
    (void)Utf8Lower(up);
    return 0;
}
