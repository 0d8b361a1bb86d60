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

// Replaces `target` as one step: `write` fills a uniquely named temporary file in the
// target's folder (an open descriptor), which is synced, given the target's mode (and owner
// where possible) and renamed over the target; the folder is synced. On any failure the
// temporary file is removed and the target is left as it was.
void AtomicReplace(const std::string& target, const std::function<void(int fd)>& write);

// Writes all of `data` at `offset` (pwrite loop); throws FileError naming `path`.
void WriteAllAt(int fd, const void* data, size_t size, long long offset, const std::string& path);
// Reads up to `size` bytes at `offset`; returns the number read (short only at end of file).
size_t ReadAt(int fd, void* data, size_t size, long long offset, const std::string& path);
// Copies `count` bytes from `from` at `fromOffset` to `to` at `toOffset`; a source that ends
// sooner fails with FileError::endOfFile. `path` names the file in errors.
void CopyBytes(int from, uint64_t fromOffset, int to, uint64_t toOffset, uint64_t count,
               const std::string& path);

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
    int release() { int f = fd_; fd_ = -1; return f; }
    explicit operator bool() const { return fd_ >= 0; }
    // Opens a regular file (O_CLOEXEC; O_NONBLOCK so a FIFO never blocks, then cleared).
    // A path that is not a regular file fails with causeInvalidFile (EISDIR for a directory).
    static UniqueFd openRead(const std::string& path);
    static UniqueFd openReadWrite(const std::string& path);

private:
    int fd_ = -1;
};

// Test seam: when a hook is set, each failure-prone step of the file layer (and of the
// tag writers) asks it first; a non-zero errno returned makes that step fail with it.
// Step names: "open", "read", "write", "truncate", "fsync", "rename", "chmod", "utimens",
// "mkstemp", "copy", "unlink".
using FaultHook = std::function<int(std::string_view step, const std::string& path)>;
void SetFaultHook(FaultHook hook);
// Returns the errno to simulate for this step, 0 when none (cheap when no hook is set).
int InjectedFault(std::string_view step, const std::string& path);

} // namespace tavrin
