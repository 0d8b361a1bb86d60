// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/journal.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <unistd.h>

#include "catalogue/settings_store.h"
#include "platform/file_error.h"
#include "platform/path.h"

namespace tavrin {

namespace {

// Equal times count as not before, so a folder born in the same clock tick as the start of the
// change is still taken as new.
bool notBefore(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec >= b.tv_nsec;
}

// The folders above `newPath` made since `since` (by their birth time), deepest first; never
// a folder above `oldPath`, which was there before the change.
std::vector<std::string> createdFolders(const std::string& oldPath, const std::string& newPath,
                                        const timespec& since) {
    std::vector<std::string> out;
    const std::string oldDir = ParentPath(oldPath);
    for (std::string dir = ParentPath(newPath); !dir.empty() && !IsSameOrInside(oldDir, dir);
         dir = ParentPath(dir)) {
        struct statx sx {};
        if (::statx(AT_FDCWD, dir.c_str(), 0, STATX_BTIME, &sx) != 0 ||
            !(sx.stx_mask & STATX_BTIME))
            break;
        if (!notBefore(timespec{sx.stx_btime.tv_sec, long(sx.stx_btime.tv_nsec)}, since))
            break;
        out.push_back(dir);
    }
    return out;
}

// A path cannot contain a NUL byte, so it can end each item without escaping: /m/A/B and /m/A
// become "/m/A/B\0/m/A\0". An empty list gives an empty blob.
std::string joinNul(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& s : items) {
        out += s;
        out += '\0';
    }
    return out;
}

std::vector<std::string> splitNul(const std::string& blob) {
    std::vector<std::string> out;
    size_t pos = 0;
    // Each NUL ends an item rather than standing between two, so the last one adds no empty item,
    // and an empty blob gives an empty list.
    while (pos < blob.size()) {
        size_t end = blob.find('\0', pos);
        if (end == std::string::npos)
            end = blob.size();
        out.push_back(blob.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

// SQLite returns a null pointer both for NULL and for a blob of length zero; both become an empty
// string here, so callers cannot tell them apart.
std::string columnBlob(sqlite3_stmt* s, int col) {
    const void* data = sqlite3_column_blob(s, col);
    int size = sqlite3_column_bytes(s, col);
    return data ? std::string(static_cast<const char*>(data), size_t(size)) : std::string();
}

// Text goes in as a blob so that paths and tag bytes are kept byte for byte, even when they are
// not valid UTF-8. SQLITE_TRANSIENT makes SQLite copy the bytes, so the parameter may be gone
// before the statement runs.
void bindBlob(sqlite3_stmt* s, int index, const std::string& bytes) {
    sqlite3_bind_blob64(s, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
}

} // namespace

std::string DefaultJournalPath() {
    std::string state;
    // A relative XDG_STATE_HOME is ignored, as it would make the journal depend on the working
    // directory. With HOME=/home/u the result is /home/u/.local/state/tavrin/journal.sqlite.
    if (const char* x = std::getenv("XDG_STATE_HOME"); x && *x == '/')
        state = x;
    else if (const char* home = std::getenv("HOME"); home && *home)
        state = std::string(home) + "/.local/state";
    else
        state = "/tmp";
    return state + "/tavrin/journal.sqlite";
}

std::optional<JournalOptions> JournalOptionsFromSettings(const Settings& settings) {
    if (!settings.bJournal)
        return std::nullopt;
    JournalOptions o;
    o.path = DefaultJournalPath();
    // At least 1, because prune gets maxBatches - 1 as an SQL LIMIT, and SQLite reads a negative
    // LIMIT as no limit at all.
    o.maxBatches = std::max(1, settings.journalBatches);
    // MiB to bytes: 64 becomes 67108864. The value is widened before the shift because 2048 MiB is
    // already 2^31 and would not fit an int.
    o.maxBytes = uint64_t(std::max(1, settings.journalMaxMiB)) << 20;
    return o;
}

// Null means that journaling is switched off. Making the object touches no file; the database is
// opened by the first call that needs it.
std::unique_ptr<Journal> JournalFromSettings(const Settings& settings) {
    std::optional<JournalOptions> options = JournalOptionsFromSettings(settings);
    return options ? std::make_unique<Journal>(*options) : nullptr;
}

Journal::Journal(JournalOptions options) : options_(std::move(options)) {}

Journal::~Journal() {
    if (batch_)
        endBatch();
    close();
}

void Journal::fail(const std::string& what, int rc) {
    int err = db_ ? sqlite3_system_errno(db_) : 0;
    std::string reason = err   ? OsErrorText(err)
                         : db_ ? std::string(sqlite3_errmsg(db_))
                               : sqlite3_errstr(rc);
    if (inTransaction_ && db_) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        inTransaction_ = false;
    }
    throw JournalError(
        "The undo journal " + options_.path + " cannot be " + what + ": " + reason, err ? err : EIO,
        "The undo journal cannot be " + what + " (" + options_.path + "): " + reason);
}

void Journal::exec(const char* sql) {
    char* message = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    // The text is not needed, since fail asks the connection for it, but SQLite allocated it and
    // it must be freed. Freeing null does nothing.
    sqlite3_free(message);
    if (rc != SQLITE_OK)
        fail("written", rc);
}

std::unique_ptr<sqlite3_stmt, void (*)(sqlite3_stmt*)>
Journal::prepare(const char* sql, std::initializer_list<Param> params) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &raw, nullptr) != SQLITE_OK)
        fail("used");
    std::unique_ptr<sqlite3_stmt, void (*)(sqlite3_stmt*)> s(
        raw, [](sqlite3_stmt* st) { sqlite3_finalize(st); });
    // SQLite numbers parameters from 1, so the order of params must match ?1, ?2 and so on in the
    // SQL.
    int index = 1;
    for (const Param& p : params) {
        if (const int64_t* n = std::get_if<int64_t>(&p))
            sqlite3_bind_int64(raw, index++, *n);
        else
            bindBlob(raw, index++, std::get<std::string>(p));
    }
    return s;
}

