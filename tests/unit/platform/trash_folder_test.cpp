// SPDX-License-Identifier: GPL-3.0-or-later
// The trash folders at the top of a file system and at home: a link or a folder another local
// user planted (user 65534, in a folder open to all like a shared disk) is never used, and
// nothing goes where it points.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/file_error.h"
#include "platform/trash.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace tavrin {
namespace {

using namespace test;

bool CanActAsAnotherUser() {
    return ::geteuid() == 0 && RunProcess({"/bin/sh", "-c", "command -v setpriv"}).exitStatus == 0;
}

// Runs a shell script as user 65534 in `folder`.
void AsNobody(const std::string& folder, const std::string& script) {
    ProcessOptions options;
    options.workingDir = folder;
    ProcessResult r = RunProcess(
        {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "/bin/sh", "-ec", script},
        options);
    ASSERT_EQ(r.exitStatus, 0) << script << ": " << r.err;
}

void AsUs(const std::string& folder, const std::string& script) {
    ASSERT_EQ(std::system(("cd '" + folder + "' && " + script).c_str()), 0) << script;
}

TEST(TrashFolder, AFolderAnotherUserPlantedAtTheTopIsNeverUsed) {
    if (!CanActAsAnotherUser())
        GTEST_SKIP() << "needs root and setpriv to act as two users";
    const std::string uid = std::to_string(::getuid());
    const struct {
        const char* what;
        std::string ours;   // made by us first (the administrator's .Trash)
        std::string theirs; // then planted by user 65534
        std::string used;   // the trash chosen, relative to the top ("" none)
    } cases[] = {
        {"no trash yet", "", "", ".Trash-" + uid},
        {"the administrator's sticky .Trash", "mkdir -m 1777 .Trash", "", ".Trash/" + uid},
        {".Trash/UID a link", "mkdir -m 1777 .Trash", "ln -s ../bait .Trash/" + uid,
         ".Trash-" + uid},
        {".Trash/UID a folder of another user", "mkdir -m 1777 .Trash",
         "mkdir -m 777 .Trash/" + uid, ".Trash-" + uid},
        {".Trash a link to a sticky folder", "", "mkdir -m 1777 shared && ln -s shared .Trash",
         ".Trash-" + uid},
        {".Trash without the sticky bit", "mkdir -m 777 .Trash", "", ".Trash-" + uid},
        {".Trash-UID a link", "", "ln -s bait .Trash-" + uid, ""},
        {".Trash-UID a folder of another user", "", "mkdir -m 777 .Trash-" + uid, ""},
        {".Trash-UID open to others with a planted files link", "mkdir -m 777 .Trash-" + uid,
         "ln -s ../bait .Trash-" + uid + "/files", ""},
        {"both planted", "mkdir -m 1777 .Trash",
         "ln -s ../bait .Trash/" + uid + " && ln -s bait .Trash-" + uid, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        const std::string top = dir.mkdir("top");
        ASSERT_EQ(::chmod(top.c_str(), 01777), 0); // a disk every user may write to
        AsNobody(top, "mkdir -m 777 bait");
        if (!c.ours.empty())
            AsUs(top, c.ours);
        if (!c.theirs.empty())
            AsNobody(top, c.theirs);

        const std::string used = TopTrashFolder(top);
        EXPECT_EQ(used, c.used.empty() ? "" : top + "/" + c.used);
        EXPECT_TRUE(ListFolder(top + "/bait").empty()) << "nothing was made where a link points";
        if (!used.empty()) {
            for (const std::string& d : {used, used + "/files", used + "/info"}) {
                struct stat st {};
                ASSERT_EQ(::lstat(d.c_str(), &st), 0) << d;
                EXPECT_TRUE(S_ISDIR(st.st_mode)) << d;
                EXPECT_EQ(st.st_uid, ::getuid()) << d;
                EXPECT_EQ(st.st_mode & 0777, 0700u) << d;
            }
        }
    }
}

// The home trash as a link (to a folder another user can read) is refused with the reason;
// the file stays where it is.
TEST(TrashFolder, AHomeTrashThatIsALinkIsNotUsed) {
    TempDir dir;
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string oldDataHome = old ? old : "";
    const std::string data = dir.mkdir("data"), bait = dir.mkdir("bait");
    ASSERT_EQ(::symlink(bait.c_str(), (data + "/Trash").c_str()), 0);
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    const std::string song = dir.file("song.mp3");
    WriteFileText(song, "audio");
    try {
        ReserveTrashSlot(song);
        ADD_FAILURE() << "a linked home trash was used";
    } catch (const FileError& e) {
        EXPECT_EQ(e.reason(), "The trash " + data +
                                  "/Trash is not a folder of this user only (a link, another "
                                  "user's folder, or open to others): nothing was moved");
    }
    if (oldDataHome.empty())
        ::unsetenv("XDG_DATA_HOME");
    else
        ::setenv("XDG_DATA_HOME", oldDataHome.c_str(), 1);
    EXPECT_TRUE(ListFolder(bait).empty());
    EXPECT_EQ(ReadFileText(song), "audio");
}

} // namespace
} // namespace tavrin
