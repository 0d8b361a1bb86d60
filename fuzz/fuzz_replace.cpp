// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: see fuzz_harness.h.
#include "fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tavrin::fuzz::Replace(data, size);
    return 0;
}
