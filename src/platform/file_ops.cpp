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
#include <unistd.h>
#include <vector>

#include "platform/file_error.h"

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
    // Look before opening, so that a device or FIFO is never opened at all.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw FileError::fromErrno(errno, path);
    requireRegular(st, path);
    int fd;
    do {
        fd = ::open(path.c_str(), access | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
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

std::string parentFolder(const std::string& path) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// Makes a rename in `folder` durable. Best effort: the rename itself has already happened, so a
// failure here does not undo or fail the operation.
void syncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

void fsyncChecked(int fd, const std::string& path) {
    checkFault("fsync", path);
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            throw FileError::fromErrno(errno, path);
    }
}

// A uniquely named temporary file in a folder; removed by the destructor unless kept.
class TempFile {
  public:
    // `reportPath` is the file named in errors (the user's file the temporary one stands for).
    TempFile(const std::string& folder, const std::string& reportPath) : report_(reportPath) {
        checkFault("mkstemp", reportPath);
        std::string pattern = folder + "/.tavrin-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        int fd = ::mkostemp(buf.data(), O_CLOEXEC);
        if (fd < 0)
            throw FileError::fromErrno(errno, reportPath);
        fd_ = fd;
        path_.assign(buf.data());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (fd_ >= 0)
            ::close(fd_);
        if (!kept_)
            ::unlink(path_.c_str());
    }

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

    // Closes the descriptor; a failure of close (a delayed write error) is a failure of the write.
    void close() {
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR)
            throw FileError::fromErrno(errno, report_);
    }
    // The file now lives under another name: nothing to remove.
    void keep() { kept_ = true; }

  private:
    std::string report_;
    std::string path_;
    int fd_ = -1;
    bool kept_ = false;
};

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

    TempFile tmp(parentFolder(to), to);
    checkFault("copy", from);
    CopyBytes(src.get(), 0, tmp.fd(), 0, static_cast<uint64_t>(st.st_size), from);
    // Owner first: a change of owner may clear the set-id bits the mode then restores.
    if (::fchown(tmp.fd(), st.st_uid, st.st_gid) != 0) {
        // Not permitted for an ordinary user when the source belongs to someone else: the
        // copy then belongs to the user who moves it.
    }
    setMode(tmp.fd(), st.st_mode & 07777, to);
    checkFault("utimens", to);
    timespec ts[2] = {st.st_atim, st.st_mtim};
    if (::futimens(tmp.fd(), ts) != 0)
        throw FileError::fromErrno(errno, to);
    fsyncChecked(tmp.fd(), to);
    tmp.close();

    checkFault("rename", to);
    if (int err = renameNoReplace(tmp.path(), to))
        throw FileError::fromErrno(err, to);
    tmp.keep();
    syncFolder(parentFolder(to));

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

    TempFile tmp(parentFolder(real), target);
    write(tmp.fd());
    if (exists) {
        // Owner first: a change of owner may clear the set-id bits the mode then restores.
        if (::fchown(tmp.fd(), st.st_uid, st.st_gid) != 0) {
            // Only possible for root or when the group is one of the user's: the new file then
            // belongs to the user who changed it.
        }
    }
    mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~currentUmask());
    setMode(tmp.fd(), mode, target);
    fsyncChecked(tmp.fd(), target);
    tmp.close();
    checkFault("rename", target);
    if (::rename(tmp.path().c_str(), real.c_str()) != 0)
        throw FileError::fromErrno(errno, target);
    tmp.keep();
    syncFolder(parentFolder(real));
}

} // namespace tavrin
