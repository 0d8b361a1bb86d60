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

// The header of a recovery copy, little endian:
//    0  magic "TAVRIN-RECOVERY2"
//   16  old length (u64)            24  new length (u64)
//   32  device (u64)                40  inode (u64)
//   48  old modification time       60  the time the write started
//       (seconds i64, nanoseconds u32 each)
//   72  piece size (u32)            76  name length (u32)
//   80  the file's name, then one u64 hash per piece of the new content, then the old bytes.
// Copies of earlier versions ("TAVRIN-RECOVERY1") recorded only the name and the lengths.
constexpr char kMagic[17] = "TAVRIN-RECOVERY2";
constexpr char kOldMagic[17] = "TAVRIN-RECOVERY1";
constexpr size_t kFixedHeader = 80;
constexpr size_t kStartedAt = 60;
constexpr size_t kMaxName = 4096;
// A piece never crosses a page: one write of it is done whole or not at all, even when the
// process is killed in the middle of the call.
constexpr uint32_t kPiece = 4096;
constexpr size_t kBlock = 1 << 20; // bytes read at a time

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

void putTime(std::vector<uint8_t>& out, const timespec& t) {
    putLittleEndian(out, static_cast<uint64_t>(t.tv_sec), 8);
    putLittleEndian(out, static_cast<uint64_t>(t.tv_nsec), 4);
}

timespec getTime(const uint8_t* p) {
    timespec t{};
    t.tv_sec = static_cast<time_t>(getLittleEndian(p, 8));
    t.tv_nsec = static_cast<long>(getLittleEndian(p + 8, 4));
    return t;
}

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool notBefore(const timespec& a, const timespec& b) {
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec >= b.tv_nsec);
}

// A hash of one piece; it tells a piece the write put there from any other content.
uint64_t pieceHash(const uint8_t* p, size_t n) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    uint64_t w = 0;
    std::memcpy(&w, p + i, n - i);
    h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 29);
}

struct RecoveryHeader {
    uint64_t oldLength = 0;
    uint64_t newLength = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    timespec oldModified{};
    timespec started{};
    uint32_t piece = kPiece;
    std::string name;
    std::vector<uint64_t> hashes; // of the new content's pieces
    uint64_t payloadAt = 0;       // where the old bytes start in the copy
};

// The pieces of a rewrite: [0, end) cut at every multiple of the piece size and at `cut`
// (the shorter of the old and the new length), so that a piece is wholly inside both
// contents or wholly beyond the shorter one. Calls `each(from, to)` in order, until it
// returns false.
template <typename Each>
void forEachPiece(uint64_t end, uint64_t cut, uint32_t piece, Each&& each) {
    for (uint64_t at = 0; at < end;) {
        uint64_t next = std::min(end, (at / piece + 1) * piece);
        if (cut > at && cut < next)
            next = cut;
        if (!each(at, next))
            return;
        at = next;
    }
}

// The number of pieces forEachPiece gives for [0, end).
uint64_t pieceCount(uint64_t end, uint64_t cut, uint32_t piece) {
    return (end + piece - 1) / piece + (cut % piece != 0 && cut < end ? 1 : 0);
}

uint64_t cutOf(const RecoveryHeader& h) {
    return std::min(h.oldLength, h.newLength);
}

// Reads [from, to) of a file through a buffer of whole blocks: `view(offset, size)` gives
// the bytes of one piece at a time, in order.
class BlockReader {
  public:
    BlockReader(int fd, uint64_t base, const std::string& path)
        : fd_(fd), base_(base), path_(path) {}
    const uint8_t* view(uint64_t offset, size_t size) {
        if (offset < start_ || offset + size > start_ + buf_.size()) {
            buf_.resize(std::max(kBlock, size));
            const size_t got = ReadAt(fd_, buf_.data(), buf_.size(),
                                      static_cast<long long>(base_ + offset), path_);
            buf_.resize(got);
            start_ = offset;
            if (got < size)
                throw FileError::endOfFile(path_);
        }
        return buf_.data() + (offset - start_);
    }

