// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/folder_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#include "catalogue/file_kind.h"
#include "mpeg/mp3_container.h"
#include "mpeg/mpeg_audio_info.h"
#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "platform/path.h"
#include "platform/recovery.h"
#include "platform/temp_file.h"
#include "tags/appended_tags.h"
#include "tags/container.h"
#include "tags/id3v1_file.h"
#include "tags/id3v2_access.h"
#include "tags/id3v2_frame_walk.h"
#include "tags/id3v2_stacked.h"
#include "tags/replay_gain_tags.h"

namespace tavrin {

namespace {

// Bytes read from the start of each file: the ID3v2 tag (when it is not larger) and the
// first frames. A larger tag is read completely with one more read.
constexpr size_t kHeadSize = 16 * 1024;

// What a directory entry is for the walk.
enum class EntryKind {
    skip,      // ".", "..", a symbolic link to a folder (never followed: no loops)
    folder,    // a real folder: entered when recursing
    file,      // a regular file, or a symbolic link to one
    otherFile, // a FIFO, socket, device or dangling link: listed by its name, never opened
};

// `name` in the folder open as `dir`, whose entry gave the type `type` (DT_*).
EntryKind kindOf(int dir, const char* name, unsigned char type) {
    if (type == DT_UNKNOWN) {
        struct stat st {};
        if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return EntryKind::otherFile;
        type = S_ISDIR(st.st_mode)   ? DT_DIR
               : S_ISREG(st.st_mode) ? DT_REG
               : S_ISLNK(st.st_mode) ? DT_LNK
                                     : DT_FIFO;
    }
    switch (type) {
    case DT_DIR:
        return EntryKind::folder;
    case DT_REG:
        return EntryKind::file;
    case DT_LNK: {
        struct stat st {};
        if (::fstatat(dir, name, &st, 0) != 0)
            return EntryKind::otherFile; // dangling: listed with its error
        if (S_ISDIR(st.st_mode))
            return EntryKind::skip;
        return S_ISREG(st.st_mode) ? EntryKind::file : EntryKind::otherFile;
    }
    default:
        return EntryKind::otherFile;
    }
}

// The entries of one folder, read in one go before any of them is looked at, so that the walk
// holds no directory stream while it lists a subfolder.
class FolderEntries {
  public:
    struct Entry {
        unsigned char type; // DT_*
        const char* name;
    };
    // Reads every entry of the folder open as `fd` through `buffer`; false (errno set) when the
    // folder cannot be read.
    bool read(int fd, std::vector<char>& buffer) {
        for (;;) {
            const ssize_t n = ::getdents64(fd, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            if (n == 0)
                return true;
            for (ssize_t off = 0; off < n;) {
                const auto* d = reinterpret_cast<const struct dirent64*>(buffer.data() + off);
                bytes_ += static_cast<char>(d->d_type);
                bytes_ += d->d_name;
                bytes_ += '\0';
                off += d->d_reclen;
            }
        }
    }
    // The next entry in the order the folder lists them; false after the last.
    bool next(Entry& e) {
        if (cursor_ >= bytes_.size())
            return false;
        e.type = static_cast<unsigned char>(bytes_[cursor_]);
        e.name = bytes_.c_str() + cursor_ + 1;
        cursor_ += 2 + std::strlen(e.name);
        return true;
    }

  private:
    std::string bytes_; // per entry: its type byte, its name, a zero byte
    size_t cursor_ = 0;
};

void setNoV2Tag(Id3v2Fields& v2) {
    v2.title.clear();
    v2.artist.clear();
    v2.album.clear();
    v2.year.clear();
    v2.comment.clear();
    v2.track.clear();
    v2.genre.clear();
    v2.noLyrics = 1;
    v2.noPicture = 1;
    v2.noTag = 1;
    v2.extraTags = 0;
}

// Copies the read fields into a record, keeping its catalogue index.
void assignV1(Id3v1Fields& to, const Id3v1Fields& from) {
    int index = to.index;
    to = from;
    to.index = index;
}
void assignV2(Id3v2Fields& to, const Id3v2Fields& from) {
    int index = to.index;
    to = from;
    to.index = index;
}

// A byte buffer reused from file to file: no zero fill and no fresh pages for each file.
class ReadBuffer {
  public:
    void clear() { len_ = 0; }
    // Appends up to `n` bytes read at `offset` (fewer only at the end of the file).
    void append(int fd, size_t n, long long offset, const std::string& path) {
        reserve(len_ + n);
        size_t got = 0;
        while (got < n) {
            size_t r = ReadAt(fd, data_.get() + len_ + got, n - got,
                              offset + static_cast<long long>(got), path);
            if (r == 0)
                break;
            got += r;
        }
        len_ += got;
    }
    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(data_.get()); }
    size_t size() const { return len_; }
    std::string_view view() const { return std::string_view(data_.get(), len_); }
    // Gives back an allocation far larger than usual (a file with a huge tag).
    void trim() {
        if (cap_ > kKeep) {
            data_.reset();
            cap_ = 0;
        }
        len_ = 0;
    }

