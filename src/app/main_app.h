// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application object: starts the program, runs the main window and ends the program
// when the window ends.
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

namespace tavrin {

class CMainDlg;

class CMainApp {
  public:
    CMainApp();
    ~CMainApp();

    // Start-up: builds and opens the main window (settings from `settingsPath`), loads the
    // files and folders of `paths` when there are any (CMainDlg::loadCommandLine, with their
    // subfolders when `recurse`), else the working folder when "bAutoLoad" is set, and runs
    // the window until it ends. Returns the program's exit status.
    int InitInstance(const std::string& settingsPath, const std::vector<std::string>& paths,
                     bool recurse = false);

    CMainDlg* mainWindow() const { return window_.get(); }

  private:
    std::unique_ptr<CMainDlg> window_;
};

} // namespace tavrin
