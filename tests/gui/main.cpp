// SPDX-License-Identifier: GPL-3.0-or-later
// The GUI tests: one QApplication for all of them, on the offscreen platform, with the
// user's folders (settings, data with the trash, runtime, state with the undo journal) pointed
// at a temporary folder.
#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string root = std::filesystem::temp_directory_path() / "tavrin-gui-XXXXXX";
    if (!mkdtemp(root.data()))
        return 2;
    for (const char* name : {"config", "data", "runtime", "home", "state"}) {
        std::string dir = root + "/" + name;
        mkdir(dir.c_str(), 0700);
    }
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
    setenv("XDG_STATE_HOME", (root + "/state").c_str(), 1);
    setenv("TAVRIN_GUI_TEST_ROOT", root.c_str(), 1);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return result;
}
