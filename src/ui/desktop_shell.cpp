// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/desktop_shell.h"

#include "ui/help.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>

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
} // namespace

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
    if (EnqueueHook())
        return EnqueueHook()(path);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    QDBusReply<QStringList> names = bus.interface()->registeredServiceNames();
    if (!names.isValid())
        return false;
    QString player;
    for (const QString& name : names.value()) {
        if (name.startsWith(QLatin1String("org.mpris.MediaPlayer2."))) {
            player = name;
            break;
        }
    }
    if (player.isEmpty())
        return false;
    const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
    const QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    QDBusInterface props(player, objectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                         bus);
    QDBusReply<QVariant> hasTrackList =
        props.call(QStringLiteral("Get"), QStringLiteral("org.mpris.MediaPlayer2"),
                   QStringLiteral("HasTrackList"));
    if (hasTrackList.isValid() && hasTrackList.value().toBool()) {
        QDBusReply<QVariant> canEdit =
            props.call(QStringLiteral("Get"), QStringLiteral("org.mpris.MediaPlayer2.TrackList"),
                       QStringLiteral("CanEditTracks"));
        if (canEdit.isValid() && canEdit.value().toBool()) {
            QDBusInterface trackList(player, objectPath,
                                     QStringLiteral("org.mpris.MediaPlayer2.TrackList"), bus);
            QDBusMessage reply = trackList.call(QStringLiteral("AddTrack"), uri,
                                                QVariant::fromValue(QDBusObjectPath(QStringLiteral(
                                                    "/org/mpris/MediaPlayer2/TrackList/NoTrack"))),
                                                false);
            return reply.type() != QDBusMessage::ErrorMessage;
        }
    }
    QDBusInterface playerIface(player, objectPath, QStringLiteral("org.mpris.MediaPlayer2.Player"),
                               bus);
    QDBusMessage reply = playerIface.call(QStringLiteral("OpenUri"), uri);
    return reply.type() != QDBusMessage::ErrorMessage;
}

} // namespace tavrin