  private:
    static constexpr size_t kKeep = 1 << 20;
    void reserve(size_t n) {
        if (n <= cap_)
            return;
        size_t cap = std::max(n, cap_ * 2);
        std::unique_ptr<char[]> bigger(new char[cap]);
        if (len_)
            std::memcpy(bigger.get(), data_.get(), len_);
        data_ = std::move(bigger);
        cap_ = cap;
    }
    std::unique_ptr<char[]> data_;
    size_t cap_ = 0;
    size_t len_ = 0;
};

// The hook, then the stop flag: true when the scan must end.
bool stopNow(const ScanHooks& hooks) {
    if (hooks.perEntry)
        hooks.perEntry();
    return hooks.stopRequested && *hooks.stopRequested;
}

std::string statusText(const TrackCatalogue& cat, const TrackListing& listing) {
    std::string text = "Status: " + std::to_string(cat.count) + " Files";
    if (listing.restored > 0)
        text += "; " + std::to_string(listing.restored) + " restored from recovery copies";
    if (listing.notRestored > 0)
        text +=
            "; " + std::to_string(listing.notRestored) + " recovery copies could not be restored";
    if (listing.waiting > 0)
        text += "; " + std::to_string(listing.waiting) + " recovery copies waiting";
    if (!listing.unreadFolders.empty())
        text += "; " + std::to_string(listing.unreadFolders.size()) +
                (listing.unreadFolders.size() == 1 ? " folder" : " folders") + " could not be read";
    return text;
}

// Undoes the writes a crash interrupted in the folder (or, when folders are only read, finds
// them) and tells of it.
void tidyFolder(const ScanHooks& hooks, TrackListing& listing, const std::string& folder) {
    TidyReport report = TidyFolder(folder, hooks.tidyFolders ? TidyMode::apply : TidyMode::look);
    listing.restored += static_cast<int>(report.restored.size());
    listing.notRestored += static_cast<int>(report.failed.size());
    listing.waiting += static_cast<int>(report.waiting.size());
    if (hooks.notices)
        for (const std::string& line : TidyNotices(report)) {
            const bool left =
                std::find(report.failed.begin(), report.failed.end(), line) != report.failed.end();
            hooks.notices->notify(line, left ? NoticeKind::error : NoticeKind::plain);
        }
}

// Folders this deep and deeper give their descriptor back while a subfolder is listed and open
// themselves again through the subfolder's ".." afterwards: a walk holds at most this many
// descriptors, however deep the tree.
constexpr size_t kOpenLevels = 48;

// The walk of a load: depth first, each folder's entries in the order the folder lists them.
// Folders are opened relative to their parent's descriptor (never through a symbolic link), so
// a tree deeper than the system's limit on path lengths is listed whole; the listed paths are
// the full paths, however long.
class FolderWalk {
  public:
    // `tidy`: each folder is tidied (or looked at, see ScanHooks::tidyFolders) before it is
    // listed; false only counts.
    FolderWalk(const ScanHooks& hooks, bool recurse, TrackListing& listing, bool tidy = true)
        : hooks_(hooks), recurse_(recurse), tidy_(tidy), listing_(listing), buffer_(32 * 1024) {}

