// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/id3v2_stacked.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "tags/id3v2_access.h"
#include "tags/id3v2_frame_walk.h"

namespace tavrin {

namespace {

constexpr int kMaxCounted = 255;

uint64_t fileSizeOf(int fd, const std::string& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw FileError::fromErrno(errno, path);
    return static_cast<uint64_t>(st.st_size);
}

// `n` bytes of the file at `at`: from `head` when it holds them, else read.
const uint8_t* bytesAt(const uint8_t* head, size_t headSize, uint64_t at, size_t n,
                       const StackedTagReader& read, std::vector<uint8_t>& buffer, size_t& got) {
    if (at + n <= headSize) {
        got = n;
        return head + at;
    }
    buffer.resize(n);
    got = read(buffer.data(), n, static_cast<long long>(at));
    return buffer.data();
}

} // namespace

StackedId3v2Tags FindStackedId3v2Tags(const uint8_t* head, size_t headSize, uint64_t firstEnd,
                                      uint64_t fileSize, const StackedTagReader& read) {
    StackedId3v2Tags stacked;
    stacked.end = firstEnd;
    if (firstEnd == 0)
        return stacked;
    std::vector<uint8_t> buffer;
    while (stacked.count < kMaxCounted && stacked.end + 10 <= fileSize) {
        size_t got = 0;
        const uint8_t* header = bytesAt(head, headSize, stacked.end, 10, read, buffer, got);
        // The usual file: no "ID3" where the first tag ends.
        if (got < 10 || header[0] != 'I' || header[1] != 'D' || header[2] != '3')
            break;
        // Taken before the next bytesAt call, which may reallocate the buffer that `header` points
        // into.
        const uint64_t needs = Id3v2TagSizeNeeds(header, got);
        if (needs == 0)
            break;
        // A header can declare more than the file holds, so the request stops at the end of the
        // file.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(needs, fileSize - stacked.end));
        const uint8_t* tag = bytesAt(head, headSize, stacked.end, want, read, buffer, got);
        const uint64_t extent = Id3v2TagSize(tag, got);
        // A zero extent would leave the position where it is and count the same tag again. With
        // the end at 1000 and an extent of 500, the end becomes 1500 and the count 1.
        if (extent == 0 || stacked.end + extent > fileSize)
            break;
        stacked.end += extent;
        ++stacked.count;
    }
    return stacked;
}

namespace {

// The stacked tags of an open file, and where its first tag ends.
StackedId3v2Tags stackedIn(int fd, uint64_t fileSize, const std::string& path, uint64_t& firstEnd) {
    firstEnd = 0;
    std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(fileSize, 10)));
    head.resize(ReadAt(fd, head.data(), head.size(), 0, path));
    const uint64_t needs = Id3v2TagSizeNeeds(head.data(), head.size());
    if (needs == 0)
        return {};
    head.resize(static_cast<size_t>(std::min<uint64_t>(needs, fileSize)));
    head.resize(ReadAt(fd, head.data(), head.size(), 0, path));
    firstEnd = std::min(Id3v2TagSize(head.data(), head.size()), fileSize);
    return FindStackedId3v2Tags(head.data(), head.size(), firstEnd, fileSize,
                                [fd, &path](void* data, size_t n, long long offset) {
                                    return ReadAt(fd, data, n, offset, path);
                                });
}

} // namespace

StackedId3v2Tags FindStackedId3v2Tags(const std::string& path) {
    UniqueFd fd = UniqueFd::openRead(path);
    uint64_t firstEnd = 0;
    return stackedIn(fd.get(), fileSizeOf(fd.get(), path), path, firstEnd);
}

bool RemoveStackedId3v2Tags(const std::string& path) {
    if (!HasMp3Extension(path))
        return false;
    UniqueFd fd = UniqueFd::openRead(path);
    const uint64_t fileSize = fileSizeOf(fd.get(), path);
    uint64_t firstEnd = 0;
    const StackedId3v2Tags stacked = stackedIn(fd.get(), fileSize, path, firstEnd);
    if (stacked.count == 0)
        return false;
    // With a first tag of 1000 bytes, stacked tags up to 1500 and a file of 9000, bytes 0 to 999
    // stay in place and the 7500 from 1500 on land at 1000, giving 8500. The source descriptor
    // stays open while the copy runs.
    AtomicReplace(path, [&](int out) {
        CopyBytes(fd.get(), 0, out, 0, firstEnd, path);
        CopyBytes(fd.get(), stacked.end, out, firstEnd, fileSize - stacked.end, path);
    });
    return true;
}

} // namespace tavrin
