// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/file_kind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string_view>
#include <vector>

#include "mpeg/mpeg_audio_info.h"
#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "tags/container.h"
#include "tags/id3v2_frame_walk.h"

namespace tavrin {

const char* const kNotAnMp3File = "Not an MP3 file: no ID3v2 tag and no MPEG audio frame found";
const char* const kOtherAudioFile =
    "Not an MP3 file: it holds audio of another format (FLAC, Ogg, WAV, AIFF, MP4...)";

const char* NotMp3Reason(FileKind kind) {
    switch (kind) {
    case FileKind::mp3:
        return nullptr;
    case FileKind::notMp3:
        return kNotAnMp3File;
    case FileKind::otherAudio:
        return kOtherAudioFile;
    }
    return kNotAnMp3File;
}

namespace {

// Whether the bytes at `p` (`n` of them) start another audio container than an MPEG stream.
bool OtherContainerAt(const uint8_t* p, size_t n) {
    const ContentKind content = ContainerOfBytes(p, n);
    return content.known || content.otherAudio;
}

} // namespace

FileKind KindOfContent(long long fileSize, const uint8_t* head, size_t headSize,
                       const MpegFields& mpeg) {
    if (fileSize == 0)
        return FileKind::mp3;
    // What follows the ID3v2 tag (the start of the file when there is none), where the first
    // bytes reach that far.
    const uint64_t tag = Id3v2CompleteSize(head, headSize);
    if (tag < headSize && OtherContainerAt(head + tag, headSize - static_cast<size_t>(tag)))
        return FileKind::otherAudio;
    if (tag != 0 || mpeg.headerPosition >= 0)
        return FileKind::mp3;
    return FileKind::notMp3;
}

namespace {

// Reads with pread, retried on EINTR. These reads are not the file layer's fault-injection
// steps: the judgement only looks, and the steps of the writes it guards stay as they were.
size_t readAt(int fd, void* data, size_t size, long long offset, const std::string& path) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, static_cast<char*>(data) + got, size - got,
                                  static_cast<off_t>(offset + static_cast<long long>(got)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw FileError::fromErrno(errno, path);
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    return got;
}

void requireRegular(const struct stat& st, const std::string& path) {
    if (S_ISDIR(st.st_mode))
        throw FileError(causeInvalidFile, EISDIR, path);
    if (!S_ISREG(st.st_mode))
        throw FileError(causeInvalidFile, 0, path);
}

} // namespace

FileKind KindOfFile(const std::string& path) {
    if (int err = InjectedFault("open", path)) // the file layer's test seam sees every open
        throw FileError::fromErrno(err, path);
    const PathAt at(path);
    struct stat st {};
    if (::fstatat(at.dir(), at.name(), &st, 0) != 0)
        throw FileError::fromErrno(errno, path);
    requireRegular(st, path); // a FIFO or device is never opened
    int raw;
    do {
        raw = ::openat(at.dir(), at.name(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (raw < 0 && errno == EINTR);
    if (raw < 0)
        throw FileError::fromErrno(errno, path);
    UniqueFd fd(raw);
    if (::fstat(raw, &st) != 0)
        throw FileError::fromErrno(errno, path);
    requireRegular(st, path); // the name was replaced between the two looks
    const long long size = st.st_size;
    if (size == 0)
        return FileKind::mp3;
    // The tag header is in the first bytes; the search reads on from there only when needed.
    std::vector<char> head(static_cast<size_t>(std::min<long long>(size, 4096)));
    head.resize(readAt(raw, head.data(), head.size(), 0, path));
    MpegFields mpeg;
    const bool tag =
        Id3v2CompleteSize(reinterpret_cast<const uint8_t*>(head.data()), head.size()) != 0;
    if (!tag) {
        // The search the load makes (from the start: there is no tag to skip). A read error
        // ends it with no header found; it is the error that is reported, not the kind.
        int readError = 0;
        ByteReader reader = [&](void* data, size_t n, long long offset) {
            try {
                return readAt(raw, data, n, offset, path);
            } catch (const FileError& e) {
                readError = e.osErrno() != 0 ? e.osErrno() : EIO;
                throw;
            }
        };
        CMpegAudioInfo info;
        info.AnalyzeBytes(std::string_view(head.data(), head.size()), size, 0, reader);
        if (readError != 0)
            throw FileError::fromErrno(readError, path);
        mpeg = info.Numbers();
    }
    if (tag) {
        // What follows the tag: another container's signature makes the file of that kind.
        const uint64_t tagSize =
            Id3v2CompleteSize(reinterpret_cast<const uint8_t*>(head.data()), head.size());
        if (tagSize >= head.size() && static_cast<long long>(tagSize) < size) {
            head.resize(16);
            head.resize(
                readAt(raw, head.data(), head.size(), static_cast<long long>(tagSize), path));
            return OtherContainerAt(reinterpret_cast<const uint8_t*>(head.data()), head.size())
                       ? FileKind::otherAudio
                       : FileKind::mp3;
        }
    }
    return KindOfContent(size, reinterpret_cast<const uint8_t*>(head.data()), head.size(), mpeg);
}

namespace {

// The refusal of a change to a file whose name says another container than MP3: the reason
// the content gives (not written yet, or not what the name says).
std::string otherContainerRefusal(const std::string& path, ContainerKind named) {
    const PathAt at(path);
    struct stat st {};
    if (::fstatat(at.dir(), at.name(), &st, 0) != 0)
        throw FileError::fromErrno(errno, path);
    requireRegular(st, path);
    int raw;
    do {
        raw = ::openat(at.dir(), at.name(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (raw < 0 && errno == EINTR);
    if (raw < 0)
        throw FileError::fromErrno(errno, path);
    UniqueFd fd(raw);
    std::vector<uint8_t> head(4096);
    head.resize(readAt(raw, head.data(), head.size(), 0, path));
    uint64_t tag = Id3v2CompleteSize(head.data(), head.size());
    if (tag != 0) {
        head.resize(64);
        head.resize(readAt(raw, head.data(), head.size(), static_cast<long long>(tag), path));
    }
    ContentKind content = ContainerOfBytes(head.data(), head.size());
    if (content.known && NameFitsContent(path, named, content.kind))
        return NotWrittenYetReason(content.kind);
    fd = UniqueFd();
    if (!content.known && !content.otherAudio && st.st_size > 0 &&
        KindOfFile(path) == FileKind::mp3) {
        content.known = true; // an MP3 under another name, as the load says it
        content.kind = ContainerKind::mp3;
    }
    return MisnamedReason(named, content);
}

} // namespace

void CheckChangeable(const std::string& path) {
    if (ContainerKind named; ContainerOfName(path, named) && named != ContainerKind::mp3)
        throw FileError::refused(otherContainerRefusal(path, named), path);
    if (path.size() >= PATH_MAX)
        throw FileError::refused("The path is too long to change the file by name (" +
                                     std::to_string(path.size()) + " bytes; the system takes " +
                                     std::to_string(PATH_MAX - 1) + ")",
                                 path, ENAMETOOLONG);
    if (const char* reason = NotMp3Reason(KindOfFile(path)))
        throw FileError::refused(reason, path);
}

} // namespace tavrin
