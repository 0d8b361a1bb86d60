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

// Hands files to a running media player, in their order: the MPRIS player on the session bus
// that is playing (else the first one), each file through TrackList.AddTrack (after the one
// before it) when the player can edit its track list, else one Player.OpenUri per file.
// Returns false (and does nothing) when there is no player or no bus.
bool EnqueueInPlayer(const QStringList& paths);
bool EnqueueInPlayer(const QString& path);

// Shows files in the desktop's file manager, selected: org.freedesktop.FileManager1.ShowItems
// on the session bus, else the folder of each opened (OpenWithDesktop).
void ShowInFileManager(const QStringList& paths);

// Test hooks: when set, they replace the desktop calls above.
void SetDesktopOpenHook(std::function<void(const QUrl&)> hook);
void SetEnqueueHook(std::function<bool(const QString&)> hook);
void SetShowItemsHook(std::function<bool(const QStringList&)> hook);

} // namespace tavrin
