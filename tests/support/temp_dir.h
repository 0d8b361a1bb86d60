// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A temporary folder per test, removed with everything in it at the end; whole-file helpers.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/bytes.h"

namespace tavrin::test {

class TempDir {
  public:
    // A new folder "tavrin-test-XXXXXX" under $TMPDIR (default /tmp), or under `parent`.
    TempDir();
    explicit TempDir(const std::string& parent);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + name (name may contain '/': subfolders are not created).
    std::string file(std::string_view name) const;
    // Creates the subfolder (and its parents) and returns its path.
    std::string mkdir(std::string_view name) const;

  private:
    std::string path_;
};

// The whole file; throws std::runtime_error when it cannot be read.
Bytes ReadFileBytes(const std::string& path);
std::string ReadFileText(const std::string& path);
// Creates or replaces the file with exactly these bytes; throws std::runtime_error on failure.
void WriteFileBytes(const std::string& path, const Bytes& bytes);
void WriteFileText(const std::string& path, std::string_view text);
// The names of the entries of a folder, sorted.
std::vector<std::string> ListFolder(const std::string& path);

// Nested folders under `root`, one below the other, each made and opened relative to the one
// above (mkdirat, openat), so the chain may reach deeper than PATH_MAX. `fill(level, fd)` runs
// in each new folder (level 1 is the first) and may make files there through its descriptor
// (WriteFileAt). Returns the full path of the deepest folder. Throws std::runtime_error.
std::string MakeFolderChain(const std::string& root, const std::vector<std::string>& names,
                            const std::function<void(int level, int fd)>& fill = {});
// Creates or replaces the file `name` in the folder open as `dirFd` with exactly these bytes.
void WriteFileAt(int dirFd, const std::string& name, const Bytes& bytes);
// The whole file `name` in the folder open as `dirFd`.
Bytes ReadFileAt(int dirFd, const std::string& name);

} // namespace tavrin::test
