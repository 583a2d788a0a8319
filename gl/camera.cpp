/*
 * Derives from the camera's fields its frustum, its projection and the matrices from world space
 * to window pixels, and inverts those for pick rays and for vectors one pixel long on screen.
 * Frustum builds on the field of view, the image aspect and the window, and ProjectionMatrix tests
 * that frustum before Imath divides by its extents. WorldToScreen and WorldToViewport multiply
 * model, projection and the screen or viewport matrix in row-vector order. The resources write and
 * read the fields through tables of member pointers, with numbers in the "C" locale.
 */
#include "gl/camera.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

#include <OpenEXR/IexMathExc.h>

#include "base/resources.h"
#include "core/errors.h"
#include "gl/matrix_builders.h"

namespace Nelo {

namespace {

constexpr double DEGREES_TO_RADIANS = 0.017453292519943295;
constexpr double RADIANS_TO_DEGREES = 57.29577951308232;

// True when a difference below 1 is so small against its sum that the
// division by it overflows.
bool CannotDivide(float difference, float sum) {
    // Only a difference below 1 is tested, where max times it cannot overflow; the test is sum /
    // difference > max without dividing. A zero difference is reported when the sum is non-zero,
    // and passes when both are zero.
    return std::fabs(difference) < 1 && std::fabs(sum) > std::numeric_limits<float>::max() * std::fabs(difference);
}

// Numbers are read as in the "C" locale, whatever the process has selected.
locale_t CNumericLocale() {
    static const locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return c_locale;
}

// Reads up to count numbers separated by any run of blanks into values, as a
// scan with "%f" per value does, and gives how many it read.
int ScanFloats(const String& text, float* values, int count) {
    const char* at = text.c_str();
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        // strtof_l skips leading blanks itself, so any run of them separates values; an end
        // pointer that has not moved means no number, and the values written before stay in place.
        const float value = strtof_l(at, &end, CNumericLocale());
        if (end == at) return i;
        values[i] = value;
        at = end;
    }
    return count;
}

// The 16 elements in storage order as "%f" in the "C" locale: one blank
// between the elements of a row, two between rows.
String ModelText(const Matrix& m) {
    String text;
    const float* values = m.getValue();
    for (int i = 0; i < 16; ++i) {
        if (i > 0) text += i % 4 == 0 ? "  " : " ";
        char digits[64];
        // Fixed notation with six decimals gives the digits of "%f"; 64 bytes hold the widest
        // float written so, 39 integer digits with sign, point and six decimals.
        const auto result = std::to_chars(digits, digits + sizeof digits, double(values[i]),
                                          std::chars_format::fixed, 6);
        text.append(digits, result.ptr);
    }
    return text;
}

struct FloatKey {
    const char* key;
    float Camera::*field;
};

constexpr FloatKey SIZE_AND_WINDOW_KEYS[] = {
    {"width", &Camera::width}, {"height", &Camera::height}, {"near", &Camera::near}, {"far", &Camera::far},
    {"lx", &Camera::lx},       {"ly", &Camera::ly},         {"hx", &Camera::hx},     {"hy", &Camera::hy},
};

constexpr FloatKey LENS_KEYS[] = {
    {"aspect_ratio", &Camera::aspect_ratio},
    {"field_of_view", &Camera::field_of_view},
};

}  // namespace

void Camera::SetSize(const Vector2<int>& size) {
    width = float(size.x);
    height = float(size.y);
}

float Camera::HorizontalFieldOfView() const {
    if (!fit_horizontal) Unimplemented("Unimplemented");
    return field_of_view;
}

float Camera::VerticalFieldOfView() const {
    if (!fit_horizontal) return field_of_view;
    // Half the angle's tangent, scaled by height over width, is the tangent of half the vertical
    // angle: field_of_view 90, width 200, height 100 gives tan 45° = 1, then atan(0.5) ≈ 26.57°,
    // doubled ≈ 53.13°.
    const float t = float(std::tan(double(float(field_of_view * 0.5 * DEGREES_TO_RADIANS))));
    return 2 * float(std::atan(double(t / width * height)) * RADIANS_TO_DEGREES);
}

