// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/batch_plan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include "catalogue/file_kind.h"
#include "catalogue/folder_scan.h"
#include "mpeg/mpeg_audio_info.h"
#include "ops/export_list.h"
#include "ops/remove_tags.h"
#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "platform/temp_file.h"
#include "tags/appended_tags.h"
#include "tags/id3v1_file.h"
#include "tags/id3v2_access.h"

namespace tavrin {

namespace {

std::string joinTabs(const std::vector<std::string>& parts) {
    std::string line;
    // The tab goes between parts only, so an empty old value still keeps its place in the line.
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            line += '\t';
        line += TabDelimitedText(parts[i]);
    }
    return line;
}

bool contains(const std::vector<std::string>& paths, const std::string& path) {
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

void erase(std::vector<std::string>& paths, const std::string& path) {
    paths.erase(std::remove(paths.begin(), paths.end(), path), paths.end());
}

// A private folder for the scratch copies of a plan, removed with everything in it.
class ScratchFolder {
  public:
    // Prefers the runtime folder when it is set, not empty and writable, and otherwise takes the
    // system's temporary folder. mkdtemp replaces the X's inside the string itself, so afterwards
    // pattern holds the real name.
    ScratchFolder() {
        std::string base;
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
            runtime && *runtime && ::access(runtime, W_OK) == 0)
            base = runtime;
        else
            base = std::filesystem::temp_directory_path().string();
        std::string pattern = base + "/tavrin-plan-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw FileError::fromErrno(errno, pattern);
        path_ = pattern;
    }
    ~ScratchFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // Two owners of one path would let the first one destroyed remove the folder under the other.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Bytes of the audio kept on each side of a scratch copy: the writers and readers look at
// the first frames after the leading tag and at the bytes before the appended tags.
constexpr uint64_t kAudioKept = 64 * 1024;

// A copy of the file's tags in `folder`, under the file's own name: the leading bytes up to
// the first audio frames, and the last bytes from before the appended tags on. The audio in
// between is left out (no operation planned here changes it).
std::string scratchCopy(const std::string& folder, const std::string& path,
                        uint64_t headerPosition) {
    const std::string copy = folder + "/" + BaseName(path);
    UniqueFd in = UniqueFd::openRead(path);
    struct stat st {};
    if (::fstat(in.get(), &st) != 0)
        throw FileError::fromErrno(errno, path);
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    uint64_t lead = PrependedTagSize(path);
    // The leading part must reach past the 4 header bytes even when junk lies between tag and
    // audio. A position of -1 wraps round to 3 when 4 is added, so the tag size then decides.
    lead = std::max(lead, headerPosition + 4);
    // For a file of 5,000,000 bytes with the header at 2,000 and a 128-byte trailer, lead is
    // 2,004, head 67,540 and tail 65,664, so the copy has 133,204 bytes.
    const uint64_t head = std::min(size, lead + kAudioKept);
    const uint64_t appended = ReadAppendedTags(in.get(), size, path).size;
    // Limited to what head left over, so no byte is copied twice: with the same tags a file of
    // 100,000 bytes gives a tail of 32,460 and is copied whole.
    const uint64_t tail = std::min(size - head, appended + kAudioKept);
    // Files of the same name from different folders get the same copy name, so an earlier copy
    // must be gone by now. O_EXCL makes a leftover an error instead of overwriting it.
    UniqueFd out(::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!out)
        throw FileError::fromErrno(errno, copy);
    CopyBytes(in.get(), 0, out.get(), 0, head, path);
    CopyBytes(in.get(), size - tail, out.get(), head, tail, path);
    return copy;
}

// What the lists show of a file, and the parts of its tags they do not show.
struct Snapshot {
    TrackCatalogue shown; // one entry, one row in each list
    std::string trailer;  // the ID3v1 trailer's bytes
    std::string lyrics;   // the first lyrics text
    std::string pictures; // every picture: type, MIME type, size, description, a hash
    bool nonId3 = false;  // Lyrics3, APEv2 or MusicMatch tags after the audio
    int v2Version = 0;    // the leading tag's version byte (0: no tag)

    bool hasV1() const { return shown.v1Tags[0].noTag == 0; }
    bool hasV2() const { return shown.v2Tags[0].noTag == 0; }
    std::string cell(ListId list, int column) const { return shown.cellText(list, 0, column); }
};

// Lets two pictures of equal type, size and description still differ in their text. The
// multiplication wraps at 32 bits by design, and empty data gives 811c9dc5.
std::string hashText(const std::vector<uint8_t>& data) {
    uint32_t h = 2166136261u; // FNV-1a
    for (uint8_t b : data)
        h = (h ^ b) * 16777619u;
    static const char* digits = "0123456789abcdef";
    std::string text(8, '0');
    // Filled from the last digit backwards, so small values keep their leading zeros.
    for (int i = 7; i >= 0; --i, h >>= 4)
        text[size_t(i)] = digits[h & 15];
    return text;
}

std::string picturesOf(const std::string& path) {
    // The first call serves only to list the types. Sorting them and dropping repeats keeps the
    // text the same when merely their order in the tag changes.
    std::vector<int> types = GetPictureOfType(path, 0).typesInTag;
    std::sort(types.begin(), types.end());
    types.erase(std::unique(types.begin(), types.end()), types.end());
    std::string text;
    for (int type : types) {
        Id3v2Picture picture = GetPictureOfType(path, type);
        if (!picture.found)
            continue;
        if (!text.empty())
            text += "; ";
        // A complete entry looks like: type 3, image/jpeg, 20480 bytes, "Front", # and eight hash
        // digits.
        text += "type " + std::to_string(type) + ", " + picture.mimeType + ", " +
                std::to_string(picture.data.size()) + " bytes";
        if (!picture.description.empty())
            text += ", \"" + picture.description + "\"";
        text += ", #" + hashText(picture.data);
    }
    return text;
}

// Loads the file into a catalogue of its own with one entry, so that the values compared later are
// the very cell texts the lists would show.
Snapshot snapshotOf(const std::string& path) {
    Snapshot s;
    s.shown.resize(1);
    FileRef ref;
    FileState state;
    Id3v1Fields v1;
    Id3v2Fields v2;
    MpegFields mpeg;
    ReadTrackFile(path, ref, state, v1, v2, mpeg);
    s.shown.setEntry(0, ref, state, v1, v2, mpeg);
    s.shown.count = 1;
    // Comes after the entry and the count are set; the cells are then read as row 0 of either
    // list.
    s.shown.link();
    UniqueFd fd = UniqueFd::openRead(path);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        throw FileError::fromErrno(errno, path);
    // The ID3v1 tag is the last 128 bytes of a file. They are kept raw to notice changes that no
    // cell shows.
    if (s.hasV1() && st.st_size >= 128) {
        s.trailer.resize(128);
        ReadAt(fd.get(), s.trailer.data(), 128, st.st_size - 128, path);
    }
    if (HasId3v2Tag(path)) {
        // The fourth byte of an ID3v2 tag, after the letters ID3, is its major version. A short
        // read leaves the version at 0.
        uint8_t head[4] = {};
        if (ReadAt(fd.get(), head, sizeof head, 0, path) == sizeof head)
            s.v2Version = head[3];
        s.lyrics = GetLyrics(path);
        s.pictures = picturesOf(path);
    }
    const AppendedTags appended = ReadAppendedTags(fd.get(), uint64_t(st.st_size), path);
    s.nonId3 = appended.lyrics3 || appended.ape || appended.musicMatch;
    return s;
}

constexpr int kFieldColumns[] = {colTagInfo, colTitle,   colArtist, colAlbum,
                                 colYear,    colComment, colTrack,  colGenre};

// The changes between two snapshots of one file.
void compare(const Snapshot& before, const Snapshot& after, FilePlan& plan) {
    // Equal values add nothing, so a step without effect leaves the plan without changes.
    auto set = [&](const std::string& field, const std::string& oldValue,
                   const std::string& newValue) {
        if (oldValue != newValue)
            plan.changes.push_back({field, oldValue, newValue});
    };
    // A tag that disappears is told once as a removal, not as a list of fields turned empty.
    if (before.hasV1() && !after.hasV1()) {
        plan.removed.push_back("ID3v1");
    } else if (after.hasV1()) {
        const size_t changed = plan.changes.size();
        for (int column : kFieldColumns)
            set("ID3v1 " + before.shown.columnName(ListId::v1, column),
                before.cell(ListId::v1, column), after.cell(ListId::v1, column));
        // The size noted before the loop shows whether any cell differed. Only when none did, yet
        // the raw bytes do, is the change put down to padding.
        if (before.hasV1() && plan.changes.size() == changed && before.trailer != after.trailer)
            plan.removed.push_back("ID3v1 padding");
    }
    if (before.hasV2() && !after.hasV2()) {
        plan.removed.push_back("ID3v2");
    } else {
        // This branch also serves files that have no ID3v2 tag before or after, and files that
        // gain one; their cells are simply compared.
        if (before.shown.v2Tags[0].extraTags > after.shown.v2Tags[0].extraTags)
            plan.removed.push_back("Extra ID3v2");
        std::vector<int> columns(std::begin(kFieldColumns), std::end(kFieldColumns));
        for (TagField f : ExtraFields())
            columns.push_back(FieldInfo(f).column);
        for (int column : columns)
            set("ID3v2 " + before.shown.columnName(ListId::v2, column),
                before.cell(ListId::v2, column), after.cell(ListId::v2, column));
        // A version conversion, when the TagInfo column does not show it already.
        if (before.v2Version != after.v2Version && before.hasV2() && after.hasV2() &&
            before.cell(ListId::v2, colTagInfo) == after.cell(ListId::v2, colTagInfo))
            set("ID3v2 Version", "ID3v2." + std::to_string(before.v2Version),
                "ID3v2." + std::to_string(after.v2Version));
        const std::string& lyrics = before.shown.columnName(ListId::v2, colLyrics);
        const std::string& picture = before.shown.columnName(ListId::v2, colPicture);
        // Text that vanishes is a removal, while added or altered text is shown with its old and
        // new value. Pictures follow the same rule.
        if (!before.lyrics.empty() && after.lyrics.empty())
            plan.removed.push_back("Lyrics");
        else
            set("ID3v2 " + lyrics, before.lyrics, after.lyrics);
        if (!before.pictures.empty() && after.pictures.empty())
            plan.removed.push_back("Pictures");
        else
            set("ID3v2 " + picture, before.pictures, after.pictures);
    }
    // One flag covers all three kinds of tag, so this is told only when none of them is left.
    if (before.nonId3 && !after.nonId3)
        plan.removed.push_back("Non-ID3");
}

// Whether a change the step told of is one the lists' changes show already: a bare frame
// ("ID3v2 TIT2": a frame a list column may show) whose old and new texts a shown change has.
bool shownAlready(const std::vector<FieldChange>& shown, const FieldChange& told) {
    const std::string bare = "ID3v2 ";
    // "ID3v2 TIT2" has 10 characters and goes on to the comparison; "ID3v2 Title" has 11 and
    // counts as not shown yet.
    if (told.field.size() != bare.size() + 4 || told.field.compare(0, bare.size(), bare) != 0)
        return false;
    // The shown change is named after a column and not after the frame, so only the two texts can
    // be matched.
    return std::any_of(shown.begin(), shown.end(), [&](const FieldChange& change) {
        return change.oldValue == told.oldValue && change.newValue == told.newValue;
    });
}

// Throws ChangedSinceLoaded when a field of `fields` (or the presence of its tag) shows
// another text in the lists than in `v1` / `v2`, the file as it is now.
void checkAsLoaded(const TrackCatalogue& cat, int index, const ListFields& fields,
                   const Id3v1Fields& v1, const Id3v2Fields& v2, const std::string& path) {
    const Id3v1Fields& shown1 = cat.v1Tags[size_t(index)];
    const Id3v2Fields& shown2 = cat.v2Tags[size_t(index)];
    bool same = true;
    if (!fields.v1.empty())
        same = same && shown1.noTag == v1.noTag;
    if (!fields.v2.empty())
        same = same && shown2.noTag == v2.noTag;
    for (TagField field : kAllFieldOrder) {
        if (fields.v1.has(field) && FieldInfo(field).v1)
            same = same && FieldText(shown1, field) == FieldText(v1, field);
        if (fields.v2.has(field))
            same = same && FieldText(shown2, field) == FieldText(v2, field);
    }
    if (!same)
        throw ChangedSinceLoaded(path);
}

// The same check against the tag regions the batch loop read before the step.
void checkAsLoaded(const TrackCatalogue& cat, int index, const ListFields& fields,
                   const TagRegions& now, const std::string& path) {
    const auto* suffix = reinterpret_cast<const uint8_t*>(now.suffix.data());
    const auto* prefix = reinterpret_cast<const uint8_t*>(now.prefix.data());
    const Id3v1Fields v1 = CId3v1File::ParseTag(suffix, now.suffix.size());
    // Only the leading tag's own bytes go to the tag parser, as when the file was loaded.
    const uint64_t tagSize = Id3v2TagSize(prefix, now.prefix.size());
    const size_t tagBytes =
        size_t(std::min<uint64_t>(now.prefix.size(), std::max<uint64_t>(tagSize, 10)));
    const Id3v2Fields v2 = ParseId3v2Fields(prefix, tagBytes, false);
    checkAsLoaded(cat, index, fields, v1, v2, path);
}

// Sorts and drops repeats as RunBatch does, and leaves out rows the list does not have.
std::vector<int> listOrder(const TrackCatalogue& cat, ListId list, std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](int row) { return row < 0 || row >= cat.rowCount(list); }),
               rows.end());
    return rows;
}

