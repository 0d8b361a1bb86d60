// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/help.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace tavrin {

namespace {

UrlOpener& opener() {
    static UrlOpener instance;
    return instance;
}

QString& helpFolderOverride() {
    static QString folder;
    return folder;
}

bool hasIndex(const QString& folder) {
    return QFileInfo(QDir(folder).filePath(QStringLiteral("index.html"))).isFile();
}

} // namespace

bool OpenUrl(const QUrl& url) {
    if (!url.isValid() || url.isEmpty())
        return false;
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

UrlOpener SetUrlOpener(UrlOpener replacement) {
    // The old opener is moved out before the new one is stored, so a caller can restore it by
    // passing the returned value back in.
    UrlOpener previous = std::move(opener());
    opener() = std::move(replacement);
    return previous;
}

void SetHelpFolder(const QString& folder) {
    helpFolderOverride() = folder;
}

QString HelpFolder() {
    // An override without an index.html gives an empty string; the search below is not tried as a
    // fallback.
    if (!helpFolderOverride().isEmpty())
        return hasIndex(helpFolderOverride()) ? helpFolderOverride() : QString();
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString candidates[] = {
        QDir::cleanPath(programDir + QStringLiteral("/../share/tavrin/help")),
        QDir::cleanPath(programDir + QStringLiteral("/help")),
    };
    for (const QString& folder : candidates)
        if (hasIndex(folder))
            return folder;
    return {};
}

bool OpenHelp(const QString& page) {
    const QString folder = HelpFolder();
    if (folder.isEmpty())
        return false;
    QString file = page.isEmpty() ? QStringLiteral("index.html") : page;
    QString fragment;
    // "preferences.html#colors" splits into the file "preferences.html" and the fragment "colors".
    // The split comes first because the isFile() test below needs the bare file name.
    if (const qsizetype hash = file.indexOf(QLatin1Char('#')); hash >= 0) {
        fragment = file.mid(hash + 1);
        file.truncate(hash);
    }
    // Only a plain page name inside the help folder is opened.
    if (file.contains(QLatin1Char('/')) || file.contains(QLatin1String("..")))
        return false;
    const QString path = QDir(folder).filePath(file);
    if (!QFileInfo(path).isFile())
        return false;
    QUrl url = QUrl::fromLocalFile(path);
    // Set separately because fromLocalFile would take a '#' as part of the path.
    if (!fragment.isEmpty())
        url.setFragment(fragment);
    return OpenUrl(url);
}

QUrl UrlFromText(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    if (t.startsWith(QLatin1Char('/')))
        return QUrl::fromLocalFile(t);
    // mid(1) drops only the "~", so "~/a" becomes the home path followed by "/a".
    if (t.startsWith(QLatin1String("~/")))
        return QUrl::fromLocalFile(QDir::homePath() + t.mid(1));
    return QUrl::fromUserInput(t);
}

} // namespace tavrin
