// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_ops.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <strings.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "platform/file_error.h"
#include "platform/recovery.h"
#include "platform/temp_file.h"

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace tavrin {

// ---------------------------------------------------------------------------------------------
// Fault seam

namespace {

std::atomic<bool> g_hookSet{false};

FaultHook& hookSlot() {
    static FaultHook hook;
    return hook;
}

// Throws the injected failure of `step`, if any.
void checkFault(std::string_view step, const std::string& path) {
    if (int err = InjectedFault(step, path))
        throw FileError::fromErrno(err, path);
}

} // namespace

void SetFaultHook(FaultHook hook) {
    hookSlot() = std::move(hook);
    g_hookSet.store(static_cast<bool>(hookSlot()), std::memory_order_release);
}

int InjectedFault(std::string_view step, const std::string& path) {
    if (!g_hookSet.load(std::memory_order_acquire))
        return 0;
    return hookSlot()(step, path);
}

bool FaultHookSet() {
    return g_hookSet.load(std::memory_order_acquire);
}

// ---------------------------------------------------------------------------------------------
// Names and attributes

bool HasMp3Extension(std::string_view path) {
    if (path.size() < 4)
        return false;
    std::string_view ext = path.substr(path.size() - 4);
    return ext[0] == '.' && (ext[1] == 'm' || ext[1] == 'M') && (ext[2] == 'p' || ext[2] == 'P') &&
           ext[3] == '3';
}

void MakeWritable(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw FileError::fromErrno(errno, path);
    if (st.st_mode & S_IWUSR)
        return;
    checkFault("chmod", path);
    if (::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0)
        throw FileError::fromErrno(errno, path);
}

KeepWriteProtection::KeepWriteProtection(const std::string& path) : path_(path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR)) {
        mode_ = st.st_mode & 07777;
        readOnly_ = true;
    }
}

KeepWriteProtection::~KeepWriteProtection() {
    if (!readOnly_)
        return;
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0 && (st.st_mode & 07777) == (mode_ | S_IWUSR))
        ::chmod(path_.c_str(), mode_);
}

void KeepWriteProtection::restore(const std::string& path) {
    if (!readOnly_)
        return;
    readOnly_ = false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw FileError::fromErrno(errno, path);
    // Anything more than the write permission MakeWritable gave was someone else's choice.
    if ((st.st_mode & 07777) != (mode_ | S_IWUSR))
        return;
    checkFault("chmod", path);
    if (::chmod(path.c_str(), mode_) != 0)
        throw FileError::fromErrno(errno, path);
}

FileTimes GetFileTimes(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw FileError::fromErrno(errno, path);
    FileTimes t;
    t.modified = st.st_mtim;
    return t;
}

void SetFileTimes(const std::string& path, const FileTimes& times) {
    checkFault("utimens", path);
    timespec ts[2];
    ts[0].tv_sec = 0;
    ts[0].tv_nsec = UTIME_OMIT; // the access time stays as the system keeps it
    ts[1] = times.modified;
    if (::utimensat(AT_FDCWD, path.c_str(), ts, 0) != 0)
        throw FileError::fromErrno(errno, path);
}

// ---------------------------------------------------------------------------------------------
// Reading and writing

void WriteAllAt(int fd, const void* data, size_t size, long long offset, const std::string& path) {
    checkFault("write", path);
    if (offset < 0)
        throw FileError(causeBadSeek, 0, path);
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::pwrite(fd, p, size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw FileError::fromErrno(errno, path);
        }
        if (n == 0)
            throw FileError::fromErrno(ENOSPC, path);
        p += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
}

size_t ReadAt(int fd, void* data, size_t size, long long offset, const std::string& path) {
    checkFault("read", path);
    if (offset < 0)
        throw FileError(causeBadSeek, 0, path);
    char* p = static_cast<char*>(data);
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(fd, p + done, size - done, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw FileError::fromErrno(errno, path, errno == EINVAL);
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
        offset += n;
    }
    return done;
}

void CopyBytes(int from, uint64_t fromOffset, int to, uint64_t toOffset, uint64_t count,
               const std::string& path) {
    std::vector<char> buf(static_cast<size_t>(std::min<uint64_t>(count, 1 << 20)));
    while (count > 0) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(buf.size(), count));
        if (ReadAt(from, buf.data(), want, static_cast<long long>(fromOffset), path) != want)
            throw FileError::endOfFile(path);
        WriteAllAt(to, buf.data(), want, static_cast<long long>(toOffset), path);
        fromOffset += want;
        toOffset += want;
        count -= want;
    }
}