// Each note is said once, at its first place: a, b, a becomes "a; b". No notes give an empty text.
std::string join(const std::vector<std::string>& notes) {
    std::vector<std::string> said;
    std::string text;
    for (const std::string& note : notes) {
        if (contains(said, note))
            continue;
        said.push_back(note);
        if (!text.empty())
            text += "; ";
        text += note;
    }
    return text;
}

} // namespace

std::string SkipReasonOf(const FileState& state) {
    std::string text = statusText(state);
    // Cut off only at the very start; the same words further on in the text stay.
    const std::string prefix = "ERROR: ";
    if (text.compare(0, prefix.size(), prefix) == 0)
        text.erase(0, prefix.size());
    return text;
}

std::vector<int> RowsNotSkipped(const std::vector<FilePlan>& plans) {
    std::vector<int> rows;
    for (const FilePlan& plan : plans)
        if (!plan.skipped())
            rows.push_back(plan.row);
    return rows;
}

// The reference points into the vector, so it is valid only until that vector changes or is
// destroyed.
const FilePlan& PlanOfRow(const std::vector<FilePlan>& plans, int row) {
    for (const FilePlan& plan : plans)
        if (plan.row == row)
            return plan;
    throw std::out_of_range("no plan for row " + std::to_string(row));
}

std::vector<std::string> PlanLines(const FilePlan& plan) {
    std::vector<std::string> lines;
    // A skipped file gives this one line and nothing else.
    if (plan.skipped()) {
        lines.push_back(joinTabs({"SKIP", plan.path, plan.skipReason}));
        return lines;
    }
    if (plan.renamed())
        lines.push_back(joinTabs({"RENAME", plan.path, plan.newPath}));
    // The rename line comes first, so the lines after it name the file by its new path.
    const std::string& path = plan.renamed() ? plan.newPath : plan.path;
    for (const std::string& what : plan.removed)
        lines.push_back(joinTabs({"REMOVE", path, what}));
    for (const FieldChange& change : plan.changes)
        lines.push_back(joinTabs({"SET", path, change.field, change.oldValue, change.newValue}));
    for (const std::string& note : plan.notes)
        lines.push_back(joinTabs({"NOTE", path, note}));
    return lines;
}

