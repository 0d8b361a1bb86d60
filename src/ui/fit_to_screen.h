// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A dialog never opens taller or wider than the free area of its screen (a large scale factor,
// a small screen): its pages scroll instead, and OK and Cancel stay in view.
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tavrin {

inline void FitToScreen(QWidget* dialog) {
    QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Room for the frame the window manager adds (unknown before the first show).
    const QSize frame(16, 48);
    const QSize room = screen->availableGeometry().size() - frame;
    const QSize size = dialog->size().boundedTo(room);
    dialog->resize(size);
}

} // namespace tavrin
