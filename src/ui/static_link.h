// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CStaticLink: a label that opens its target (a web address, a file, anything the desktop can
// open) when clicked. A text label shows underlined blue text, purple once a click has opened
// the target; a picture label keeps its look but still shows the hand cursor and reacts to
// clicks. When nothing can be opened it beeps once and becomes plain text for good.
#include <QColor>
#include <QLabel>
#include <QString>

namespace tavrin {

class CStaticLink : public QLabel {
    Q_OBJECT
  public:
    // `target` may be empty: the label's own text is tried next, then `fallbackText`.
    explicit CStaticLink(const QString& target = {}, QWidget* parent = nullptr);

    // Makes an existing label of a dialog act as a link: a CStaticLink takes its place in the
    // layout and takes over its text, picture, alignment, font and tool tip; the old label is
    // deleted. Returns the new link (owned by the old label's parent).
    static CStaticLink* attach(QLabel* label, const QString& target = {});

    const QString& target() const { return target_; }
    void setTarget(const QString& target) { target_ = target; }
    // The text tried last (the string resource of the control in the original resource
    // scheme): a built-in address for a control with no target and no text.
    void setFallbackText(const QString& text) { fallback_ = text; }
    QColor colour() const { return colour_; }
    bool broken() const { return broken_; }

    // The click: tries the target, the label's text, the fallback text, in this order, until
    // the desktop opens one. Returns true when one was opened.
    bool follow();

    static QColor unvisitedColour() { return QColor(0, 0, 255); }
    static QColor visitedColour() { return QColor(128, 0, 128); }

  signals:
    void opened(const QString& target);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    bool isTextLabel() const;
    void applyLook();

    QString target_;
    QString fallback_;
    QColor colour_ = unvisitedColour();
    bool broken_ = false;
};

} // namespace tavrin
