// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CColorsPage: "Colors" — the eight colours of the two file lists, each shown in a swatch and
// changed through the colour chooser. Colours are held as 0x00BBGGRR values.
#include <QColor>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "ui/prefs_sub_dlg.h"

class QPushButton;

namespace tavrin {

// A small area painted in one colour (white at first); setting the colour repaints it.
class CColorSwatch : public QWidget {
    Q_OBJECT
  public:
    explicit CColorSwatch(QWidget* parent = nullptr);
    void setColour(const QColor& colour);
    QColor colour() const { return colour_; }
    QSize sizeHint() const override { return {44, 20}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor colour_ = Qt::white;
};

QColor QColorFromColourRef(uint32_t colour);
uint32_t ColourRefFromQColor(const QColor& colour);

class CColorsPage : public CSAPrefsSubDlg {
    Q_OBJECT
  public:
    // The slots in the page's order: crv1FClr, crv1FTxtClr, crv1NoTagClr, crv1NoTagTxtClr,
    // crv2NoTagTxtClr, crv2NoTagClr, crv2FTxtClr, crv2FClr.
    explicit CColorsPage(const std::array<uint32_t*, 8>& colourSlots, QWidget* parent = nullptr);

    uint32_t slotValue(int i) const { return values_[i]; }
    CColorSwatch* swatch(int i) const { return swatches_[i]; }
    QPushButton* editButton(int i) const { return editButtons_[i]; }
    QPushButton* defaultsButton() const { return defaults_; }
    QPushButton* noColoursButton() const { return noColours_; }
    void onOK() override;
    // "Colors" has no help page.

    static const std::array<uint32_t, 8>& DefaultColours();
    static const std::array<uint32_t, 8>& NoColours();

    // The colour chooser; tests replace it. Returns no value when the user cancels.
    using ColourChooser = std::function<std::optional<QColor>(QWidget* parent)>;
    static ColourChooser SetColourChooser(ColourChooser chooser);

  protected:
    void initPage() override;

  private:
    void setSlot(int i, uint32_t value);

    std::array<uint32_t*, 8> slots_;
    std::array<uint32_t, 8> values_{};
    std::array<CColorSwatch*, 8> swatches_{};
    std::array<QPushButton*, 8> editButtons_{};
    QPushButton* defaults_ = nullptr;
    QPushButton* noColours_ = nullptr;
};

} // namespace tavrin