  private:
    int fd_;
    uint64_t base_;
    const std::string& path_;
    std::vector<uint8_t> buf_;
    uint64_t start_ = 0;
};

std::vector<uint8_t> headerBytes(const RecoveryHeader& h) {
    std::vector<uint8_t> out(kMagic, kMagic + 16);
    putLittleEndian(out, h.oldLength, 8);
    putLittleEndian(out, h.newLength, 8);
    putLittleEndian(out, h.device, 8);
    putLittleEndian(out, h.inode, 8);
    putTime(out, h.oldModified);
    putTime(out, h.started);
    putLittleEndian(out, h.piece, 4);
    putLittleEndian(out, h.name.size(), 4);
    out.insert(out.end(), h.name.begin(), h.name.end());
    for (uint64_t hash : h.hashes)
        putLittleEndian(out, hash, 8);
    return out;
}

// Why a copy is left as it is.
struct Mismatch {
    std::string reason;
};

// Reads and checks the header of an open recovery copy.
RecoveryHeader readHeader(int fd, uint64_t copySize, const std::string& copyPath) {
    uint8_t fixed[kFixedHeader];
    const size_t got = ReadAt(fd, fixed, sizeof fixed, 0, copyPath);
    if (got >= 16 && std::memcmp(fixed, kOldMagic, 16) == 0)
        throw Mismatch{"it was made by an earlier version of Tavrin and records nothing that "
                       "shows the file is still as the interrupted write left it"};
    if (got != sizeof fixed || std::memcmp(fixed, kMagic, 16) != 0)
        throw Mismatch{"it is not a recovery copy this version of Tavrin can read"};
    RecoveryHeader h;
    h.oldLength = getLittleEndian(fixed + 16, 8);
    h.newLength = getLittleEndian(fixed + 24, 8);
    h.device = getLittleEndian(fixed + 32, 8);
    h.inode = getLittleEndian(fixed + 40, 8);
    h.oldModified = getTime(fixed + 48);
    h.started = getTime(fixed + 60);
    h.piece = static_cast<uint32_t>(getLittleEndian(fixed + 72, 4));
    const uint64_t nameSize = getLittleEndian(fixed + 76, 4);
    const Mismatch broken{"it is incomplete or damaged"};
    if (nameSize == 0 || nameSize > kMaxName || h.piece != kPiece || h.oldLength > copySize ||
        h.newLength > (uint64_t{1} << 50))
        throw broken;
    h.name.resize(static_cast<size_t>(nameSize));
    if (ReadAt(fd, h.name.data(), h.name.size(), kFixedHeader, copyPath) != h.name.size())
        throw broken;
    const uint64_t pieces = pieceCount(h.newLength, cutOf(h), h.piece);
    if (pieces > copySize / 8)
        throw broken;
    h.payloadAt = kFixedHeader + nameSize + 8 * pieces;
    if (copySize != h.payloadAt + h.oldLength)
        throw broken;
    std::vector<uint8_t> raw(static_cast<size_t>(8 * pieces));
    if (ReadAt(fd, raw.data(), raw.size(), static_cast<long long>(kFixedHeader + nameSize),
               copyPath) != raw.size())
        throw broken;
    h.hashes.resize(static_cast<size_t>(pieces));
    for (size_t i = 0; i < h.hashes.size(); ++i)
        h.hashes[i] = getLittleEndian(raw.data() + 8 * i, 8);
    return h;
}

// Writes [0, length) of `from` (read at `fromBase`) into `to`, one piece per system call.
void writePieces(int from, uint64_t fromBase, int to, uint64_t length, uint64_t cut,
                 const std::string& report) {
    BlockReader source(from, fromBase, report);
    forEachPiece(length, cut, kPiece, [&](uint64_t a, uint64_t b) {
        WriteAllAt(to, source.view(a, size_t(b - a)), size_t(b - a), static_cast<long long>(a),
                   report);
        return true;
    });
}

