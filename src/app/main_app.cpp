// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_app.h"

#include <QApplication>
#include <QTimer>

#include "app/main_dlg.h"

namespace tavrin {

CMainApp::CMainApp() = default;
CMainApp::~CMainApp() = default;

int CMainApp::InitInstance(const std::string& settingsPath, const std::string& folder) {
    window_ = std::make_unique<CMainDlg>(settingsPath);
    window_->initDialog();
    if (!folder.empty())
        window_->setCommandLineFolder(folder);
    window_->show();
    if (window_->autoLoadWanted()) {
        // The working folder is loaded as soon as the window is on the screen.
        QTimer::singleShot(0, window_.get(), [w = window_.get()] { w->refresh(); });
    }
    return QApplication::exec();
}

} // namespace tavrin
