/*
 * An editor for one colour held in colour_. It shows a framed ColourTile and six sliders, red,
 * green and blue in one column and hue, saturation and brightness in the other. Each slider drives
 * the tile's setter for its channel, the tile's per-channel signal sets the slider back, and the
 * tile's record signal redraws every slider's ramp. The tile's colour signal reaches
 * ChangedColour, which updates colour_ and emits ChangedValue only when red, green, blue or alpha
 * differ. SetValue pushes a colour in through the tile, so all sliders follow.
 */
#include "facet/forms/edit_colour.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include "facet/forms/colour_tile.h"
#include "facet/forms/edit_number.h"
#include "facet/forms/slider.h"
#include "facet/forms/slider_bar.h"
#include "facet/qt/qt_string.h"

namespace Nelo::Facet {
namespace {

// Index of the first HSV slider. Sliders 0 to 2 go in the RGB column and 3 to 5 in the HSV column,
// in the tile's channel order.
constexpr int HUE = 3;

// Hue, saturation and brightness are not compared.
bool ColourDiffers(const Colour& a, const Colour& b) {
    return Differs(a.red, b.red) || Differs(a.green, b.green) || Differs(a.blue, b.blue) || Differs(a.alpha, b.alpha);
}

// A zero-margin vertical column added to the row; the sliders go into its layout.
QWidget* Column(QWidget* parent, QLayout* layout) {
    auto* column = new QWidget(parent);
    auto* column_layout = new QVBoxLayout(column);
    column_layout->setContentsMargins(0, 0, 0, 0);
    column_layout->setSpacing(1);
    layout->addWidget(column);
    return column;
}

}  // namespace

EditColour::EditColour(const WidgetArguments& arguments, bool, const Colour& colour)
    : QWidget(arguments.parent), colour_(colour) {
    setObjectName(ToQString(arguments.name));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    auto* frame = new QFrame(this);
    frame->setObjectName("frame");
    frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    frame->setLineWidth(1);
    auto* frame_layout = new QHBoxLayout(frame);
    frame_layout->setContentsMargins(0, 0, 0, 0);
    frame_layout->setSpacing(0);
    // The tile starts black; the real colour is applied only after the connections exist.
    tile_ = new ColourTile({frame, "tile"}, Colour(0, 0, 0, 1));
    frame_layout->addWidget(tile_);
    layout->addWidget(frame);

    rgb_column_ = Column(this, layout);
    hsv_column_ = Column(this, layout);
    constexpr const char* NAMES[6] = {"r", "g", "b", "h", "s", "b"};
    for (int channel = 0; channel < 6; ++channel) {
        QWidget* column = channel < HUE ? rgb_column_ : hsv_column_;
        auto* slider = new Slider({column, NAMES[channel]}, false, false, 0, "%.3f", true);
        column->layout()->addWidget(slider);
        slider->Bar()->SetRamp(channel);
        // Hue is measured in turns, so 0 and 1 both stand for red.
        if (channel == HUE) slider->Bar()->SetWrap(true);
        sliders_[channel] = slider;
    }
    for (Slider* slider : sliders_) slider->SetRange({0, 1});

    using TileSlot = void (ColourTile::*)(float);
    using TileSignal = void (ColourTile::*)(float);
    constexpr TileSlot SETTERS[6] = {&ColourTile::SetRed, &ColourTile::SetGreen, &ColourTile::SetBlue,
                                     &ColourTile::SetHue, &ColourTile::SetSaturation, &ColourTile::SetBrightness};
    constexpr TileSignal CHANGES[6] = {&ColourTile::ChangedRed, &ColourTile::ChangedGreen,
                                       &ColourTile::ChangedBlue, &ColourTile::ChangedHue,
                                       &ColourTile::ChangedSaturation, &ColourTile::ChangedBrightness};
    // A slider change calls the tile's setter, and the tile's signal sets the slider back. The
    // tile returns early on an equal value, which ends that loop.
    for (int channel = 0; channel < 6; ++channel) {
        Slider* slider = sliders_[channel];
        connect(slider, qOverload<float>(&Slider::ChangedValue), tile_, SETTERS[channel]);
        connect(tile_, CHANGES[channel], slider, qOverload<float>(&Slider::SetValue));
        connect(tile_, &ColourTile::ChangedEditColour, slider->Bar(), &SliderBar::SetRampEditColour);
    }
    connect(tile_, &ColourTile::ChangedColour, this, &EditColour::ChangedColour);
    // Emitting here gives each slider and ramp its first values.
    tile_->SetColourEmit(colour_);
}

EditColour::~EditColour() = default;

void EditColour::ChangedColour(const Colour& colour) {
    // Changes that leave red, green, blue and alpha equal are not passed on.
    if (!ColourDiffers(colour, colour_)) return;
    colour_ = colour;
    Q_EMIT ChangedValue(colour_);
}

void EditColour::SetValue(const Colour& colour) {
    if (!ColourDiffers(colour, colour_)) return;
    // colour_ is set first, so for a colour with alpha 1 the tile's echo through ChangedColour
    // finds nothing changed and emits no ChangedValue.
    colour_ = colour;
    tile_->SetColourEmit(colour_);
}

}  // namespace Nelo::Facet
