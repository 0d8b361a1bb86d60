// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin: the MP3 tag editor. Usage: tavrin [FOLDER]
// A folder given on the command line is the working folder of this run and is loaded at once.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <cstdio>
#include <cstring>

#include "app/main_app.h"
#include "catalogue/settings_store.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv); // takes Qt's own options (-platform, -style...) out of argv
    QApplication::setApplicationName(QStringLiteral("tavrin"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tavrin"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/tavrin/tavrin.png")));

    QStringList args = QApplication::arguments();
    args.removeFirst();
    std::string folder;
    for (const QString& arg : args) {
        if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            std::printf("Usage: tavrin [FOLDER]\n"
                        "Opens the MP3 tag editor; with FOLDER, loads the MP3 files of that "
                        "folder at once.\n");
            return 0;
        }
    }
    if (args.size() > 1) {
        std::fprintf(stderr, "tavrin: only one folder may be given (usage: tavrin [FOLDER])\n");
        return 2;
    }
    if (args.size() == 1) {
        QFileInfo info(args.front());
        if (!info.isDir()) {
            std::fprintf(stderr, "tavrin: %s: %s\n", args.front().toLocal8Bit().constData(),
                         info.exists() ? "Not a folder" : "No such folder");
            return 2;
        }
        folder = QDir::cleanPath(info.absoluteFilePath()).toStdString();
    }
    tavrin::CMainApp mainApp;
    return mainApp.InitInstance(tavrin::DefaultSettingsPath(), folder);
}
