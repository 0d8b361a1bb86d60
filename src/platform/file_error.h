// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File errors: every file operation of Tavrin throws FileError on failure. It carries the
// cause code shown in the Status column (0 none ... 14 end of file) and the errno behind it.
#include <stdexcept>
#include <string>

namespace tavrin {

// Cause codes of a failed file operation.
enum FileCause : int {
    causeNone = 0,
    causeGeneric = 1,
    causeFileNotFound = 2,
    causeBadPath = 3,
    causeTooManyOpenFiles = 4,
    causeAccessDenied = 5,
    causeInvalidFile = 6,
    causeRemoveCurrentDir = 7,
    causeDirectoryFull = 8,
    causeBadSeek = 9,
    causeHardIO = 10,
    causeSharingViolation = 11,
    causeLockViolation = 12,
    causeDiskFull = 13,
    causeEndOfFile = 14,
};

// errno -> cause: ENOENT 2, ENOTDIR/ENAMETOOLONG 3, EMFILE/ENFILE 4, EACCES/EPERM/EROFS 5,
// EISDIR 6, ESPIPE (and EINVAL on a seek) 9, EIO 10, EBUSY/ETXTBSY 11, ENOSPC/EDQUOT 13, else 1.
int CauseFromErrno(int err, bool onSeek = false);

// The message for a cause, worded for a file without a name ("The file could not be found.").
std::string FileCauseText(int cause);

// The system's message for an errno (strerror).
std::string OsErrorText(int err);

class FileError : public std::runtime_error {
  public:
    FileError(int cause, int osErrno, std::string path);
    // A file left unchanged on purpose, with the reason the file's status shows after
    // "ERROR: " ("Tag left unchanged: frame CRM cannot be written as ID3v2.3"). The cause is
    // causeInvalidFile, the errno `osErrno` (0 when no system call failed).
    static FileError refused(std::string reason, const std::string& path, int osErrno = 0);
    // From an errno after a failed call on `path`; `onSeek` maps EINVAL to a bad seek.
    static FileError fromErrno(int err, const std::string& path, bool onSeek = false);
    // A short read: the file ended before the bytes an operation needs.
    static FileError endOfFile(const std::string& path);

    int cause() const { return cause_; }
    int osErrno() const { return osErrno_; }
    const std::string& path() const { return path_; }
    // The reason of a refusal; empty for a failed system call.
    const std::string& reason() const { return reason_; }

  private:
    FileError(int cause, int osErrno, std::string path, std::string reason);

    int cause_;
    int osErrno_;
    std::string path_;
    std::string reason_;
};

} // namespace tavrin
