#pragma once
// The colour editor: a framed colour tile beside a column of red, green and
// blue sliders and a column of hue, saturation and brightness sliders, all
// kept in step through the tile. The colours it reports have alpha 1.

#include <QtWidgets/QWidget>

#include "core/colour.h"
#include "facet/qt/widget_arguments.h"

namespace Nelo::Facet {

class ColourTile;
class Slider;

class EditColour : public QWidget {
    Q_OBJECT

public:
    // The flag is taken for the family's sake and not used.
    EditColour(const WidgetArguments& arguments, bool continuous, const Colour& colour);
    ~EditColour() override;

    const Colour& Value() const { return colour_; }
    ColourTile* Tile() const { return tile_; }
    // 0 red, 1 green, 2 blue, 3 hue, 4 saturation, 5 brightness.
    Slider* ChannelSlider(int channel) const { return sliders_[channel]; }

private Q_SLOTS:
    // From the tile.
    void ChangedColour(const Colour& colour);

public Q_SLOTS:
    // Silent unless the tile reports a colour other than the one given (the
    // tile's colours have alpha 1).
    void SetValue(const Colour& colour);

Q_SIGNALS:
    void ChangedValue(const Colour& colour);

private:
    Colour colour_;
    QWidget* rgb_column_ = nullptr;
    QWidget* hsv_column_ = nullptr;
    ColourTile* tile_ = nullptr;
    Slider* sliders_[6] = {};
};

}  // namespace Nelo::Facet
