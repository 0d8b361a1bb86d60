// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file layer: the helpers every operation that reads or changes a file goes through.
// All functions throw FileError on failure unless they say otherwise.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace tavrin {

// True when the path ends in ".mp3" in any letter case; a path shorter than four
// characters fails. Files whose names fail it are never opened for a change.
bool HasMp3Extension(std::string_view path);

// Gives the owner write permission when it is missing (chmod u+w); nothing else changes.
void MakeWritable(const std::string& path);

// The modification time of a file, kept across an operation when "bTime" is set.
struct FileTimes {
    timespec modified{};
};
FileTimes GetFileTimes(const std::string& path);
void SetFileTimes(const std::string& path, const FileTimes& times);

// Renames or moves `from` to `to`; never replaces an existing file (fails with EEXIST).
// Across file systems the file is copied, synced, its mode and times kept, and the source removed.
void MoveFileNoReplace(const std::string& from, const std::string& to);

// Replaces `target` as one step: `write` fills a temporary file ".<name>.tavrin-tmp-XXXXXX"
// in the target's folder (an open descriptor), which gets the target's owner and group, its
// extended attributes (user attributes, the POSIX ACL) and mode, is synced and renamed over
// the target; the folder is synced. A target with more than one hard link, or whose owner,
// group or attributes the new file cannot get, is rewritten in place instead from the
// temporary file, protected by a recovery copy (RewriteInPlace, recovery.h). Either way a
// failure or a crash at any step leaves the old or the new file; on a failure the temporary
// file is removed.
void AtomicReplace(const std::string& target, const std::function<void(int fd)>& write);

// Writes all of `data` at `offset` (pwrite loop); throws FileError naming `path`.
void WriteAllAt(int fd, const void* data, size_t size, long long offset, const std::string& path);
// Reads up to `size` bytes at `offset`; returns the number read (short only at end of file).
size_t ReadAt(int fd, void* data, size_t size, long long offset, const std::string& path);
// Copies `count` bytes from `from` at `fromOffset` to `to` at `toOffset`; a source that ends
// sooner fails with FileError::endOfFile. `path` names the file in errors.
void CopyBytes(int from, uint64_t fromOffset, int to, uint64_t toOffset, uint64_t count,
               const std::string& path);

// fsync, retried on EINTR.
void SyncToDisk(int fd, const std::string& path);
// ftruncate.
void TruncateFile(int fd, uint64_t size, const std::string& path);

// Keeps a read-only file read-only across a change: remembers the mode of a file that lacks
// the owner's write permission (MakeWritable then gives it) and puts it back afterwards.
class KeepWriteProtection {
  public:
    // Never throws: a file that cannot be looked at has no protection to keep.
    explicit KeepWriteProtection(const std::string& path);
    KeepWriteProtection(const KeepWriteProtection&) = delete;
    KeepWriteProtection& operator=(const KeepWriteProtection&) = delete;
    // After a failed change: puts the mode back as well as it can.
    ~KeepWriteProtection();
    // After the change: puts the mode back on the file, now at `path` (it may have been
    // renamed), when the change did no more than give the owner write permission. Throws
    // FileError.
    void restore(const std::string& path);

  private:
    std::string path_;
    unsigned mode_ = 0;
    bool readOnly_ = false;
};

// An open file descriptor closed by its destructor. Open throws FileError.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& o) noexcept : fd_(o.release()) {}
    UniqueFd& operator=(UniqueFd&& o) noexcept;
    ~UniqueFd();
    int get() const { return fd_; }
    int release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }
    explicit operator bool() const { return fd_ >= 0; }
    // Opens a regular file (O_CLOEXEC; O_NONBLOCK so a FIFO never blocks, then cleared).
    // A path that is not a regular file fails with causeInvalidFile (EISDIR for a directory).
    static UniqueFd openRead(const std::string& path);
    static UniqueFd openReadWrite(const std::string& path);

  private:
    int fd_ = -1;
};

// A path as the *at system calls take it, whatever its length: a path shorter than PATH_MAX is
// used as it is (dir() is AT_FDCWD); a longer one (a file deep in a folder tree) is split at
// slashes into parts shorter than PATH_MAX, the folders of all but the last part opened one
// after the other (O_PATH: search permission is all it takes, as for a path the system walks
// itself), and name() is the last part, relative to dir(). Throws FileError naming the path
// when a folder on the way cannot be opened. Keeps pointers into `path`: it must outlive this.
class PathAt {
  public:
    explicit PathAt(const std::string& path);
    int dir() const;
    const char* name() const { return name_; }

  private:
    UniqueFd dir_;
    const char* name_;
};

// Test seam: when a hook is set, each failure-prone step of the file layer (and of the
// tag writers) asks it first; a non-zero errno returned makes that step fail with it.
// Step names: "open", "read", "write", "truncate", "fsync", "rename", "chmod", "utimens",
// "mkstemp", "copy", "unlink", "chown" (refused: the file is rewritten in place), "xattr"
// (an extended attribute refused: the same), "opendir" (a folder the load's walk opens).
using FaultHook = std::function<int(std::string_view step, const std::string& path)>;
void SetFaultHook(FaultHook hook);
// Returns the errno to simulate for this step, 0 when none (cheap when no hook is set).
int InjectedFault(std::string_view step, const std::string& path);
// Whether a hook is set (a load then reads its files on one thread: a hook need not be safe
// to call from several).
bool FaultHookSet();

} // namespace tavrin
