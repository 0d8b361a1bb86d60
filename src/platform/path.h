// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Path words every layer shares: the parts of a path, joining, "is inside", and making folders.
// Paths are byte strings with '/' between names (no normalisation, no file system access
// except in MakeFolders). A path's parts, by example:
//
//   path      ParentPath  ParentFolder  FolderPrefix  BaseName
//   "/a/b"    "/a"        "/a"          "/a/"         "b"
//   "/a"      "/"         "/"           "/"           "a"
//   "/"       ""          "/"           "/"           ""
//   "a/b"     "a"         "a"           "a/"          "b"
//   "a"       ""          "."           ""            "a"
//   ""        ""          "."           ""            ""
//   "/a/b/"   "/a/b"      "/a/b"        "/a/b/"       ""
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tavrin {

// The text before the last '/' ("/" when that is the root; "" without a slash or for "/"):
// what walking up the folders above a path steps through, ending at "".
std::string ParentPath(std::string_view path);

// The folder that holds `path`, to open or to put a file beside it: ParentPath, "/" for "/",
// and "." (the current folder) when the path names no folder.
std::string ParentFolder(std::string_view path);

// The text up to and with the last '/' ("" without a slash): the folder part a new name is
// appended to ("/a/" + "c.mp3").
std::string FolderPrefix(std::string_view path);
// The same as a view into `path` (for comparisons that must not copy).
std::string_view FolderPrefixView(std::string_view path);

// The text after the last '/': the name of the file or folder.
std::string BaseName(std::string_view path);

// `folder` + "/" + `name`, with one '/' between them ("/" + "a" is "/a"); `name` when `folder`
// is empty.
std::string JoinPath(std::string_view folder, std::string_view name);

// True when `path` is `folder` or lies below it ("/a/b" is inside "/a", "/ab" is not; every
// absolute path is inside "/"). Compares the texts only.
bool IsSameOrInside(std::string_view path, std::string_view folder);

// Makes `folder` and the missing folders above it, each with `mode` (less the umask). Returns 0
// when the folder exists afterwards (or `folder` is empty), else the errno of the first failure,
// ENOTDIR when something that is not a folder is in the way; `failedAt` (may be null) is told
// the folder it failed on.
int MakeFolders(const std::string& folder, mode_t mode, std::string* failedAt = nullptr);

} // namespace tavrin
