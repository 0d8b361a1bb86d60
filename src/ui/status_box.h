// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's status line: a group box whose title is the status text. A text longer
// than the box is cut with "..." at its end and shown whole in the box's tooltip.
#include <QGroupBox>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionGroupBox>

namespace tavrin {

class CStatusBox : public QGroupBox {
  public:
    using QGroupBox::QGroupBox;

    // The text as given ('&' is shown as written).
    void setText(const QString& text) {
        text_ = text;
        showText();
    }
    const QString& text() const { return text_; }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QGroupBox::resizeEvent(event);
        showText();
    }

  private:
    void showText() {
        // The title's room: the box less its frame's indent on either side.
        QStyleOptionGroupBox option;
        initStyleOption(&option);
        const int indent =
            2 * std::max(6, style()->pixelMetric(QStyle::PM_LayoutLeftMargin, &option, this));
        const int room = std::max(0, width() - indent);
        const QString shown = fontMetrics().elidedText(text_, Qt::ElideRight, room);
        QString title = shown;
        setTitle(title.replace(QLatin1Char('&'), QStringLiteral("&&")));
        setToolTip(shown == text_ ? QString() : text_);
    }

    QString text_;
};

} // namespace tavrin