// Writes the old bytes back into the file and gives it its old length, synced.
void putBack(int copyFd, const RecoveryHeader& h, int fileFd, const std::string& report) {
    writePieces(copyFd, h.payloadAt, fileFd, h.oldLength, cutOf(h), report);
    TruncateFile(fileFd, h.oldLength, report);
    SyncToDisk(fileFd, report);
}

// Whether the file (now `size` bytes) is in a state the interrupted write, or an interrupted
// putting back, can have left: every piece the old one or the new one.
bool leftByTheWrite(int fileFd, uint64_t size, int copyFd, const RecoveryHeader& h,
                    const std::string& path) {
    const uint64_t cut = cutOf(h), longer = std::max(h.oldLength, h.newLength);
    if (size < cut || size > longer)
        return false;
    BlockReader file(fileFd, 0, path), old(copyFd, h.payloadAt, path);
    bool consistent = true, boundary = size == cut || size == longer;
    size_t index = 0;
    forEachPiece(longer, cut, h.piece, [&](uint64_t a, uint64_t b) {
        const size_t i = index++;
        if (a >= size)
            return false;
        if (b > size) { // a piece is written whole: the length ends between pieces
            consistent = false;
            return false;
        }
        if (b == size)
            boundary = true;
        const size_t n = size_t(b - a);
        const uint8_t* now = file.view(a, n);
        const bool isOld = b <= h.oldLength && std::memcmp(now, old.view(a, n), n) == 0;
        const bool isNew =
            b <= h.newLength && i < h.hashes.size() && pieceHash(now, n) == h.hashes[i];
        consistent = isOld || isNew;
        return consistent;
    });
    return consistent && boundary;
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
    struct stat st {
    }, now{};
    // The name must still be this file once it is locked (a writer removes its files locked).
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        ::fstatat(dirFd, name, &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_ino != st.st_ino ||
        now.st_dev != st.st_dev) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The name of the file a recovery copy stands for, as its own name shows it.
std::string nameFromCopy(const std::string& copyName) {
    constexpr std::string_view mark = ".tavrin-recovery";
    return copyName.substr(1, copyName.size() - 1 - mark.size());
}

std::string leftLine(const std::string& target, const std::string& reason) {
    return "A recovery copy for " + target +
           " does not match the file and was left as it is: " + reason;
}

void examineCopy(const std::string& folder, int dirFd, const std::string& copyName, TidyMode mode,
                 TidyReport& report) {
    const std::string copyPath = folder + "/" + copyName;
    std::string target = folder + "/" + nameFromCopy(copyName);
    // Never through a link, and checked on what was opened.
    UniqueFd copy(::openat(dirFd, copyName.c_str(),
                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!copy) {
        if (errno == ELOOP)
            report.failed.push_back(leftLine(target, "the copy is a symbolic link"));
        return; // gone meanwhile
    }
    try {
        struct stat cst {};
        if (::fstat(copy.get(), &cst) != 0)
            throw FileError::fromErrno(errno, copyPath);
        if (!S_ISREG(cst.st_mode))
            throw Mismatch{"the copy is not a regular file"};
        if (::flock(copy.get(), LOCK_EX | LOCK_NB) != 0)
            return; // a running write holds it
        struct stat again {};
        if (::fstatat(dirFd, copyName.c_str(), &again, AT_SYMLINK_NOFOLLOW) != 0 ||
            again.st_ino != cst.st_ino || again.st_dev != cst.st_dev)
            return; // removed by the write that held it
        if (cst.st_uid != ::geteuid())
            throw Mismatch{"the copy belongs to another user"};
        if (cst.st_mode & (S_IWGRP | S_IWOTH))
            throw Mismatch{"the copy is writable by other users"};

        const RecoveryHeader h = readHeader(copy.get(), uint64_t(cst.st_size), copyPath);
        const bool plainName = h.name != "." && h.name != ".." &&
                               h.name.find('/') == std::string::npos &&
                               h.name.find('\0') == std::string::npos;
        if (!plainName)
            throw Mismatch{"it names a file in another folder"};
        if (RecoveryName(h.name) != copyName)
            throw Mismatch{"it names another file"};
        target = folder + "/" + h.name;
        if (!HasMp3Extension(h.name))
            throw Mismatch{"it names a file that is not an MP3 file"};
        struct stat lst {};
        if (::fstatat(dirFd, h.name.c_str(), &lst, AT_SYMLINK_NOFOLLOW) != 0)
            throw errno == ENOENT ? Mismatch{"the file is missing"} : Mismatch{OsErrorText(errno)};
        if (S_ISLNK(lst.st_mode))
            throw Mismatch{"the file is a symbolic link"};
        if (!S_ISREG(lst.st_mode))
            throw Mismatch{"the file is not a regular file"};
        const int access = mode == TidyMode::apply ? O_RDWR : O_RDONLY;
        UniqueFd file(::openat(dirFd, h.name.c_str(),
                               access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (!file)
            throw FileError::fromErrno(errno, target);
        struct stat st {};
        if (::fstat(file.get(), &st) != 0)
            throw FileError::fromErrno(errno, target);
        if (!S_ISREG(st.st_mode) || st.st_ino != lst.st_ino || st.st_dev != lst.st_dev)
            throw Mismatch{"the file was replaced meanwhile"};
        if (st.st_uid != cst.st_uid)
            throw Mismatch{"the copy and the file belong to different users"};
        if (uint64_t(st.st_dev) != h.device || uint64_t(st.st_ino) != h.inode)
            throw Mismatch{"the file was replaced since the interrupted write"};
        if (!sameTime(st.st_mtim, h.oldModified) && !notBefore(st.st_mtim, h.started))
            throw Mismatch{"the file was changed since the interrupted write"};
        if (!leftByTheWrite(file.get(), uint64_t(st.st_size), copy.get(), h, target))
            throw Mismatch{"the file was changed since the interrupted write"};

        if (mode == TidyMode::look) {
            report.waiting.push_back("A write to " + target +
                                     " was interrupted: its recovery copy waits to be put back "
                                     "by a command that changes files (this one only reads)");
            return;
        }
        const int flags = ::fcntl(file.get(), F_GETFL);
        if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) < 0)
            throw FileError::fromErrno(errno, target);
        putBack(copy.get(), h, file.get(), target);
        int err = InjectedFault("unlink", copyPath);
        if (err == 0 && ::unlinkat(dirFd, copyName.c_str(), 0) != 0)
            err = errno;
        if (err != 0)
            throw FileError::fromErrno(err, copyPath);
        SyncFolder(folder);
        report.restored.push_back(target);
    } catch (const Mismatch& m) {
        report.failed.push_back(leftLine(target, m.reason));
    } catch (const FileError& e) {
        const std::string why = e.cause() == causeFileNotFound ? "the file is missing"
                                : e.osErrno() != 0             ? OsErrorText(e.osErrno())
                                                               : FileCauseText(e.cause());
        report.failed.push_back(
            (mode == TidyMode::apply ? "Could not restore " : "Could not check ") + target + ": " +
            why + "; the recovery copy " + copyPath + " was left as it is");
    }
}

} // namespace

void RewriteInPlace(const std::string& path, int fromFd, uint64_t size,
                    const std::string& reportPath) {
    const std::string& report = reportPath.empty() ? path : reportPath;
    UniqueFd file = UniqueFd::openReadWrite(path);
    struct stat st {};
    if (::fstat(file.get(), &st) != 0)
        throw FileError::fromErrno(errno, report);
    const std::string folder = ParentFolder(path), name = BaseName(path);
    RecoveryHeader h;
    h.oldLength = static_cast<uint64_t>(st.st_size);
    h.newLength = size;
    h.device = static_cast<uint64_t>(st.st_dev);
    h.inode = static_cast<uint64_t>(st.st_ino);
    h.oldModified = st.st_mtim;
    h.name = name;
    {
        BlockReader source(fromFd, 0, report);
        forEachPiece(size, cutOf(h), kPiece, [&](uint64_t a, uint64_t b) {
            h.hashes.push_back(pieceHash(source.view(a, size_t(b - a)), size_t(b - a)));
            return true;
        });
    }
    std::vector<uint8_t> header = headerBytes(h);
    h.payloadAt = header.size();

    // The copy is written under a temporary name and takes its own name only when whole.
    TempFile copy(folder, name, report);
    WriteAllAt(copy.fd(), header.data(), header.size(), 0, report);
    CopyBytes(file.get(), 0, copy.fd(), h.payloadAt, h.oldLength, report);
    // The time the change starts, on the file system's own clock (the copy's last write):
    // every write to the file after it stamps a modification time no earlier.
    struct stat cst {};
    if (::fstat(copy.fd(), &cst) != 0)
        throw FileError::fromErrno(errno, report);
    h.started = cst.st_mtim;
    std::vector<uint8_t> started;
    putTime(started, h.started);
    WriteAllAt(copy.fd(), started.data(), started.size(), kStartedAt, report);
    // The file owner's copy where it may be given (root writing another user's file), so that
    // the owner's next run may put it back; readable by whoever may read the file, writable by
    // its owner alone.
    if (st.st_uid != ::geteuid())
        (void)::fchown(copy.fd(), st.st_uid, st.st_gid);
    (void)::fchmod(copy.fd(), st.st_mode & 0644);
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
        writePieces(fromFd, 0, file.get(), size, cutOf(h), report);
        TruncateFile(file.get(), size, report);
        SyncToDisk(file.get(), report);
        int err = InjectedFault("unlink", copyPath);
        if (err == 0 && ::unlink(copyPath.c_str()) != 0)
            err = errno;
        if (err != 0)
            throw FileError::fromErrno(err, report);
    } catch (...) {
        try {
            putBack(copy.fd(), h, file.get(), report);
            int err = InjectedFault("unlink", copyPath);
            if (err == 0 && ::unlink(copyPath.c_str()) != 0)
                err = errno;
            if (err != 0)
                throw FileError::fromErrno(err, report);
        } catch (const FileError&) {
            // The copy stays beside the file: the next tidy of the folder puts it back.
        }
        throw;
    }
    SyncFolder(folder);
}

TidyReport TidyFolder(const std::string& folder, TidyMode mode) {
    TidyReport report;
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir)
        return report;
    const int dirFd = ::dirfd(dir.get());
    std::vector<std::string> temps, copies;
    while (const struct dirent* e = ::readdir(dir.get())) {
        if (e->d_type != DT_REG && e->d_type != DT_UNKNOWN && e->d_type != DT_LNK)
            continue;
        if (IsTempFileName(e->d_name)) {
            if (e->d_type != DT_LNK)
                temps.emplace_back(e->d_name);
        } else if (IsRecoveryFileName(e->d_name)) {
            copies.emplace_back(e->d_name);
        }
    }
    if (mode == TidyMode::apply)
        for (const std::string& name : temps) {
            UniqueFd temp(openUnlocked(dirFd, name.c_str()));
            if (temp && ::unlinkat(dirFd, name.c_str(), 0) == 0)
                ++report.removedTemporaryFiles;
        }
    std::sort(copies.begin(), copies.end());
    for (const std::string& name : copies)
        examineCopy(folder, dirFd, name, mode, report);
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
        lines.push_back(text);
    for (const std::string& text : report.waiting)
        lines.push_back(text);
    return lines;
}

} // namespace tavrin
