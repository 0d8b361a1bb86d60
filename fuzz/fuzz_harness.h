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

#include "catalogue/folder_scan.h"
#include "mpeg/mpeg_audio_info.h"
#include "platform/file_error.h"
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
    MpegFields a = whole.FormatFields();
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
    MpegFields b = blocks.FormatFields();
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

} // namespace tavrin::fuzz
