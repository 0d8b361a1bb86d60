// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_error.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <set>

namespace tavrin {
namespace {

TEST(FileError, ErrnoMapsToCause) {
    struct Case {
        int err;
        // EINVAL needs this: it means a bad position after a seek and a generic error elsewhere.
        bool onSeek;
        int cause;
    };
    const Case cases[] = {
        {0, false, causeNone},
        {ENOENT, false, causeFileNotFound},
        {ENOTDIR, false, causeBadPath},
        {ENAMETOOLONG, false, causeBadPath},
        {EMFILE, false, causeTooManyOpenFiles},
        {ENFILE, false, causeTooManyOpenFiles},
        {EACCES, false, causeAccessDenied},
        {EPERM, false, causeAccessDenied},
        {EROFS, false, causeAccessDenied},
        {EISDIR, false, causeInvalidFile},
        {ESPIPE, false, causeBadSeek},
        {EINVAL, true, causeBadSeek},
        {EINVAL, false, causeGeneric},
        {EIO, false, causeHardIO},
        {EBUSY, false, causeSharingViolation},
        {ETXTBSY, false, causeSharingViolation},
        {ENOSPC, false, causeDiskFull},
        {EDQUOT, false, causeDiskFull},
        {EEXIST, false, causeGeneric},
        {EXDEV, false, causeGeneric},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CauseFromErrno(c.err, c.onSeek), c.cause)
            << "errno " << c.err << " (" << std::strerror(c.err) << ") onSeek " << c.onSeek;
}

TEST(FileError, EveryCauseHasItsOwnTextWithoutAName) {
    std::set<std::string> seen;
    // Relies on the causes being consecutive numbers with causeEndOfFile as the last. A cause
    // added after it would not be covered.
    for (int cause = causeNone; cause <= causeEndOfFile; ++cause) {
        std::string text = FileCauseText(cause);
        EXPECT_FALSE(text.empty()) << cause;
        EXPECT_EQ(text.find("an unnamed "), std::string::npos) << text;
        // The insertion reports false when the text is already in the set, which means two causes
        // share it.
        EXPECT_TRUE(seen.insert(text).second) << "duplicate text for cause " << cause;
    }
    EXPECT_EQ(FileCauseText(causeFileNotFound), "The file could not be found.");
    EXPECT_EQ(FileCauseText(causeAccessDenied), "Access to the file was denied.");
    EXPECT_EQ(FileCauseText(causeDiskFull), "The disk is full.");
    EXPECT_EQ(FileCauseText(causeEndOfFile),
              "An attempt was made to access beyond the end of the file.");
    // A number that belongs to no cause still gives some text, so a message is never blank.
    EXPECT_FALSE(FileCauseText(99).empty());
}

TEST(FileError, OsErrorTextIsTheSystemMessage) {
    EXPECT_EQ(OsErrorText(ENOENT), std::strerror(ENOENT));
    EXPECT_EQ(OsErrorText(EACCES), std::strerror(EACCES));
}

TEST(FileError, CarriesCauseErrnoAndPathAndNamesThemInWhat) {
    FileError e = FileError::fromErrno(EACCES, "/music/a.mp3");
    EXPECT_EQ(e.cause(), causeAccessDenied);
    EXPECT_EQ(e.osErrno(), EACCES);
    EXPECT_EQ(e.path(), "/music/a.mp3");
    std::string what = e.what();
    EXPECT_NE(what.find("/music/a.mp3"), std::string::npos) << what;
    EXPECT_NE(what.find(std::strerror(EACCES)), std::string::npos) << what;

    FileError seek = FileError::fromErrno(EINVAL, "/x.mp3", true);
    EXPECT_EQ(seek.cause(), causeBadSeek);

    FileError eof = FileError::endOfFile("/short.mp3");
    EXPECT_EQ(eof.cause(), causeEndOfFile);
    // No system call failed here, so there is no errno, and what() has to use the cause's text in
    // place of a system message.
    EXPECT_EQ(eof.osErrno(), 0);
    what = eof.what();
    EXPECT_NE(what.find("/short.mp3"), std::string::npos) << what;
    EXPECT_NE(what.find(FileCauseText(causeEndOfFile)), std::string::npos) << what;
}

} // namespace
} // namespace tavrin
