// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop services the file commands use: opening a file or folder with the desktop's
// default application, and handing files to a running media player (MPRIS over D-Bus).
// Tests replace both through the hooks.
#include <QString>
#include <QUrl>
#include <functional>

namespace tavrin {

// Opens a file, folder or web address with the desktop's default handler (xdg-open).
void OpenWithDesktop(const QUrl& url);

// Adds a file to the playlist of the running media player: the first MPRIS player on the
// session bus, through TrackList.AddTrack when it can edit its track list, else
// Player.OpenUri. Returns false (and does nothing) when there is no player or no bus.
bool EnqueueInPlayer(const QString& path);

// Test hooks: when set, they replace the desktop calls above.
void SetDesktopOpenHook(std::function<void(const QUrl&)> hook);
void SetEnqueueHook(std::function<bool(const QString&)> hook);

} // namespace tavrin
