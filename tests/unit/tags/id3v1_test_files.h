// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers of the ID3v1 tests beside tests/support: audio-like bytes whose every byte is
// non-zero (so a stray write of zeros shows), and a guard that puts the code page back.
#include <cstdint>
#include <string>

#include "platform/codepage.h"
#include "support/bytes.h"

namespace tavrin::test {

// A frame-sync word, then a pattern without zeros or "TAG".
inline Bytes Audio(size_t size) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = static_cast<uint8_t>(0x80 + (i * 7) % 0x70);
    if (size >= 2) {
        b[0] = 0xFF;
        b[1] = 0xFB;
    }
    return b;
}

// Puts the ID3v1 code page back when a test changed it.
class CodePageGuard {
  public:
    CodePageGuard() : saved_(Id3v1CodePage()) {}
    ~CodePageGuard() { SetId3v1CodePage(saved_); }
    CodePageGuard(const CodePageGuard&) = delete;
    CodePageGuard& operator=(const CodePageGuard&) = delete;

  private:
    std::string saved_;
};

} // namespace tavrin::test
