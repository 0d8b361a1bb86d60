// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dialog units: the window layouts are designed in units of the font's average character
// size (a quarter of its width horizontally, an eighth of its height vertically), so a window
// keeps its proportions at any font size.
#include <QFont>
#include <QFontMetrics>
#include <QRect>

namespace tavrin {

class DialogUnits {
  public:
    explicit DialogUnits(const QFont& font) {
        QFontMetrics fm(font);
        int letters = fm.horizontalAdvance(
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        baseX_ = (letters / 26 + 1) / 2;
        if (baseX_ < 1)
            baseX_ = 1;
        baseY_ = fm.height();
        if (baseY_ < 1)
            baseY_ = 1;
    }
    int x(int units) const { return (units * baseX_ + 2) / 4; }
    int y(int units) const { return (units * baseY_ + 4) / 8; }
    QRect rect(int left, int top, int width, int height) const {
        return QRect(x(left), y(top), x(width), y(height));
    }
    int baseX() const { return baseX_; }
    int baseY() const { return baseY_; }

  private:
    int baseX_ = 1;
    int baseY_ = 1;
};

} // namespace tavrin