// The planned moves are asked before the disk, which does not know of them yet: a name claimed by
// an earlier row is taken even if no such file exists, and a vacated one is free even if the file
// is still there.
bool PlannedPaths::taken(const std::string& from, const std::string& to) const {
    if (to == from)
        return false;
    if (contains(claimed_, to))
        return true;
    if (contains(vacated_, to))
        return false;
    // lstat looks at the name itself, so a link whose target is gone still occupies it. When the
    // call fails the name counts as free.
    struct stat target {};
    if (::lstat(to.c_str(), &target) != 0)
        return false;
    // The same file under another letter case (a case-insensitive file system).
    struct stat self {};
    return !(::stat(from.c_str(), &self) == 0 && ::stat(to.c_str(), &target) == 0 &&
             self.st_dev == target.st_dev && self.st_ino == target.st_ino);
}

// Keeps a path in one of the two lists at most. After x to y and then y to z, z is claimed while x
// and y are vacated.
void PlannedPaths::move(const std::string& from, const std::string& to) {
    if (from == to)
        return;
    erase(claimed_, from);
    erase(vacated_, to);
    claimed_.push_back(to);
    vacated_.push_back(from);
}

std::vector<FilePlan>
PlanRenamesOfRows(const TrackCatalogue& cat, ListId list, const std::vector<int>& rows,
                  const std::function<FilePlan(int row, const PlannedPaths& planned)>& planOf) {
    std::vector<int> order = rows;
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    PlannedPaths planned;
    std::vector<FilePlan> plans;
    for (int row : order) {
        if (row < 0 || row >= cat.rowCount(list))
            continue;
        FilePlan plan;
        try {
            CheckChangeable(RowPath(cat, list, row)); // refused as the run refuses it
            plan = planOf(row, planned);
        } catch (const FileError&) {
            plan.path = RowPath(cat, list, row);
            plan.skipReason = SkipReasonOf(FailureState(std::current_exception()));
        }
        plan.row = row;
        if (!plan.skipped())
            planned.move(plan.path, plan.newPath);
        plans.push_back(std::move(plan));
    }
    return plans;
}

