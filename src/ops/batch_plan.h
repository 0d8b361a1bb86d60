// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Plans of batch operations: what a changing batch operation will do to each selected file,
// made before anything is changed, by the operation's own code. The window's preview and
// tavrin-cli --dry-run show plans; applying a plan is what the operation does.
//
// How to use it:
//
//  Renames and moves (Rename File with formats, Clean Filenames: custom_format_ops.h,
//  clean_filenames.h):
//      std::vector<FilePlan> plans = PlanRenameFromFormats(cat, list, rows, use, notifier);
//      // show plans: path -> newPath, or skipReason for a skipped file (target exists, the
//      // format gives an empty name); a file that keeps its name has renamed() false
//      ApplyRenamePlan(ctx, list, plans, use); // the entries given (any subset), skips skipped
//  The operations themselves (RenameFromFormats, CleanFileNames) plan each file and apply
//  that plan at once, so a plan shown is what they do.
//
//  Tag changes (Write Tags with or without formats, tagging from names, Correct Case, Copy,
//  Synchronize, lyrics, picture, Remove Tags, Clean ID3v1.1 Tags): each operation is a
//  TagOperation, made by its factory (MassTagOperation, FormatTagOperation, CaseOperation,
//  CopyOperation, ... beside the operation), whose step is the operation's per-file work:
//      TagOperation op = CaseOperation(list, corrector);
//      std::vector<FilePlan> plans = PlanTagOperation(cat, op, rows); // nothing is written
//      // show plans: changes (old -> new per field), removed tags, skipReason
//      ApplyTagPlan(ctx, op, plans);  // runs the operation on the entries given, not skipped
//  A tag plan is made by running the step on a scratch copy of each file's tags (in a private
//  temporary folder, never beside the file) and comparing what the lists show before and
//  after, so it is exactly what the step does to the file.
//
//  PlanLines(plan) gives the lines of tavrin-cli --dry-run (RENAME / SET / REMOVE / SKIP).
#include <functional>
#include <string>
#include <vector>

#include "ops/batch_loop.h"
#include "tags/tag_fields.h"

namespace tavrin {

// One field whose text changes: its name ("ID3v1 Title", "ID3v2 Lyrics": the tag, a space,
// the export column name), the text the list shows now and the text it will show.
struct FieldChange {
    std::string field;
    std::string oldValue;
    std::string newValue;
};

// What an operation will do to one selected file.
struct FilePlan {
    int row = -1;        // the row in the operation's list
    std::string path;    // where the file is now
    std::string newPath; // where it will be (renames and moves); empty or `path`: it stays
    // The folders a move creates first, outermost first (directory formats).
    std::vector<std::string> newFolders;
    std::vector<FieldChange> changes;
    // Tags removed: "ID3v1", "ID3v2", "Lyrics", "Pictures", "Non-ID3", "ID3v1 padding"
    // (Clean ID3v1.1 Tags: the bytes after the texts become zero, the texts stay), or
    // "Extra ID3v2" (the ID3v2 tags stacked after the first).
    std::vector<std::string> removed;
    // Why the file is left as it is; empty: the operation will run on it.
    std::string skipReason;
    // What the operation tells of the file besides its changes (frames a version conversion
    // keeps as they are); a run says it in the Status after "OK: ".
    std::vector<std::string> notes;

    bool skipped() const { return !skipReason.empty(); }
    bool renamed() const { return !newPath.empty() && newPath != path; }
    // Nothing the lists show changes (the operation may still rewrite the file).
    bool unchanged() const { return !renamed() && changes.empty() && removed.empty(); }
};

// The reasons of skipped files.
inline constexpr const char* kTargetExists = "target exists: "; // + the target path
inline constexpr const char* kNoPictureToWrite = "no picture to write";
inline constexpr const char* kNoV1Tag = "no ID3v1.1 tag"; // a trailer operation leaves it alone

// The dry-run lines of a plan, without line ends, fields separated by tabs; tabs and line
// breaks inside paths and texts become spaces as in the tab-delimited export:
//   RENAME <old path> <new path>
//   SET <path> <field> <old value> <new value>     one per changed field
//   REMOVE <path> <what>
//   SKIP <path> <reason>
//   NOTE <path> <text>                              what the run will say after "OK: "
// A file that changes nothing the lists show gives no line.
std::vector<std::string> PlanLines(const FilePlan& plan);

// ---- Tag operations ---------------------------------------------------------------------

// The file a tag step works on.
struct StepTarget {
    TrackCatalogue& cat;  // the values the operation reads (the lists' texts)
    ListId list;          // the operation's list
    int row;              // the row in the operation's list
    std::string namePath; // where the file is: its name and folders (tagging from names)
    std::string filePath; // the file to change: the file itself, or a scratch copy of its tags
    // Why the step left the file alone (a name that does not match the format, no trailer);
    // collected when planning, null when running.
    std::vector<std::string>* notes = nullptr;