    // False when `folder` itself cannot be read.
    bool run(const std::string& folder) {
        tidy(folder);
        int fd = -1;
        if (int err = InjectedFault("opendir", folder)) {
            errno = err;
        } else {
            try {
                const PathAt at(folder);
                do {
                    fd = ::openat(at.dir(), at.name(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                } while (fd < 0 && errno == EINTR);
            } catch (const FileError& e) {
                errno = e.osErrno();
            }
        }
        if (fd < 0) {
            if (errno != ENOENT) // a folder that is not there holds nothing left out
                unread(folder, OsErrorText(errno));
            return false;
        }
        path_ = folder;
        Frame root;
        root.fd = UniqueFd(fd);
        root.pathLength = path_.size();
        if (!root.entries.read(root.fd.get(), buffer_)) {
            unread(folder, OsErrorText(errno));
            return false;
        }
        frames_.push_back(std::move(root));
        while (!frames_.empty()) {
            FolderEntries::Entry e{};
            if (!frames_.back().entries.next(e)) {
                leave();
                continue;
            }
            // The hook at every entry: listing 100,000 files takes long enough for a window
            // to stop answering, and a stop ends the walk.
            if (stopNow(hooks_)) {
                listing_.stopped = true;
                break;
            }
            const std::string_view name = e.name;
            if (name == "." || name == "..")
                continue;
            const Frame& here = frames_.back();
            path_.resize(here.pathLength);
            if (path_.empty() || path_.back() != '/')
                path_ += '/';
            path_ += name;
            const EntryKind kind = kindOf(here.fd.get(), e.name, e.type);
            if (kind == EntryKind::folder) {
                if (recurse_)
                    enter(e.name);
                continue;
            }
            if (kind == EntryKind::skip || !IsListedName(path_, hooks_.mp3Only))
                continue;
            // A copy is sized exactly: a listed path becomes the record's (100,000 of them stay
            // for the session).
            listing_.files.push_back(
                {std::string(path_), kind == EntryKind::file && e.type == DT_REG});
        }
        frames_.clear();
        return true;
    }

  private:
    struct Frame {
        UniqueFd fd; // closed while a subfolder is listed, at kOpenLevels and deeper
        FolderEntries entries;
        size_t pathLength = 0; // the length of path_ that names this folder
        dev_t dev = 0;         // the folder, to know it again through ".."
        ino_t ino = 0;
    };

    void tidy(const std::string& folder) {
        if (tidy_)
            tidyFolder(hooks_, listing_, folder);
    }

    void unread(const std::string& folder, std::string cause) {
        listing_.unreadFolders.push_back({folder, std::move(cause)});
    }

    // Lists the subfolder `name` of the current folder (path_ names it) next.
    void enter(const char* name) {
        Frame& parent = frames_.back();
        int fd = -1;
        if (int err = InjectedFault("opendir", path_))
            errno = err;
        else
            do {
                fd = ::openat(parent.fd.get(), name,
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            // Gone since the folder was read, or now a link or a file: nothing to list there.
            if (errno != ENOENT && errno != ELOOP && errno != ENOTDIR)
                unread(path_, OsErrorText(errno));
            return;
        }
        tidy(path_); // a path too long for the system is left as it is
        Frame child;
        child.fd = UniqueFd(fd);
        child.pathLength = path_.size();
        if (!child.entries.read(child.fd.get(), buffer_)) {
            unread(path_, OsErrorText(errno));
            return;
        }
        if (frames_.size() >= kOpenLevels) {
            struct stat st {};
            if (::fstat(parent.fd.get(), &st) == 0) {
                parent.dev = st.st_dev;
                parent.ino = st.st_ino;
                parent.fd = UniqueFd();
            }
        }
        frames_.push_back(std::move(child));
    }

    // Ends the current folder; the folder it is in becomes the current one again.
    void leave() {
        Frame done = std::move(frames_.back());
        frames_.pop_back();
        if (frames_.empty() || frames_.back().fd)
            return;
        Frame& parent = frames_.back();
        int fd;
        do {
            fd = ::openat(done.fd.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        UniqueFd again(fd);
        struct stat st {};
        if (again && ::fstat(again.get(), &st) == 0 && st.st_dev == parent.dev &&
            st.st_ino == parent.ino) {
            parent.fd = std::move(again);
            return;
        }
        // The folder was moved or replaced while its subfolder was listed: the rest of it,
        // and of each folder around it that gave its descriptor back, is not listed.
        while (!frames_.empty() && !frames_.back().fd) {
            unread(path_.substr(0, frames_.back().pathLength),
                   "it was moved while its files were listed");
            frames_.pop_back();
        }
    }

    const ScanHooks& hooks_;
    const bool recurse_;
    const bool tidy_;
    TrackListing& listing_;
    std::vector<char> buffer_;  // getdents64's buffer, shared by every folder
    std::vector<Frame> frames_; // the folders from the walked one to the current one
    std::string path_;          // the current folder or entry
};

} // namespace

std::string UnreadFolderText(const UnreadFolder& folder) {
    return "cannot read folder \"" + folder.path + "\": " + folder.cause;
}

int CountFiles(const std::string& folder, bool recurse, bool mp3Only) {
    TrackListing listing;
    ScanHooks hooks;
    hooks.mp3Only = mp3Only;
    FolderWalk(hooks, recurse, listing, false).run(folder);
    return static_cast<int>(listing.files.size());
}

bool SubfoldersHoldFiles(const std::string& folder, const ScanHooks& hooks, int maxEntries) {
    TrackListing listing;
    bool done = false;
    int entries = 0;
    ScanHooks quick;
    quick.stopRequested = &done;
    quick.perEntry = [&] {
        if (hooks.perEntry)
            hooks.perEntry();
        done = !listing.files.empty() || ++entries > maxEntries ||
               (hooks.stopRequested && *hooks.stopRequested);
    };
    FolderWalk(quick, true, listing, false).run(folder);
    return !listing.files.empty();
}

TrackListing ListTrackFiles(const std::string& folder, bool recurse, const ScanHooks& hooks) {
    TrackListing listing;
    FolderWalk walk(hooks, recurse, listing);
    listing.readable = walk.run(folder);
    return listing;
}

namespace {

// Files a reader takes at a time: few enough that the readers finish together, enough that
// taking them costs nothing.
constexpr int kChunkFiles = 16;
// At most this many readers, and below this many files this thread reads alone (a thread is
// not worth starting for them).
constexpr int kMaxReaders = 4;
constexpr int kParallelFrom = 64;

// The cores this process may run on (taskset, a container's CPU set), else the machine's.
int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

int readersFor(const ScanHooks& hooks, int files) {
    if (FaultHookSet())
        return 1; // an injected fault is a test device, called as if there were one thread
    int n = hooks.readers;
    if (n <= 0) {
        if (files < kParallelFrom)
            return 1;
        n = std::min(kMaxReaders, usableCores());
    }
    return std::max(1, std::min(n, (files + kChunkFiles - 1) / kChunkFiles));
}

// The reading of one listing's files, shared by its readers. Files are taken in chunks, in
// listing order; each file goes into the record of its listing position, so the order of the
// catalogue is that of the listing whichever reader read it.
class ParallelRead {
  public:
    ParallelRead(TrackCatalogue& cat, TrackListing& listing, int files)
        : cat_(cat), listing_(listing), first_(cat.count), files_(files),
          chunks_((files + kChunkFiles - 1) / kChunkFiles),
          done_(new std::atomic<int>[size_t(chunks_)]) {
        for (int c = 0; c < chunks_; ++c)
            done_[size_t(c)].store(0, std::memory_order_relaxed);
    }

    // Runs on this thread (the one the load and its hooks run on) with `helpers` more threads;
    // returns when every reader has ended. True when the stop flag ended it.
    bool run(int helpers, const ScanHooks& hooks, ProgressSink& progress) {
        std::vector<std::thread> threads;
        for (int t = 0; t < helpers; ++t) {
            try {
                threads.emplace_back([this] { helperReads(); });
            } catch (const std::system_error&) {
                break; // no more threads to be had: the readers there are do the work
            }
        }
        const int started = static_cast<int>(threads.size());
        bool stopped = false;
        try {
            stopped = !readChunks([&] {
                advance(progress);
                return !stopNow(hooks);
            });
            // The others' last chunks: the hook keeps running meanwhile.
            std::unique_lock lock(m_);
            while (ended_ < started) {
                lock.unlock();
                advance(progress);
                if (!stopped && stopNow(hooks))
                    stopped = true;
                if (stopped)
                    halt_.store(true, std::memory_order_relaxed);
                lock.lock();
                endedChanged_.wait_for(lock, std::chrono::milliseconds(10),
                                       [&] { return ended_ >= started; });
            }
        } catch (...) {
            halt_.store(true, std::memory_order_relaxed);
            for (std::thread& t : threads)
                t.join();
            advance(progress);
            throw;
        }
        for (std::thread& t : threads)
            t.join();
        advance(progress);
        if (failure_)
            std::rethrow_exception(failure_);
        return stopped;
    }

  private:
    // Takes chunks until none is left or the reading must end; `beforeFile` runs before each
    // file and returns false to end it. False when it ended that way.
    template <typename BeforeFile> bool readChunks(BeforeFile beforeFile) {
        for (;;) {
            const int c = next_.fetch_add(1, std::memory_order_relaxed);
            if (c >= chunks_)
                return true;
            const int begin = c * kChunkFiles;
            const int end = std::min(files_, begin + kChunkFiles);
            for (int k = begin; k < end; ++k) {
                if (halt_.load(std::memory_order_relaxed))
                    return true;
                if (!beforeFile()) {
                    halt_.store(true, std::memory_order_relaxed);
                    return false;
                }
                const int i = first_ + k;
                ListedTrack& file = listing_.files[size_t(k)];
                ReadTrackFile(std::move(file.path), file.regular, cat_.refs[size_t(i)],
                              cat_.states[size_t(i)], cat_.v1Tags[size_t(i)],
                              cat_.v2Tags[size_t(i)], cat_.mpeg[size_t(i)]);
                cat_.v1Tags[size_t(i)].index = i;
                cat_.v2Tags[size_t(i)].index = i;
                done_[size_t(c)].store(k - begin + 1, std::memory_order_release);
            }
        }
    }

    void helperReads() {
        try {
            readChunks([] { return true; });
        } catch (...) {
            std::lock_guard lock(m_);
            if (!failure_)
                failure_ = std::current_exception();
            halt_.store(true, std::memory_order_relaxed);
        }
        std::lock_guard lock(m_);
        ++ended_;
        endedChanged_.notify_all();
    }

    // Moves `count` over the files read without a gap since it was last moved, one progress
    // step each (this thread only).
    void advance(ProgressSink& progress) {
        while (prefixChunk_ < chunks_) {
            const int chunkFiles = std::min(kChunkFiles, files_ - prefixChunk_ * kChunkFiles);
            const int read = done_[size_t(prefixChunk_)].load(std::memory_order_acquire);
            const int reached = prefixChunk_ * kChunkFiles + read;
            for (; cat_.count < first_ + reached; ++cat_.count)
                progress.stepProgress();
            if (read < chunkFiles)
                break;
            ++prefixChunk_;
        }
    }

    TrackCatalogue& cat_;
    TrackListing& listing_;
    const int first_; // the catalogue index of the listing's first file
    const int files_; // the files to read
    const int chunks_;
    std::unique_ptr<std::atomic<int>[]> done_; // the files read of each chunk, from its start
    std::atomic<int> next_{0};                 // the next chunk to take
    std::atomic<bool> halt_{false};            // the readers end after the file they read
    int prefixChunk_ = 0;                      // the first chunk not read to its end
    std::mutex m_;                             // guards the two below
    std::condition_variable endedChanged_;
    int ended_ = 0; // helpers that have ended
    std::exception_ptr failure_;
};

} // namespace

void ReadListedFiles(TrackCatalogue& cat, TrackListing& listing, const ScanHooks& hooks,
                     ProgressSink& progress) {
    if (!listing.readable) {
        if (!listing.unreadFolders.empty()) // there, but it cannot be read
            progress.setStatusText(statusText(cat, listing));
        return;
    }
    // The catalogue was sized for the files listed; it never grows here.
    const int room = std::min(cat.countedFiles, static_cast<int>(cat.refs.size())) - cat.count;
    const int files = std::max(0, std::min(static_cast<int>(listing.files.size()), room));
    if (!listing.stopped) {
        ParallelRead read(cat, listing, files);
        if (read.run(readersFor(hooks, files) - 1, hooks, progress))
            listing.stopped = true;
    }
    progress.setStatusText(statusText(cat, listing));
}

std::vector<UnreadFolder> ScanFolder(TrackCatalogue& cat, const std::string& folder, bool recurse,
                                     const ScanHooks& hooks, ProgressSink& progress) {
    TrackListing listing = ListTrackFiles(folder, recurse, hooks);
    ReadListedFiles(cat, listing, hooks, progress);
    return std::move(listing.unreadFolders);
}

namespace {

// An empty catalogue sized for `counted` files, with a "Reading" progress run over them.
void sizeForReading(TrackCatalogue& cat, int counted, const ScanHooks& hooks,
                    ProgressSink& progress) {
    cat.count = 0;
    cat.countedFiles = counted;
    progress.beginProgress(counted, "Reading");
    cat.resize(0);
    // Sized in steps with the hook between them: a large folder's records take a while to
    // make, and a window serving its events there keeps answering. The room is taken first,
    // so no step moves the records made before it (at 100,000 files one such move held the
    // window for 130 ms).
    cat.reserve(counted);
    constexpr int kSizingStep = 8192;
    for (int n = 0; n < counted;) {
        n = std::min(counted, n + kSizingStep);
        cat.resize(n);
        if (hooks.perEntry && n < counted)
            hooks.perEntry();
    }
}

} // namespace

std::vector<UnreadFolder> LoadFolder(TrackCatalogue& cat, const std::string& folder, bool recurse,
                                     const ScanHooks& hooks, ProgressSink& progress) {
    cat.count = 0;
    cat.countedFiles = 0;
    TrackListing listing = ListTrackFiles(folder, recurse, hooks);
    sizeForReading(cat, static_cast<int>(listing.files.size()), hooks, progress);
    ReadListedFiles(cat, listing, hooks, progress);
    cat.resize(cat.count);
    cat.link();
    return std::move(listing.unreadFolders);
}

NamedPaths SortOutPaths(const std::vector<std::string>& paths, bool mp3Only) {
    NamedPaths named;
    for (const std::string& p : paths) {
        struct stat st {};
        if (::stat(p.c_str(), &st) != 0)
            throw UnreadablePath("cannot read \"" + p + "\": " + OsErrorText(errno));
        if (S_ISDIR(st.st_mode)) {
            const int fd = ::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0)
                throw UnreadablePath(UnreadFolderText({p, OsErrorText(errno)}));
            ::close(fd);
            named.items.push_back({p, true});
        } else if (IsListedName(p, mp3Only)) {
            named.items.push_back({p, false});
        } else {
            named.skipped.push_back(p);
        }
    }
    return named;
}

std::vector<UnreadFolder> LoadPaths(TrackCatalogue& cat, const NamedPaths& named, bool recurse,
                                    const ScanHooks& hooks, ProgressSink& progress) {
    // One listing of everything named, in the order named; a path reached twice is listed
    // where it was first reached (one folder's walk never reaches a path twice).
    TrackListing all;
    {
        std::unordered_set<std::string> seen;
        const bool twice = named.items.size() > 1;
        auto add = [&](ListedTrack&& file) {
            if (!twice || seen.insert(file.path).second)
                all.files.push_back(std::move(file));
        };
        std::unordered_set<std::string> tidied; // the folders of named files
        for (const NamedPaths::Item& item : named.items) {
            if (!item.folder) {
                // A named file's folder is tidied (or looked at) as a listed folder is.
                const std::string parent = ParentFolder(item.path);
                if (tidied.insert(parent).second)
                    tidyFolder(hooks, all, parent);
                add({item.path, false});
                continue;
            }
            TrackListing listing = ListTrackFiles(item.path, recurse, hooks);
            all.restored += listing.restored;
            all.notRestored += listing.notRestored;
            all.waiting += listing.waiting;
            for (UnreadFolder& folder : listing.unreadFolders)
                all.unreadFolders.push_back(std::move(folder));
            for (ListedTrack& file : listing.files)
                add(std::move(file));
            if (listing.stopped) {
                all.stopped = true;
                break;
            }
        }
    }
    sizeForReading(cat, static_cast<int>(all.files.size()), hooks, progress);
    ReadListedFiles(cat, all, hooks, progress);
    cat.resize(cat.count);
    cat.link();
    return std::move(all.unreadFolders);
}

namespace {

// Opens a file the folder listing reported as a regular file with one open and one fstat
// (the load's largest cost is system calls). Anything that turns out not to be a regular file
// after all (the name was replaced since the listing) goes the safe way of openRead, which
// looks before it opens and reports it.
UniqueFd openListedRegular(const std::string& path, long long& size) {
    if (int err = InjectedFault("open", path))
        throw FileError::fromErrno(err, path);
    int raw;
    if (path.size() < PATH_MAX) {
        do {
            raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        } while (raw < 0 && errno == EINTR);
    } else {
        const PathAt at(path); // deep in a tree: opened relative to its folders
        do {
            raw = ::openat(at.dir(), at.name(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        } while (raw < 0 && errno == EINTR);
    }
    if (raw < 0)
        throw FileError::fromErrno(errno, path);
    UniqueFd fd(raw);
    struct stat st {};
    if (::fstat(raw, &st) != 0)
        throw FileError::fromErrno(errno, path);
    if (!S_ISREG(st.st_mode)) {
        fd = UniqueFd();
        fd = UniqueFd::openRead(path); // throws for anything but a regular file
        if (::fstat(fd.get(), &st) != 0)
            throw FileError::fromErrno(errno, path);
    }
    size = st.st_size;
    return fd; // O_NONBLOCK changes nothing for reads of a regular file
}

// Reads a file whose name says another container than MP3 (`named`): by the container its
// bytes show when that is what the name says, else with the reason in its Status. The bytes
// after a leading ID3v2 tag (`tagSize`) decide, as some writers put one before a FLAC stream.
void readOtherContainer(ContainerBytes& in, ContainerRecord& out, ContainerKind named,
                        uint64_t tagSize, const ReadBuffer& head) {
    out.v2.container = named; // not in the ID3v1.1 list, whatever the bytes are
    const size_t at = static_cast<size_t>(std::min<uint64_t>(tagSize, head.size()));
    const ContentKind content = ContainerOfBytes(head.data() + at, head.size() - at);
    if (!content.known || !NameFitsContent(in.path, named, content.kind)) {
        out.state.fileError = causeInvalidFile;
        ContentKind shown = content;
        if (!content.known && !content.otherAudio) {
            // An MP3 under another name says so.
            CMpegAudioInfo info;
            info.AnalyzeBytes(head.view(), in.fileSize, static_cast<long long>(tagSize), {});
            if (tagSize != 0 || info.headerPosition() >= 0) {
                shown.known = true;
                shown.kind = ContainerKind::mp3;
            }
        }
        out.state.reason = MisnamedReason(named, shown);
        return;
    }
    try {
        ContainerFor(content.kind).read(in, out);
    } catch (const FileError& e) {
        out.state.fileError = e.cause();
        out.state.osError = e.osErrno() ? e.osErrno() : EIO;
    }
}

} // namespace

namespace {
// The reading of ReadTrackFile once the file is open (`size` its size).
void readOpenTrackFile(int fd, long long size, const std::string& path, FileState& state,
                       Id3v1Fields& v1, Id3v2Fields& v2, MpegFields& mpeg);
} // namespace

void ReadTrackFile(const std::string& path, FileRef& ref, FileState& state, Id3v1Fields& v1,
                   Id3v2Fields& v2, MpegFields& mpeg) {
    ReadTrackFile(path, false, ref, state, v1, v2, mpeg);
}

void ReadTrackFile(std::string pathIn, bool listedRegular, FileRef& ref, FileState& state,
                   Id3v1Fields& v1, Id3v2Fields& v2, MpegFields& mpeg) {
    state.osError = 0;
    state.fileError = 0;
    state.reason.clear();
    ref.path = std::move(pathIn);
    const std::string& path = ref.path;
    ref.name = BaseName(path);
    CId3v1File::SetNoTagDefaults(v1);
    setNoV2Tag(v2);

    // One open for the whole file. When it fails, every reader fails: the ID3v1 reader's
    // failure gives the cause, the ID3v2 reader's the system's error code.
    UniqueFd fd;
    long long size = 0;
    try {
        if (listedRegular) {
            fd = openListedRegular(path, size);
        } else {
            fd = UniqueFd::openRead(path);
            struct stat st {};
            if (::fstat(fd.get(), &st) != 0)
                throw FileError::fromErrno(errno, path);
            size = st.st_size;
        }
    } catch (const FileError& e) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            size = st.st_size;
        mpeg = CMpegAudioInfo::NoHeaderFields(size);
        if (ContainerKind named; ContainerOfName(path, named) && named != ContainerKind::mp3) {
            mpeg.codec = AudioCodec::unread;
            v2.container = named;
        }
        state.fileError = e.cause();
        state.osError = e.osErrno();
        return;
    }
    readOpenTrackFile(fd.get(), size, path, state, v1, v2, mpeg);
}

namespace {

void readOpenTrackFile(int rawFd, long long size, const std::string& path, FileState& state,
                       Id3v1Fields& v1, Id3v2Fields& v2, MpegFields& mpeg) {
    CId3v1File::SetNoTagDefaults(v1);
    setNoV2Tag(v2);
    struct {
        int fd;
        int get() const { return fd; }
    } fd{rawFd};
    // The head: the ID3v2 tag and the first frames.
    thread_local ReadBuffer head;
    head.clear();
    bool headRead = false;
    uint64_t tagSize = 0;
    try {
        head.append(fd.get(), static_cast<size_t>(std::min<long long>(size, kHeadSize)), 0, path);
        const uint64_t needs = Id3v2TagSizeNeeds(head.data(), head.size());
        if (needs > head.size() && static_cast<long long>(head.size()) < size) {
            // A tag larger than the head: read the rest of it (never beyond the file) and
            // the first frames behind it.
            long long want = std::min<long long>(size, static_cast<long long>(needs) +
                                                           static_cast<long long>(kHeadSize));
            head.append(fd.get(), static_cast<size_t>(want) - head.size(),
                        static_cast<long long>(head.size()), path);
        }
        tagSize = Id3v2TagSize(head.data(), head.size());
        headRead = true;
    } catch (const FileError& e) {
        state.osError = e.osErrno() ? e.osErrno() : EIO;
    }

    const int raw = fd.get();
    ContainerBytes in{path,
                      size,
                      headRead ? head.data() : nullptr,
                      head.size(),
                      nullptr,
                      0,
                      [raw, &path](void* data, size_t n, long long off) {
                          return ReadAt(raw, data, n, off, path);
                      }};
    ContainerRecord record{state, v1, v2, mpeg};
    ContainerKind named = ContainerKind::mp3;
    if (!ContainerOfName(path, named) || named == ContainerKind::mp3) {
        // A name that says MP3 (or nothing: a file named on purpose) is read as an MP3.
        ContainerFor(ContainerKind::mp3).read(in, record);
        // A name that says MP3 over bytes that are not (a link to a text, a renamed picture):
        // listed with the reason every changing command refuses it for.
        if (headRead && state.fileError == 0 && state.osError == 0)
            if (const char* reason =
                    NotMp3Reason(KindOfContent(size, head.data(), head.size(), mpeg))) {
                state.fileError = causeInvalidFile;
                state.reason = reason;
            }
    } else {
        mpeg = CMpegAudioInfo::NoHeaderFields(size);
        mpeg.codec = AudioCodec::unread; // until the container's reader says what it is
        if (headRead)
            readOtherContainer(in, record, named, tagSize, head);
        if (state.fileError != 0 || state.osError != 0) {
            const long long fileSize = mpeg.fileSize;
            mpeg = CMpegAudioInfo::NoHeaderFields(fileSize);
            mpeg.codec = AudioCodec::unread;
        }
    }
    head.trim();
}

} // namespace

void RefreshRow(TrackCatalogue& cat, ListId list, int row) {
    RefreshEntry(cat, list, cat.indexOfRow(list, row));
}

void RefreshEntry(TrackCatalogue& cat, ListId list, int index) {
    const std::string path = cat.refs.at(size_t(index)).path;
    if (ContainerKind named; ContainerOfName(path, named) && named != ContainerKind::mp3) {
        // Another container: read again as the load reads it (its state stays the row's).
        FileRef ref;
        FileState state;
        Id3v1Fields v1;
        Id3v2Fields v2;
        ReadTrackFile(path, ref, state, v1, v2, cat.mpeg[size_t(index)]);
        assignV1(cat.v1Tags[size_t(index)], v1);
        assignV2(cat.v2Tags[size_t(index)], v2);
        return;
    }
    if (list == ListId::v1) {
        Id3v1Fields read = CId3v1File::ReadTag(path);
        assignV1(cat.v1Tags[size_t(index)], read);
    } else {
        Id3v2Fields read = ReadId3v2Fields(path, false);
        read.extraTags = static_cast<uint8_t>(FindStackedId3v2Tags(path).count);
        assignV2(cat.v2Tags[size_t(index)], read);
    }
    // Writing tags moves the audio and changes the file's size; the numbers the MPEG texts
    // are formatted from are those of the file as it is now.
    CMpegAudioInfo info;
    info.Analyze(path);
    cat.mpeg[size_t(index)] = info.Numbers();
    if (list == ListId::v2)
        ReadFileReplayGain(path, cat.mpeg[size_t(index)].headerPosition,
                           cat.v2Tags[size_t(index)].gains);
}

void RefreshFile(TrackCatalogue& cat, int index, int fd) {
    FileState state;
    Id3v1Fields v1;
    Id3v2Fields v2;
    MpegFields mpeg;
    const std::string path = cat.refs.at(size_t(index)).path;
    if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            throw FileError::fromErrno(errno, path);
        readOpenTrackFile(fd, st.st_size, path, state, v1, v2, mpeg);
    } else {
        FileRef ref;
        ReadTrackFile(path, ref, state, v1, v2, mpeg);
    }
    if (state.reason.empty() && (state.osError != 0 || state.fileError != 0))
        throw FileError(state.fileError != 0 ? state.fileError : CauseFromErrno(state.osError),
                        state.osError, path);
    assignV1(cat.v1Tags[size_t(index)], v1);
    assignV2(cat.v2Tags[size_t(index)], v2);
    cat.mpeg[size_t(index)] = mpeg;
}

int FindRowByPath(const TrackCatalogue& cat, ListId list, const std::string& path) {
    return cat.rowOfPath(list, path);
}

} // namespace tavrin