bool RunTagOperation(BatchContext& ctx, const TagOperation& op, const std::vector<int>& rows) {
    int done = 0;
    int total = 0;
    // Counts the files done for the status line.
    class Counting : public ProgressSink {
      public:
        Counting(ProgressSink& inner, int& done, int& total)
            : inner_(inner), done_(done), total_(total) {}
        void beginProgress(int total, const std::string& label) override {
            total_ = total;
            inner_.beginProgress(total, label);
        }
        void stepProgress() override {
            ++done_;
            inner_.stepProgress();
        }
        void setStatusText(const std::string& text) override { inner_.setStatusText(text); }

      private:
        ProgressSink& inner_;
        int& done_;
        int& total_;
    } progress(ctx.progress, done, total);
    BatchContext counted{ctx.cat,   ctx.notifier,      progress,
                         ctx.ready, ctx.preserveTimes, ctx.journal};
    BatchOptions options;
    options.readBefore = bool(op.reads);
    const bool ran = RunBatch(
        counted, op.list, rows, op.label,
        [&](BatchItem& item) {
            if (op.reads && item.before) {
                const ListFields fields = op.reads(item.row);
                if (!fields.empty())
                    checkAsLoaded(ctx.cat, ctx.cat.indexOfRow(op.list, item.row), fields,
                                  *item.before, item.path);
            }
            std::vector<std::string> reports;
            op.step(
                StepTarget{ctx.cat, op.list, item.row, item.path, item.path, nullptr, &reports});
            if (!reports.empty()) {
                FileState said;
                said.reason = join(reports);
                ctx.cat.setRowState(op.list, item.row, said);
            }
        },
        options);
    if (ran && total > 0 && op.statusAfter)
        ctx.progress.setStatusText(op.statusAfter(done, total));
    return ran;
}

