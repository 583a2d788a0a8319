/*
 * Writes and reads a panorama view as text entries of a window's resources, and the canvas corners
 * in view under a key prefix. The two-number entries are written with FloatText and read back by
 * ReadPair with strtof_l in the C locale, so a process locale with a decimal comma does not change
 * how they parse. WriteViewResources and ReadViewResources use the same six keys. ReadPanoramaBox
 * starts from the corners the current view shows and overrides each one whose key is present.
 */
#include "facet/panorama/panorama_resources.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

#include "base/resources.h"
#include "core/errors.h"

namespace Nelo::Facet {

namespace {

// Created on the first call and kept for the rest of the program, so every parse reads '.' as the
// decimal point whatever setlocale was given.
locale_t CLocale() {
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c_locale;
}

// One blank between the two numbers, the form ReadPair reads back: strtof_l skips the blank before
// y.
String PairText(const Vector2f& pair) { return FloatText(pair.x) + " " + FloatText(pair.y); }

// Two numbers as "%f %f" reads them, whatever the process locale.
Vector2f ReadPair(const String& text) {
    const char* start = text.c_str();
    char* end = nullptr;
    const float x = strtof_l(start, &end, CLocale());
    // The second number is parsed only when the first consumed characters; for "3 4", end stops
    // before " 4" and the second parse gives 4.
    const bool first = end != start;
    start = end;
    const float y = first ? strtof_l(start, &end, CLocale()) : 0.0f;
    // Either parse leaving end where it began means no number there, as in "x 4" or "3", and
    // raises the error after any fields read earlier were already written.
    if (!first || end == start) Error("%s", "Assert failed: sscanf(value,\"%f %f\",&x,&y)==2");
    return Vector2f(x, y);
}

}  // namespace

void WriteViewResources(const PanoramaBase::View& view, Resources& resources) {
    resources.SetText("view.offset", PairText(view.offset));
    resources.SetText("view.scale", PairText(view.scale));
    resources.SetFloat("view.rotate", view.rotate);
    resources.SetFloat("view.tilt", view.tilt);
    resources.SetFloat("view.field_of_view", view.field_of_view);
    resources.SetFloat("view.height", view.height);
}

bool ReadViewResources(PanoramaBase::View& view, const Resources& resources) {
    String text;
    bool placed = false;
    // Only offset and scale set the result; the four single fields read below never change what is
    // returned.
    if (resources.GetText("view.offset", text)) {
        view.offset = ReadPair(text);
        placed = true;
    }
    if (resources.GetText("view.scale", text)) {
        view.scale = ReadPair(text);
        placed = true;
    }
    struct Single {
        const char* key;
        float PanoramaBase::View::*field;
    };
    // Member pointers let one loop read the four single floats; a missing key leaves that field as
    // the caller passed it.
    static constexpr Single SINGLES[] = {{"view.rotate", &PanoramaBase::View::rotate},
                                         {"view.tilt", &PanoramaBase::View::tilt},
                                         {"view.field_of_view", &PanoramaBase::View::field_of_view},
                                         {"view.height", &PanoramaBase::View::height}};
    for (const Single& single : SINGLES)
        if (resources.GetText(single.key, text)) view.*single.field = FloatFromText(text);
    return placed;
}

void WritePanoramaCorners(const PanoramaBase& panorama, Resources& resources, const String& prefix) {
    const Vector2f lo = panorama.WindowToCanvas(Vector2<int>(0, 0));
    // The window size is taken as a point, so hi is the canvas point under the far corner (w, h),
    // one past the last pixel.
    const Vector2f hi = panorama.WindowToCanvas(panorama.WindowSize());
    const PanoramaBase::View& view = panorama.CurrentView();
    const std::pair<const char*, float> entries[] = {
        {"->lx", lo.x}, {"->ly", lo.y}, {"->hx", hi.x}, {"->hy", hi.y},
        {"->sx", view.scale.x}, {"->sy", view.scale.y}, {"->ox", view.offset.x}, {"->oy", view.offset.y}};
    for (const auto& [name, value] : entries) resources.SetFloat(prefix + name, value);
}

Box2f ReadPanoramaBox(const PanoramaBase& panorama, const Resources& resources, const String& prefix) {
    Vector2f lo = panorama.WindowToCanvas(Vector2<int>(0, 0));
    Vector2f hi = panorama.WindowToCanvas(panorama.WindowSize());
    // A missing key leaves that coordinate as the current view gives it, so a partial save mixes
    // saved and current corners.
    resources.GetFloat(prefix + "->lx", lo.x);
    resources.GetFloat(prefix + "->ly", lo.y);
    resources.GetFloat(prefix + "->hx", hi.x);
    resources.GetFloat(prefix + "->hy", hi.y);
    Box2f box;
    // Extending by both points gives min and max per axis whichever corner is larger, e.g. ly 50
    // and hy 0 give y 0..50.
    box.ExtendBy(lo);
    box.ExtendBy(hi);
    return box;
}

}  // namespace Nelo::Facet
