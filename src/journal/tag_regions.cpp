// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/tag_regions.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "mpeg/mpeg_audio_info.h"
#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "tags/appended_tags.h"
#include "tags/id3v2_access.h"
#include "tags/id3v2_stacked.h"

namespace tavrin {

namespace {

constexpr size_t kHeadBytes = 64 * 1024;

std::string readBytes(int fd, uint64_t offset, uint64_t size, const std::string& path) {
    std::string out(size_t(size), '\0');
    if (ReadAt(fd, out.data(), out.size(), static_cast<long long>(offset), path) != out.size())
        throw FileError::endOfFile(path);
    return out;
}

uint64_t fnv1a(uint64_t h, const std::string& bytes) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

TagRegions readRegions(int fd, const std::string& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw FileError::fromErrno(errno, path);
    TagRegions r;
    r.fileSize = uint64_t(st.st_size);
    r.modified = st.st_mtim;

    // Before the audio: the leading tag, and whatever lies between it and the first frame.
    std::string head(size_t(std::min<uint64_t>(r.fileSize, kHeadBytes)), '\0');
    head.resize(ReadAt(fd, head.data(), head.size(), 0, path));
    const uint64_t tagSize = std::min(
        Id3v2TagSize(reinterpret_cast<const uint8_t*>(head.data()), head.size()), r.fileSize);
    auto readAt = [fd, &path](void* data, size_t n, long long off) {
        return ReadAt(fd, data, n, off, path);
    };
    // Tags stacked after the first one are bytes before the audio too.
    const uint64_t tagsEnd = FindStackedId3v2Tags(reinterpret_cast<const uint8_t*>(head.data()),
                                                  head.size(), tagSize, r.fileSize, readAt)
                                 .end;
    CMpegAudioInfo info;
    info.AnalyzeBytes(head, static_cast<long long>(r.fileSize), static_cast<long long>(tagsEnd),
                      readAt);
    uint64_t prefixSize = tagsEnd;
    if (info.headerPosition() > static_cast<long long>(tagsEnd))
        prefixSize = uint64_t(info.headerPosition());

    // After the audio.
    uint64_t suffixSize = ReadAppendedTags(fd, r.fileSize, path).size;
    if (prefixSize + suffixSize > r.fileSize) {
        // No audio between them (a file without frames): the leading tags alone are the prefix.
        prefixSize = tagsEnd;
        suffixSize = std::min(suffixSize, r.fileSize - prefixSize);
    }
    r.prefix = prefixSize <= head.size() ? head.substr(0, size_t(prefixSize))
                                         : readBytes(fd, 0, prefixSize, path);
    r.suffix = readBytes(fd, r.fileSize - suffixSize, suffixSize, path);
    return r;
}

} // namespace

uint64_t TagRegions::stateHash() const {
    uint64_t h = 14695981039346656037ULL;
    h = fnv1a(h, std::to_string(fileSize) + ":" + std::to_string(prefix.size()) + ":" +
                     std::to_string(suffix.size()) + ":");
    h = fnv1a(h, prefix);
    return fnv1a(h, suffix);
}

TagRegions ReadTagRegions(const std::string& path) {
    UniqueFd fd = UniqueFd::openRead(path);
    return readRegions(fd.get(), path);
}

bool RestoreTagRegions(const std::string& path, const std::string& prefix,
                       const std::string& suffix) {
    UniqueFd src = UniqueFd::openRead(path);
    const TagRegions now = readRegions(src.get(), path);
    if (now.prefix == prefix && now.suffix == suffix)
        return false;
    const uint64_t audioStart = now.prefix.size(), audioSize = now.audioSize();
    AtomicReplace(path, [&](int fd) {
        WriteAllAt(fd, prefix.data(), prefix.size(), 0, path);
        CopyBytes(src.get(), audioStart, fd, prefix.size(), audioSize, path);
        WriteAllAt(fd, suffix.data(), suffix.size(),
                   static_cast<long long>(prefix.size() + audioSize), path);
    });
    return true;
}

} // namespace tavrin
