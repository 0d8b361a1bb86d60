// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The undo journal: an SQLite database ($XDG_STATE_HOME/tavrin/journal.sqlite) of what each
// batch overwrote, shared by the window and tavrin-cli. Nothing but this class opens it.
//
// A batch is recorded in one transaction before its first file is changed: each file's path,
// tag regions and modification time (so a crash at any moment leaves a record of every file
// the batch may have changed). Just before a file is changed it is checked against its record
// (a file changed meanwhile gets a new record, committed before the change). After the change
// its path and a hash of its state then are stored, so undo can tell a file changed since. The
// newest batches are kept (by count and by size), the oldest dropped.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "journal/tag_regions.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tavrin {

struct Settings;

// The journal could not be opened, read or written. what() names the database and the cause.
class JournalError : public std::runtime_error {
  public:
    JournalError(const std::string& message, int osError)
        : std::runtime_error(message), osError_(osError) {}
    // The errno behind it (EIO when the database gave no system error).
    int osError() const { return osError_; }

  private:
    int osError_;
};

struct JournalOptions {
    std::string path; // the database file
    int maxBatches = 100;
    uint64_t maxBytes = 512ULL << 20;
};

// $XDG_STATE_HOME/tavrin/journal.sqlite ($HOME/.local/state/tavrin/journal.sqlite when unset).
std::string DefaultJournalPath();
// The options the settings give, at DefaultJournalPath(); nullopt when "bJournal" is 0.
std::optional<JournalOptions> JournalOptionsFromSettings(const Settings& settings);

class Journal;
// The journal the settings ask for (null when "bJournal" is 0); it opens its database at the
// first batch.
std::unique_ptr<Journal> JournalFromSettings(const Settings& settings);

// One batch in the history.
struct JournalBatch {
    int64_t id = 0;
    int64_t started = 0; // seconds since the epoch
    std::string operation;
    int files = 0;
    bool finished = false; // false: the batch was cut short (the program ended in it)
};

enum class JournalTrash : int { none = 0, into = 1, outOf = 2 };

// One file of a batch.
struct JournalEntry {
    std::string oldPath;
    std::string prefix, suffix; // the tag regions before the change
    timespec oldModified{};
    bool after = false; // the state after the change is known (the step ended)
    std::string newPath;
    uint64_t afterHash = 0;            // TagRegions::stateHash() after the change
    std::vector<std::string> created;  // folders the change created, deepest first
    // A move into or out of the trash: the .trashinfo and what it holds. Undo of a move into
    // the trash removes the .trashinfo; undo of a move out of it writes the .trashinfo again.
    JournalTrash trash = JournalTrash::none;
    std::string trashInfoPath, trashInfoText;
};

class Journal {
  public:
    explicit Journal(JournalOptions options);
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    const std::string& path() const { return options_.path; }

    // ---- Recording (one batch at a time) ----
    // Opens the database (creating it and its folders, mode 0700), drops the oldest batches,
    // starts a batch and records the files at `paths` as they are now (a file that cannot be
    // read is left out), all in one transaction. Throws JournalError.
    void beginBatch(const std::string& operation, const std::vector<std::string>& paths = {});
    // Just before `path` is changed: makes sure its record is what the file is now (recording
    // it, committed, when it is not). FileError when it cannot be read (nothing is recorded:
    // the file must not be changed). Throws JournalError. Returns the regions read (the batch
    // loop checks them against what the lists show).
    TagRegions recordBefore(const std::string& path);
    // Between recordBefore and the change, when the change moves the file into the trash
    // (`kind` into; its .trashinfo already written) or out of it (outOf; the .trashinfo is
    // removed after the move): committed before it returns. Throws JournalError.
    void recordTrash(JournalTrash kind, const std::string& infoPath, const std::string& infoText);
    // After the change: the file is now at `path`. Never throws: a state that cannot be read
    // or stored stays unknown (undo then restores the file without the check).
    void recordAfter(const std::string& path);
    // Ends the batch (a batch without files is removed). Never throws.
    void endBatch();
    bool inBatch() const { return batch_ != 0; }

    // ---- Reading ----
    // The batches, newest first (none when the database does not exist). Throws JournalError.
    std::vector<JournalBatch> batches();
    // The files of a batch in the order they were recorded. Throws JournalError.
    std::vector<JournalEntry> entries(int64_t batch);

  private:
    void open(bool create);
    void exec(const char* sql);
    // A statement with its parameters bound in order (numbers as integers, texts as blobs).
    using Param = std::variant<int64_t, std::string>;
    std::unique_ptr<sqlite3_stmt, void (*)(sqlite3_stmt*)> prepare(const char* sql,
                                                                   std::initializer_list<Param> params);
    // Runs a statement that returns no rows. Throws JournalError.
    void run(const char* sql, std::initializer_list<Param> params);
    [[noreturn]] void fail(const std::string& what, int rc = 0);
    void prune(int64_t keep);
    void finishPending();
    int64_t insertEntry(const std::string& path, const TagRegions& before);
    void flushAfter(bool force);

    struct Recorded {
        int64_t entry = 0;
        uint64_t hash = 0; // TagRegions::stateHash() when recorded
    };
    struct After {
        int64_t entry = 0;
        std::string path;
        uint64_t hash = 0;
        std::string created;
    };

    JournalOptions options_;
    sqlite3* db_ = nullptr;
    int64_t batch_ = 0;
    bool inTransaction_ = false;
    // The entry recorded last whose state after the change is not stored yet.
    int64_t pending_ = 0;
    std::string pendingPath_;
    timespec pendingStart_{};
    bool pendingTrash_ = false; // the pending change is a move into or out of the trash
    std::map<std::string, Recorded> recorded_; // the files of the running batch
    std::vector<After> after_;                 // states after changes not stored yet
    timespec lastFlush_{};
};

// Ends the journal's batch when it goes out of scope (whatever ends the work); null: nothing.
class JournalBatchGuard {
  public:
    explicit JournalBatchGuard(Journal* journal) : journal_(journal) {}
    ~JournalBatchGuard() {
        if (journal_)
            journal_->endBatch();
    }
    JournalBatchGuard(const JournalBatchGuard&) = delete;
    JournalBatchGuard& operator=(const JournalBatchGuard&) = delete;

  private:
    Journal* journal_;
};

} // namespace tavrin
