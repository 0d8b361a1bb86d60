// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_app.h"

#include <QApplication>
#include <QTimer>

#include "app/main_dlg.h"

namespace tavrin {

CMainApp::CMainApp() = default;
CMainApp::~CMainApp() = default;

int CMainApp::InitInstance(const std::string& settingsPath, const std::vector<std::string>& paths,
                           bool recurse) {
    window_ = std::make_unique<CMainDlg>(settingsPath);
    window_->initDialog();
    window_->show();
    if (!paths.empty()) {
        // What the command line names is loaded as soon as the window is on the screen.
        QTimer::singleShot(0, window_.get(), [w = window_.get(), paths, recurse] {
            w->loadCommandLine(paths, recurse);
        });
    } else if (window_->autoLoadWanted()) {
        // The working folder is loaded as soon as the window is on the screen.
        QTimer::singleShot(0, window_.get(), [w = window_.get()] { w->refresh(); });
    }
    return QApplication::exec();
}

} // namespace tavrin
