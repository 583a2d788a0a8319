#pragma once
// A painted tile that holds one colour as seven channels (red, green, blue,
// hue, saturation, brightness, alpha), keeps the RGB and HSV views in step,
// reports every change channel by channel, and changes red, green or blue
// when dragged across with the left, middle or right button (250 pixels
// take a channel from 0 to 1).
//
// The HSV view is re-derived from RGB under a keep rule: black keeps its
// saturation and hue, a grey its hue, so that a hue picked on a grey stays
// while the saturation is raised.

#include <QtGui/QColor>

#include "core/colour.h"
#include "facet/window/window.h"

namespace Nelo::Facet {

class ColourTile : public Window {
    Q_OBJECT

public:
    // One colour as seven floats; hue in turns 0..1 (0 red, 1/3 green, 2/3
    // blue), the others nominally 0..1. The slider bars draw their colour
    // ramps from it under the same name.
    struct EditColour {
        float red = 0, green = 0, blue = 0, hue = 0, saturation = 0, brightness = 0, alpha = 0;

        static constexpr int CHANNELS = 7;
        // Channel 0 red ... 6 alpha, in the order of the fields.
        float& operator[](int channel);
        float operator[](int channel) const;
        // Whether any channel differs; a NaN differs from nothing.
        bool DiffersFrom(const EditColour& other) const;
    };

    // Of the colour, red, green and blue are taken; alpha starts at 0.
    ColourTile(const WidgetArguments& arguments, const Colour& colour);
    ~ColourTile() override;

    const EditColour& Channels() const { return channels_; }
    // The colour the tile is painted with: the 8-bit form of red, green and blue.
    QColor PaintColour() const { return paint_colour_; }
    // For owners that lay the tile out smaller than it asks for.
    void SetMinimumSizeHint(const QSize& size) { minimum_size_hint_ = size; }

    // Brightness from RGB; saturation too unless black; hue too unless grey.
    static void UpdateHsv(EditColour& channels);

public Q_SLOTS:
    // Sets red, green and blue, silently and whether or not they changed.
    void SetColour(const Colour& colour);
    // Sets red, green and blue and emits whatever changed; alpha stays.
    void SetColourEmit(const Colour& colour);
    // Silent; brightness, and where the keep rule allows saturation and hue,
    // come from the record's red, green and blue.
    void SetEditColour(const EditColour& edit_colour);
    void SetRed(float red);
    void SetGreen(float green);
    void SetBlue(float blue);
    void SetHue(float hue);
    void SetSaturation(float saturation);
    void SetBrightness(float brightness);
    // Silent.
    void SetAlpha(float alpha);

private Q_SLOTS:
    void DragRed(QMouseEvent* event, QMouseEvent* last_event);
    void DragGreen(QMouseEvent* event, QMouseEvent* last_event);
    void DragBlue(QMouseEvent* event, QMouseEvent* last_event);

Q_SIGNALS:
    // The colour with alpha 1, when red, green, blue or alpha changed.
    void ChangedColour(const Colour& colour);
    void ChangedEditColour(const EditColour& edit_colour);
    void ChangedRed(float red);
    void ChangedGreen(float green);
    void ChangedBlue(float blue);
    void ChangedHue(float hue);
    void ChangedSaturation(float saturation);
    void ChangedBrightness(float brightness);
    void ChangedAlpha(float alpha);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Emits the signals of the channels in which next differs from the held
    // ones, which are still the old ones.
    void EmitChanges(const EditColour& next);
    void EmitChannel(int channel, float value);
    // Takes the record's RGB, emits what changed and stores it.
    void ApplyEditColour(const EditColour& edit_colour);
    // Stores next, re-derives HSV from it and repaints.
    void Store(const EditColour& next);
    // The held channels with the colour's red, green and blue.
    EditColour WithRgbOf(const Colour& colour) const;
    void SetRgbChannel(int channel, float value);
    void SetHsvChannel(int channel, float value);
    void Drag(int channel, QMouseEvent* event, QMouseEvent* last_event);
    void UpdatePaintColour();

    EditColour channels_;
    QColor paint_colour_;
};

// The 8-bit RGB of a colour, each component times 255 truncated toward zero;
// false (and the colour left as it is) when one lies outside 0..255.
bool SetRgb(QColor& colour, float red, float green, float blue);

}  // namespace Nelo::Facet