void Journal::run(const char* sql, std::initializer_list<Param> params) {
    auto s = prepare(sql, params);
    // Only for statements that return no rows: a row would give SQLITE_ROW and be treated as a
    // failure.
    if (sqlite3_step(s.get()) != SQLITE_DONE)
        fail("written");
}

void Journal::close() {
    if (db_)
        sqlite3_close_v2(db_);
    db_ = nullptr;
    readOnly_ = false;
    columns_.clear();
}

void Journal::failOpen(const std::string& what, int rc) {
    const int err = db_ ? sqlite3_system_errno(db_) : 0;
    const std::string reason = err   ? OsErrorText(err)
                               : db_ ? std::string(sqlite3_errmsg(db_))
                                     : sqlite3_errstr(rc);
    close();
    throw JournalError(
        "The undo journal " + options_.path + " cannot be " + what + ": " + reason, err ? err : EIO,
        "The undo journal cannot be " + what + " (" + options_.path + "): " + reason);
}

void Journal::readColumns() {
    columns_.clear();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA table_info(entry)", -1, &raw, nullptr) != SQLITE_OK)
        return;
    while (sqlite3_step(raw) == SQLITE_ROW)
        columns_.insert(columnBlob(raw, 1));
    sqlite3_finalize(raw);
}

void Journal::open(bool create) {
    if (db_ && !(readOnly_ && create))
        return;
    if (!create) {
        openReadOnly();
        return;
    }
    close(); // a read-only connection gives way to one that writes
    std::string failedAt;
    if (int err = MakeFolders(ParentPath(options_.path), 0700, &failedAt); err != 0) {
        const std::string cause = "the folder " + failedAt + " cannot be made: " + OsErrorText(err);
        throw JournalError("The undo journal cannot be written: " + cause, err,
                           "The undo journal cannot be written (" + options_.path + "): " + cause);
    }
    // The database holds old tags: it is the user's alone, and so are its write-ahead log and
    // shared-memory index, which SQLite creates with the database's mode. So the database is
    // made (or made private) here first, whatever the umask and the folder's mode; a log and
    // index an older version left readable by others are made private too.
    {
        const int fd = ::open(options_.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            const int err = errno;
            throw JournalError(
                "The undo journal " + options_.path + " cannot be written: " + OsErrorText(err),
                err,
                "The undo journal cannot be written (" + options_.path + "): " + OsErrorText(err));
        }
        struct stat st {};
        if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0)
            ::fchmod(fd, st.st_mode & 0700);
        ::close(fd);
        for (const char* companion : {"-wal", "-shm"}) {
            const std::string p = options_.path + companion;
            if (::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
                ::chmod(p.c_str(), st.st_mode & 0700);
        }
    }
    int rc = sqlite3_open_v2(options_.path.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        failOpen("opened", rc);
    try {
        sqlite3_busy_timeout(db_, 10000);
        // The write-ahead log stays when the database is closed: the next batch writes over
        // its blocks, whose syncs then need no change of the file's size.
        int persist = 1;
        sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
        // auto_vacuum takes effect only on a new database: dropped batches then give their
        // pages back to the file system.
        exec("PRAGMA auto_vacuum=INCREMENTAL");
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=FULL");
        exec("PRAGMA foreign_keys=ON");
        exec("CREATE TABLE IF NOT EXISTS batch("
             " id INTEGER PRIMARY KEY AUTOINCREMENT,"
             " started INTEGER NOT NULL,"
             " operation TEXT NOT NULL,"
             " files INTEGER NOT NULL DEFAULT 0,"
             " bytes INTEGER NOT NULL DEFAULT 0,"
             " finished INTEGER NOT NULL DEFAULT 0);"
             "CREATE TABLE IF NOT EXISTS entry("
             " id INTEGER PRIMARY KEY,"
             " batch INTEGER NOT NULL REFERENCES batch(id) ON DELETE CASCADE,"
             " old_path BLOB NOT NULL,"
             " prefix BLOB NOT NULL,"
             " suffix BLOB NOT NULL,"
             " old_mtime_s INTEGER NOT NULL,"
             " old_mtime_ns INTEGER NOT NULL,"
             " done INTEGER NOT NULL DEFAULT 0,"
             " new_path BLOB,"
             " after_hash INTEGER,"
             " created BLOB,"
             " trash_kind INTEGER NOT NULL DEFAULT 0,"
             " trash_info BLOB,"
             " trash_text BLOB,"
             " move_path BLOB,"
             " move_folders BLOB,"
             " move_dev INTEGER,"
             " move_ino INTEGER,"
             " move_size INTEGER,"
             " move_mtime_s INTEGER,"
             " move_mtime_ns INTEGER,"
             " audio_patches BLOB,"
             " patched_hash INTEGER);"
             "CREATE INDEX IF NOT EXISTS entry_batch ON entry(batch);");
        // A journal made by an older version gets the columns it lacks.
        readColumns();
        if (!columns_.count("trash_kind"))
            exec("ALTER TABLE entry ADD COLUMN trash_kind INTEGER NOT NULL DEFAULT 0;"
                 "ALTER TABLE entry ADD COLUMN trash_info BLOB;"
                 "ALTER TABLE entry ADD COLUMN trash_text BLOB;");
        if (!columns_.count("move_path"))
            exec("ALTER TABLE entry ADD COLUMN move_path BLOB;"
                 "ALTER TABLE entry ADD COLUMN move_folders BLOB;"
                 "ALTER TABLE entry ADD COLUMN move_dev INTEGER;"
                 "ALTER TABLE entry ADD COLUMN move_ino INTEGER;"
                 "ALTER TABLE entry ADD COLUMN move_size INTEGER;"
                 "ALTER TABLE entry ADD COLUMN move_mtime_s INTEGER;"
                 "ALTER TABLE entry ADD COLUMN move_mtime_ns INTEGER;");
        if (!columns_.count("audio_patches"))
            exec("ALTER TABLE entry ADD COLUMN audio_patches BLOB;"
                 "ALTER TABLE entry ADD COLUMN patched_hash INTEGER;");
        readColumns();
    } catch (...) {
        close();
        throw;
    }
}

void Journal::openReadOnly() {
    struct stat st {};
    if (::stat(options_.path.c_str(), &st) != 0)
        return; // no journal yet
    // Read-only: nothing is written (a read-only or full disk reads as well). SQLite still
    // shares the write-ahead log's index with writers when it can.
    int rc = sqlite3_open_v2(options_.path.c_str(), &db_,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db_, 10000);
        rc = sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        // The log's index can be neither opened nor made (a read-only folder without one).
        // With no log to read, nothing can be writing the database (a writer needs the log):
        // it is read as an unchanging file. A log that holds batches cannot be read so.
        const std::string wal = options_.path + "-wal";
        const bool noLog = ::stat(wal.c_str(), &st) != 0 || st.st_size == 0;
        if (!noLog)
            failOpen("read", rc);
        if (db_)
            sqlite3_close_v2(db_);
        db_ = nullptr;
        std::string uri = "file:";
        for (char c : options_.path) {
            if (c == '%' || c == '?' || c == '#') {
                static const char hex[] = "0123456789abcdef";
                uri += '%';
                uri += hex[(unsigned char)c >> 4];
                uri += hex[c & 15];
            } else {
                uri += c;
            }
        }
        uri += "?immutable=1";
        rc = sqlite3_open_v2(uri.c_str(), &db_,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            failOpen("read", rc);
    }
    readOnly_ = true;
    readColumns();
    if (columns_.empty())
        close(); // a database without batches yet (made, never written)
}

// Runs inside the caller's transaction. With maxBatches 3, keep is 2: beginBatch, where batch_ is
// still 0, leaves two batches and then adds the third, while endBatch leaves its own batch and the
// two newest others.
void Journal::prune(int64_t keep) {
    // By count: the newest `keep` batches besides the running one.
    run("DELETE FROM batch WHERE id != ?1 AND id NOT IN "
        "(SELECT id FROM batch WHERE id != ?1 ORDER BY id DESC LIMIT ?2)",
        {batch_, keep});
    // By size: the oldest go while the journal holds more than the limit (the running batch
    // always stays).
    std::vector<int64_t> drop;
    {
        // The running batch sorts first, so its bytes count before the others, and then the newest
        // come before the older. With a limit of 100 and sizes 60 (running), 30, 20 and 5, the
        // totals are 60, 90, 110 and 115, and the last two go.
        auto s = prepare("SELECT id, bytes FROM batch ORDER BY (id = ?1) DESC, id DESC", {batch_});
        sqlite3_stmt* raw = s.get();
        uint64_t total = 0;
        int rc;
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
            total += uint64_t(sqlite3_column_int64(raw, 1));
            int64_t id = sqlite3_column_int64(raw, 0);
            if (total > options_.maxBytes && id != batch_)
                drop.push_back(id);
        }
        if (rc != SQLITE_DONE)
            fail("read");
    }
    // The ids are collected first and deleted here, after the SELECT has been finalized, so that
    // no row is removed under a running query.
    for (int64_t id : drop)
        run("DELETE FROM batch WHERE id = ?1", {id});
}

