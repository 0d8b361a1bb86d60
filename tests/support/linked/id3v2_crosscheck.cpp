// SPDX-License-Identifier: GPL-3.0-or-later
// Compiled into every test program (not into the support library, so it is never left out by
// the linker): every ID3v2 tag a test reads, in the test program and in the tavrin-cli it runs,
// is read both by Tavrin's own decoder and by TagLib, and a difference stops the program.
#include <cstdlib>

namespace {
const int kCrossCheck = ::setenv("TAVRIN_ID3V2_CROSSCHECK", "1", 0);
} // namespace
