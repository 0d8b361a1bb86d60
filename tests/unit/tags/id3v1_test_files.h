#pragma once
// Small helpers of the ID3v1 tests: a temporary folder, whole-file bytes, synthetic audio and
// trailers built byte by byte, and guards that put global settings back.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "platform/file_ops.h"

namespace tavrin::id3v1test {

using Bytes = std::vector<uint8_t>;

class ScratchDir {
  public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavrin-id3v1-XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string file(std::string_view name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

inline Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Audio-like bytes: a frame-sync word, then a pattern without zeros or "TAG".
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

// A 128-byte trailer: "TAG" then the raw field bytes as given (cut to the field, padded
// with zeros), byte 125 zero, track and genre.
struct RawTrailer {
    std::string title, artist, album, year, comment;
    int track = 0;
    int genre = 12;

    Bytes bytes() const {
        Bytes t(128, 0);
        std::memcpy(t.data(), "TAG", 3);
        auto put = [&](size_t offset, size_t size, const std::string& text) {
            std::memcpy(t.data() + offset, text.data(), std::min(size, text.size()));
        };
        put(3, 30, title);
        put(33, 30, artist);
        put(63, 30, album);
        put(93, 4, year);
        put(97, 28, comment);
        t[126] = static_cast<uint8_t>(track);
        t[127] = static_cast<uint8_t>(genre);
        return t;
    }
};

inline Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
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

// Installs a fault hook for the lifetime of the guard.
class FaultHookGuard {
  public:
    explicit FaultHookGuard(FaultHook hook) { SetFaultHook(std::move(hook)); }
    ~FaultHookGuard() { SetFaultHook(nullptr); }
    FaultHookGuard(const FaultHookGuard&) = delete;
    FaultHookGuard& operator=(const FaultHookGuard&) = delete;
};

} // namespace tavrin::id3v1test
