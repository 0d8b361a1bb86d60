// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keeps the controls of a resizable window in place relative to its right and bottom edges.
// Each registered control moves and/or stretches by the change of the owner's size, measured
// against the owner's size when the layout was attached: a window made smaller than its
// designed size never pushes its controls beyond their designed places.
#include <QPointer>
#include <QWidget>
#include <vector>

namespace tavrin {

class CAnchorLayout {
  public:
    // Anchor flags, combined by addition.
    enum Flag : int {
        moveX = 1,    // left and right edges follow the owner's right edge
        moveY = 2,    // top and bottom edges follow the owner's bottom edge
        stretchX = 4, // the right edge follows the owner's right edge
        stretchY = 8, // the bottom edge follows the owner's bottom edge
    };

    explicit CAnchorLayout(QWidget* owner = nullptr);
    virtual ~CAnchorLayout();
    CAnchorLayout(const CAnchorLayout&) = delete;
    CAnchorLayout& operator=(const CAnchorLayout&) = delete;

    // Sets the owner; its current size becomes the initial and the last size. Call once,
    // before any control is registered.
    void attach(QWidget* owner);
    // Registers a child control of the owner; false (nothing registered) when there is no
    // owner or no control.
    bool add(QWidget* control, int flags);
    // The owner's child with this object name (the control's id), then add().
    bool addById(const QString& id, int flags);
    // The layout pass: the owner calls it after each of its resizes.
    virtual void apply();
    // The last size becomes the owner's current size.
    virtual void refreshSize();

    int anchorCount() const { return static_cast<int>(anchors_.size()); }

  private:
    struct Anchor {
        QPointer<QWidget> control;
        int flags;
    };
    QPointer<QWidget> owner_;
    int initialWidth_ = 0, initialHeight_ = 0;
    int lastWidth_ = 0, lastHeight_ = 0;
    std::vector<Anchor> anchors_;
};

} // namespace tavrin
