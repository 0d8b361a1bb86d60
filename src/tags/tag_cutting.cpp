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
    AtomicReplace(path, [&](int out) { CopyBytes(fd.get(), count, out, 0, fileSize - count, path); });
    return true;
}

// ---- Cutting the tags after the audio -------------------------------------------------------

bool RemoveNonId3Tags(const std::string& path) {
    if (!HasMp3Extension(path))
        return false;
    MakeWritable(path);
    UniqueFd fd = UniqueFd::openReadWrite(path);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        throw FileError::fromErrno(errno, path);
    const uint64_t length = static_cast<uint64_t>(st.st_size);
    AppendedTags tags = ReadAppendedTags(fd.get(), length, path);
    const uint64_t trailer = tags.id3v1 ? 128 : 0;
    if (tags.size <= trailer)
        return true; // nothing but (perhaps) the trailer after the audio

    auto sync = [&] {
        if (int err = InjectedFault("fsync", path))
            throw FileError::fromErrno(err, path);
        if (::fsync(fd.get()) != 0)
            throw FileError::fromErrno(errno, path);
    };
    const uint64_t audioEnd = length - tags.size;
    if (tags.id3v1 && tags.size - trailer < trailer) {
        // The trailer's new place overlaps its old one: write the shorter file beside it and
        // let it replace the old one in one step.
        AtomicReplace(path, [&](int out) {
            CopyBytes(fd.get(), 0, out, 0, audioEnd, path);
            CopyBytes(fd.get(), length - 128, out, audioEnd, 128, path);
        });
        return true;
    }
    if (tags.id3v1) {
        // The trailer goes to its new place first: a crash before the cut leaves it twice,
        // never lost.
        uint8_t kept[128];
        if (ReadAt(fd.get(), kept, 128, static_cast<long long>(length - 128), path) != 128)
            throw FileError::endOfFile(path);
        WriteAllAt(fd.get(), kept, 128, static_cast<long long>(audioEnd), path);
        sync();
    }
    if (int err = InjectedFault("truncate", path))
        throw FileError::fromErrno(err, path);
    if (::ftruncate(fd.get(), static_cast<off_t>(audioEnd + trailer)) != 0)
        throw FileError::fromErrno(errno, path);
    sync();
    return true;
}

} // namespace tavrin
