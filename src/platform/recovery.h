// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Rewriting a file in place, protected by a recovery copy beside it, and tidying a folder
// after a crash: recovery copies are put back, Tavrin's stale temporary files removed.
//
// A recovery copy (".<name>.tavrin-recovery", see temp_file.h) holds a small header (the
// file's name, its old length and the offset the copy starts at) and the old bytes of the
// file from that offset to its old end. It exists, complete and synced, for exactly as long
// as the file itself may be torn; putting it back gives the old file.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tavrin {

// Changes the file `path` in place from byte `offset` on. First the old bytes from `offset`
// to the end go into a recovery copy beside the file (synced, its name made durable); then
// `change` gets a read-write descriptor of the file and writes the new bytes (and may cut or
// extend the file); the file is synced and the copy removed. When a step fails, the old
// bytes are put back at once and the FileError is thrown; when even that fails, the copy
// stays and the next TidyFolder puts it back. Errors name `reportPath` (default `path`).
// A recovery copy already beside the file (another write in progress) fails with EEXIST.
void RewriteInPlace(const std::string& path, uint64_t offset,
                    const std::function<void(int fd)>& change, const std::string& reportPath = {});

// What a folder tidy did.
struct TidyReport {
    std::vector<std::string> restored;           // full paths put back from a recovery copy
    std::vector<std::string> failed;             // texts: a copy that could not be put back
    int removedTemporaryFiles = 0;
    bool empty() const { return restored.empty() && failed.empty(); }
};

// Puts back every recovery copy in `folder` (its own entries, no subfolders) and removes
// Tavrin's stale temporary files there. Only regular files with Tavrin's names are looked
// at, never through a symbolic link; a file another running Tavrin holds (locked) is left
// alone. Never throws: what could not be done is in the report.
TidyReport TidyFolder(const std::string& folder);

// The lines that tell the user what a tidy did: one per file put back or left, none for
// removed temporary files.
std::vector<std::string> TidyNotices(const TidyReport& report);

} // namespace tavrin
