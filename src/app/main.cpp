// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin: the MP3 tag editor. Usage: tavrin [--recurse] [PATH...]
// The files and folders given on the command line (the desktop's Open With passes them) are
// loaded as soon as the window is up, as a drop of them onto the window is.
#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/main_app.h"
#include "catalogue/settings_store.h"
#include "platform/version.h"

namespace {

constexpr const char* kUsage =
    "Usage: tavrin [--recurse] [PATH...]\n"
    "Opens the MP3 tag editor. The MP3 files and folders named are loaded into one list at\n"
    "once, as a drop of them onto the window is (a folder with its subfolders as the folder\n"
    "picker's choice says); a path that cannot be read is named in a message in the window.\n"
    "\n"
    "  -r, --recurse   load the folders with their subfolders\n"
    "  -h, --help      show this help and exit\n"
    "  -V, --version   show the version and the licence and exit\n"
    "\n"
    "Qt's own options (-platform, -style, ...) are taken too.\n";

} // namespace

int main(int argc, char** argv) {
    // --help and --version need no display: answered before Qt starts.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (!std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "--help")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (!std::strcmp(argv[i], "-V") || !std::strcmp(argv[i], "--version")) {
            std::fputs(tavrin::VersionText("tavrin").c_str(), stdout);
            return 0;
        }
    }
    QApplication app(argc, argv); // takes Qt's own options (-platform, -style...) out of argv
    QApplication::setApplicationName(QStringLiteral("tavrin"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tavrin"));
    QApplication::setApplicationVersion(QString::fromLatin1(tavrin::kVersion));
    QApplication::setDesktopFileName(QString::fromLatin1(tavrin::kDesktopId));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/tavrin/tavrin.png")));

    QStringList args = QApplication::arguments();
    args.removeFirst();
    std::vector<std::string> paths;
    bool recurse = false;
    bool optionsEnd = false;
    for (const QString& arg : args) {
        if (!optionsEnd && arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            if (arg == QLatin1String("--")) {
                optionsEnd = true;
            } else if (arg == QLatin1String("-r") || arg == QLatin1String("--recurse")) {
                recurse = true;
            } else {
                std::fprintf(stderr, "tavrin: unknown option %s\nTry 'tavrin --help'.\n",
                             arg.toLocal8Bit().constData());
                return 2;
            }
            continue;
        }
        paths.push_back(arg.toStdString());
    }
    tavrin::CMainApp mainApp;
    return mainApp.InitInstance(tavrin::DefaultSettingsPath(), paths, recurse);
}
