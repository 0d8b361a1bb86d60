// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/prefs_colors_page.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "catalogue/settings_store.h"

namespace tavrin {

CColorSwatch::CColorSwatch(QWidget* parent) : QWidget(parent) {
    setMinimumSize(36, 18);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CColorSwatch::setColour(const QColor& colour) {
    colour_ = colour;
    update();
}

void CColorSwatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), colour_);
    p.setPen(palette().color(QPalette::Mid));
    // A one-pixel pen covers one pixel more than the rectangle's width and height, so at 44 x 20
    // the frame is drawn as 43 x 19; otherwise its right and bottom edges would fall outside the
    // widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

QColor QColorFromColourRef(uint32_t c) {
    // Red sits in the low byte: 0xFFF5E7 gives red 0xE7, green 0xF5 and blue 0xFF.
    return QColor(ColourRed(c), ColourGreen(c), ColourBlue(c));
}

uint32_t ColourRefFromQColor(const QColor& c) {
    // Alpha is dropped, as the stored value has no place for it.
    return MakeColour(c.red(), c.green(), c.blue());
}

namespace {

CColorsPage::ColourChooser& chooser() {
    // One instance serves all pages. It starts empty, which makes chooseColour fall back to Qt's
    // dialog.
    static CColorsPage::ColourChooser instance;
    return instance;
}

std::optional<QColor> chooseColour(QWidget* parent) {
    if (chooser())
        return chooser()(parent);
    const QColor c = QColorDialog::getColor(Qt::black, parent);
    // QColorDialog reports a cancelled choice as an invalid colour; it becomes "no value" so that
    // the slot keeps its colour.
    if (!c.isValid())
        return std::nullopt;
    return c;
}

} // namespace

CColorsPage::ColourChooser CColorsPage::SetColourChooser(ColourChooser replacement) {
    // The previous chooser is handed back so that the caller can restore it; if it was empty,
    // putting it back brings Qt's dialog back.
    ColourChooser previous = std::move(chooser());
    chooser() = std::move(replacement);
    return previous;
}

const std::array<uint32_t, 8>& CColorsPage::DefaultColours() {
    static const std::array<uint32_t, 8> v{0xFFF5E7, 0x000000, 0xE8E8E8, 0x5063AF,
                                           0x5063AF, 0xE8E8E8, 0x000000, 0xFFF5E7};
    return v;
}

const std::array<uint32_t, 8>& CColorsPage::NoColours() {
    static const std::array<uint32_t, 8> v{0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000,
                                           0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF};
    return v;
}

CColorsPage::CColorsPage(const std::array<uint32_t*, 8>& colourSlots, QWidget* parent)
    : CSAPrefsSubDlg(parent), slots_(colourSlots) {}

void CColorsPage::setSlot(int i, uint32_t value) {
    // Value and swatch change together here. The swatch must already exist, so initPage creates it
    // before its first call.
    values_[i] = value;
    swatches_[i]->setColour(QColorFromColourRef(value));
}

void CColorsPage::initPage() {
    static const char* const labels[8] = {
        "Use this color for alternate files in the ID3v1.1 List:",
        "Use this color for text shown in the ID3v1.1 List:",
        "Color for untagged files in the ID3v1.1 List:",
        "Text color for untagged files in the ID3v1.1 List:",
        "Text color for untagged files in the ID3v2.x List:",
        "Color for untagged files in the ID3v2.x List:",
        "Use this color for text shown in the ID3v2.x List:",
        "Use this color for alternate files in the ID3v2.x List:",
    };
    auto* group = new QGroupBox(QStringLiteral("File List Color Options"), this);
    auto* grid = new QGridLayout(group);
    for (int i = 0; i < 8; ++i) {
        auto* label = new QLabel(QString::fromLatin1(labels[i]), group);
        swatches_[i] = new CColorSwatch(group);
        swatches_[i]->setObjectName(QStringLiteral("swatch%1").arg(i + 1));
        editButtons_[i] = new QPushButton(QStringLiteral("Edit Color"), group);
        editButtons_[i]->setObjectName(QStringLiteral("editColor%1").arg(i + 1));
        // Enter in the dialog should reach its default button, not this one.
        editButtons_[i]->setAutoDefault(false);
        label->setBuddy(editButtons_[i]);
        grid->addWidget(label, i, 0);
        grid->addWidget(swatches_[i], i, 1);
        grid->addWidget(editButtons_[i], i, 2);
        // i is captured by value, so each button keeps its own row after the loop ends.
        connect(editButtons_[i], &QPushButton::clicked, this, [this, i] {
            if (const std::optional<QColor> c = chooseColour(this))
                setSlot(i, ColourRefFromQColor(*c));
        });
        setSlot(i, *slots_[i]);
    }
    grid->setColumnStretch(0, 1);

    defaults_ = new QPushButton(QStringLiteral("Use Defaults"), group);
    defaults_->setObjectName(QStringLiteral("useDefaultsButton"));
    defaults_->setAutoDefault(false);
    noColours_ = new QPushButton(QStringLiteral("Don't Use Colors"), group);
    noColours_->setObjectName(QStringLiteral("noColorsButton"));
    noColours_->setAutoDefault(false);
    connect(defaults_, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < 8; ++i)
            setSlot(i, DefaultColours()[i]);
    });
    connect(noColours_, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < 8; ++i)
            setSlot(i, NoColours()[i]);
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(defaults_);
    buttons->addWidget(noColours_);
    grid->addLayout(buttons, 8, 0, 1, 3);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
    layout->addStretch(1);
}

void CColorsPage::onOK() {
    // values_ is all zeros until initPage has run, so an earlier call would turn the eight colours
    // black. CPrefsDlg::accept skips pages that were not created.
    for (int i = 0; i < 8; ++i)
        *slots_[i] = values_[i];
}

} // namespace tavrin
