// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/temp_file.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

#include "platform/file_error.h"
#include "platform/file_ops.h"

namespace tavrin {

namespace {

constexpr std::string_view kTempMark = ".tavrin-tmp-";
constexpr std::string_view kRecoveryMark = ".tavrin-recovery";
// Names longer than this are shortened (NAME_MAX is 255 bytes; the marks need 25 more).
constexpr size_t kLongName = 200;

// The name as it appears inside Tavrin's names: a long one is cut (never inside a UTF-8
// character) and gets a hash of the whole name, so that two long names stay apart.
std::string shortName(const std::string& name) {
    if (name.size() <= kLongName)
        return name;
    uint32_t hash = 2166136261u; // FNV-1a
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    size_t cut = kLongName - 9;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    char tail[10];
    std::snprintf(tail, sizeof tail, "~%08x", hash);
    return name.substr(0, cut) + tail;
}

bool endsWith(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

bool isMkstempSuffix(std::string_view s) {
    if (s.size() != 6)
        return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

} // namespace

void SyncFolder(const std::string& folder, const std::string& reportPath) {
    int err = reportPath.empty() ? 0 : InjectedFault("fsync", reportPath);
    int fd = err ? -1 : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && !err)
        err = errno;
    if (fd >= 0) {
        if (::fsync(fd) != 0 && errno != EINVAL) // some file systems cannot sync a folder
            err = errno;
        ::close(fd);
    }
    if (err && !reportPath.empty())
        throw FileError::fromErrno(err, reportPath);
}

std::string RecoveryName(const std::string& fileName) {
    return "." + shortName(fileName) + std::string(kRecoveryMark);
}

bool IsTempFileName(std::string_view name) {
    if (name.size() == 14 && name.substr(0, 8) == ".tavrin-")
        return isMkstempSuffix(name.substr(8));
    if (name.size() < 1 + 1 + kTempMark.size() + 6 || name[0] != '.')
        return false;
    std::string_view end = name.substr(name.size() - 6 - kTempMark.size());
    return end.substr(0, kTempMark.size()) == kTempMark &&
           isMkstempSuffix(end.substr(kTempMark.size()));
}

bool IsRecoveryFileName(std::string_view name) {
    return name.size() > 1 + kRecoveryMark.size() && name[0] == '.' &&
           endsWith(name, kRecoveryMark);
}

TempFile::TempFile(const std::string& folder, const std::string& forName,
                   const std::string& reportPath)
    : report_(reportPath) {
    if (int err = InjectedFault("mkstemp", reportPath))
        throw FileError::fromErrno(err, reportPath);
    std::string pattern = folder + "/." + shortName(forName) + std::string(kTempMark) + "XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    int fd = ::mkostemp(buf.data(), O_CLOEXEC);
    if (fd < 0)
        throw FileError::fromErrno(errno, reportPath);
    fd_ = fd;
    path_.assign(buf.data());
    // Held while the file is open: a folder tidy leaves a locked file alone. A file system
    // without locks only loses that protection.
    ::flock(fd_, LOCK_EX | LOCK_NB);
}

TempFile::~TempFile() {
    if (!kept_)
        ::unlink(path_.c_str()); // before the lock goes with the descriptor
    if (fd_ >= 0)
        ::close(fd_);
}

void TempFile::close() {
    int fd = fd_;
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
        throw FileError::fromErrno(errno, report_);
}

} // namespace tavrin