std::vector<FilePlan> PlanTagOperation(TrackCatalogue& cat, const TagOperation& op,
                                       const std::vector<int>& rows) {
    std::vector<FilePlan> plans;
    std::unique_ptr<ScratchFolder> scratch;
    for (int row : listOrder(cat, op.list, rows)) {
        FilePlan plan;
        plan.row = row;
        plan.path = RowPath(cat, op.list, row);
        if (!op.step) {
            plan.skipReason = kNoPictureToWrite;
            plans.push_back(std::move(plan));
            continue;
        }
        std::string copy;
        try {
            CheckChangeable(plan.path); // refused as the run refuses it
            if (!scratch)
                scratch = std::make_unique<ScratchFolder>();
            const MpegFields& mpeg = cat.mpegOfRow(op.list, row);
            copy = scratchCopy(scratch->path(), plan.path,
                               uint64_t(MpegNumber(mpeg, MpegItem::headerPosition)));
            const Snapshot before = snapshotOf(copy);
            // The file as it is now against the lists: the run refuses a changed file, so
            // the plan skips it.
            if (op.reads)
                if (const ListFields fields = op.reads(row); !fields.empty())
                    checkAsLoaded(cat, cat.indexOfRow(op.list, row), fields, before.shown.v1Tags[0],
                                  before.shown.v2Tags[0], plan.path);
            std::vector<std::string> notes;
            std::vector<FieldChange> told;
            op.step(StepTarget{cat, op.list, row, plan.path, copy, &notes, &plan.notes, &told});
            compare(before, snapshotOf(copy), plan);
            for (FieldChange& change : told)
                if (!shownAlready(plan.changes, change))
                    plan.changes.push_back(std::move(change));
            if (plan.unchanged() && !notes.empty())
                plan.skipReason = join(notes);
        } catch (const std::exception&) {
            plan.changes.clear();
            plan.removed.clear();
            plan.notes.clear();
            plan.skipReason = SkipReasonOf(FailureState(std::current_exception()));
        }
        if (!copy.empty()) {
            std::error_code ignored;
            std::filesystem::remove(copy, ignored);
        }
        plans.push_back(std::move(plan));
    }
    return plans;
}

bool ApplyTagPlan(BatchContext& ctx, const TagOperation& op, const std::vector<FilePlan>& plans) {
    if (!op.step)
        return true;
    std::vector<int> rows = RowsNotSkipped(plans);
    std::set<int> changed; // skipped as changed since the load: refused without a step
    for (const FilePlan& plan : plans)
        if (plan.skipReason == kChangedSinceLoaded && changed.insert(plan.row).second)
            rows.push_back(plan.row);
    if (changed.empty())
        return RunTagOperation(ctx, op, rows);
    TagOperation run = op;
    run.step = [step = op.step, changed](const StepTarget& target) {
        if (changed.count(target.row))
            throw ChangedSinceLoaded(target.filePath);
        step(target);
    };
    return RunTagOperation(ctx, run, rows);
}

} // namespace tavrin
