// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/mpeg_info_dlg.h"

#include <QKeyEvent>
#include <algorithm>

#include "ui/dialog_units.h"

namespace tavrin {

CMpegInfoDlg::CMpegInfoDlg(QWidget* parent) : QWidget(parent) {
    version = QStringLiteral("MPEG     Layer  ");
    DialogUnits du(font());
    auto label = [&](int id, const QString& text, int x, int y, int w, int h) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::number(id));
        l->setGeometry(du.rect(x, y, w, h));
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    // A caption followed by its value. A caption wider than designed in this font pushes its
    // value to the right; a value may use the room up to the next column (`limit`), so
    // nothing is cut in a wider font.
    auto pair = [&](int captionId, const QString& caption, int cx, int cw, int valueId, int vx,
                    int vw, int y, int limit) {
        QLabel* c = label(captionId, caption, cx, y, cw, 8);
        QLabel* v = label(valueId, QString(), vx, y, vw, 8);
        int captionWidth = std::max(c->width(), c->sizeHint().width());
        c->resize(captionWidth, c->height());
        int left = std::max(v->x(), c->x() + captionWidth + du.x(2));
        int right = std::max(v->geometry().right(), du.x(limit) - 1);
        v->setGeometry(left, v->y(), std::max(du.x(8), right - left + 1), v->height());
        // A screen reader reads the value with its caption ("Bitrate").
        QString name = caption;
        name.remove(QLatin1Char(':'));
        v->setAccessibleName(name);
        c->setBuddy(v);
        return v;
    };
    sizeValue_ = pair(1036, tr("Size:"), 7, 15, 1048, 24, 66, 0, 91);
    lengthValue_ = pair(1037, tr("Length:"), 93, 25, 1054, 120, 42, 0, 173);
    versionValue_ = label(1038, QString(), 175, 0, 59, 8);
    versionValue_->resize(du.x(246 - 175), versionValue_->height());
    versionValue_->setAccessibleName(tr("MPEG version and layer"));
    bitrateValue_ = pair(1039, tr("Bitrate:"), 7, 22, 1050, 30, 47, 10, 91);
    frequencyValue_ = pair(1040, tr("Frequency:"), 93, 36, 1055, 130, 32, 10, 173);
    modeValue_ = pair(1047, tr("Mode:"), 175, 21, 1058, 197, 38, 10, 246);
    originalValue_ = pair(1044, tr("Original:"), 7, 26, 1057, 33, 16, 20, 50);
    crcValue_ = pair(1041, tr("CRCs:"), 52, 21, 1053, 73, 18, 20, 91);
    emphasisValue_ = pair(1046, tr("Emphasis:"), 93, 33, 1059, 127, 37, 20, 173);
    copyrightValue_ = pair(1042, tr("Copyrighted:"), 175, 40, 1056, 215, 20, 20, 246);
    resize(designedSize());
    updateData();
}

QSize CMpegInfoDlg::designedSize() const {
    DialogUnits du(font());
    return QSize(du.x(246), du.y(29));
}

void CMpegInfoDlg::updateData() {
    sizeValue_->setText(fileSize);
    lengthValue_->setText(length);
    versionValue_->setText(version);
    bitrateValue_->setText(bitrate);
    frequencyValue_->setText(frequency);
    modeValue_->setText(mode);
    crcValue_->setText(crc);
    copyrightValue_->setText(copyright);
    originalValue_->setText(original);
    emphasisValue_->setText(emphasis);
    setToolTip(stream);
}

void CMpegInfoDlg::clear() {
    for (QString* text : {&fileSize, &length, &version, &bitrate, &frequency, &mode, &crc,
                          &copyright, &original, &emphasis, &stream})
        text->clear();
    updateData();
}

// Gives null when no label has this id; the ids of captions are found too.
QLabel* CMpegInfoDlg::valueLabel(int id) const {
    return findChild<QLabel*>(QString::number(id));
}

void CMpegInfoDlg::keyPressEvent(QKeyEvent* event) {
    // Esc and Enter in the panel do nothing (they never reach the main window).
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tavrin
