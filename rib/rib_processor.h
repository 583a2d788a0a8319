#pragma once
// The processor that keeps the RIB graphics state: the current options and
// attributes with their save stacks, the current transform as two motion
// samples with its stack, the camera transform captured at WorldBegin, and
// the declarations. It draws nothing; geometry requests keep their empty
// operations. Derived processors call the operation they override first and
// then read the records.

#include <array>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/colour.h"
#include "core/matrix.h"
#include "core/vector.h"
#include "rib/rib_simple_processor.h"

namespace Nelo {

// A value that copies of a record share until one of them changes it:
// copying costs a reference count, and Edit() copies the value first when
// another holder still shares it. Reads go through the value's own const
// interface (size, indexing, lookups, iteration).
template <typename T>
class RibShared {
public:
    RibShared() : value_(std::make_shared<T>()) {}
    RibShared(const RibShared&) = default;
    RibShared& operator=(const RibShared&) = default;
    // Moves copy, so that a moved-from record still holds a value.
    RibShared(RibShared&& other) noexcept : value_(other.value_) {}
    RibShared& operator=(RibShared&& other) noexcept {
        value_ = other.value_;
        return *this;
    }

    const T& Get() const { return *value_; }
    operator const T&() const { return *value_; }
    // The value for changing, no longer shared with any other holder.
    T& Edit() {
        if (value_.use_count() > 1) value_ = std::make_shared<T>(*value_);
        return *value_;
    }
    // Whether both hold the very same value (for tests).
    bool SharesWith(const RibShared& other) const { return value_ == other.value_; }

    auto size() const { return value_->size(); }
    bool empty() const { return value_->empty(); }
    auto begin() const { return value_->cbegin(); }
    auto end() const { return value_->cend(); }
    decltype(auto) front() const { return value_->front(); }
    decltype(auto) back() const { return value_->back(); }
    template <typename Key>
    decltype(auto) operator[](const Key& key) const {
        return (*value_)[key];
    }
    template <typename Key>
    decltype(auto) at(const Key& key) const {
        return value_->at(key);
    }
    template <typename Key>
    auto find(const Key& key) const {
        return std::as_const(*value_).find(key);
    }
    template <typename Key>
    auto count(const Key& key) const {
        return value_->count(key);
    }

private:
    std::shared_ptr<T> value_;
};

class RibProcessor : public RibSimpleProcessor {
public:
    // Motion sample 0 and motion sample 1; they differ only after a motion block.
    struct TransformPair {
        std::array<Matrix, 2> samples{IDENTITY_MATRIX, IDENTITY_MATRIX};
    };

    // A shader binding, also used for the projection, imager and hider.
    struct Shader {
        String name;
        RibParameterList parameters;
    };

    struct Light {
        Shader shader;
        String handle;
        TransformPair transform;  // current when the light was declared
    };

    struct DisplayEntry {
        String name, type, mode;
        RibParameterList parameters;
    };

    struct ClipPlane {
        float x, y, z, nx, ny, nz;  // a point on the plane and its normal
    };

    struct Quantizer {
        int one = 0, min = 0, max = 0;
        float dither_amplitude = 0;
    };

    struct Options {
        int x_resolution = 640, y_resolution = 480;
        float pixel_aspect_ratio = 1.0f;
        std::array<float, 4> screen_window{-4.0f / 3.0f, 4.0f / 3.0f, -1.0f, 1.0f};  // left, right, bottom, top
        std::array<float, 4> crop_window{0, 1, 0, 1};                               // x min, x max, y min, y max
        Shader projection{"orthographic", {}};
        bool projection_set = false;  // a Projection request was read
        float near_clip = 0.0001f, far_clip = 10000.0f;
        std::vector<ClipPlane> clip_planes;
        bool depth_of_field_set = false;
        float f_stop = 0, focal_length = 0, focal_distance = 0;
        float shutter_open = 0, shutter_close = 0;
        float pixel_variance = 0;
        float pixel_samples_x = 2.0f, pixel_samples_y = 2.0f;
        String pixel_filter = "gaussian";
        float pixel_filter_x_width = 2.0f, pixel_filter_y_width = 2.0f;
        float exposure_gain = 1.0f, exposure_gamma = 1.0f;
        Shader imager{"null", {}};
        Quantizer colour_quantizer{255, 0, 255, 0.5f};
        Quantizer other_quantizer;
        std::vector<DisplayEntry> displays;
        Shader hider{"hidden", {}};
        float relative_detail = 1.0f;
        TransformPair camera_transform;  // set by WorldBegin
        std::map<String, String> values;  // "name:parameter" keys from Option

        String Get(const String& key, const String& default_value) const;
        bool Has(const String& key) const;
    };

