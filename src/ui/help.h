// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tavrin's own help: HTML pages installed beside the program (share/tavrin/help/index.html
// under the installation prefix) and opened in the user's browser. Also the one place where
// the user interface asks the desktop to open a web address or a file, so tests can watch it.
#include <QString>
#include <QUrl>
#include <functional>

namespace tavrin {

// Opens a URL through the desktop (QDesktopServices::openUrl, xdg-open); true when the desktop
// accepted it. Tests replace it with SetUrlOpener.
bool OpenUrl(const QUrl& url);
// Replaces the opener (an empty function restores the desktop's). Returns the previous one.
using UrlOpener = std::function<bool(const QUrl&)>;
UrlOpener SetUrlOpener(UrlOpener opener);

// The folder that holds the help pages: the first of
//   <program folder>/../share/tavrin/help   (an installed program)
//   <program folder>/help                   (a portable copy)
// that has an index.html; an empty string when none has.
QString HelpFolder();
// Overrides the folder HelpFolder looks in (tests); empty restores the search.
void SetHelpFolder(const QString& folder);

// Opens the help in the browser: `page` (e.g. "preferences.html#colors") inside the help
// folder, index.html when empty. Nothing happens when the help is not installed (or the page
// is missing). Returns true when a page was handed to the browser.
bool OpenHelp(const QString& page = {});

// A text that a link or a button opens, turned into a URL: an absolute path or "~/" becomes a
// file URL, anything else is read as a web address or a URL ("mailto:", "https://..."). An
// empty or blank text gives an invalid URL.
QUrl UrlFromText(const QString& text);

} // namespace tavrin
