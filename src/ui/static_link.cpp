// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/static_link.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>

#include "ui/help.h"

namespace tavrin {

CStaticLink::CStaticLink(const QString& target, QWidget* parent) : QLabel(parent), target_(target) {
    setFocusPolicy(Qt::TabFocus);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setTextFormat(Qt::PlainText);
    applyLook();
}

CStaticLink* CStaticLink::attach(QLabel* label, const QString& target) {
    auto* link = new CStaticLink(target, label->parentWidget());
    link->setObjectName(label->objectName());
    link->setFont(label->font());
    link->setAlignment(label->alignment());
    link->setToolTip(label->toolTip());
    link->setGeometry(label->geometry());
    if (!label->pixmap().isNull())
        link->setPixmap(label->pixmap());
    else
        link->setText(label->text());
    // replaceWidget() hands back the old layout item, which is then the caller's to delete.
    if (QWidget* parent = label->parentWidget(); parent && parent->layout()) {
        if (QLayoutItem* old = parent->layout()->replaceWidget(label, link))
            delete old;
    }
    // isHidden() tells whether the label itself was hidden; isVisible() would also be false while
    // the dialog is not yet open.
    link->setVisible(!label->isHidden());
    // The constructor styled an empty label, and setFont() has since replaced the underlined font,
    // so the look is applied again.
    link->applyLook();
    label->deleteLater();
    label->hide();
    return link;
}

bool CStaticLink::isTextLabel() const {
    return pixmap().isNull();
}

void CStaticLink::applyLook() {
    QFont f = font();
    QPalette pal = palette();
    if (broken_) {
        f.setUnderline(false);
        setFont(f);
        setPalette(QPalette());
        unsetCursor();
        setFocusPolicy(Qt::NoFocus);
        return;
    }
    setCursor(Qt::PointingHandCursor);
    if (!isTextLabel())
        return; // a picture keeps its own look
    f.setUnderline(true);
    setFont(f);
    pal.setColor(QPalette::WindowText, colour_);
    setPalette(pal);
}

bool CStaticLink::follow() {
    if (broken_)
        return false;
    const QString tries[] = {target_, text(), fallback_};
    for (const QString& candidate : tries) {
        if (candidate.trimmed().isEmpty())
            continue;
        if (OpenUrl(UrlFromText(candidate))) {
            // The candidate that worked becomes the target, so the next click tries it first. With
            // an empty target and the text readme.txt, the target becomes readme.txt.
            target_ = candidate;
            colour_ = visitedColour();
            applyLook();
            update();
            emit opened(target_);
            return true;
        }
    }
    QApplication::beep();
    broken_ = true;
    applyLook();
    update();
    return false;
}

void CStaticLink::mousePressEvent(QMouseEvent* event) {
    if (!broken_ && event->button() == Qt::LeftButton) {
        follow();
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void CStaticLink::keyPressEvent(QKeyEvent* event) {
    if (!broken_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                     event->key() == Qt::Key_Space)) {
        follow();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

} // namespace tavrin
