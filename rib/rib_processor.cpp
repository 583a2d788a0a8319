/*
 * Records the option and attribute requests into the current Options and Attributes records, so a
 * derived processor calls the base operation first and then reads the updated state. FrameBegin
 * saves a whole copy of the options, and FrameEnd restores it. AttributeBegin saves both the
 * attributes and the transform pair, and AttributeEnd restores both; it raises through Error when
 * either stack is empty. Option and Attribute requests land in string maps keyed
 * "request:parameter", which Get and Has look up. Illuminate, WorldEnd and ReadArchive do nothing
 * here.
 */
#include "rib/rib_processor.h"

#include "core/errors.h"

namespace Nelo {

namespace {

// Uses find rather than operator[], so looking up a missing key adds no entry; the result is a
// copy of the stored text or of default_value.
String GetValue(const std::map<String, String>& values, const String& key, const String& default_value) {
    auto found = values.find(key);
    return found == values.end() ? default_value : found->second;
}

// Option and Attribute values: the key is the request name, ":" and the last
// word of the parameter name, so an inline declaration drops out; the value is
// the value text unquoted (a string array keeps its first string).
void StoreValues(std::map<String, String>& values, const String& request, const RibParameterList& parameters) {
    // Later parameters, and later requests, with the same key overwrite earlier values. For
    // example, Option "limits" with "integer bucketsize" stores under "limits:bucketsize".
    for (const RibParameter* parameter : parameters) {
        const String key = RibBareName(parameter->name);
        if (key.empty()) continue;  // a name without a word has no key
        values[request + ":" + key] = Unquote(parameter->value);
    }
}

// Replaces the name and the whole parameter list; nothing from the earlier binding is merged in.
void Bind(RibProcessor::Shader& binding, const String& name, const RibParameterList& parameters) {
    binding.name = name;
    binding.parameters = parameters;
}

}  // namespace

// The key must be the full "request:parameter" form that StoreValues builds.
String RibProcessor::Options::Get(const String& key, const String& default_value) const {
    return GetValue(values, key, default_value);
}

bool RibProcessor::Options::Has(const String& key) const { return values.count(key) != 0; }

String RibProcessor::Attributes::Get(const String& key, const String& default_value) const {
    return GetValue(values, key, default_value);
}

bool RibProcessor::Attributes::Has(const String& key) const { return values.count(key) != 0; }

RibProcessor::RibProcessor() = default;
RibProcessor::~RibProcessor() = default;

// A repeated name replaces its earlier declaration.
void RibProcessor::Declare(const String& name, const String& declaration) { declarations_[name] = declaration; }

void RibProcessor::Option(const String& name, const RibParameterList& parameters) {
    StoreValues(options_.values, name, parameters);
}

void RibProcessor::Format(int x_resolution, int y_resolution, float pixel_aspect_ratio) {
    options_.x_resolution = x_resolution;
    options_.y_resolution = y_resolution;
    options_.pixel_aspect_ratio = pixel_aspect_ratio;
}

void RibProcessor::ScreenWindow(float left, float right, float bottom, float top) {
    options_.screen_window = {left, right, bottom, top};
}

void RibProcessor::CropWindow(float x_min, float x_max, float y_min, float y_max) {
    options_.crop_window = {x_min, x_max, y_min, y_max};
}

void RibProcessor::Projection(const String& name, const RibParameterList& parameters) {
    // projection_set tells an explicit request apart from the default, even when both name
    // "orthographic".
    Bind(options_.projection, name, parameters);
    options_.projection_set = true;
}

void RibProcessor::Clipping(float near_clip, float far_clip) {
    options_.near_clip = near_clip;
    options_.far_clip = far_clip;
}

void RibProcessor::ClippingPlane(float x, float y, float z, float nx, float ny, float nz) {
    // Planes only accumulate; the list shrinks only when FrameEnd restores an earlier options
    // record.
    options_.clip_planes.push_back({x, y, z, nx, ny, nz});
}

void RibProcessor::DepthOfField(float f_stop, float focal_length, float focal_distance) {
    // The flag is needed because the zero defaults give no way to tell whether a request was made.
    options_.depth_of_field_set = true;
    options_.f_stop = f_stop;
    options_.focal_length = focal_length;
    options_.focal_distance = focal_distance;
}

void RibProcessor::Shutter(float open, float close) {
    options_.shutter_open = open;
    options_.shutter_close = close;
}

void RibProcessor::PixelVariance(float variance) { options_.pixel_variance = variance; }

void RibProcessor::PixelSamples(float x_samples, float y_samples) {
    options_.pixel_samples_x = x_samples;
    options_.pixel_samples_y = y_samples;
}

void RibProcessor::PixelFilter(const String& filter, float x_width, float y_width) {
    options_.pixel_filter = filter;
    options_.pixel_filter_x_width = x_width;
    options_.pixel_filter_y_width = y_width;
}

void RibProcessor::Exposure(float gain, float gamma) {
    options_.exposure_gain = gain;
    options_.exposure_gamma = gamma;
}

void RibProcessor::Imager(const String& name, const RibParameterList& parameters) {
    Bind(options_.imager, name, parameters);
}

void RibProcessor::Quantize(const String& type, int one, int min, int max, float dither_amplitude) {
    // Only the type "rgba" selects the colour quantizer; any other type, such as "z", overwrites
    // other_quantizer.
    Quantizer& quantizer = type == "rgba" ? options_.colour_quantizer : options_.other_quantizer;
    quantizer = {one, min, max, dither_amplitude};
}

void RibProcessor::Display(const String& name, const String& type, const String& mode,
                           const RibParameterList& parameters) {
    // A name starting with "+" appends a display without its "+", so "+extra.tif" is stored as
    // "extra.tif". Any other name, including an empty one, clears the list first.
    bool added = !name.empty() && name[0] == '+';
    if (!added) options_.displays.clear();
    options_.displays.push_back({added ? String(name.substr(1)) : name, type, mode, parameters});
}

void RibProcessor::Hider(const String& name, const RibParameterList& parameters) {
    Bind(options_.hider, name, parameters);
}

void RibProcessor::RelativeDetail(float relative_detail) { options_.relative_detail = relative_detail; }

void RibProcessor::Attribute(const String& name, const RibParameterList& parameters) {
    // Edit() unshares the map from the records saved by AttributeBegin, so a change inside a block
    // is undone at AttributeEnd.
    StoreValues(attributes_.values.Edit(), name, parameters);
}

void RibProcessor::AttributeBegin() {
    // Copying attributes_ shares the lights and values with the saved record instead of
    // duplicating them; only whichever side edits later pays for a copy.
    attributes_stack_.push_back(attributes_);
    transform_stack_.push_back(transform_);
}

void RibProcessor::AttributeEnd() {
    // Error does not return, so back() below is never reached on an empty stack.
    if (attributes_stack_.empty()) Error("AttributeEnd found with empty attribute stack");
    attributes_ = std::move(attributes_stack_.back());
    attributes_stack_.pop_back();
    if (transform_stack_.empty()) Error("AttributeEnd found with empty transform stack");
    transform_ = transform_stack_.back();
    transform_stack_.pop_back();
}

// Alpha is always 1; only the three channels come from the request.
void RibProcessor::Color(float red, float green, float blue) { attributes_.colour = {red, green, blue, 1.0f}; }

void RibProcessor::Opacity(float red, float green, float blue) { attributes_.opacity = {red, green, blue, 1.0f}; }

void RibProcessor::LightSource(const String& shader, const String& handle, const RibParameterList& parameters) {
    // The light keeps a copy of the current transform pair, so later transform requests do not
    // move it. Because Edit() unshares the list, a light declared inside an attribute block is
    // gone after AttributeEnd.
    attributes_.lights.Edit().push_back({{shader, parameters}, handle, transform_});
}

// Both arguments are ignored; the list of lights is unaffected.
void RibProcessor::Illuminate(const String&, bool) {}

void RibProcessor::Surface(const String& shader, const RibParameterList& parameters) {
    Bind(attributes_.surface, shader, parameters);
}

void RibProcessor::Displacement(const String& shader, const RibParameterList& parameters) {
    Bind(attributes_.displacement, shader, parameters);
}

void RibProcessor::Atmosphere(const String& shader, const RibParameterList& parameters) {
    Bind(attributes_.atmosphere, shader, parameters);
}

void RibProcessor::Interior(const String& shader, const RibParameterList& parameters) {
    Bind(attributes_.interior, shader, parameters);
}

void RibProcessor::Exterior(const String& shader, const RibParameterList& parameters) {
    Bind(attributes_.exterior, shader, parameters);
}

void RibProcessor::ShadingRate(float size) { attributes_.shading_rate = size; }

void RibProcessor::ShadingInterpolation(const String& type) { attributes_.shading_interpolation = type; }

void RibProcessor::Matte(bool on) { attributes_.matte = on; }

void RibProcessor::Bound(const RibBox& bound) {
    attributes_.bound_set = true;
    attributes_.bound = bound;
}

void RibProcessor::GeometricApproximation(const String& type, float value) {
    attributes_.geometric_approximation_type = type;
    attributes_.geometric_approximation_value = value;
}

void RibProcessor::Detail(const RibBox& bound) {
    attributes_.detail_set = true;
    attributes_.detail = bound;
}

void RibProcessor::DetailRange(float min_visible, float lower_transition, float upper_transition,
                               float max_visible) {
    attributes_.detail_range = {min_visible, lower_transition, upper_transition, max_visible};
}

void RibProcessor::Orientation(const String& orientation) { attributes_.orientation = orientation; }

// Toggles rather than sets, so two requests cancel out; the orientation text itself stays as it
// was.
void RibProcessor::ReverseOrientation() { attributes_.orientation_reversed = !attributes_.orientation_reversed; }

void RibProcessor::Sides(int sides) { attributes_.sides = sides; }

// The frame number is ignored; the saved copy includes the displays, clip planes and values.
void RibProcessor::FrameBegin(int) { options_stack_.push_back(options_); }

void RibProcessor::FrameEnd() {
    // Error does not return, so the restore below only runs when a FrameBegin copy exists.
    if (options_stack_.empty()) Error("FrameEnd found with empty options stack");
    options_ = std::move(options_stack_.back());
    options_stack_.pop_back();
}

void RibProcessor::WorldEnd() {}

void RibProcessor::ReadArchive(const String&) {}

}  // namespace Nelo
