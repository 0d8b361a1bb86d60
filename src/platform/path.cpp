// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/path.h"

#include <cerrno>
#include <sys/stat.h>

namespace tavrin {

std::string ParentPath(std::string_view path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || path == "/")
        return std::string();
    return slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
}

std::string ParentFolder(std::string_view path) {
    std::string parent = ParentPath(path);
    if (!parent.empty())
        return parent;
    return !path.empty() && path.front() == '/' ? std::string("/") : std::string(".");
}

std::string_view FolderPrefixView(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

std::string FolderPrefix(std::string_view path) {
    return std::string(FolderPrefixView(path));
}

std::string BaseName(std::string_view path) {
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string out(folder);
    if (!out.empty() && out.back() != '/')
        out += '/';
    out += name;
    return out;
}

bool IsSameOrInside(std::string_view path, std::string_view folder) {
    if (path == folder)
        return true;
    if (folder == "/")
        return !path.empty() && path.front() == '/';
    return !folder.empty() && path.size() > folder.size() &&
           path.substr(0, folder.size()) == folder && path[folder.size()] == '/';
}

int MakeFolders(const std::string& folder, mode_t mode, std::string* failedAt) {
    if (folder.empty())
        return 0;
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return 0;
        if (failedAt)
            *failedAt = folder;
        return ENOTDIR;
    }
    if (int err = MakeFolders(ParentPath(folder), mode, failedAt))
        return err;
    if (::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST) {
        if (failedAt)
            *failedAt = folder;
        return errno;
    }
    return 0;
}

} // namespace tavrin
