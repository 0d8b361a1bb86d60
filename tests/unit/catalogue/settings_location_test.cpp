// SPDX-License-Identifier: GPL-3.0-or-later
// Where the settings file is: beside the program only for a portable install (a setup.ini
// already there), else in the user's configuration folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "catalogue/settings_store.h"
#include "support/temp_dir.h"

namespace tavrin {
namespace {

using test::TempDir;

// Sets an environment variable (nullopt: unsets it) for one scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(SettingsLocation, ProgramFolderOnlyWhenItHoldsASetupIni) {
    struct Case {
        const char* what;
        bool setupIniBesideProgram;
        std::optional<std::string> xdgConfigHome;
        std::string expected; // "<prog>" and "<home>" stand for the two test folders
    };
    const Case cases[] = {
        {"portable install", true, "/xdg", "<prog>/setup.ini"},
        {"writable folder without setup.ini", false, "/xdg", "/xdg/tavrin/setup.ini"},
        {"XDG_CONFIG_HOME unset", false, std::nullopt, "<home>/.config/tavrin/setup.ini"},
        {"XDG_CONFIG_HOME empty", false, "", "<home>/.config/tavrin/setup.ini"},
        {"XDG_CONFIG_HOME relative", false, "config", "<home>/.config/tavrin/setup.ini"},
    };
    for (const Case& c : cases) {
        TempDir prog, home;
        if (c.setupIniBesideProgram)
            test::WriteFileText(prog.file("setup.ini"), "");
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdgConfigHome);
        ScopedEnv h("HOME", home.path());
        std::string expected = c.expected;
        if (expected.rfind("<prog>", 0) == 0)
            expected.replace(0, 6, prog.path());
        if (expected.rfind("<home>", 0) == 0)
            expected.replace(0, 6, home.path());
        EXPECT_EQ(SettingsPathFor(prog.path()), expected) << c.what;
    }
    // The program's folder unknown: the user's folder.
    ScopedEnv xdg("XDG_CONFIG_HOME", std::string("/xdg"));
    EXPECT_EQ(SettingsPathFor(""), "/xdg/tavrin/setup.ini");
}

} // namespace
} // namespace tavrin
