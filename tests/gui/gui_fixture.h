// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers of the GUI tests: a folder of generated MP3 files and a main window over it whose
// messages are recorded instead of shown.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main_dlg.h"
#include "support/mp3_fixture.h"
#include "support/recorders.h"
#include "support/temp_dir.h"

namespace tavrin::test {

// One file of a generated folder.
struct TrackSpec {
    std::string name; // relative to the folder, may hold subfolders
    std::optional<Id3v1Spec> v1 = Id3v1Spec{};
    int frames = 3;
    FrameSpec frame = {};
    std::optional<XingSpec> xing = std::nullopt;
};

// Writes the files into `folder` (subfolders created); returns their full paths.
std::vector<std::string> WriteTracks(const TempDir& dir, const std::vector<TrackSpec>& tracks);

class GuiTest : public ::testing::Test {
  protected:
    TempDir dir;
    TempDir config;
    RecordingNotifier notes;
    std::unique_ptr<CMainDlg> win;
    // The yes/no questions the window asked (answered No unless a test sets win->confirm).
    std::vector<std::string> questions;
    // Opens the window as a first run does: no settings written for it.
    bool firstRun = false;

    // In a folder of its own, so the test folder holds only what a test puts there.
    std::string settingsPath() const { return config.file("setup.ini"); }
    // Opens the main window (settings from setup.ini in the test folder when written).
    CMainDlg& open(const std::string& settingsText = "");
    // Add Files on `folder` as if picked in the folder picker.
    void load(const std::string& folder, bool recurse = false);
    // The FileName cells (or another column) of a list, top to bottom.
    std::vector<std::string> column(ListId list, int col = colFileName) const;
    void TearDown() override;
};

} // namespace tavrin::test
