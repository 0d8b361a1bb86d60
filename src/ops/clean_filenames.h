#pragma once
// Clean Filenames: tidies the names of files without looking at their tags.
#include <string>
#include <vector>

#include "ops/batch_loop.h"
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

// The batch command "Cleaned Filename": the rows get the new names and paths.
bool CleanFileNames(BatchContext& ctx, ListId list, const std::vector<int>& rows,
                    const CCaseCorrector& corrector);

} // namespace tavrin
