// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Rewriting a file in place, protected by a recovery copy beside it, and tidying a folder
// after a crash: recovery copies are put back, Tavrin's stale temporary files removed.
//
// A recovery copy (".<name>.tavrin-recovery", see temp_file.h) holds a header and the old
// bytes of the file. The header, written before the file is touched, names the file and
// says what the interrupted write may have left: the file's device and inode, its old and
// new length, its old modification time and the time the write started (any write to the
// file after that stamps a time no earlier), and a hash of every piece of the new content
// the write puts there with one system call. The file is rewritten piece by piece, each
// piece within one page, so a crash (or a power loss) leaves every piece either old or new.
// A copy is put back only when the file is still in such a state; one another program
// changed since, one another user planted, or one that names another file is left alone.
// It exists, complete and synced, for exactly as long as the file itself may be torn.
#include <cstdint>
#include <string>
#include <vector>

namespace tavrin {

// Rewrites the file `path` in place with the first `size` bytes of `fromFd` (an open file,
// read with pread), giving it that length. First the old content goes into a recovery copy
// beside the file (synced, its name made durable); then the new content is written and the
// file synced, and the copy removed. When a step fails, the old bytes are put back at once
// and the FileError is thrown; when even that fails, the copy stays and the next TidyFolder
// puts it back. Errors name `reportPath` (default `path`). A recovery copy already beside
// the file (another write in progress) fails with EEXIST.
void RewriteInPlace(const std::string& path, int fromFd, uint64_t size,
                    const std::string& reportPath = {});

// What a folder tidy did, or (only looking) found.
struct TidyReport {
    std::vector<std::string> restored; // full paths put back from a recovery copy
    std::vector<std::string> failed;   // lines: a copy left as it is, and why
    std::vector<std::string> waiting;  // lines: a copy that a tidy would put back
    int removedTemporaryFiles = 0;
    bool empty() const { return restored.empty() && failed.empty() && waiting.empty(); }
};

enum class TidyMode {
    apply, // put back what may be put back, remove stale temporary files
    look,  // change nothing: report the copies waiting (and those that would be left)
};

// Puts back the recovery copies in `folder` (its own entries, no subfolders) that pass every
// check, and removes Tavrin's stale temporary files there. A copy is put back only when it is
// a regular file of the running user, not writable by group or others; it names a file of
// this folder whose name passes the ".mp3" rule, that is a regular file (not a link) of the
// same owner, with the device and inode the copy recorded; and the file is in a state the
// interrupted write can have left (every piece old or new, a length between the old and the
// new one, a modification time not before the write started). Any other copy stays, with a
// line in `failed`; so does a copy of an earlier version (it records none of this). A file
// another running Tavrin holds (locked) is left alone in silence. With TidyMode::look nothing
// is changed: the copies that would be put back are listed in `waiting`. Never throws.
TidyReport TidyFolder(const std::string& folder, TidyMode mode = TidyMode::apply);

// The lines that tell the user what a tidy did or found: one per file put back, left or
// waiting, none for removed temporary files.
std::vector<std::string> TidyNotices(const TidyReport& report);

} // namespace tavrin
