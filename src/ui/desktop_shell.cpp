// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/desktop_shell.h"

#include "ui/help.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>

#include <algorithm>

namespace tavrin {

namespace {
std::function<void(const QUrl&)>& OpenHook() {
    static std::function<void(const QUrl&)> hook;
    return hook;
}
std::function<bool(const QString&)>& EnqueueHook() {
    static std::function<bool(const QString&)> hook;
    return hook;
}
std::function<bool(const QStringList&)>& ShowItemsHook() {
    static std::function<bool(const QStringList&)> hook;
    return hook;
}

const QString kMprisPath = QStringLiteral("/org/mpris/MediaPlayer2");

QVariant playerProperty(const QString& player, const QString& interface, const QString& name,
                        QDBusConnection& bus) {
    QDBusInterface props(player, kMprisPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                         bus);
    QDBusReply<QVariant> reply = props.call(QStringLiteral("Get"), interface, name);
    return reply.isValid() ? reply.value() : QVariant();
}

// The MPRIS player to hand files to: the one that is playing, else the first one.
QString choosePlayer(QDBusConnection& bus) {
    QDBusReply<QStringList> names = bus.interface()->registeredServiceNames();
    if (!names.isValid())
        return {};
    QString first;
    for (const QString& name : names.value()) {
        if (!name.startsWith(QLatin1String("org.mpris.MediaPlayer2.")))
            continue;
        if (first.isEmpty())
            first = name;
        if (playerProperty(name, QStringLiteral("org.mpris.MediaPlayer2.Player"),
                           QStringLiteral("PlaybackStatus"), bus)
                .toString() == QLatin1String("Playing"))
            return name;
    }
    return first;
}

} // namespace

void SetShowItemsHook(std::function<bool(const QStringList&)> hook) {
    ShowItemsHook() = std::move(hook);
}

void SetDesktopOpenHook(std::function<void(const QUrl&)> hook) {
    OpenHook() = std::move(hook);
}
void SetEnqueueHook(std::function<bool(const QString&)> hook) {
    EnqueueHook() = std::move(hook);
}

void OpenWithDesktop(const QUrl& url) {
    if (OpenHook()) {
        OpenHook()(url);
        return;
    }
    OpenUrl(url); // the one place that hands addresses to the desktop (help.h)
}

bool EnqueueInPlayer(const QString& path) {
    return EnqueueInPlayer(QStringList{path});
}

bool EnqueueInPlayer(const QStringList& paths) {
    if (paths.isEmpty())
        return false;
    if (EnqueueHook()) {
        bool all = true;
        for (const QString& path : paths)
            all = EnqueueHook()(path) && all;
        return all;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString player = choosePlayer(bus);
    if (player.isEmpty())
        return false;
    const bool trackList =
        playerProperty(player, QStringLiteral("org.mpris.MediaPlayer2"),
                       QStringLiteral("HasTrackList"), bus)
            .toBool() &&
        playerProperty(player, QStringLiteral("org.mpris.MediaPlayer2.TrackList"),
                       QStringLiteral("CanEditTracks"), bus)
            .toBool();
    bool all = true;
    if (trackList) {
        QDBusInterface tracks(player, kMprisPath,
                              QStringLiteral("org.mpris.MediaPlayer2.TrackList"), bus);
        // Each file after the one added before it, so they stay in the list's order: the
        // track ids are the player's, read back after each addition.
        QDBusObjectPath after(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
        for (const QString& path : paths) {
            const QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
            QDBusMessage reply =
                tracks.call(QStringLiteral("AddTrack"), uri, QVariant::fromValue(after), false);
            all = reply.type() != QDBusMessage::ErrorMessage && all;
            const QVariant ids =
                playerProperty(player, QStringLiteral("org.mpris.MediaPlayer2.TrackList"),
                               QStringLiteral("Tracks"), bus);
            const auto list = qdbus_cast<QList<QDBusObjectPath>>(ids);
            if (!list.isEmpty())
                after = list.last();
        }
        return all;
    }
    QDBusInterface playerIface(player, kMprisPath, QStringLiteral("org.mpris.MediaPlayer2.Player"),
                               bus);
    for (const QString& path : paths) {
        const QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
        QDBusMessage reply = playerIface.call(QStringLiteral("OpenUri"), uri);
        all = reply.type() != QDBusMessage::ErrorMessage && all;
    }
    return all;
}

void ShowInFileManager(const QStringList& paths) {
    if (paths.isEmpty())
        return;
    bool shown = false;
    if (ShowItemsHook()) {
        shown = ShowItemsHook()(paths);
    } else {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected() && bus.interface() &&
            bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.FileManager1"))) {
            QStringList uris;
            for (const QString& path : paths)
                uris << QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
            QDBusInterface fm(QStringLiteral("org.freedesktop.FileManager1"),
                              QStringLiteral("/org/freedesktop/FileManager1"),
                              QStringLiteral("org.freedesktop.FileManager1"), bus);
            QDBusMessage reply = fm.call(QStringLiteral("ShowItems"), uris, QString());
            shown = reply.type() != QDBusMessage::ErrorMessage;
        }
    }
    if (shown)
        return;
    // No file manager on the bus: each folder once, opened.
    QStringList folders;
    for (const QString& path : paths) {
        const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
        if (!folders.contains(folder))
            folders << folder;
    }
    for (const QString& folder : folders)
        OpenWithDesktop(QUrl::fromLocalFile(folder));
}

} // namespace tavrin