    void note(const std::string& why) const {
        if (notes)
            notes->push_back(why);
    }
    // What the step tells of a file it changed: the file's Status says "OK: " and it (texts
    // joined by "; "), the plan a NOTE line.
    std::vector<std::string>* reports = nullptr;
    // Changes of values the lists do not show (a TXXX text), told by the step when planning;
    // null when running. The plan lists them too, but for a bare frame ("ID3v2 TIT2") whose
    // old and new texts a change of the lists shows already.
    std::vector<FieldChange>* told = nullptr;
    void report(const std::string& what) const {
        if (reports)
            reports->push_back(what);
    }
    void tell(FieldChange change) const {
        if (told)
            told->push_back(std::move(change));
    }
    // The file's catalogue index.
    int index() const { return cat.indexOfRow(list, row); }
    // Notes kNoV1Tag when the list shows no ID3v1.1 trailer for the file.
    void noteMissingV1Tag() const {
        if (cat.v1Tags[size_t(index())].noTag)
            note(kNoV1Tag);
    }
};

// Fields of both lists: those whose texts a step takes from the lists or replaces.
struct ListFields {
    FieldSet v1;
    FieldSet v2;

    bool empty() const { return v1.empty() && v2.empty(); }
    FieldSet& of(ListId list) { return list == ListId::v1 ? v1 : v2; }
};

struct TagOperation {
    TagOperation() = default;
    TagOperation(std::string label, ListId list, std::function<void(const StepTarget&)> step = {},
                 std::function<std::string(int done, int total)> statusAfter = {})
        : label(std::move(label)), list(list), step(std::move(step)),
          statusAfter(std::move(statusAfter)) {}

    std::string label; // the batch's status label ("Mass Tagged")
    ListId list = ListId::v1;
    // The per-file work; throws FileError / std::system_error like a batch step. Empty: the
    // operation has nothing to write (a picture without data): no file is touched.
    std::function<void(const StepTarget&)> step;
    // The status line after a run, from the files done and the files selected; may be empty.
    std::function<std::string(int done, int total)> statusAfter;
    // The fields (by list) whose texts in the lists the step computes its new values from or
    // replaces, for the row of the operation's list; empty (or no function): none. Before a
    // file is changed their texts (and whether the tag is there) are compared with the file
    // as it is: a file another program changed since the lists read it is refused
    // (ChangedSinceLoaded) instead of overwritten from the texts shown, and its rows are
    // read again; the plan shows it skipped for the same reason.
    std::function<ListFields(int row)> reads;
};

// Operations whose step reads the same fields for every row.
inline std::function<ListFields(int row)> ReadsOfEveryRow(ListFields fields) {
    return [fields](int) { return fields; };
}

// Runs the operation over the rows (RunBatch: journal, progress, Status, refresh). With
// `reads`, each file is checked against the lists before its step (from the tag regions the
// journal reads anyway, or a read of the loop's own without a journal).
bool RunTagOperation(BatchContext& ctx, const TagOperation& op, const std::vector<int>& rows);

// The plan of each row (in list order, each once). Nothing is written, no file is created
// beside a selected file. A failure the step would meet (no source tag, a frame that cannot
// be written) is the file's skipReason, as the run would show it in the Status.
std::vector<FilePlan> PlanTagOperation(TrackCatalogue& cat, const TagOperation& op,
                                       const std::vector<int>& rows);

// Runs the operation over the rows of `plans` that are not skipped. A file skipped because it
// changed since the lists read it is refused as the run refuses it (its Status says so, its
// rows are read again), without its step.
bool ApplyTagPlan(BatchContext& ctx, const TagOperation& op, const std::vector<FilePlan>& plans);

// ---- Shared by the planners -------------------------------------------------------------

// Paths that earlier entries of a plan take or leave, so that two files planned onto one
// name conflict as they would when run.
class PlannedPaths {
  public:
    // True when `to` is held by another file: a file already there (not `from` itself, which
    // a change of letter case alone may name) that no earlier entry moves away, or a path an
    // earlier entry moves to.
    bool taken(const std::string& from, const std::string& to) const;
    void move(const std::string& from, const std::string& to);

  private:
    std::vector<std::string> claimed_;
    std::vector<std::string> vacated_;
};

// Plans the renames of `rows` (each row once, in row order; rows outside the list left out):
// `planOf` plans one row, seeing the paths the earlier plans take; a plan not skipped then
// takes its new path.
std::vector<FilePlan>
PlanRenamesOfRows(const TrackCatalogue& cat, ListId list, const std::vector<int>& rows,
                  const std::function<FilePlan(int row, const PlannedPaths& planned)>& planOf);

// The rows of the entries that are not skipped, and the entry of a row (std::out_of_range
// when there is none).
std::vector<int> RowsNotSkipped(const std::vector<FilePlan>& plans);
const FilePlan& PlanOfRow(const std::vector<FilePlan>& plans, int row);

// The skip reason of a failure (the row's Status without "ERROR: ").
std::string SkipReasonOf(const FileState& state);

} // namespace tavrin
