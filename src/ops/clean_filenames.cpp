// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/clean_filenames.h"

#include <algorithm>
#include <cerrno>
#include <functional>

#include "ops/custom_format_ops.h"
#include "platform/ascii.h"
#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "platform/path.h"

namespace tavrin {

std::string CleanedFileName(const std::string& path, const CCaseCorrector& corrector) {
    std::string folder = FolderPrefix(path);
    std::string file = BaseName(path);
    size_t cut = file.size() >= 4 ? file.size() - 4 : 0;
    std::string name = file.substr(0, cut);
    std::string extension = AsciiLowered(std::string_view(file).substr(cut));
    std::string cleaned = corrector.CorrectCase(name);
    if (cleaned.empty())
        cleaned = name; // never a nameless (hidden) ".mp3"
    return folder + cleaned + extension;
}

FilePlan PlanCleanFileName(const std::string& path, const CCaseCorrector& corrector,
                           const PlannedPaths& planned) {
    FilePlan plan;
    plan.path = path;
    plan.newPath = CleanedFileName(path, corrector);
    if (planned.taken(plan.path, plan.newPath))
        plan.skipReason = kTargetExists + plan.newPath;
    return plan;
}

std::vector<FilePlan> PlanCleanFileNames(const TrackCatalogue& cat, ListId list,
                                         const std::vector<int>& rows,
                                         const CCaseCorrector& corrector) {
    // No file has moved yet while planning, so `planned` must supply the earlier renames: if
    // "my_song.mp3" and "my%20song.mp3" share a folder, both clean to one name and the second is
    // skipped.
    return PlanRenamesOfRows(cat, list, rows, [&](int row, const PlannedPaths& planned) {
        return PlanCleanFileName(RowPath(cat, list, row), corrector, planned);
    });
}

std::string ApplyCleanFileNameEntry(const FilePlan& plan, Journal* journal) {
    MakeWritable(plan.path);
    if (plan.skipped())
        throw OsFailure(EEXIST);
    if (!plan.renamed())
        return plan.path;
    if (journal)
        journal->recordMove(plan.newPath);
    try {
        MoveFileNoReplace(plan.path, plan.newPath);
    } catch (const FileError& e) {
        throw OsFailure(e.osErrno() != 0 ? e.osErrno() : EIO);
    }
    return plan.newPath;
}

std::string CleanFileName(const std::string& path, const CCaseCorrector& corrector) {
    // An empty PlannedPaths is enough here, because the rename follows at once and only files on
    // disk can conflict.
    return ApplyCleanFileNameEntry(PlanCleanFileName(path, corrector, PlannedPaths()));
}

namespace {

bool runCleanPlans(BatchContext& ctx, ListId list, const std::vector<int>& rows,
                   const std::function<FilePlan(int row, const std::string& path)>& planOf,
                   const std::string& label = "Cleaned Filename") {
    BatchOptions options;
    options.refreshRows = false;
    options.restoreTimes = false;
    return RunBatch(
        ctx, list, rows, label,
        [&](BatchItem& item) {
            std::string newPath = ApplyCleanFileNameEntry(planOf(item.row, item.path), ctx.journal);
            SetFilePath(ctx.cat, ctx.cat.indexOfRow(list, item.row), newPath);
            item.path = newPath;
        },
        options);
}

} // namespace

bool CleanFileNames(BatchContext& ctx, ListId list, const std::vector<int>& rows,
                    const CCaseCorrector& corrector) {
    return runCleanPlans(ctx, list, rows, [&](int, const std::string& path) {
        return PlanCleanFileName(path, corrector, PlannedPaths());
    });
}

bool ApplyCleanFileNamesPlan(BatchContext& ctx, ListId list, const std::vector<FilePlan>& plans) {
    // The entries are applied as they were shown, not planned again. A target that has appeared
    // since then makes the move fail for that row.
    return runCleanPlans(ctx, list, RowsNotSkipped(plans),
                         [&](int row, const std::string&) { return PlanOfRow(plans, row); });
}

bool ApplyRenameEntries(BatchContext& ctx, ListId list, const std::vector<FilePlan>& plans,
                        const std::string& label) {
    // Skipped entries keep their rows here, unlike in ApplyCleanFileNamesPlan, so that each can
    // report its reason.
    std::vector<int> rows;
    for (const FilePlan& plan : plans)
        rows.push_back(plan.row);
    return runCleanPlans(
        ctx, list, rows,
        [&](int row, const std::string&) {
            const FilePlan& plan = PlanOfRow(plans, row);
            // Thrown before ApplyCleanFileNameEntry is reached, as that would make the file
            // writable and report only EEXIST instead of the plan's own reason.
            if (plan.skipped())
                throw FileError::refused(plan.skipReason, plan.path);
            return plan;
        },
        label);
}

} // namespace tavrin
