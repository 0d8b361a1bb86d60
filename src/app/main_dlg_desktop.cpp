// SPDX-License-Identifier: GPL-3.0-or-later
// The window's desktop conventions: File > Open Recent, Edit > Find into the filter box, and
// the title naming the loaded folder.
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>

#include "app/main_dlg.h"
#include "ui/tag_list_page.h"

namespace tavrin {

void CMainDlg::focusFilter() {
    QLineEdit* box = currentPage()->filterBox();
    if (!box)
        return;
    box->setFocus(Qt::ShortcutFocusReason);
    box->selectAll();
}

void CMainDlg::updateWindowTitle() {
    std::string folder = workingFolder;
    if (cat_.count == 0 || folder.empty() || folder == "/") {
        setWindowTitle(cat_.count == 0 || folder.empty() ? QStringLiteral("Tavrin")
                                                         : QStringLiteral("/ \u2014 Tavrin"));
        return;
    }
    // The last two names: "Music/Album".
    const size_t last = folder.rfind('/');
    const size_t before =
        last == std::string::npos || last == 0 ? std::string::npos : folder.rfind('/', last - 1);
    const std::string shown = before == std::string::npos ? folder : folder.substr(before + 1);
    setWindowTitle(QString::fromStdString(shown) + QStringLiteral(" \u2014 Tavrin"));
}

void CMainDlg::rememberRecent(const std::vector<std::string>& paths) {
    // A drop of several things is remembered by each, the first newest.
    for (auto it = paths.rbegin(); it != paths.rend(); ++it)
        RememberRecentPath(settings_.recentPaths, *it);
}

void CMainDlg::addRecentMenu(QMenu* file) {
    // Under Open Directory: File > Open Recent, made afresh each time it opens.
    QAction* before = commandAction(cmdRefresh);
    QMenu* recent = new QMenu(tr("Open &Recent"), file);
    recent->setObjectName(QStringLiteral("recentMenu"));
    file->insertMenu(before, recent);
    connect(recent, &QMenu::aboutToShow, this, [this, recent] {
        recent->clear();
        int n = 0;
        for (const std::string& path : settings_.recentPaths) {
            ++n;
            QString text = QString::fromStdString(path);
            text.replace(QLatin1Char('&'), QStringLiteral("&&"));
            if (n <= 9)
                text = QStringLiteral("&%1 %2").arg(n).arg(text);
            QAction* a = recent->addAction(text);
            connect(a, &QAction::triggered, this, [this, path] { openRecent(path); });
        }
        if (settings_.recentPaths.empty())
            recent->addAction(tr("(none)"))->setEnabled(false);
    });
}

void CMainDlg::openRecent(const std::string& path) {
    if (!ready || loading)
        return;
    const QFileInfo info(QString::fromStdString(path));
    if (!info.exists()) {
        auto& recent = settings_.recentPaths;
        recent.erase(std::remove(recent.begin(), recent.end(), path), recent.end());
        notify("\"" + path + "\" is no longer there.", NoticeKind::error);
        return;
    }
    if (!info.isDir()) {
        loadDropped({path});
        return;
    }
    // A folder as Add Files loads it, with the folder picker's choice of subfolders.
    ready = false;
    setPagesReady(false);
    showsDrop_ = false;
    workingFolder = path;
    persistentFolder_ = path;
    RememberRecentPath(settings_.recentPaths, path);
    runLoad(true);
    setPagesReady(true);
    ready = true;
}

} // namespace tavrin