    struct Attributes {
        Colour colour{1, 1, 1, 1};
        Colour opacity{1, 1, 1, 1};
        // The large parts that blocks rarely change are shared between the
        // saved records of AttributeBegin and the current one.
        RibShared<std::vector<Light>> lights;  // in the order of their LightSource requests
        Shader surface{"plastic", {}};
        Shader displacement{"null", {}}, atmosphere{"null", {}}, interior{"null", {}}, exterior{"null", {}};
        float shading_rate = 0.25f;
        String shading_interpolation = "constant";
        bool matte = false;
        bool bound_set = false;
        RibBox bound{};  // meaningful once bound_set
        String geometric_approximation_type;
        float geometric_approximation_value = 0;
        String orientation = "outside";
        bool orientation_reversed = false;
        int sides = 2;
        bool detail_set = false;
        RibBox detail{};  // meaningful once detail_set
        std::array<float, 4> detail_range{0, 0, 1e38f, 1e38f};
        RibShared<std::map<String, String>> values;  // "name:parameter" keys from Attribute

        String Get(const String& key, const String& default_value) const;
        bool Has(const String& key) const;
    };

    RibProcessor();
    ~RibProcessor() override;

    const Options& CurrentOptions() const { return options_; }
    const Attributes& CurrentAttributes() const { return attributes_; }
    const TransformPair& CurrentTransform() const { return transform_; }
    const std::map<String, String>& Declarations() const { return declarations_; }
    bool InMotionBlock() const { return in_motion_; }

    void Declare(const String& name, const String& declaration) override;
    void Option(const String& name, const RibParameterList& parameters) override;
    void Format(int x_resolution, int y_resolution, float pixel_aspect_ratio) override;
    void ScreenWindow(float left, float right, float bottom, float top) override;
    void CropWindow(float x_min, float x_max, float y_min, float y_max) override;
    void Projection(const String& name, const RibParameterList& parameters) override;
    void Clipping(float near_clip, float far_clip) override;
    void ClippingPlane(float x, float y, float z, float nx, float ny, float nz) override;
    void DepthOfField(float f_stop, float focal_length, float focal_distance) override;
    void Shutter(float open, float close) override;
    void PixelVariance(float variance) override;
    void PixelSamples(float x_samples, float y_samples) override;
    void PixelFilter(const String& filter, float x_width, float y_width) override;
    void Exposure(float gain, float gamma) override;
    void Imager(const String& name, const RibParameterList& parameters) override;
    void Quantize(const String& type, int one, int min, int max, float dither_amplitude) override;
    void Display(const String& name, const String& type, const String& mode,
                 const RibParameterList& parameters) override;
    void Hider(const String& name, const RibParameterList& parameters) override;
    void RelativeDetail(float relative_detail) override;
    void Attribute(const String& name, const RibParameterList& parameters) override;
    void AttributeBegin() override;
    void AttributeEnd() override;
    void Color(float red, float green, float blue) override;
    void Opacity(float red, float green, float blue) override;
    void LightSource(const String& shader, const String& handle, const RibParameterList& parameters) override;
    void Illuminate(const String& handle, bool on) override;
    void Surface(const String& shader, const RibParameterList& parameters) override;
    void Displacement(const String& shader, const RibParameterList& parameters) override;
    void Atmosphere(const String& shader, const RibParameterList& parameters) override;
    void Interior(const String& shader, const RibParameterList& parameters) override;
    void Exterior(const String& shader, const RibParameterList& parameters) override;
    void ShadingRate(float size) override;
    void ShadingInterpolation(const String& type) override;
    void Matte(bool on) override;
    void Bound(const RibBox& bound) override;
    void GeometricApproximation(const String& type, float value) override;
    void Detail(const RibBox& bound) override;
    void DetailRange(float min_visible, float lower_transition, float upper_transition, float max_visible) override;
    void Orientation(const String& orientation) override;
    void ReverseOrientation() override;
    void Sides(int sides) override;
    void FrameBegin(int frame) override;
    void FrameEnd() override;
    void WorldEnd() override;
    void ReadArchive(const String& file_name) override;

    // Transforms and motion.
    void Identity() override;
    void Transform(const Matrix& matrix) override;
    void ConcatTransform(const Matrix& matrix) override;
    void Perspective(float field_of_view) override;
    void Translate(float dx, float dy, float dz) override;
    void Rotate(float angle, float dx, float dy, float dz) override;
    void Scale(float sx, float sy, float sz) override;
    void Skew(float angle, float dx1, float dy1, float dz1, float dx2, float dy2, float dz2) override;
    void CoordinateSystem(const String& space) override;
    void ScopedCoordinateSystem(const String& space) override;
    void CoordSysTransform(const String& space) override;
    void TransformBegin() override;
    void TransformEnd() override;
    void WorldBegin() override;
    void MotionBegin(float time0, float time1) override;
    void MotionEnd() override;
    void EndOfInput() override;

protected:
    Options options_;
    std::vector<Options> options_stack_;
    Attributes attributes_;
    std::vector<Attributes> attributes_stack_;
    TransformPair transform_;
    std::vector<TransformPair> transform_stack_;
    std::map<String, String> declarations_;
    bool in_motion_ = false;
    int motion_sample_ = 0;  // transform requests seen in the current motion block

private:
    // The motion sample the next transform request writes, or null when a
    // motion block already has both of its samples.
    Matrix* MotionSample();
};

// The rotation by angle radians about the axis, for row vectors: a positive
// angle about (0, 0, 1) turns (1, 0, 0) towards (0, 1, 0). A zero axis gives
// diag(cos, cos, cos, 1).
Matrix RotationMatrix(const Vector3<float>& axis, float angle);

}  // namespace Nelo