void Camera::SetWindowFromPixel(const Vector2<float>& pixel) {
    // Width 100 and pixel.x 75 give lx = (50 - 75) / 100 = -0.25 and hx = 0.75; the centre pixel
    // 50 gives 0 and 1. The window keeps a width of 1 either way.
    lx = (width / 2 - pixel.x) / width;
    hx = lx + 1;
    ly = (height / 2 - pixel.y) * (1 / height);
    hy = ly + 1;
}

Imath::Frustum<float> Camera::Frustum() const {
    Imath::Frustum<float> frustum;
    // Image aspect times pixel aspect: width 200, height 100, aspect_ratio 1 gives 2. Imath
    // derives the field of view passed as zero from the other one and this aspect, so only the
    // fitted direction is given.
    const float aspect = (1 / height) * width * aspect_ratio;
    const float radians = float(field_of_view * DEGREES_TO_RADIANS);
    if (fit_horizontal)
        frustum.set(near, far, radians, 0, aspect);
    else
        frustum.set(near, far, 0, radians, aspect);
    // The window's 0..1 become -1..1 of the frustum: lx 0 and hx 1 give -1 and 1, the whole
    // frustum across, and hy 1 and ly 0 likewise give 1 and -1.
    return frustum.window(2 * lx - 1, 2 * hx - 1, 2 * hy - 1, 2 * ly - 1);
}

Matrix Camera::ProjectionMatrix() const {
    const Imath::Frustum<float> f = Frustum();
    // Imath's projection divides by each of these three differences, so each pair is tested first.
    if (CannotDivide(f.right() - f.left(), f.right() + f.left()) ||
        CannotDivide(f.top() - f.bottom(), f.top() + f.bottom()) ||
        CannotDivide(f.farPlane() - f.nearPlane(), f.farPlane() + f.nearPlane()))
        throw Iex::DivzeroExc("Bad viewing frustum: projection matrix cannot be computed.");
    return f.projectionMatrix();
}

Matrix Camera::ScreenMatrix() const {
    // Row vectors are scaled, then translated: x = -1 goes to 0 and x = 1 to width, y likewise to
    // 0..height; depth is multiplied by 1 and moved by 0.
    return ScaleMatrix(width / 2, height / 2, 1) * TranslationMatrix(width / 2, height / 2, 0);
}

Matrix Camera::ViewportMatrix() const {
    return ScaleMatrix(width / 2, height / 2, 0.5f) * TranslationMatrix(width / 2, height / 2, 0.5f);
}

Matrix Camera::WorldToScreen() const { return model * ProjectionMatrix() * ScreenMatrix(); }

Matrix Camera::WorldToViewport() const { return model * ProjectionMatrix() * ViewportMatrix(); }

Vector3<float> Camera::Position() const { return TransformPoint(Vector3<float>(0, 0, 0), model.inverse()); }

Vector3<float> Camera::AxisPointDirection() const {
    return Normalised(TransformPoint(Vector3<float>(0, 0, 1), model.inverse()));
}

std::pair<Vector3<float>, Vector3<float>> Camera::PickRay(const Vector2<float>& window_point,
                                                          const Matrix& object) const {
    // ScreenMatrix keeps depth, so depths -1 and 1 through the inverted object-to-window matrix
    // are the near and the far plane.
    const Matrix inverse = (object * WorldToScreen()).inverse();
    return {TransformPoint(Vector3<float>(window_point.x, window_point.y, -1), inverse),
            TransformPoint(Vector3<float>(window_point.x, window_point.y, 1), inverse)};
}

