// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CPictureCtrl: the control of the picture page that shows a picture. It is a CStaticLink
// without a link (the arrow cursor stays, a click does nothing). A picture larger than the
// control is squeezed into it (each dimension on its own); a smaller one is drawn at its
// natural size in the top-left corner; the rest of the control shows the background.
#include <QImage>
#include <QString>
#include <cstdint>
#include <vector>

#include "ui/static_link.h"

namespace tavrin {

class CPictureCtrl : public CStaticLink {
    Q_OBJECT
  public:
    // The number of Tavrin's built-in picture (a JPEG of 170 x 170 pixels).
    static constexpr int kDefaultPicture = 140;

    explicit CPictureCtrl(QWidget* parent = nullptr);

    // The built-in picture of that number; false when there is none. A picture that cannot
    // be decoded leaves the control empty.
    bool LoadFromResource(int number);
    // The picture in a file; false when the file cannot be opened.
    bool LoadFromFile(const QString& path);
    // The picture from bytes in memory (always a source: true).
    bool LoadFromData(const std::vector<uint8_t>& data);
    // No picture.
    void clearPicture();

    bool hasPicture() const { return !picture_.isNull(); }
    const QImage& picture() const { return picture_; }
    // Where the picture is drawn: its natural rectangle cut to the control (empty without one).
    QRect pictureRect() const;
    // The resource path of a built-in picture number ("" when there is none of that number).
    static QString resourcePath(int number);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QImage picture_;
};

} // namespace tavrin
