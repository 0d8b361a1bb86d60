// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/anchor_layout.h"

#include <algorithm>

namespace tavrin {

CAnchorLayout::CAnchorLayout(QWidget* owner) : owner_(owner) {
    if (owner) {
        lastWidth_ = owner->width();
        lastHeight_ = owner->height();
    }
}

CAnchorLayout::~CAnchorLayout() {
    while (!anchors_.empty())
        anchors_.pop_back();
}

void CAnchorLayout::attach(QWidget* owner) {
    owner_ = owner;
    if (!owner)
        return;
    initialWidth_ = owner->width();
    initialHeight_ = owner->height();
    refreshSize();
}

bool CAnchorLayout::add(QWidget* control, int flags) {
    if (!control || !owner_)
        return false;
    anchors_.push_back({control, flags});
    return true;
}

bool CAnchorLayout::addById(const QString& id, int flags) {
    if (!owner_)
        return false;
    // The search is recursive, so a control nested inside another child is found too.
    QWidget* control = owner_->findChild<QWidget*>(id);
    return control ? add(control, flags) : false;
}

void CAnchorLayout::apply() {
    if (!owner_)
        return;
    int w = owner_->width();
    int h = owner_->height();
    // A size below the initial one counts as the initial one. With an initial width of 400, going
    // from 350 to 450 gives 450 - 400 = 50, and going from 400 to 350 gives 0.
    int dW = std::max(w, initialWidth_) - std::max(lastWidth_, initialWidth_);
    int dH = std::max(h, initialHeight_) - std::max(lastHeight_, initialHeight_);
    for (const Anchor& a : anchors_) {
        if (!a.control)
            continue;
        // Edges as in the owner's coordinates (the control's geometry is relative to its
        // parent; a control deeper inside the owner is mapped through it).
        QRect g = a.control->geometry();
        QPoint topLeft = a.control->parentWidget() && a.control->parentWidget() != owner_
                             ? a.control->parentWidget()->mapTo(owner_, g.topLeft())
                             : g.topLeft();
        int left = topLeft.x(), top = topLeft.y();
        // These edges lie one past the last pixel, unlike QRect::right() and bottom(), so right -
        // left is the width again.
        int right = left + g.width(), bottom = top + g.height();
        if (a.flags & stretchY)
            bottom += dH;
        if (a.flags & stretchX)
            right += dW;
        if (a.flags & moveY) {
            top += dH;
            bottom += dH;
        }
        if (a.flags & moveX) {
            left += dW;
            right += dW;
        }
        QPoint newTopLeft(left, top);
        if (a.control->parentWidget() && a.control->parentWidget() != owner_)
            newTopLeft = a.control->parentWidget()->mapFrom(owner_, newTopLeft);
        a.control->setGeometry(
            QRect(newTopLeft, QSize(std::max(0, right - left), std::max(0, bottom - top))));
    }
    refreshSize();
}

void CAnchorLayout::refreshSize() {
    if (!owner_)
        return;
    lastWidth_ = owner_->width();
    lastHeight_ = owner_->height();
}

} // namespace tavrin