std::pair<Vector3<float>, Vector3<float>> Camera::PixelAxes(const Vector3<float>& p, const Matrix& object_to_window) {
    // The inverse without its translation takes window directions back.
    Matrix directions = object_to_window.inverse();
    directions[3][0] = directions[3][1] = directions[3][2] = 0;
    const Vector3<float> ax = TransformPoint(Vector3<float>(1, 0, 0), directions);
    const Vector3<float> ay = TransformPoint(Vector3<float>(0, 1, 0), directions);
    // The rate at which the image of p + t a moves along the window axis, at
    // t = 0, in double. These steps are a pixel at about the near plane, so a
    // difference of window positions far behind it would keep few digits.
    const auto rate = [&](const Vector3<float>& a, int axis) {
        // h is the homogeneous image of the point and d that of the direction, without the
        // translation row; the window coordinate is h[axis] / h[3], and its derivative along t is
        // the quotient rule below.
        double h[4], d[4];
        for (int j = 0; j < 4; ++j) {
            h[j] = double(p.x) * object_to_window[0][j] + double(p.y) * object_to_window[1][j] +
                   double(p.z) * object_to_window[2][j] + object_to_window[3][j];
            d[j] = double(a.x) * object_to_window[0][j] + double(a.y) * object_to_window[1][j] +
                   double(a.z) * object_to_window[2][j];
        }
        return (d[axis] * h[3] - h[axis] * d[3]) / (h[3] * h[3]);
    };
    // Dividing the direction by its rate makes its image move exactly one pixel.
    const float sx = float(1 / rate(ax, 0));
    const float sy = float(1 / rate(ay, 1));
    return {Vector3<float>(ax.x * sx, ax.y * sx, ax.z * sx), Vector3<float>(ay.x * sy, ay.y * sy, ay.z * sy)};
}

std::pair<Vector3<float>, Vector3<float>> Camera::ObjectPixelAxes(const Vector3<float>& point,
                                                                  const Matrix& object) const {
    return PixelAxes(point, object * WorldToScreen());
}

Matrix Camera::ScreenAlignedMatrix(const Vector3<float>& p, const Matrix& object) const {
    const auto [x, y] = ObjectPixelAxes(p, object);
    // Y cross X, as long as X.
    Vector3<float> z = Normalised(Vector3<float>(y.y * x.z - y.z * x.y, y.z * x.x - x.z * y.x, x.y * y.x - y.y * x.x));
    const float length = std::sqrt(x.x * x.x + x.y * x.y + x.z * x.z);
    z = Vector3<float>(z.x * length, z.y * length, z.z * length);
    // In row-vector form the rows are the images of the three unit axes and of the origin, so the
    // frame maps its unit axes to x, y and z placed at p.
    return Matrix(x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, p.x, p.y, p.z, 1);
}

void Camera::GetResources(Resources& out) const {
    // Written in the order model, lens, fit_horizontal, then size and window; SetResources reads
    // the keys in the same order.
    out.SetText("model", ModelText(model));
    for (const FloatKey& key : LENS_KEYS) out.SetFloat(key.key, this->*key.field);
    out.SetText("fit_horizontal", fit_horizontal ? "true" : "false");
    for (const FloatKey& key : SIZE_AND_WINDOW_KEYS) out.SetFloat(key.key, this->*key.field);
}

void Camera::SetResources(const Resources& in) {
    String text;
    if (in.GetText("model", text))
        Assert(ScanFloats(text, model.getValue(), 16) == 16, "Assert failed: ScanFloats(text, model, 16)==16");
    for (const FloatKey& key : LENS_KEYS) in.GetFloat(key.key, this->*key.field);
    // Only the first character counts: "true" and "t" set it, "" and "True" clear it.
    if (in.GetText("fit_horizontal", text)) fit_horizontal = !text.empty() && text[0] == 't';
    for (const FloatKey& key : SIZE_AND_WINDOW_KEYS) in.GetFloat(key.key, this->*key.field);
}

}  // namespace Nelo
