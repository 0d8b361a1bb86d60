// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_error.h"

#include <cerrno>
#include <cstring>

namespace tavrin {

int CauseFromErrno(int err, bool onSeek) {
    switch (err) {
    case 0:
        return causeNone;
    case ENOENT:
        return causeFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
        return causeBadPath;
    case EMFILE:
    case ENFILE:
        return causeTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
        return causeAccessDenied;
    case EISDIR:
        return causeInvalidFile;
    case ESPIPE:
        return causeBadSeek;
    case EINVAL:
        // The same errno gives two causes: ReadAt sets onSeek for EINVAL and gets 9, while
        // WriteAllAt leaves it unset and gets 1.
        return onSeek ? causeBadSeek : causeGeneric;
    case EIO:
        return causeHardIO;
    case EBUSY:
    case ETXTBSY:
        return causeSharingViolation;
    case ENOSPC:
    case EDQUOT:
        return causeDiskFull;
    default:
        return causeGeneric;
    }
}

std::string FileCauseText(int cause) {
    switch (cause) {
    case causeNone:
        return "No error occurred.";
    case causeGeneric:
        return "An unexpected error occurred while accessing the file.";
    case causeFileNotFound:
        return "The file could not be found.";
    case causeBadPath:
        return "All or part of the path is invalid.";
    case causeTooManyOpenFiles:
        return "Too many files are open.";
    case causeAccessDenied:
        return "Access to the file was denied.";
    case causeInvalidFile:
        return "The file is not a regular file or cannot be used.";
    case causeRemoveCurrentDir:
        return "The current directory cannot be removed.";
    case causeDirectoryFull:
        return "There are no more directory entries.";
    case causeBadSeek:
        return "An error occurred while setting the file position.";
    case causeHardIO:
        return "A hardware I/O error occurred while accessing the file.";
    case causeSharingViolation:
        return "The file is in use by another program.";
    case causeLockViolation:
        return "A locked region of the file could not be accessed.";
    case causeDiskFull:
        return "The disk is full.";
    case causeEndOfFile:
        return "An attempt was made to access beyond the end of the file.";
    default:
        return "An unknown error occurred while accessing the file.";
    }
}

std::string OsErrorText(int err) {
    char buf[256];
    // GNU strerror_r: returns a pointer to the message (maybe not `buf`).
    const char* text = strerror_r(err, buf, sizeof buf);
    return text ? std::string(text) : std::string("Unknown error ") + std::to_string(err);
}

namespace {

// With path "a.mp3" and text "The disk is full." this gives "a.mp3" in double quotes, a colon and
// the text; an empty path adds no prefix.
std::string withPath(const std::string& path, const std::string& text) {
    return path.empty() ? text : "\"" + path + "\": " + text;
}

// The errno is more exact than the cause, so it wins: ENOTDIR and ENAMETOOLONG share cause 3 but
// keep their own system messages.
std::string describe(int cause, int osErrno, const std::string& path) {
    return withPath(path, osErrno != 0 ? OsErrorText(osErrno) : FileCauseText(cause));
}

} // namespace

// The base class is initialized before the members, so describe reads path before it is moved into
// path_.
FileError::FileError(int cause, int osErrno, std::string path)
    : std::runtime_error(describe(cause, osErrno, path)), cause_(cause), osErrno_(osErrno),
      path_(std::move(path)) {}

FileError FileError::fromErrno(int err, const std::string& path, bool onSeek) {
    return FileError(CauseFromErrno(err, onSeek), err, path);
}

FileError::FileError(int cause, int osErrno, std::string path, std::string reason)
    : std::runtime_error(withPath(path, reason)), cause_(cause), osErrno_(osErrno),
      path_(std::move(path)), reason_(std::move(reason)) {}

// A non-zero osErrno is only stored here; the message still shows the reason, not the system's
// text.
FileError FileError::refused(std::string reason, const std::string& path, int osErrno) {
    return FileError(causeInvalidFile, osErrno, path, std::move(reason));
}

// Errno 0 makes describe fall back to the text of cause 14, since a short read sets no errno.
FileError FileError::endOfFile(const std::string& path) {
    return FileError(causeEndOfFile, 0, path);
}

} // namespace tavrin
