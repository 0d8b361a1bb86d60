// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What each fuzz target does with one input, shared by the libFuzzer targets and the test
// that replays the inputs kept in fuzz/regressions/ (so a fixed crash stays fixed).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/folder_scan.h"
#include "mpeg/mpeg_audio_info.h"
#include "ops/find_replace.h"
#include "platform/file_error.h"
#include "platform/utf8_case.h"
#include "tags/appended_tags.h"
#include "tags/id3v1_file.h"
#include "tags/id3v2_access.h"

namespace tavrin::fuzz {

// The ID3v1 reader on the end of a file image.
inline void Id3v1(const uint8_t* data, size_t size) {
    Id3v1Fields f = CId3v1File::ParseTag(data, size);
    (void)f;
}

// The appended-tag reader on the end of a file image, as the scan calls it: first with a
// short tail, then with the bytes it asks for.
inline void Appended(const uint8_t* data, size_t size) {
    size_t needMore = 0;
    size_t first = size < 4096 ? size : 4096;
    AppendedTags t = ParseAppendedTags(data + size - first, first, size, &needMore);
    if (needMore > first && needMore <= size)
        t = ParseAppendedTags(data + size - needMore, needMore, size, nullptr);
    // A file image that is a tail of a larger file.
    t = ParseAppendedTags(data, size, static_cast<uint64_t>(size) + 1000000, &needMore);
    (void)t;
}

// The MPEG search: from the tag size the image declares, over the bytes in memory, and
// again with only a small head in memory and the rest read in blocks.
inline void Mpeg(const uint8_t* data, size_t size) {
    std::string_view image(reinterpret_cast<const char*>(data), size);
    long long start = static_cast<long long>(Id3v2TagSize(data, size));
    CMpegAudioInfo whole;
    whole.AnalyzeBytes(image, static_cast<long long>(size), start, {});
    MpegTexts a = whole.FormatTexts();
    // The record a catalogue keeps gives the same texts as the analysis.
    MpegTexts kept = CMpegAudioInfo(whole.Numbers()).FormatTexts();
    if (kept.fileSize != a.fileSize || kept.headerPosition != a.headerPosition ||
        kept.length != a.length || kept.version != a.version || kept.bitrate != a.bitrate ||
        kept.frames != a.frames || kept.frequency != a.frequency || kept.mode != a.mode ||
        kept.crc != a.crc || kept.copyright != a.copyright || kept.original != a.original ||
        kept.emphasis != a.emphasis || kept.invalid != a.invalid)
        __builtin_trap();
    CMpegAudioInfo blocks;
    size_t headSize = size < 64 ? size : 64;
    blocks.AnalyzeBytes(image.substr(0, headSize), static_cast<long long>(size), start,
                        [&](void* out, size_t n, long long off) -> size_t {
                            if (off < 0 || static_cast<size_t>(off) >= size)
                                return 0;
                            size_t m = n < size - off ? n : size - off;
                            std::memcpy(out, data + off, m);
                            return m;
                        });
    MpegTexts b = blocks.FormatTexts();
    if (a.headerPosition != b.headerPosition || a.frames != b.frames || a.bitrate != b.bitrate)
        __builtin_trap(); // the block reads must find what the whole image gives
}

// The ID3v2 read path: the in-memory parser, then the whole read of one file as the folder
// scan and a row refresh do it, on the image written to a file.
inline void Id3v2File(const uint8_t* data, size_t size) {
    Id3v2Fields f = ParseId3v2Fields(data, size, false);
    (void)f;
    static const std::string path = [] {
        const char* dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        return std::string(dir) + "/tavrin-fuzz-" + std::to_string(::getpid()) + ".mp3";
    }();
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    FileRef ref;
    FileState state;
    Id3v1Fields v1;
    Id3v2Fields v2;
    MpegFields mpeg;
    ReadTrackFile(path, ref, state, v1, v2, mpeg);
    try {
        Id3v2Fields refreshed = ReadId3v2Fields(path, false);
        (void)refreshed;
    } catch (const FileError&) {
    }
    std::remove(path.c_str());
}

// An ID3v2 tag built from fuzz bytes, so that most inputs reach the frames the lists show:
// byte 0 picks the version (2..4) and byte 1 the tag flags (unsynchronisation only); then each
// frame is a selector byte (the frame id among those read, or four raw id bytes; bit 7: two
// flag bytes follow; bit 6: a v2.4 size stored plain), a length byte and the data.
inline std::vector<uint8_t> Id3v2TagFromBytes(const uint8_t* data, size_t size) {
    static const char* const ids[][2] = {
        {"TIT2", "TT2"}, {"TPE1", "TP1"}, {"TPE2", "TP2"}, {"TPE3", "TP3"}, {"TCOM", "TCM"},
        {"TALB", "TAL"}, {"TDRC", "TYE"}, {"TYER", "TYE"}, {"TRCK", "TRK"}, {"TCON", "TCO"},
        {"COMM", "COM"}, {"USLT", "ULT"}, {"APIC", "PIC"}, {"TXXX", "TXX"}, {"TT2\0", "TT2"},
    };
    constexpr size_t kIds = sizeof ids / sizeof ids[0];
    size_t at = 0;
    auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    const int version = 2 + next() % 3;
    const uint8_t tagFlags = next() & 0x80;
    std::vector<uint8_t> body;
    while (at < size) {
        const uint8_t sel = next();
        const size_t pick = (sel & 0x3F) % (kIds + 1);
        std::string id;
        if (pick == kIds) {
            for (int i = 0; i < (version == 2 ? 3 : 4); ++i)
                id.push_back(static_cast<char>(next()));
        } else {
            id.assign(ids[pick][version == 2 ? 1 : 0], version == 2 ? 3 : 4);
        }
        const uint16_t flags = (sel & 0x80) && version > 2 ? uint16_t(next() << 8 | next()) : 0;
        const size_t want = next();
        const size_t n = want < size - at ? want : size - at;
        body.insert(body.end(), id.begin(), id.end());
        if (version == 2) {
            body.insert(body.end(), {0, 0, uint8_t(n)});
        } else if (version == 3 || (sel & 0x40)) {
            body.insert(body.end(), {0, 0, uint8_t(n >> 8), uint8_t(n)});
        } else {
            body.insert(body.end(), {0, 0, uint8_t((n >> 7) & 0x7F), uint8_t(n & 0x7F)});
        }
        if (version > 2)
            body.insert(body.end(), {uint8_t(flags >> 8), uint8_t(flags)});
        body.insert(body.end(), data + at, data + at + n);
        at += n;
    }
    body.resize(body.size() + 16, 0); // padding
    const size_t n = body.size();
    const uint8_t header[10] = {'I',
                                'D',
                                '3',
                                uint8_t(version),
                                0,
                                tagFlags,
                                uint8_t((n >> 21) & 0x7F),
                                uint8_t((n >> 14) & 0x7F),
                                uint8_t((n >> 7) & 0x7F),
                                uint8_t(n & 0x7F)};
    body.insert(body.begin(), header, header + 10);
    return body;
}

// Tavrin's own reading of the fields and TagLib's must agree, on the bytes as given and on a
// tag built from them.
inline bool Id3v2ReadersAgree(const uint8_t* data, size_t size) {
    auto same = [](const uint8_t* d, size_t n) {
        Id3v2Fields a = ParseId3v2Fields(d, n, false);
        Id3v2Fields b = ParseId3v2FieldsWithTagLib(d, n, false);
        return a.title == b.title && a.artist == b.artist && a.album == b.album &&
               a.year == b.year && a.comment == b.comment && a.track == b.track &&
               a.genre == b.genre && a.more == b.more && a.noLyrics == b.noLyrics &&
               a.noPicture == b.noPicture && a.noTag == b.noTag;
    };
    const std::vector<uint8_t> built = Id3v2TagFromBytes(data, size);
    return same(data, size) && same(built.data(), built.size());
}

inline void Id3v2Diff(const uint8_t* data, size_t size) {
    if (!Id3v2ReadersAgree(data, size))
        __builtin_trap();
}

namespace detail {

inline bool ValidUtf8(std::string_view s) {
    for (char32_t c : DecodeUtf8(s))
        if (c >= 0xDC80 && c <= 0xDCFF)
            return false;
    return true;
}

} // namespace detail

// Find and replace. The first byte chooses the mode (bit 0: a regular expression, bit 1:
// letter case counts), then come the find text, '\n', the replacement, '\n' and the text.
// Valid UTF-8 in gives valid UTF-8 out; a plain find gives what the same text quoted as a
// regular expression gives (the two fold letter case alike).
inline void Replace(const uint8_t* data, size_t size) {
    if (size == 0)
        return;
    const std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t a = in.find('\n');
    const size_t b = a == std::string_view::npos ? a : in.find('\n', a + 1);
    if (b == std::string_view::npos)
        return;
    const std::string find(in.substr(0, a)), with(in.substr(a + 1, b - a - 1));
    const std::string text(in.substr(b + 1));
    const ReplaceMode mode{.regex = (data[0] & 1) != 0, .caseSensitive = (data[0] & 2) != 0};
    std::string out;
    try {
        out = TextReplacer(find, with, mode).apply(text);
    } catch (const ReplaceError&) {
        return;
    }
    const bool valid = detail::ValidUtf8(text) && detail::ValidUtf8(with);
    if (valid && !detail::ValidUtf8(out))
        __builtin_trap();
    if (mode.regex || !valid || !detail::ValidUtf8(find) || find.find("\\E") != std::string::npos ||
        with.find_first_of("\\$") != std::string::npos)
        return;
    std::string quoted;
    try {
        quoted = TextReplacer("\\Q" + find + "\\E", with,
                              {.regex = true, .caseSensitive = mode.caseSensitive})
                     .apply(text);
    } catch (const ReplaceError&) {
        return; // too large a literal for the engine
    }
    if (quoted != out)
        __builtin_trap();
}

} // namespace tavrin::fuzz