void Journal::beginBatch(const std::string& operation, const std::vector<std::string>& paths) {
    if (batch_)
        endBatch();
    open(true);
    // IMMEDIATE takes the write lock now, so a wait for another writer happens here and not
    // halfway through the inserts.
    exec("BEGIN IMMEDIATE");
    inTransaction_ = true;
    prune(options_.maxBatches - 1);
    run("INSERT INTO batch(started, operation) VALUES(?1, ?2)",
        {int64_t(std::time(nullptr)), operation});
    // Must be read before insertEntry adds rows, as the id belongs to the latest insert; each
    // entry refers to this batch.
    batch_ = sqlite3_last_insert_rowid(db_);
    recorded_.clear();
    after_.clear();
    try {
        for (const std::string& path : paths) {
            // A path listed twice gets one entry, made from its first reading.
            if (recorded_.count(path))
                continue;
            TagRegions before;
            try {
                before = ReadTagRegions(path);
            } catch (const FileError&) {
                continue; // recordBefore tries again, and the file then fails alone
            }
            // The hash lets recordBefore see later whether the file is still as stored, in which
            // case it needs no second write.
            recorded_[path] = Recorded{insertEntry(path, before), before.stateHash()};
        }
        exec("COMMIT"); // on disk before the first file is touched
    } catch (const JournalError&) {
        // The rollback removed the batch row, so its id and the entry ids in recorded_ no longer
        // point at anything.
        batch_ = 0;
        recorded_.clear();
        throw;
    }
    inTransaction_ = false;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &lastFlush_);
    // Goes straight to SQLite and ignores the result: giving pages back only saves space, and a
    // failure must not stop the batch.
    sqlite3_exec(db_, "PRAGMA incremental_vacuum", nullptr, nullptr, nullptr);
}

