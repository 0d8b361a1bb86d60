// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/tag_cutting.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "tags/appended_tags.h"

namespace tavrin {

namespace {

uint64_t FileSizeOf(int fd, const std::string& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw FileError::fromErrno(errno, path);
    return static_cast<uint64_t>(st.st_size);
}

} // namespace

// ---- Cutting the leading bytes --------------------------------------------------------------

bool StripLeadingBytes(const std::string& path, uint64_t count) {
    if (count == 0 || !HasMp3Extension(path))
        return false;
    MakeWritable(path);
    UniqueFd fd = UniqueFd::openRead(path);
    const uint64_t fileSize = FileSizeOf(fd.get(), path);
    if (count > fileSize)
        return false; // a position beyond the end is not where the audio starts
    AtomicReplace(path,
                  [&](int out) { CopyBytes(fd.get(), count, out, 0, fileSize - count, path); });
    return true;
}

// ---- Cutting the tags after the audio -------------------------------------------------------

bool RemoveNonId3Tags(const std::string& path) {
    if (!HasMp3Extension(path))
        return false;
    MakeWritable(path);
    std::vector<uint8_t> kept; // the ID3 tags after the audio, in their order
    UniqueFd fd = UniqueFd::openRead(path);
    const uint64_t length = FileSizeOf(fd.get(), path);
    const AppendedTags tags = ReadAppendedTags(fd.get(), length, path);
    const uint64_t audioEnd = length - tags.size;
    bool other = false;
    for (const AppendedPart& part : tags.parts) {
        if (part.kind != AppendedKind::id3v1 && part.kind != AppendedKind::id3v2) {
            other = true;
            continue;
        }
        const size_t at = kept.size();
        kept.resize(at + static_cast<size_t>(part.size));
        if (ReadAt(fd.get(), kept.data() + at, static_cast<size_t>(part.size),
                   static_cast<long long>(part.offset), path) != part.size)
            throw FileError::endOfFile(path);
    }
    if (!other)
        return true; // nothing but ID3 tags after the audio
    // A new file with the audio and the kept tags replaces the old one in one step (a file
    // with hard links is rewritten in place under a recovery copy): a failure or a crash at
    // any step leaves the old file or the new one.
    AtomicReplace(path, [&](int out) {
        CopyBytes(fd.get(), 0, out, 0, audioEnd, path);
        WriteAllAt(out, kept.data(), kept.size(), static_cast<long long>(audioEnd), path);
    });
    return true;
}

} // namespace tavrin
