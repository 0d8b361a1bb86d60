// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "platform/path.h"
#include "platform/temp_file.h"

namespace tavrin {

namespace {

constexpr const char* kInfoSuffix = ".trashinfo";

bool lexists(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a dangling symbolic link still counts as a taken name.
    return ::lstat(path.c_str(), &st) == 0;
}

// The device of `path`, or of its nearest existing ancestor.
dev_t deviceOf(std::string path) {
    struct stat st {};
    // The trash folder may not exist yet, so the walk climbs to a folder that does. 0 stands for
    // "unknown" and makes ReserveTrashSlot() stay with the home trash.
    while (::stat(path.c_str(), &st) != 0) {
        const std::string parent = ParentFolder(path);
        if (parent == path || parent == ".")
            return 0;
        path = parent;
    }
    return st.st_dev;
}

// The top folder of the file system holding `dir` (its mount point).
std::string topFolder(const std::string& dir, dev_t dev) {
    std::string top = dir;
    while (top != "/") {
        const std::string parent = ParentFolder(top);
        struct stat st {};
        // A parent on another device means `top` is the mount point: with a disk mounted at
        // /mnt/usb, "/mnt/usb/music" gives "/mnt/usb".
        if (::stat(parent.c_str(), &st) != 0 || st.st_dev != dev)
            break;
        top = parent;
    }
    return top;
}

// A path in a .trashinfo: every byte but the unreserved ones and '/' percent-encoded.
std::string encodePath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
            out += char(c);
        } else {
            // '%' and line breaks are encoded too, so a path stays on its one line; a space (0x20)
            // becomes "%20".
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string deletionDate() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
    return text;
}

// "song.mp3" -> "song.<n>.mp3"; a name without an extension gets ".<n>" at its end.
std::string numberedName(const std::string& name, int n) {
    const size_t dot = name.rfind('.');
    // A leading dot starts no extension: ".profile" with 2 gives ".profile.2", while "a.tar.gz"
    // gives "a.tar.2.gz".
    if (dot == std::string::npos || dot == 0)
        return name + "." + std::to_string(n);
    return name.substr(0, dot) + "." + std::to_string(n) + name.substr(dot);
}

// A trash folder of this user: `dir`, and its "files" and "info", each made 0700 when missing,
// must be real folders (not links) owned by the user that no one else may write into; else
// another user could have planted them (a link to a folder of theirs, or a folder they own)
// to catch the files moved there.
bool ownTrashFolder(const std::string& dir) {
    for (const std::string& d : {dir, dir + "/files", dir + "/info"}) {
        if (int err = MakeFolders(d, 0700); err != 0 && err != ENOTDIR)
            return false; // what is in the way and is no folder is refused below
        struct stat st {};
        if (::lstat(d.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
            (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            return false;
    }
    return true;
}

} // namespace

std::string TopTrashFolder(const std::string& top) {
    const std::string base = top == "/" ? std::string() : top;
    const std::string uid = std::to_string(::getuid());
    struct stat st {};
    const std::string shared = base + "/.Trash";
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) &&
        ownTrashFolder(shared + "/" + uid))
        return shared + "/" + uid;
    const std::string own = base + "/.Trash-" + uid;
    if (ownTrashFolder(own))
        return own;
    return {};
}

std::string HomeTrashFolder() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        return std::string(data) + "/Trash";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share/Trash";
}

std::string TrashFilesPathOfInfo(const std::string& infoPath) {
    const std::string folder = ParentFolder(infoPath), name = BaseName(infoPath);
    const size_t suffix = std::string(kInfoSuffix).size();
    // "/t/info/a.mp3.trashinfo" maps to "/t/files/a.mp3"; a path of another shape gives "".
    if (BaseName(folder) != "info" || name.size() <= suffix ||
        name.compare(name.size() - suffix, suffix, kInfoSuffix) != 0)
        return {};
    return ParentFolder(folder) + "/files/" + name.substr(0, name.size() - suffix);
}

void WriteTrashInfo(const std::string& infoPath, const std::string& text) {
    // O_EXCL makes creation the claim: of two processes wanting the same name, one gets EEXIST and
    // ReserveTrashSlot() tries the next number.
    int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw FileError::fromErrno(errno, infoPath);
    UniqueFd file(fd);
    try {
        WriteAllAt(fd, text.data(), text.size(), 0, infoPath);
        SyncToDisk(fd, infoPath);
    } catch (const FileError&) {
        ::unlink(infoPath.c_str());
        throw;
    }
    SyncFolder(ParentFolder(infoPath));
}

void RemoveTrashInfo(const std::string& infoPath) {
    if (::unlink(infoPath.c_str()) != 0 && errno != ENOENT)
        throw FileError::fromErrno(errno, infoPath);
    SyncFolder(ParentFolder(infoPath));
}

TrashSlot ReserveTrashSlot(const std::string& path) {
    const std::string home = HomeTrashFolder();
    const std::string folder = ParentFolder(path);
    std::string trash = home;
    std::string shownPath = path; // the Path= of the .trashinfo
    const dev_t dev = deviceOf(folder);
    if (dev != 0 && dev != deviceOf(home)) {
        const std::string top = topFolder(folder, dev);
        const std::string own = TopTrashFolder(top);
        if (!own.empty()) {
            trash = own;
            // In a file system's own trash the path is relative to its top folder.
            shownPath = top == "/" ? path.substr(1) : path.substr(top.size() + 1);
        }
    }
    if (trash == home) {
        if (int err = MakeFolders(ParentFolder(home), 0700))
            throw FileError::fromErrno(err, ParentFolder(home));
        if (!ownTrashFolder(home))
            throw FileError::refused("The trash " + home +
                                         " is not a folder of this user only (a link, another "
                                         "user's folder, or open to others): nothing was moved",
                                     path);
    }
    const std::string text =
        "[Trash Info]\nPath=" + encodePath(shownPath) + "\nDeletionDate=" + deletionDate() + "\n";
    const std::string name = BaseName(path);
    for (int n = 1;; ++n) {
        const std::string candidate = n == 1 ? name : numberedName(name, n);
        TrashSlot slot{trash + "/files/" + candidate, trash + "/info/" + candidate + kInfoSuffix,
                       text};
        if (lexists(slot.filesPath))
            continue;
        try {
            WriteTrashInfo(slot.infoPath, text);
        } catch (const FileError& e) {
            if (e.osErrno() == EEXIST && n < 100000)
                continue; // taken meanwhile: the next number
            throw;
        }
        if (lexists(slot.filesPath)) { // a file came there meanwhile
            ::unlink(slot.infoPath.c_str());
            continue;
        }
        return slot;
    }
}

void MoveIntoTrash(const std::string& path, const TrashSlot& slot) {
    // On failure the info file goes, so that no entry is left describing a file that never
    // arrived.
    try {
        MoveFileNoReplace(path, slot.filesPath);
    } catch (const FileError&) {
        ::unlink(slot.infoPath.c_str());
        throw;
    }
    SyncFolder(ParentFolder(path));
}

} // namespace tavrin