// Expects an open transaction, so that the entry and the batch's counters change together. The
// bytes added here are what prune sums up: a prefix of 4096 and a suffix of 128 add 4224.
int64_t Journal::insertEntry(const std::string& path, const TagRegions& before) {
    run("INSERT INTO entry(batch, old_path, prefix, suffix, old_mtime_s, old_mtime_ns) "
        "VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
        {batch_, path, before.prefix, before.suffix, int64_t(before.modified.tv_sec),
         int64_t(before.modified.tv_nsec)});
    const int64_t entry = sqlite3_last_insert_rowid(db_);
    run("UPDATE batch SET files = files + 1, bytes = bytes + ?2 WHERE id = ?1",
        {batch_, int64_t(before.prefix.size() + before.suffix.size())});
    return entry;
}

void Journal::finishPending() {
    if (pending_)
        recordAfter(pendingPath_); // the step failed: the file is where it was
}

TagRegions Journal::recordBefore(const std::string& path) {
    finishPending();
    TagRegions before = ReadTagRegions(path); // FileError: nothing recorded
    auto known = recorded_.find(path);
    if (known != recorded_.end() && known->second.hash == before.stateHash()) {
        pending_ = known->second.entry; // recorded as it is
    } else {
        // Not recorded yet, or changed since it was: a record of its own, on disk before the
        // file is touched.
        flushAfter(true);
        exec("BEGIN IMMEDIATE");
        inTransaction_ = true;
        int64_t entry = 0;
        if (known != recorded_.end()) {
            entry = known->second.entry;
            run("UPDATE entry SET prefix = ?2, suffix = ?3, old_mtime_s = ?4, old_mtime_ns = ?5 "
                "WHERE id = ?1",
                {entry, before.prefix, before.suffix, int64_t(before.modified.tv_sec),
                 int64_t(before.modified.tv_nsec)});
        } else {
            entry = insertEntry(path, before);
        }
        exec("COMMIT");
        inTransaction_ = false;
        recorded_[path] = Recorded{entry, before.stateHash()};
        pending_ = entry;
    }
    pendingPath_ = path;
    pendingTrash_ = false;
    clock_gettime(CLOCK_REALTIME_COARSE, &pendingStart_);
    return before;
}

