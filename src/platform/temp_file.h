// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Parts of the file layer its own files share: the names of Tavrin's temporary files and
// recovery copies, a locked temporary file beside the file it stands for, folder syncing.
//
// Names, recognisably Tavrin's and hidden:
//   ".<name>.tavrin-tmp-XXXXXX"   a temporary file standing for <name> (XXXXXX from mkstemp)
//   ".<name>.tavrin-recovery"     the old bytes of <name> while it is rewritten in place
// A name too long for the file system is shortened and gets a hash of the whole name.
#include <string>
#include <string_view>

#include "platform/path.h"

namespace tavrin {

// Makes a folder's entries durable after a rename or unlink. Best effort unless `reportPath`
// is given: then a failure throws FileError naming it.
void SyncFolder(const std::string& folder, const std::string& reportPath = {});

std::string RecoveryName(const std::string& fileName);
bool IsTempFileName(std::string_view name); // also ".tavrin-XXXXXX" of earlier versions
bool IsRecoveryFileName(std::string_view name);

// A temporary file ".<name>.tavrin-tmp-XXXXXX" in `folder`, open read-write and locked
// (flock) while open, so that a folder tidy never removes it from under a running write.
// Removed by the destructor unless kept.
class TempFile {
  public:
    // `reportPath` is the file named in errors (the user's file the temporary one stands for).
    TempFile(const std::string& folder, const std::string& forName, const std::string& reportPath);
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile();

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // The file now lives under another name: nothing to remove.
    void keep(const std::string& newPath) {
        path_ = newPath;
        kept_ = true;
    }
    // Closes the descriptor; a failure of close (a delayed write error) is a failure of the write.
    void close();

  private:
    std::string report_;
    std::string path_;
    int fd_ = -1;
    bool kept_ = false;
};

} // namespace tavrin
