// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Byte buffers of the test fixtures.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::test {

using Bytes = std::vector<uint8_t>;

inline Bytes ToBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}
inline std::string ToString(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// a + b
inline Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace tavrin::test
