// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Clean Filenames: tidies the names of files without looking at their tags.
#include <string>
#include <vector>

#include "ops/batch_loop.h"
#include "ops/batch_plan.h"
#include "ops/case_corrector.h"

namespace tavrin {

// The cleaned name of a full path: the name less its last four characters corrected by
// CorrectCase, the last four characters (the extension) in lower case. A name that would
// clean to nothing keeps its old name.
std::string CleanedFileName(const std::string& path, const CCaseCorrector& corrector);

// Renames the file to its cleaned name and returns the new path. A rename the system refuses
// (a file of that name exists, access denied) throws a std::system_error with its error; an
// existing file is never replaced; a change of letter case alone is applied.
std::string CleanFileName(const std::string& path, const CCaseCorrector& corrector);

// The batch command "Cleaned Filename": each file is planned (PlanCleanFileName) and the
// plan applied (ApplyCleanFileNameEntry) before the next; the rows get the new names and paths.
bool CleanFileNames(BatchContext& ctx, ListId list, const std::vector<int>& rows,
                    const CCaseCorrector& corrector);

// The plan of one file: its cleaned name; skipped when another file holds it (kTargetExists,
// as `planned` sees it).
FilePlan PlanCleanFileName(const std::string& path, const CCaseCorrector& corrector,
                           const PlannedPaths& planned);
// The plans of the rows (in list order, each once), each seeing the renames planned before it.
std::vector<FilePlan> PlanCleanFileNames(const TrackCatalogue& cat, ListId list,
                                         const std::vector<int>& rows,
                                         const CCaseCorrector& corrector);
// Does what a plan entry says: makes the file writable, then renames it without replacing
// anything (a skipped entry, or a rename the system refuses, throws a std::system_error with
// the system's error). Returns the new path. With a journal (the batch's), the new path is
// recorded in it before the rename.
std::string ApplyCleanFileNameEntry(const FilePlan& plan, Journal* journal = nullptr);
// The batch "Cleaned Filename" over the entries of `plans` that are not skipped.
bool ApplyCleanFileNamesPlan(BatchContext& ctx, ListId list, const std::vector<FilePlan>& plans);

// A batch of renames (`label`: its status label) over every entry of `plans`, each by
// ApplyCleanFileNameEntry; the rows get the new names and paths. A skipped entry fails with
// its skip reason in the row's Status (the file is not touched).
bool ApplyRenameEntries(BatchContext& ctx, ListId list, const std::vector<FilePlan>& plans,
                        const std::string& label);

} // namespace tavrin
