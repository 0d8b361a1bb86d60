// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/picture_ctrl.h"

#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

namespace tavrin {

CPictureCtrl::CPictureCtrl(QWidget* parent) : CStaticLink(QString(), parent) {
    // No link: the normal cursor, no focus, no text.
    unsetCursor();
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
}

QString CPictureCtrl::resourcePath(int number) {
    if (number == kDefaultPicture)
        return QStringLiteral(":/tavrin/default_picture.jpg");
    return {};
}

bool CPictureCtrl::LoadFromResource(int number) {
    QString path = resourcePath(number);
    if (path.isEmpty() || !QFile::exists(path))
        return false;
    return LoadFromFile(path);
}

bool CPictureCtrl::LoadFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    picture_ = QImage::fromData(bytes); // the previous picture goes; null when not decoded
    update();
    return true;
}

bool CPictureCtrl::LoadFromData(const std::vector<uint8_t>& data) {
    picture_ = QImage::fromData(data.data(), static_cast<int>(data.size()));
    update();
    return true;
}

void CPictureCtrl::clearPicture() {
    picture_ = QImage();
    update();
}

QRect CPictureCtrl::pictureRect() const {
    if (picture_.isNull())
        return {};
    return QRect(QPoint(0, 0), picture_.size()).intersected(rect());
}

void CPictureCtrl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QRect d = pictureRect();
    // The background around the picture; the picture's own rectangle is left to the picture.
    QRegion background(rect());
    background -= QRegion(d);
    for (const QRect& r : background)
        painter.fillRect(r, palette().brush(backgroundRole()));
    if (!d.isEmpty()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(d, picture_); // squeezed into the control when larger
    }
}

void CPictureCtrl::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void CPictureCtrl::keyPressEvent(QKeyEvent* event) {
    event->ignore();
}

} // namespace tavrin
