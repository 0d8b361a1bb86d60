// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/recovery.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "platform/temp_file.h"

namespace tavrin {

namespace {

constexpr char kMagic[17] = "TAVRIN-RECOVERY1";
constexpr size_t kFixedHeader = 16 + 8 + 8 + 4;
constexpr size_t kMaxName = 4096;

void putLittleEndian(std::vector<uint8_t>& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint64_t getLittleEndian(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

struct RecoveryHeader {
    uint64_t offset = 0;    // where the saved bytes belong in the file
    uint64_t oldLength = 0; // the file's length before the change
    std::string name;       // the file's name in the folder
    uint64_t payloadAt = 0; // where the saved bytes start in the copy
};

std::vector<uint8_t> headerBytes(uint64_t offset, uint64_t oldLength, const std::string& name) {
    std::vector<uint8_t> h(kMagic, kMagic + 16);
    putLittleEndian(h, offset, 8);
    putLittleEndian(h, oldLength, 8);
    putLittleEndian(h, name.size(), 4);
    h.insert(h.end(), name.begin(), name.end());
    return h;
}

// Reads and checks the header of an open recovery copy; a copy that is not one of ours, or
// not whole, fails with causeInvalidFile.
RecoveryHeader readHeader(int fd, const std::string& copyPath) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw FileError::fromErrno(errno, copyPath);
    uint8_t fixed[kFixedHeader];
    if (ReadAt(fd, fixed, sizeof fixed, 0, copyPath) != sizeof fixed ||
        std::memcmp(fixed, kMagic, 16) != 0)
        throw FileError(causeInvalidFile, 0, copyPath);
    RecoveryHeader h;
    h.offset = getLittleEndian(fixed + 16, 8);
    h.oldLength = getLittleEndian(fixed + 24, 8);
    const uint64_t nameSize = getLittleEndian(fixed + 32, 4);
    if (nameSize == 0 || nameSize > kMaxName || h.offset > h.oldLength)
        throw FileError(causeInvalidFile, 0, copyPath);
    h.name.resize(static_cast<size_t>(nameSize));
    if (ReadAt(fd, h.name.data(), h.name.size(), kFixedHeader, copyPath) != h.name.size())
        throw FileError(causeInvalidFile, 0, copyPath);
    h.payloadAt = kFixedHeader + nameSize;
    const bool plainName = h.name != "." && h.name != ".." &&
                           h.name.find('/') == std::string::npos &&
                           h.name.find('\0') == std::string::npos;
    if (!plainName || static_cast<uint64_t>(st.st_size) != h.payloadAt + h.oldLength - h.offset)
        throw FileError(causeInvalidFile, 0, copyPath);
    return h;
}

// Writes the saved bytes back into the file and gives it its old length, synced.
void putBack(int copyFd, const RecoveryHeader& h, int fileFd, const std::string& report) {
    CopyBytes(copyFd, h.payloadAt, fileFd, h.offset, h.oldLength - h.offset, report);
    TruncateFile(fileFd, h.oldLength, report);
    SyncToDisk(fileFd, report);
}

void removeCopy(const std::string& copyPath, const std::string& report) {
    int err = InjectedFault("unlink", copyPath);
    if (err == 0 && ::unlink(copyPath.c_str()) != 0)
        err = errno;
    if (err != 0)
        throw FileError::fromErrno(err, report);
}

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

// An entry of the folder `dirFd`, opened without following a link, when it is a regular file
// no other process holds locked; -1 otherwise.
int openUnlocked(int dirFd, const char* name) {
    int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st {}, now{};
    // The name must still be this file once it is locked (a writer removes its files locked).
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        ::fstatat(dirFd, name, &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_ino != st.st_ino ||
        now.st_dev != st.st_dev) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void restoreCopy(const std::string& folder, int dirFd, const std::string& copyName,
                 TidyReport& report) {
    UniqueFd copy(openUnlocked(dirFd, copyName.c_str()));
    if (!copy)
        return; // in use by a running write, gone, or not a regular file
    const std::string copyPath = folder + "/" + copyName;
    std::string target = copyPath;
    try {
        RecoveryHeader h = readHeader(copy.get(), copyPath);
        if (RecoveryName(h.name) != copyName)
            throw FileError(causeInvalidFile, 0, copyPath);
        target = folder + "/" + h.name;
        struct stat st {};
        if (::fstatat(dirFd, h.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            throw FileError::fromErrno(errno, target);
        if (!S_ISREG(st.st_mode))
            throw FileError(causeInvalidFile, 0, target);
        UniqueFd file = UniqueFd::openReadWrite(target);
        putBack(copy.get(), h, file.get(), target);
        removeCopy(copyPath, copyPath);
        SyncFolder(folder);
        report.restored.push_back(target);
    } catch (const FileError& e) {
        std::string why = e.cause() == causeFileNotFound ? "the file is missing"
                          : e.osErrno() != 0            ? OsErrorText(e.osErrno())
                                                        : FileCauseText(e.cause());
        report.failed.push_back(target + ": " + why + "; the recovery copy " + copyPath +
                                " was left as it is");
    }
}

} // namespace

void RewriteInPlace(const std::string& path, uint64_t offset,
                    const std::function<void(int fd)>& change, const std::string& reportPath) {
    const std::string& report = reportPath.empty() ? path : reportPath;
    UniqueFd file = UniqueFd::openReadWrite(path);
    struct stat st {};
    if (::fstat(file.get(), &st) != 0)
        throw FileError::fromErrno(errno, report);
    const std::string folder = ParentFolder(path), name = BaseName(path);
    RecoveryHeader h;
    h.oldLength = static_cast<uint64_t>(st.st_size);
    h.offset = std::min(offset, h.oldLength);
    h.name = name;
    const std::vector<uint8_t> header = headerBytes(h.offset, h.oldLength, name);
    h.payloadAt = header.size();

    // The copy is written under a temporary name and takes its own name only when whole.
    TempFile copy(folder, name, report);
    WriteAllAt(copy.fd(), header.data(), header.size(), 0, report);
    CopyBytes(file.get(), h.offset, copy.fd(), h.payloadAt, h.oldLength - h.offset, report);
    // Readable by whoever may read the file (its owner may be the one who puts it back).
    (void)::fchmod(copy.fd(), st.st_mode & 0666);
    SyncToDisk(copy.fd(), report);
    const std::string copyPath = folder + "/" + RecoveryName(name);
    MoveFileNoReplace(copy.path(), copyPath);
    copy.keep(copyPath);
    try {
        SyncFolder(folder, report);
    } catch (const FileError&) {
        ::unlink(copyPath.c_str());
        throw;
    }

    try {
        change(file.get());
        SyncToDisk(file.get(), report);
        removeCopy(copyPath, report);
    } catch (...) {
        try {
            putBack(copy.fd(), h, file.get(), report);
            removeCopy(copyPath, report);
        } catch (const FileError&) {
            // The copy stays beside the file: the next tidy of the folder puts it back.
        }
        throw;
    }
    SyncFolder(folder);
}

TidyReport TidyFolder(const std::string& folder) {
    TidyReport report;
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir)
        return report;
    const int dirFd = ::dirfd(dir.get());
    std::vector<std::string> temps, copies;
    while (const struct dirent* e = ::readdir(dir.get())) {
        if (e->d_type != DT_REG && e->d_type != DT_UNKNOWN)
            continue;
        if (IsTempFileName(e->d_name))
            temps.emplace_back(e->d_name);
        else if (IsRecoveryFileName(e->d_name))
            copies.emplace_back(e->d_name);
    }
    for (const std::string& name : temps) {
        UniqueFd temp(openUnlocked(dirFd, name.c_str()));
        if (temp && ::unlinkat(dirFd, name.c_str(), 0) == 0)
            ++report.removedTemporaryFiles;
    }
    std::sort(copies.begin(), copies.end());
    for (const std::string& name : copies)
        restoreCopy(folder, dirFd, name, report);
    if (report.removedTemporaryFiles > 0)
        SyncFolder(folder);
    return report;
}

std::vector<std::string> TidyNotices(const TidyReport& report) {
    std::vector<std::string> lines;
    for (const std::string& path : report.restored)
        lines.push_back("Restored " + path +
                        " from its recovery copy: a write to it had been interrupted");
    for (const std::string& text : report.failed)
        lines.push_back("Could not restore " + text);
    return lines;
}

} // namespace tavrin