void Journal::recordAudioPatches(const std::vector<AudioPatch>& patches) {
    if (!pending_)
        return;
    const std::string blob = SerializeAudioPatches(patches);
    flushAfter(true);
    exec("BEGIN IMMEDIATE");
    inTransaction_ = true;
    run("UPDATE entry SET audio_patches = ?2 WHERE id = ?1", {pending_, blob});
    run("UPDATE batch SET bytes = bytes + ?2 WHERE id = ?1", {batch_, int64_t(blob.size())});
    exec("COMMIT");
    inTransaction_ = false;
}

void Journal::recordPatchedHash(uint64_t hash) {
    if (!pending_)
        return;
    try {
        flushAfter(true);
        run("UPDATE entry SET patched_hash = ?2 WHERE id = ?1", {pending_, int64_t(hash)});
    } catch (const JournalError&) {
        // Unknown: undo then checks the patched bytes alone.
    }
}

void Journal::recordTrash(JournalTrash kind, const std::string& infoPath,
                          const std::string& infoText) {
    // Valid only between recordBefore and recordAfter; without an open change there is no entry to
    // add to.
    if (!pending_)
        return;
    flushAfter(true);
    exec("BEGIN IMMEDIATE");
    inTransaction_ = true;
    // Committed at once rather than queued like the states after a change. The numeric kind must
    // agree with entries, which reads 1 as into, 2 as outOf and the rest as none.
    run("UPDATE entry SET trash_kind = ?2, trash_info = ?3, trash_text = ?4 WHERE id = ?1",
        {pending_, int64_t(kind), infoPath, infoText});
    exec("COMMIT");
    inTransaction_ = false;
    pendingTrash_ = true;
}