void SyncToDisk(int fd, const std::string& path) {
    checkFault("fsync", path);
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            throw FileError::fromErrno(errno, path);
    }
}

void TruncateFile(int fd, uint64_t size, const std::string& path) {
    checkFault("truncate", path);
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0)
        throw FileError::fromErrno(errno, path);
}

// ---------------------------------------------------------------------------------------------
// UniqueFd

UniqueFd& UniqueFd::operator=(UniqueFd&& o) noexcept {
    if (this != &o) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = o.release();
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    if (fd_ >= 0)
        ::close(fd_);
}

PathAt::PathAt(const std::string& path) : name_(path.c_str()) {
    size_t pos = 0;
    while (path.size() - pos >= PATH_MAX) {
        // The longest leading part shorter than PATH_MAX that ends before a slash.
        const size_t cut = path.rfind('/', pos + PATH_MAX - 1);
        if (cut == std::string::npos || cut <= pos)
            throw FileError::fromErrno(ENAMETOOLONG, path); // one name longer than any allowed
        const std::string part = path.substr(pos, cut - pos);
        int fd;
        do {
            fd = ::openat(dir(), part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0)
            throw FileError::fromErrno(errno, path);
        dir_ = UniqueFd(fd);
        pos = cut + 1;
        while (pos < path.size() && path[pos] == '/')
            ++pos;
    }
    name_ = path.c_str() + pos;
}

int PathAt::dir() const {
    return dir_ ? dir_.get() : AT_FDCWD;
}

namespace {

// Refuses what is not a regular file: a directory with EISDIR, a FIFO, socket or device with
// causeInvalidFile alone.
void requireRegular(const struct stat& st, const std::string& path) {
    if (S_ISDIR(st.st_mode))
        throw FileError(causeInvalidFile, EISDIR, path);
    if (!S_ISREG(st.st_mode))
        throw FileError(causeInvalidFile, 0, path);
}

UniqueFd openRegular(const std::string& path, int access) {
    checkFault("open", path);
    const PathAt at(path);
    // Look before opening, so that a device or FIFO is never opened at all.
    struct stat st {};
    if (::fstatat(at.dir(), at.name(), &st, 0) != 0)
        throw FileError::fromErrno(errno, path);
    requireRegular(st, path);
    int fd;
    do {
        fd = ::openat(at.dir(), at.name(), access | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw FileError::fromErrno(errno, path);
    UniqueFd file(fd);
    // The name may have been replaced between stat and open: check what was opened.
    if (::fstat(fd, &st) != 0)
        throw FileError::fromErrno(errno, path);
    requireRegular(st, path);
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0)
        throw FileError::fromErrno(errno, path);
    return file;
}

} // namespace

UniqueFd UniqueFd::openRead(const std::string& path) {
    return openRegular(path, O_RDONLY);
}

UniqueFd UniqueFd::openReadWrite(const std::string& path) {
    return openRegular(path, O_RDWR);
}

// ---------------------------------------------------------------------------------------------
// Replacing and moving

namespace {

// Gives a new file the owner and group of the file `st` describes. False when that is not
// permitted (an ordinary user keeps neither another user's ownership nor a group that is not
// one of theirs).
bool keepOwner(int fd, const struct stat& st, const std::string& path) {
    struct stat now {};
    if (::fstat(fd, &now) == 0 && now.st_uid == st.st_uid && now.st_gid == st.st_gid)
        return true;
    if (InjectedFault("chown", path) != 0)
        return false;
    return ::fchown(fd, st.st_uid, st.st_gid) == 0;
}

// The names of a file's extended attributes (empty where the file system keeps none).
std::vector<std::string> attributeNames(const std::string& file, int fd, const std::string& path) {
    for (;;) {
        ssize_t size =
            fd >= 0 ? ::flistxattr(fd, nullptr, 0) : ::listxattr(file.c_str(), nullptr, 0);
        if (size < 0) {
            if (errno == ENOTSUP || errno == EOPNOTSUPP)
                return {};
            throw FileError::fromErrno(errno, path);
        }
        std::vector<char> buf(static_cast<size_t>(size));
        ssize_t got = fd >= 0 ? ::flistxattr(fd, buf.data(), buf.size())
                              : ::listxattr(file.c_str(), buf.data(), buf.size());
        if (got < 0 && errno == ERANGE)
            continue; // grew meanwhile
        if (got < 0)
            throw FileError::fromErrno(errno, path);
        std::vector<std::string> names;
        for (size_t i = 0; i < static_cast<size_t>(got);) {
            names.emplace_back(buf.data() + i);
            i += names.back().size() + 1;
        }
        return names;
    }
}

// One attribute's value; false when the file does not have it.
bool attributeValue(const std::string& file, int fd, const std::string& name, std::string& value,
                    const std::string& path) {
    for (;;) {
        ssize_t size = fd >= 0 ? ::fgetxattr(fd, name.c_str(), nullptr, 0)
                               : ::getxattr(file.c_str(), name.c_str(), nullptr, 0);
        if (size < 0 && (errno == ENODATA || errno == ENOTSUP || errno == EOPNOTSUPP))
            return false;
        if (size < 0)
            throw FileError::fromErrno(errno, path);
        value.resize(static_cast<size_t>(size));
        ssize_t got = fd >= 0 ? ::fgetxattr(fd, name.c_str(), value.data(), value.size())
                              : ::getxattr(file.c_str(), name.c_str(), value.data(), value.size());
        if (got < 0 && errno == ERANGE)
            continue;
        if (got < 0)
            throw FileError::fromErrno(errno, path);
        value.resize(static_cast<size_t>(got));
        return true;
    }
}

// Gives the new file `fd` the extended attributes of `from` (user attributes, the POSIX ACL,
// whatever the user may set) and takes away the user attributes and ACL it got that `from`
// lacks (a folder's default ACL). False when one could not be set or taken away.
bool copyAttributes(const std::string& from, int fd, const std::string& path) {
    const std::vector<std::string> names = attributeNames(from, -1, path);
    std::string value, have;
    for (const std::string& name : names) {
        if (!attributeValue(from, -1, name, value, path))
            continue;
        if (attributeValue({}, fd, name, have, path) && have == value)
            continue; // given by the system already (a security label)
        if (InjectedFault("xattr", path) != 0 ||
            ::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0)
            return false;
    }
    for (const std::string& name : attributeNames({}, fd, path)) {
        const bool ours = name.rfind("user.", 0) == 0 || name == "system.posix_acl_access";
        if (ours && std::find(names.begin(), names.end(), name) == names.end() &&
            ::fremovexattr(fd, name.c_str()) != 0)
            return false;
    }
    return true;
}

// Gives a new file the mode of the file it stands for. A file system that keeps no modes (FAT
// on a music player) refuses with EPERM or EOPNOTSUPP: every file there has the mount's mode, so
// that is no failure.
void setMode(int fd, mode_t mode, const std::string& path) {
    int err = InjectedFault("chmod", path);
    if (err == 0 && ::fchmod(fd, mode) != 0)
        err = errno;
    if (err == 0 || err == EPERM || err == ENOTSUP || err == EOPNOTSUPP)
        return;
    throw FileError::fromErrno(err, path);
}

mode_t currentUmask() {
    mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// rename without ever replacing an existing file; returns 0 or the errno of the failure.
int renameNoReplace(const std::string& from, const std::string& to) {
    if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) ==
        0)
        return 0;
    int err = errno;
    if (err != ENOSYS && err != EINVAL)
        return err;
    // The file system does not offer the no-replace flag: a hard link fails when the target
    // exists, then the old name goes.
    if (::link(from.c_str(), to.c_str()) == 0) {
        if (::unlink(from.c_str()) != 0) {
            err = errno;
            ::unlink(to.c_str());
            return err;
        }
        return 0;
    }
    err = errno;
    if (err != EPERM && err != ENOTSUP && err != EOPNOTSUPP && err != EMLINK && err != ENOSYS)
        return err;
    // No hard links either: look, then rename.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    if (::rename(from.c_str(), to.c_str()) != 0)
        return errno;
    return 0;
}

bool equalIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && ::strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// Copies `from` into a new file `to` on another file system, then removes `from`.
void moveAcrossFileSystems(const std::string& from, const std::string& to) {
    UniqueFd src = UniqueFd::openRead(from);
    struct stat st {};
    if (::fstat(src.get(), &st) != 0)
        throw FileError::fromErrno(errno, from);

    TempFile tmp(ParentFolder(to), BaseName(to), to);
    checkFault("copy", from);
    CopyBytes(src.get(), 0, tmp.fd(), 0, static_cast<uint64_t>(st.st_size), from);
    // Owner first: a change of owner may clear the set-id bits the mode then restores. Not
    // permitted for an ordinary user when the source belongs to someone else: the copy then
    // belongs to the user who moves it. Extended attributes the other file system cannot hold
    // are left behind.
    keepOwner(tmp.fd(), st, to);
    copyAttributes(from, tmp.fd(), to);
    setMode(tmp.fd(), st.st_mode & 07777, to);
    checkFault("utimens", to);
    timespec ts[2] = {st.st_atim, st.st_mtim};
    if (::futimens(tmp.fd(), ts) != 0)
        throw FileError::fromErrno(errno, to);
    SyncToDisk(tmp.fd(), to);

    checkFault("rename", to);
    if (int err = renameNoReplace(tmp.path(), to))
        throw FileError::fromErrno(err, to);
    tmp.keep(to);
    SyncFolder(ParentFolder(to));
    tmp.close();

    // The copy is complete and durable; only now does the source go. When it cannot, the copy
    // goes instead, so that the file exists exactly once.
    int err = InjectedFault("unlink", from);
    if (err == 0 && ::unlink(from.c_str()) != 0)
        err = errno;
    if (err != 0) {
        ::unlink(to.c_str());
        throw FileError::fromErrno(err, from);
    }
}

} // namespace

void MoveFileNoReplace(const std::string& from, const std::string& to) {
    checkFault("rename", from);
    // A new name that differs only in letter case names the same file on a case-insensitive
    // file system (it "exists"): that is a plain rename of the file itself.
    if (equalIgnoringCase(from, to)) {
        struct stat a {
        }, b{};
        if (::stat(from.c_str(), &a) == 0 && ::stat(to.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
            a.st_ino == b.st_ino) {
            if (::rename(from.c_str(), to.c_str()) != 0)
                throw FileError::fromErrno(errno, from);
            return;
        }
    }
    int err = renameNoReplace(from, to);
    if (err == 0)
        return;
    if (err != EXDEV)
        throw FileError::fromErrno(err, err == EEXIST ? to : from);
    moveAcrossFileSystems(from, to);
}

void AtomicReplace(const std::string& target, const std::function<void(int fd)>& write) {
    // Replace the file a symbolic link points to, not the link.
    std::string real = target;
    struct stat lst {};
    if (::lstat(target.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        char* resolved = ::realpath(target.c_str(), nullptr);
        if (resolved) {
            real = resolved;
            std::free(resolved);
        } else if (errno != ENOENT) {
            throw FileError::fromErrno(errno, target);
        }
    }
    struct stat st {};
    bool exists = ::stat(real.c_str(), &st) == 0;
    if (!exists && errno != ENOENT)
        throw FileError::fromErrno(errno, target);
    if (exists)
        requireRegular(st, target);

    TempFile tmp(ParentFolder(real), BaseName(real), target);
    // A new file cannot keep the other names of a file with hard links, nor an owner, group
    // or extended attribute the user may not give: such a file is rewritten in place.
    const bool inPlace = exists && (st.st_nlink > 1 || !keepOwner(tmp.fd(), st, target) ||
                                    !copyAttributes(real, tmp.fd(), target));
    write(tmp.fd());
    if (inPlace) {
        struct stat written {};
        if (::fstat(tmp.fd(), &written) != 0)
            throw FileError::fromErrno(errno, target);
        RewriteInPlace(real, tmp.fd(), static_cast<uint64_t>(written.st_size), target);
        return;
    }
    mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~currentUmask());
    setMode(tmp.fd(), mode, target);
    SyncToDisk(tmp.fd(), target);
    checkFault("rename", target);
    if (::rename(tmp.path().c_str(), real.c_str()) != 0)
        throw FileError::fromErrno(errno, target);
    tmp.keep(real);
    SyncFolder(ParentFolder(real));
    tmp.close();
}

} // namespace tavrin
