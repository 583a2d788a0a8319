/*
 * Holds one colour as seven float channels in channels_, plus the 8-bit colour it paints with.
 * Each emitting setter builds a candidate record from the held channels and derives the other
 * view, RGB from HSV or HSV from RGB. It then calls EmitChanges while channels_ still holds the
 * old values, so only real changes are reported, and only then calls Store. Store re-derives HSV
 * from the stored RGB, refreshes the paint colour and schedules a repaint. The silent setters skip
 * EmitChanges and go straight to Store. Mouse drags go through ApplyEditColour, so dragging emits
 * the same signals as the setters.
 */
#include "facet/forms/colour_tile.h"

#include <algorithm>

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include "facet/forms/edit_number.h"
#include "facet/qt/paint_guard.h"

namespace Nelo::Facet {
namespace {

// Same order as the fields of EditColour, so these values index operator[]; ALPHA, at 6, falls to
// the default case of EmitChannel.
enum Channel { RED, GREEN, BLUE, HUE, SATURATION, BRIGHTNESS, ALPHA };

// A move of 10 pixels to the right takes a channel from 0.5 to 0.54.
constexpr float DRAG_STEP = 0.004f;  // per pixel of horizontal movement
constexpr QSize PREFERRED_SIZE{40, 20};
constexpr QSize MINIMUM_SIZE{10, 10};

}  // namespace

float& ColourTile::EditColour::operator[](int channel) {
    // The channel must lie in 0..CHANNELS-1; the table has exactly those seven entries.
    float* fields[CHANNELS] = {&red, &green, &blue, &hue, &saturation, &brightness, &alpha};
    return *fields[channel];
}

// Reuses the non-const lookup; the result is only read.
float ColourTile::EditColour::operator[](int channel) const { return (*const_cast<EditColour*>(this))[channel]; }

bool ColourTile::EditColour::DiffersFrom(const EditColour& other) const {
    for (int channel = 0; channel < CHANNELS; ++channel)
        if (Differs((*this)[channel], other[channel])) return true;
    return false;
}

bool SetRgb(QColor& colour, float red, float green, float blue) {
    const float products[3] = {red * 255.0f, green * 255.0f, blue * 255.0f};
    int components[3];
    for (int i = 0; i < 3; ++i) {
        // Qt would take a component outside 0..255 as black.
        if (!(products[i] > -1.0f && products[i] < 256.0f)) return false;
        components[i] = int(products[i]);
    }
    colour.setRgb(components[0], components[1], components[2]);
    return true;
}

ColourTile::ColourTile(const WidgetArguments& arguments, const Colour& colour) : Window(arguments) {
    channels_.red = colour.red;
    channels_.green = colour.green;
    channels_.blue = colour.blue;
    // Hue and saturation start at 0 and stay 0 when the start colour is black or grey.
    UpdateHsv(channels_);
    UpdatePaintColour();
    size_hint_ = PREFERRED_SIZE;
    minimum_size_hint_ = MINIMUM_SIZE;
    // The tile paints every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

ColourTile::~ColourTile() = default;

void ColourTile::UpdateHsv(EditColour& channels) {
    float hue = 0, saturation = 0, value = 0;
    RgbToHsv(Colour3<float>(channels.red, channels.green, channels.blue), hue, saturation, value);
    channels.brightness = value;
    // With red, green and blue at 0.5, brightness becomes 0.5 and saturation 0, so the hue keeps
    // its old value. A brightness that is 0 or NaN returns here, which keeps saturation as well.
    if (!(channels.brightness > 0)) return;
    channels.saturation = saturation;
    if (channels.saturation > 0) channels.hue = hue;
}

// When a channel lies outside 0..1, SetRgb fails and the previous paint colour stays.
void ColourTile::UpdatePaintColour() { SetRgb(paint_colour_, channels_.red, channels_.green, channels_.blue); }

void ColourTile::EmitChannel(int channel, float value) {
    switch (channel) {
    case RED: Q_EMIT ChangedRed(value); break;
    case GREEN: Q_EMIT ChangedGreen(value); break;
    case BLUE: Q_EMIT ChangedBlue(value); break;
    case HUE: Q_EMIT ChangedHue(value); break;
    case SATURATION: Q_EMIT ChangedSaturation(value); break;
    case BRIGHTNESS: Q_EMIT ChangedBrightness(value); break;
    default: Q_EMIT ChangedAlpha(value); break;
    }
}

// Must run before Store, because each comparison is against channels_. The order is per-channel
// signals, then ChangedColour, then ChangedEditColour.
void ColourTile::EmitChanges(const EditColour& next) {
    for (int channel = 0; channel < EditColour::CHANNELS; ++channel)
        if (Differs(next[channel], channels_[channel])) EmitChannel(channel, next[channel]);
    bool colour_changed = false;
    for (int channel : {RED, GREEN, BLUE, ALPHA}) colour_changed = colour_changed || Differs(next[channel], channels_[channel]);
    // The colour's alpha is always 1, whatever next.alpha is.
    if (colour_changed) Q_EMIT ChangedColour(Colour(next.red, next.green, next.blue, 1.0f));
    if (next.DiffersFrom(channels_)) Q_EMIT ChangedEditColour(next);
}

// HSV is re-derived from the stored RGB here. An HSV setter's value is therefore replaced by its
// round trip through RGB, except where the keep rule holds it.
void ColourTile::Store(const EditColour& next) {
    channels_ = next;
    UpdateHsv(channels_);
    UpdatePaintColour();
    update();
}

// The signals fire before the check, but storing happens only when some channel changed.
void ColourTile::ApplyEditColour(const EditColour& edit_colour) {
    EditColour next = edit_colour;
    UpdateHsv(next);
    EmitChanges(next);
    if (next.DiffersFrom(channels_)) Store(next);
}

void ColourTile::SetRgbChannel(int channel, float value) {
    // An equal value returns at once, which ends the loop of slider to tile to slider.
    if (!Differs(value, channels_[channel])) return;
    EditColour next = channels_;
    next[channel] = value;
    UpdateHsv(next);
    EmitChanges(next);
    Store(next);
}

void ColourTile::SetHsvChannel(int channel, float value) {
    if (!Differs(value, channels_[channel])) return;
    EditColour next = channels_;
    next[channel] = value;
    // The HSV channels are emitted as requested, and RGB follows from them.
    const Colour3<float> rgb = HsvToRgb(next.hue, next.saturation, next.brightness);
    next.red = rgb.red;
    next.green = rgb.green;
    next.blue = rgb.blue;
    EmitChanges(next);
    Store(next);
}

void ColourTile::SetRed(float red) { SetRgbChannel(RED, red); }
void ColourTile::SetGreen(float green) { SetRgbChannel(GREEN, green); }
void ColourTile::SetBlue(float blue) { SetRgbChannel(BLUE, blue); }
void ColourTile::SetHue(float hue) { SetHsvChannel(HUE, hue); }
void ColourTile::SetSaturation(float saturation) { SetHsvChannel(SATURATION, saturation); }
void ColourTile::SetBrightness(float brightness) { SetHsvChannel(BRIGHTNESS, brightness); }

void ColourTile::SetAlpha(float alpha) {
    if (!Differs(alpha, channels_.alpha)) return;
    EditColour next = channels_;
    next.alpha = alpha;
    Store(next);
}

// Alpha and the held HSV stay; callers re-derive HSV, directly or through Store.
ColourTile::EditColour ColourTile::WithRgbOf(const Colour& colour) const {
    EditColour next = channels_;
    next.red = colour.red;
    next.green = colour.green;
    next.blue = colour.blue;
    return next;
}

void ColourTile::SetColour(const Colour& colour) { Store(WithRgbOf(colour)); }

void ColourTile::SetColourEmit(const Colour& colour) {
    EditColour next = WithRgbOf(colour);
    UpdateHsv(next);
    ApplyEditColour(next);
}

void ColourTile::SetEditColour(const EditColour& edit_colour) {
    if (edit_colour.DiffersFrom(channels_)) Store(edit_colour);
}

void ColourTile::mousePressEvent(QMouseEvent* event) {
    // Buttons other than left, middle and right start no drag.
    switch (event->button()) {
    case Qt::LeftButton:
        StartDrag(this, SLOT(DragRed(QMouseEvent*,QMouseEvent*)), event);
        break;
    case Qt::MiddleButton:
        StartDrag(this, SLOT(DragGreen(QMouseEvent*,QMouseEvent*)), event);
        break;
    case Qt::RightButton:
        StartDrag(this, SLOT(DragBlue(QMouseEvent*,QMouseEvent*)), event);
        break;
    default:
        break;
    }
}

void ColourTile::Drag(int channel, QMouseEvent* event, QMouseEvent* last_event) {
    const float dx = float(event->position().toPoint().x() - last_event->position().toPoint().x());
    // From 0.9, a move of +50 pixels gives 1.1, clamped to 1. An unchanged value emits nothing.
    const float value = std::max(std::min(channels_[channel] + DRAG_STEP * dx, 1.0f), 0.0f);
    if (Differs(value, channels_[channel])) {
        EditColour next = channels_;
        next[channel] = value;
        ApplyEditColour(next);
    }
    // The next step is measured from here.
    OverwriteDragEvent(last_event, *event);
}

void ColourTile::DragRed(QMouseEvent* event, QMouseEvent* last_event) { Drag(RED, event, last_event); }
void ColourTile::DragGreen(QMouseEvent* event, QMouseEvent* last_event) { Drag(GREEN, event, last_event); }
void ColourTile::DragBlue(QMouseEvent* event, QMouseEvent* last_event) { Drag(BLUE, event, last_event); }

void ColourTile::paintEvent(QPaintEvent*) {
    PaintGuarded([&] {
        QPainter painter(this);
        // Fills every pixel, as WA_OpaquePaintEvent requires.
        painter.fillRect(0, 0, width(), height(), paint_colour_);
    });
}

}  // namespace Nelo::Facet