void Journal::recordAfter(const std::string& path) {
    if (!pending_)
        return;
    std::optional<TagRegions> after;
    try {
        after = ReadTagRegions(path);
    } catch (const FileError&) {
        // The file cannot be read: its state stays unknown.
    }
    recordAfter(path, after ? &*after : nullptr);
}

void Journal::recordAfter(const std::string& path, const TagRegions* after) {
    if (!pending_)
        return;
    const int64_t entry = pending_;
    pending_ = 0;
    try {
        if (after) // the folders of a trash are the trash's, never the batch's to remove
            after_.push_back(
                After{entry, path, after->stateHash(),
                      pendingTrash_ ? std::string()
                                    : joinNul(createdFolders(pendingPath_, path, pendingStart_))});
    } catch (const FileError&) {
        // The folders cannot be read: the state stays unknown.
    }
    flushAfter(false);
}

void Journal::storeAfter(const std::vector<After>& states) {
    for (const After& a : states)
        run("UPDATE entry SET done = 1, new_path = ?2, after_hash = ?3, created = ?4 WHERE id = ?1",
            {a.entry, a.path, int64_t(a.hash), a.created});
}

// Stores the states after the changes: every second (so a crash loses little of them) and at
// the end of the batch. A state not stored only makes undo restore that file without the
// "changed since" check.
void Journal::flushAfter(bool force) {
    if (after_.empty())
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    if (!force && now.tv_sec - lastFlush_.tv_sec < 1)
        return;
    lastFlush_ = now;
    std::vector<After> pending;
    pending.swap(after_);
    try {
        exec("BEGIN IMMEDIATE");
        inTransaction_ = true;
        storeAfter(pending);
        exec("COMMIT");
        inTransaction_ = false;
    } catch (const JournalError&) {
        // fail() rolled back: those states stay unknown.
    }
}

void Journal::recordMove(const std::string& newPath, const std::vector<std::string>& newFolders) {
    if (!pending_)
        return;
    // The folders the move is going to make, deepest first.
    std::vector<std::string> folders;
    for (auto it = newFolders.rbegin(); it != newFolders.rend(); ++it) {
        std::string dir = *it;
        while (dir.size() > 1 && dir.back() == '/')
            dir.pop_back();
        struct stat st {};
        if (!dir.empty() && ::lstat(dir.c_str(), &st) != 0 && errno == ENOENT)
            folders.push_back(dir);
    }
    struct stat st {};
    if (::lstat(pendingPath_.c_str(), &st) != 0)
        st = {}; // the move fails too; nothing is found at the new path by this identity
    // One commit: the move with the states after the changes before it.
    std::vector<After> pending;
    pending.swap(after_);
    try {
        exec("BEGIN IMMEDIATE");
        inTransaction_ = true;
        storeAfter(pending);
        run("UPDATE entry SET move_path = ?2, move_folders = ?3, move_dev = ?4, move_ino = ?5, "
            "move_size = ?6, move_mtime_s = ?7, move_mtime_ns = ?8 WHERE id = ?1",
            {pending_, newPath, joinNul(folders), int64_t(st.st_dev), int64_t(st.st_ino),
             int64_t(st.st_size), int64_t(st.st_mtim.tv_sec), int64_t(st.st_mtim.tv_nsec)});
        exec("COMMIT");
        inTransaction_ = false;
    } catch (const JournalError&) {
        after_.insert(after_.begin(), pending.begin(), pending.end()); // tried again later
        throw;
    }
    clock_gettime(CLOCK_MONOTONIC_COARSE, &lastFlush_);
}

void Journal::endBatch() {
    if (!batch_)
        return;
    // The order matters: closing an open change may queue one more state, and the forced flush
    // then writes it before the batch is marked as finished.
    finishPending();
    flushAfter(true);
    const int64_t id = batch_;
    try {
        exec("BEGIN IMMEDIATE");
        inTransaction_ = true;
        run("UPDATE batch SET finished = 1 WHERE id = ?1", {id});
        // A batch that never got an entry has nothing to undo and is removed.
        run("DELETE FROM batch WHERE id = ?1 AND files = 0", {id});
        // batch_ is still set here, so prune spares this batch even when it alone exceeds the size
        // limit. A later beginBatch prunes with batch_ at 0 and can then drop it.
        prune(options_.maxBatches - 1);
        exec("COMMIT");
        inTransaction_ = false;
        sqlite3_exec(db_, "PRAGMA incremental_vacuum", nullptr, nullptr, nullptr);
    } catch (const JournalError&) {
        // What could not be stored stays unknown; the records before the changes are kept.
    }
    // Reset even after a failed write. The batch then stays in the journal with finished at 0, and
    // batches reports it that way.
    batch_ = 0;
    recorded_.clear();
}

std::vector<JournalBatch> Journal::batches() {
    std::vector<JournalBatch> out;
    open(false);
    if (!db_)
        return out;
    auto s =
        prepare("SELECT id, started, operation, files, finished FROM batch ORDER BY id DESC", {});
    sqlite3_stmt* raw = s.get();
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        JournalBatch b;
        b.id = sqlite3_column_int64(raw, 0);
        b.started = sqlite3_column_int64(raw, 1);
        b.operation = columnBlob(raw, 2);
        b.files = sqlite3_column_int(raw, 3);
        b.finished = sqlite3_column_int(raw, 4) != 0;
        out.push_back(std::move(b));
    }
    if (rc != SQLITE_DONE)
        fail("read");
    return out;
}

std::vector<JournalEntry> Journal::entries(int64_t batch) {
    std::vector<JournalEntry> out;
    open(false);
    if (!db_)
        return out;
    // A journal an older version made (read without being changed) may lack later columns.
    std::string sql = "SELECT old_path, prefix, suffix, old_mtime_s, old_mtime_ns, done, new_path, "
                      "after_hash, created";
    for (const char* column : {"trash_kind", "trash_info", "trash_text", "move_path",
                               "move_folders", "move_dev", "move_ino", "move_size", "move_mtime_s",
                               "move_mtime_ns", "audio_patches", "patched_hash"})
        sql += std::string(", ") + (columns_.count(column) ? column : "NULL");
    sql += " FROM entry WHERE batch = ?1 ORDER BY id";
    auto s = prepare(sql.c_str(), {batch});
    sqlite3_stmt* raw = s.get();
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        JournalEntry e;
        e.oldPath = columnBlob(raw, 0);
        e.prefix = columnBlob(raw, 1);
        e.suffix = columnBlob(raw, 2);
        e.oldModified.tv_sec = time_t(sqlite3_column_int64(raw, 3));
        e.oldModified.tv_nsec = long(sqlite3_column_int64(raw, 4));
        e.after = sqlite3_column_int(raw, 5) != 0;
        e.newPath = columnBlob(raw, 6);
        e.afterHash = uint64_t(sqlite3_column_int64(raw, 7));
        e.created = splitNul(columnBlob(raw, 8));
        const int trash = sqlite3_column_int(raw, 9);
        e.trash = trash == 1   ? JournalTrash::into
                  : trash == 2 ? JournalTrash::outOf
                               : JournalTrash::none;
        e.trashInfoPath = columnBlob(raw, 10);
        e.trashInfoText = columnBlob(raw, 11);
        e.move.path = columnBlob(raw, 12);
        e.move.folders = splitNul(columnBlob(raw, 13));
        e.move.device = uint64_t(sqlite3_column_int64(raw, 14));
        e.move.inode = uint64_t(sqlite3_column_int64(raw, 15));
        e.move.size = uint64_t(sqlite3_column_int64(raw, 16));
        e.move.modified.tv_sec = time_t(sqlite3_column_int64(raw, 17));
        e.move.modified.tv_nsec = long(sqlite3_column_int64(raw, 18));
        if (!ParseAudioPatches(columnBlob(raw, 19), e.patches))
            fail("read an entry's audio change of");
        e.patchedHash = uint64_t(sqlite3_column_int64(raw, 20));
        out.push_back(std::move(e));
    }
    if (rc != SQLITE_DONE)
        fail("read");
    return out;
}

} // namespace tavrin
