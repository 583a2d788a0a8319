/*
 * Tests RibProcessor, either called directly or fed by RibParser from RIB text written to a
 * temporary file. Each test checks the options, attributes, transform samples, declarations,
 * located errors or stderr warnings that the processor produces. The Scene helper keeps one
 * processor across all its Parse calls, so a test can open a block in one call and close it in
 * another, and state builds up between calls. Transform checks push points through the current
 * matrices with an independent row-vector product and a Rodrigues rotation, so request order is
 * judged by where points land, not by matrix layout.
 */
#include "rib/rib_processor.h"

#include <cmath>

#include "rib/tests/rib_test_support.h"

namespace Nelo {
namespace {

// A processor fed from RIB text, as the application feeds it.
class Scene {
public:
    // Every Parse call feeds this same processor, so its state carries over between calls; the
    // block and motion tests depend on that.
    RibProcessor processor;
    // Holds the stderr captured during the latest Parse, including the "Warning: " prefix, the
    // location and the trailing newline. It is kept even when parsing throws.
    String warnings;

    void Parse(const String& text) {
        // Each call overwrites scene.rib with only the new text, so line numbers in messages count
        // from 1 within that call's text.
        RibParser parser(directory_.Write("scene.rib", text), &processor);
        ::testing::internal::CaptureStderr();
        try {
            parser.Parse();
        } catch (...) {
            warnings = ::testing::internal::GetCapturedStderr();
            throw;
        }
        warnings = ::testing::internal::GetCapturedStderr();
    }
    // The message of the error the text raises, located through "@".
    String Error(const String& text) {
        try {
            // Gives "" when the text parses without throwing, so a comparison with an expected
            // message fails visibly instead of passing.
            Parse(text);
        } catch (const Exception& e) {
            String message = e.what();
            // Turns "(File: <temp path> : 2,0)" into "(@ : 2,0)", so expected messages do not
            // depend on the temporary directory.
            ReplaceAll(message, "File: " + Path(), "@");
            return message;
        }
        return "";
    }
    // Learns the path by writing an empty scene.rib. Tests call it only after parsing, so it never
    // disturbs a parse in progress.
    String Path() const { return directory_.Write("scene.rib", ""); }

    const RibProcessor::Options& options() const { return processor.CurrentOptions(); }
    const RibProcessor::Attributes& attributes() const { return processor.CurrentAttributes(); }

private:
    // Holds scene.rib for this Scene; a Scene made per loop iteration gets its own directory.
    TemporaryDirectory directory_;
};

TEST(RibProcessorTest, FreshProcessorHoldsTheDefaults) {
    RibProcessor processor;
    const RibProcessor::Options& o = processor.CurrentOptions();
    EXPECT_EQ(o.x_resolution, 640);
    EXPECT_EQ(o.y_resolution, 480);
    EXPECT_EQ(o.pixel_aspect_ratio, 1.0f);
    // ±1.3333334 is 640/480 at pixel aspect 1, while y spans ±1.
    EXPECT_EQ(o.screen_window, (std::array<float, 4>{-1.3333334f, 1.3333334f, -1.0f, 1.0f}));
    EXPECT_EQ(o.crop_window, (std::array<float, 4>{0, 1, 0, 1}));
    EXPECT_EQ(o.projection.name, "orthographic");
    EXPECT_TRUE(o.projection.parameters.Empty());
    EXPECT_FALSE(o.projection_set);
    EXPECT_EQ(o.near_clip, 0.0001f);
    EXPECT_EQ(o.far_clip, 10000.0f);
    EXPECT_TRUE(o.clip_planes.empty());
    EXPECT_FALSE(o.depth_of_field_set);
    // These six fields are checked through their sum, which must come out exactly 0.
    EXPECT_EQ(o.f_stop + o.focal_length + o.focal_distance + o.shutter_open + o.shutter_close + o.pixel_variance, 0);
    EXPECT_EQ(o.pixel_samples_x, 2.0f);
    EXPECT_EQ(o.pixel_samples_y, 2.0f);
    EXPECT_EQ(o.pixel_filter, "gaussian");
    EXPECT_EQ(o.pixel_filter_x_width, 2.0f);
    EXPECT_EQ(o.pixel_filter_y_width, 2.0f);
    EXPECT_EQ(o.exposure_gain, 1.0f);
    EXPECT_EQ(o.exposure_gamma, 1.0f);
    EXPECT_EQ(o.imager.name, "null");
    EXPECT_EQ(o.colour_quantizer.one, 255);
    EXPECT_EQ(o.colour_quantizer.min, 0);
    EXPECT_EQ(o.colour_quantizer.max, 255);
    EXPECT_EQ(o.colour_quantizer.dither_amplitude, 0.5f);
    EXPECT_EQ(o.other_quantizer.one + o.other_quantizer.min + o.other_quantizer.max, 0);
    EXPECT_EQ(o.other_quantizer.dither_amplitude, 0.0f);
    EXPECT_TRUE(o.displays.empty());
    EXPECT_EQ(o.hider.name, "hidden");
    EXPECT_EQ(o.relative_detail, 1.0f);
    // Get returns its second argument when the key is absent. Has separates absence from a stored
    // value that happens to equal the fallback.
    EXPECT_EQ(o.Get("searchpath:shader", "fallback"), "fallback");
    EXPECT_FALSE(o.Has("searchpath:shader"));

    const RibProcessor::Attributes& a = processor.CurrentAttributes();
    EXPECT_EQ(a.colour, Colour(1, 1, 1, 1));
    EXPECT_EQ(a.opacity, Colour(1, 1, 1, 1));
    EXPECT_TRUE(a.lights.empty());
    EXPECT_EQ(a.surface.name, "plastic");
    EXPECT_TRUE(a.surface.parameters.Empty());
    for (const RibProcessor::Shader* shader : {&a.displacement, &a.atmosphere, &a.interior, &a.exterior}) {
        EXPECT_EQ(shader->name, "null");
        EXPECT_TRUE(shader->parameters.Empty());
    }
    EXPECT_EQ(a.shading_rate, 0.25f);
    EXPECT_EQ(a.shading_interpolation, "constant");
    EXPECT_FALSE(a.matte);
    EXPECT_FALSE(a.bound_set);
    EXPECT_EQ(a.geometric_approximation_type, "");
    EXPECT_EQ(a.orientation, "outside");
    EXPECT_FALSE(a.orientation_reversed);
    EXPECT_EQ(a.sides, 2);
    EXPECT_FALSE(a.detail_set);
    // Until DetailRange is given, the two upper bounds sit at 1e38.
    EXPECT_EQ(a.detail_range, (std::array<float, 4>{0, 0, 1e38f, 1e38f}));
    EXPECT_EQ(a.Get("identifier:name", "none"), "none");

    // Both motion samples of the current transform and of the camera transform start as the
    // identity.
    for (const RibProcessor::TransformPair* pair : {&processor.CurrentTransform(), &o.camera_transform})
        for (const Matrix& sample : pair->samples) EXPECT_EQ(sample, Matrix());
    EXPECT_TRUE(processor.Declarations().empty());
    EXPECT_FALSE(processor.InMotionBlock());
}

TEST(RibProcessorTest, RequestsFillTheOptions) {
    Scene scene;
    scene.Parse(
        "Format 320 240 2\nScreenWindow [-2 2 -1 1]\nCropWindow 0.25 0.75 0 0.5\nProjection \"perspective\" "
        "\"fov\" 40\nClipping 0.5 50\nClippingPlane 1 2 3 0 0 1\nClippingPlane 0 0 0 1 0 0\nDepthOfField 2.8 0.05 "
        "10\nShutter 0 0.5\nPixelVariance 0.01\nPixelSamples 3 4\nPixelFilter \"box\" 1 1.5\nExposure 1.5 2.2\n"
        "Imager \"background\" \"color\" [1 1 1]\nQuantize \"rgba\" 65535 0 65535 0\nQuantize \"z\" 1 2 3 4\n"
        "Hider \"hidden\" \"jitter\" 1\nRelativeDetail 0.5\nDeclare \"Kd\" \"float\"\nDeclare \"Kd\" \"uniform "
        "float\"\nDeclare \"Ks\" \"float\"");
    const RibProcessor::Options& o = scene.options();
    EXPECT_EQ(o.x_resolution, 320);
    EXPECT_EQ(o.y_resolution, 240);
    EXPECT_EQ(o.pixel_aspect_ratio, 2.0f);
    EXPECT_EQ(o.screen_window, (std::array<float, 4>{-2, 2, -1, 1}));
    EXPECT_EQ(o.crop_window, (std::array<float, 4>{0.25f, 0.75f, 0, 0.5f}));
    EXPECT_EQ(o.projection.name, "perspective");
    // Parameters come back typed through Float and as text through Text.
    EXPECT_EQ(o.projection.parameters.Float("fov"), 40.0f);
    EXPECT_TRUE(o.projection_set);
    EXPECT_EQ(o.near_clip, 0.5f);
    EXPECT_EQ(o.far_clip, 50.0f);
    // ClippingPlane takes a point and then a normal, and each request appends. So 1 2 3 0 0 1
    // gives y 2, and 0 0 0 1 0 0 gives nx 1.
    ASSERT_EQ(o.clip_planes.size(), 2u);
    EXPECT_EQ(o.clip_planes[0].y, 2.0f);
    EXPECT_EQ(o.clip_planes[1].nx, 1.0f);
    EXPECT_TRUE(o.depth_of_field_set);
    EXPECT_EQ(o.focal_distance, 10.0f);
    EXPECT_EQ(o.shutter_close, 0.5f);
    EXPECT_EQ(o.pixel_variance, 0.01f);
    EXPECT_EQ(o.pixel_samples_y, 4.0f);
    EXPECT_EQ(o.pixel_filter, "box");
    EXPECT_EQ(o.pixel_filter_y_width, 1.5f);
    EXPECT_EQ(o.exposure_gamma, 2.2f);
    EXPECT_EQ(o.imager.name, "background");
    // A bracketed parameter array comes back through Text as its values joined by single spaces.
    EXPECT_EQ(o.imager.parameters.Text("color", RAISE_ERROR), "1 1 1");
    // Quantize arguments are one, min, max and dither. "rgba" fills colour_quantizer and "z" fills
    // other_quantizer, so 1 2 3 4 gives max 3 and dither 4.
    EXPECT_EQ(o.colour_quantizer.one, 65535);
    EXPECT_EQ(o.colour_quantizer.dither_amplitude, 0.0f);
    EXPECT_EQ(o.other_quantizer.max, 3);
    EXPECT_EQ(o.other_quantizer.dither_amplitude, 4.0f);
    EXPECT_EQ(o.hider.parameters.Text("jitter", RAISE_ERROR), "1");
    EXPECT_EQ(o.relative_detail, 0.5f);
    // The second Declare of Kd replaces the first type rather than adding an entry.
    EXPECT_EQ(scene.processor.Declarations(),
              (std::map<String, String>{{"Kd", "uniform float"}, {"Ks", "float"}}));
}

TEST(RibProcessorTest, OptionAndAttributeValuesAreKeyedByTheLastWord) {
    Scene scene;
    scene.Parse(
        "Option \"searchpath\" \"shader\" [\"plain:&\"]\nOption \"limits\" \"bucketsize\" [16 16] \"uniform "
        "string\tname\" \"a\\tb\"\nAttribute \"identifier\" \"name\" [\"ball\"]\nAttribute \"user\" "
        "\"string a\" [\"first\" \"second\"] \"  \" 1");
    // Keys are class:name, where name is the last whitespace-separated word of the parameter
    // token. That is why "uniform string<tab>name" is stored under limits:name.
    EXPECT_EQ(scene.options().Get("searchpath:shader", ""), "plain:&");
    // A numeric array is stored as its values joined by a space.
    EXPECT_EQ(scene.options().Get("limits:bucketsize", ""), "16 16");
    // The RIB escape \t inside the quoted value is decoded to a real tab.
    EXPECT_EQ(scene.options().Get("limits:name", ""), "a\tb");
    EXPECT_EQ(scene.attributes().Get("identifier:name", ""), "ball");
    // From a two-string array, Get returns only the first string.
    EXPECT_EQ(scene.attributes().Get("user:a", ""), "first");
    EXPECT_EQ(scene.attributes().values.size(), 2u);  // a blank name makes no key
    // Options and attributes keep separate maps, so an Option key never shows up among the
    // attributes.
    EXPECT_FALSE(scene.attributes().Has("searchpath:shader"));
    // The same key with a type word in front replaces the earlier value, and the type word is
    // dropped from the key.
    scene.Parse("Option \"searchpath\" \"string shader\" [\"trick\"]");
    EXPECT_EQ(scene.options().Get("searchpath:shader", ""), "trick");
}

TEST(RibProcessorTest, BindingsAndDisplaysReplaceOrAdd) {
    Scene scene;
    scene.Parse(
        "Surface \"plastic\" \"Kd\" 0.5 \"Ks\" 0.2\nSurface \"matte\" \"Kd\" 0.8\nDisplacement \"bumpy\"\n"
        "Atmosphere \"fog\" \"distance\" 10\nInterior \"i\"\nExterior \"e\"\nDisplay \"a.tif\" \"file\" \"rgba\"\n"
        "Display \"+b.tif\" \"framebuffer\" \"rgb\" \"quality\" 90");
    const RibProcessor::Attributes& a = scene.attributes();
    EXPECT_EQ(a.surface.name, "matte");
    // Surface replaces the whole binding: Kd from the second request is the only parameter, and Ks
    // from the first is gone.
    EXPECT_EQ(a.surface.parameters.Number(), 1u);
    EXPECT_FALSE(a.surface.parameters.Has("Ks"));
    EXPECT_EQ(a.displacement.name, "bumpy");
    EXPECT_EQ(a.atmosphere.parameters.Text("distance", RAISE_ERROR), "10");
    EXPECT_EQ(a.interior.name, "i");
    EXPECT_EQ(a.exterior.name, "e");
    const auto& displays = scene.options().displays;
    ASSERT_EQ(displays.size(), 2u);
    // A leading "+" appends a display, and the "+" is stripped from the stored name.
    EXPECT_EQ(displays[0].name, "a.tif");
    EXPECT_EQ(displays[1].name, "b.tif");
    EXPECT_EQ(displays[1].type, "framebuffer");
    EXPECT_EQ(displays[1].mode, "rgb");
    EXPECT_EQ(displays[1].parameters.Text("quality", RAISE_ERROR), "90");
    // A Display without "+" discards every earlier display.
    scene.Parse("Display \"c.tif\" \"file\" \"z\"");
    ASSERT_EQ(scene.options().displays.size(), 1u);
    EXPECT_EQ(scene.options().displays[0].name, "c.tif");
}

TEST(RibProcessorTest, AttributeRequestsAndBlocks) {
    Scene scene;
    scene.Parse(
        "Color 0.5 0.25 0\nOpacity [0 1 0]\nLightSource \"ambient\" 1\nIlluminate 1 0\nAttributeBegin\n"
        "Translate 1 2 3\nLightSource \"spot\" \"key\" \"intensity\" 4\nShadingRate 2\nShadingInterpolation "
        "\"smooth\"\nMatte 1\nBound -1 1 -2 2 -3 3\nGeometricApproximation \"flatness\" 0.5\nDetail [0 1 0 1 0 "
        "1]\nDetailRange 1 2 3 4\nOrientation \"inside\"\nReverseOrientation\nSides 1\nAttribute \"identifier\" "
        "\"name\" \"inner\"\nColor 0 0 1\n");
    const RibProcessor::Attributes& a = scene.attributes();
    // A three-component Color gets alpha 1, and the later Color 0 0 1 inside the block wins over
    // 0.5 0.25 0.
    EXPECT_EQ(a.colour, Colour(0, 0, 1, 1));
    // Opacity accepts the bracketed array form as well.
    EXPECT_EQ(a.opacity, Colour(0, 1, 0, 1));
    ASSERT_EQ(a.lights.size(), 2u);
    EXPECT_EQ(a.lights[0].shader.name, "ambient");
    // A numeric light handle is stored as the text "1", and a string handle as given. The list
    // still holds light 1 after Illuminate 1 0.
    EXPECT_EQ(a.lights[0].handle, "1");
    EXPECT_EQ(a.lights[1].handle, "key");
    EXPECT_EQ(a.lights[1].shader.parameters.Float("intensity"), 4.0f);
    // The light keeps the transform current at its LightSource, here the Translate made inside the
    // block, in both samples.
    for (const Matrix& sample : a.lights[1].transform.samples) EXPECT_EQ(sample, TranslationMatrix(1, 2, 3));
    EXPECT_EQ(a.shading_rate, 2.0f);
    EXPECT_EQ(a.shading_interpolation, "smooth");
    EXPECT_TRUE(a.matte);
    EXPECT_TRUE(a.bound_set);
    EXPECT_EQ(a.bound, (RibBox{-1, 1, -2, 2, -3, 3}));
    EXPECT_EQ(a.geometric_approximation_type, "flatness");
    EXPECT_EQ(a.geometric_approximation_value, 0.5f);
    EXPECT_TRUE(a.detail_set);
    EXPECT_EQ(a.detail_range, (std::array<float, 4>{1, 2, 3, 4}));
    EXPECT_EQ(a.orientation, "inside");
    EXPECT_TRUE(a.orientation_reversed);
    EXPECT_EQ(a.sides, 1);
    // The block's end restores everything, the transform included.
    scene.Parse("ReverseOrientation ReverseOrientation Orientation \"outside\" AttributeEnd");
    const RibProcessor::Attributes& b = scene.attributes();
    EXPECT_EQ(b.colour, Colour(0.5f, 0.25f, 0, 1));
    // The spot light added inside the block is dropped; the ambient light from before the block
    // survives.
    ASSERT_EQ(b.lights.size(), 1u);
    EXPECT_EQ(b.lights[0].handle, "1");
    EXPECT_FALSE(b.matte);
    EXPECT_FALSE(b.bound_set);
    EXPECT_FALSE(b.Has("identifier:name"));
    EXPECT_EQ(b.orientation, "outside");
    EXPECT_FALSE(b.orientation_reversed);
    // AttributeEnd also pops the transform saved at AttributeBegin, dropping Translate 1 2 3.
    EXPECT_EQ(scene.processor.CurrentTransform().samples[0], Matrix());
}

TEST(RibProcessorTest, ReverseOrientationSurvivesOrientation) {
    Scene scene;
    // Orientation "rh" leaves the reversed flag as it was.
    scene.Parse("ReverseOrientation Orientation \"rh\"");
    EXPECT_TRUE(scene.attributes().orientation_reversed);
    // ReverseOrientation toggles the flag, so a second request clears it.
    scene.Parse("ReverseOrientation");
    EXPECT_FALSE(scene.attributes().orientation_reversed);
}

TEST(RibProcessorTest, FramesRestoreTheOptions) {
    Scene scene;
    scene.Parse(
        "Option \"user\" \"a\" 1\nDisplay \"a.tif\" \"file\" \"rgb\"\nFrameBegin 1\nOption \"user\" \"a\" 2\n"
        "Display \"+b.tif\" \"file\" \"rgb\"\nClippingPlane 0 0 0 0 0 1\nTranslate 0 0 5\nWorldBegin\nSurface "
        "\"inside\"\nWorldEnd\nFrameEnd");
    // Everything set inside the frame reverts: user:a to 1 and a single display. The clip plane is
    // gone, and so is the camera's Translate 0 0 5.
    EXPECT_EQ(scene.options().Get("user:a", ""), "1");
    EXPECT_EQ(scene.options().displays.size(), 1u);
    EXPECT_TRUE(scene.options().clip_planes.empty());
    EXPECT_EQ(scene.options().camera_transform.samples[0], Matrix());
    // The surface set between WorldBegin and WorldEnd is still visible after both WorldEnd and
    // FrameEnd.
    EXPECT_EQ(scene.attributes().surface.name, "inside");  // frames keep only the options
}

TEST(RibProcessorTest, StackErrorsAreLocated) {
    // Locations give the failing request's line and column, with column 0 here. In the fourth case
    // TransformEnd consumes the transform that AttributeBegin saved, so AttributeEnd fails on the
    // transform stack. In the fifth, the second AttributeEnd hits the empty attribute stack.
    const std::pair<const char*, const char*> cases[] = {
        {"WorldBegin\nAttributeEnd", "AttributeEnd found with empty attribute stack (@ : 2,0)"},
        {"FrameBegin 1 FrameEnd\nFrameEnd", "FrameEnd found with empty options stack (@ : 2,0)"},
        {"\n\nTransformEnd", "TransformEnd found with empty transform stack (@ : 3,0)"},
        {"AttributeBegin\nTransformEnd\nAttributeEnd", "AttributeEnd found with empty transform stack (@ : 3,0)"},
        {"AttributeBegin TransformBegin TransformEnd AttributeEnd AttributeEnd",
         "AttributeEnd found with empty attribute stack (@ : 1,0)"},
    };
    for (const auto& [text, message] : cases) {
        Scene scene;
        // Streaming the text names the failing case in the test output.
        EXPECT_EQ(scene.Error(text), message) << text;
    }
}

// An unmatched TransformEnd inside an attribute block takes the transform the
// block saved; the block's end then finds no transform, after restoring the
// attributes.
TEST(RibProcessorTest, TransformAndAttributeBlocksShareTheStack) {
    Scene scene;
    // The stack now holds T(1,0,0) from TransformBegin and T(1,1,0) from AttributeBegin; the
    // current transform is T(1,1,1).
    scene.Parse("Translate 1 0 0 TransformBegin Translate 0 1 0 AttributeBegin Color 0 0 0 Translate 0 0 1");
    scene.Parse("TransformEnd");
    // TransformEnd pops T(1,1,0), the entry that AttributeBegin pushed.
    EXPECT_EQ(scene.processor.CurrentTransform().samples[0], TranslationMatrix(1, 1, 0));
    scene.Parse("AttributeEnd");
    // AttributeEnd then pops the remaining T(1,0,0) and restores the white colour.
    EXPECT_EQ(scene.processor.CurrentTransform().samples[0], TranslationMatrix(1, 0, 0));
    EXPECT_EQ(scene.attributes().colour, Colour(1, 1, 1, 1));
    // Both stacks are empty again here, so TransformEnd takes the only saved transform and leaves
    // AttributeEnd with none.
    EXPECT_EQ(scene.Error("AttributeBegin Color 0 0 0 TransformEnd AttributeEnd"),
              "AttributeEnd found with empty transform stack (@ : 1,0)");
    EXPECT_EQ(scene.attributes().colour, Colour(1, 1, 1, 1));  // restored before the failure
}

// Points are row vectors: (x, y, z, 1) x M, computed here element by element.
Vector3<double> Apply(const Matrix& m, double x, double y, double z) {
    // The homogeneous w comes from column 3. For affine matrices w is 1; dividing keeps the result
    // meaningful for projective ones.
    double w = x * m[0][3] + y * m[1][3] + z * m[2][3] + m[3][3];
    return {(x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0]) / w,
            (x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1]) / w,
            (x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2]) / w};
}

// Rodrigues' rotation of a point about a unit axis by an angle in degrees.
Vector3<double> Rotated(Vector3<double> p, Vector3<double> axis, double degrees) {
    // The axis is normalised here, so the expected values do not depend on its length.
    double length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    Vector3<double> k{axis.x / length, axis.y / length, axis.z / length};
    double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
    double dot = k.x * p.x + k.y * p.y + k.z * p.z;
    Vector3<double> cross{k.y * p.z - k.z * p.y, k.z * p.x - k.x * p.z, k.x * p.y - k.y * p.x};
    // This is v cos θ + (k × v) sin θ + k (k · v)(1 − cos θ), component by component.
    return {p.x * c + cross.x * s + k.x * dot * (1 - c), p.y * c + cross.y * s + k.y * dot * (1 - c),
            p.z * c + cross.z * s + k.z * dot * (1 - c)};
}

void ExpectNear(const Vector3<double>& actual, const Vector3<double>& expected, const String& what) {
    // A tolerance of 1e-5 absorbs the gap between the processor's float matrices and these double
    // computations.
    EXPECT_NEAR(actual.x, expected.x, 1e-5) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5) << what;
}

TEST(RibProcessorTest, TransformRequestsActOnPointsInReverseOrder) {
    struct Case {
        const char* text;
        Vector3<double> point, expected;
    };
    // The axis (1,2,2) has length 3, and the expected point is computed independently of
    // RotationMatrix.
    const Vector3<double> rotated = Rotated({1, 2, 3}, {1, 2, 2}, 30);
    // Later requests act on the point first. Translate 1 then Scale 2 takes (1,0,0) to (2,0,0) and
    // then to (3,0,0); the reverse order gives (2,0,0) and then (4,0,0). A zero axis scales by cos
    // 60° = 0.5, and Identity discards the earlier Translate 9 9 9.
    const Case cases[] = {
        {"Translate 1 2 3", {0, 0, 0}, {1, 2, 3}},
        {"Translate 1 0 0 Scale 2 2 2", {1, 0, 0}, {3, 0, 0}},
        {"Scale 2 2 2 Translate 1 0 0", {1, 0, 0}, {4, 0, 0}},
        {"Rotate 90 0 0 1", {1, 0, 0}, {0, 1, 0}},
        {"Rotate 90 1 0 0", {0, 1, 0}, {0, 0, 1}},
        {"Rotate 30 1 2 2", {1, 2, 3}, rotated},
        {"Translate 0 0 5 Rotate 30 1 2 2", {1, 2, 3}, {rotated.x, rotated.y, rotated.z + 5}},
        {"Rotate 60 0 0 0", {1, 2, 3}, {0.5, 1, 1.5}},
        {"Translate 9 9 9 Identity Scale 1 2 3", {1, 1, 1}, {1, 2, 3}},
        {"Transform [2 0 0 0 0 2 0 0 0 0 2 0 1 2 3 1] Translate 1 0 0", {0, 0, 0}, {3, 2, 3}},
        {"ConcatTransform [1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1] Scale 0.5 1 1", {2, 0, 0}, {2, 2, 3}},
        {"Translate 1 0 0 Perspective 40 Skew 45 0 1 0 1 0 0 CoordSysTransform \"c\"", {0, 0, 0}, {1, 0, 0}},
        {"Translate 1 0 0 TransformBegin Scale 2 2 2 TransformEnd", {1, 1, 1}, {2, 1, 1}},
    };
    // A fresh Scene per case keeps transforms from leaking between cases. In the Transform case
    // the origin goes to (1,0,0), then to (2,0,0) + (1,2,3) = (3,2,3). In the ConcatTransform case
    // (2,0,0) goes to (1,0,0), then to (2,2,3).
    for (const Case& c : cases) {
        Scene scene;
        scene.Parse(c.text);
        const auto& samples = scene.processor.CurrentTransform().samples;
        // The origin must still land at (1,0,0) after Perspective, Skew and CoordSysTransform in
        // the twelfth case.
        ExpectNear(Apply(samples[0], c.point.x, c.point.y, c.point.z), c.expected, c.text);
        // Outside a motion block, every request updates both samples identically.
        EXPECT_EQ(samples[0], samples[1]) << c.text;
    }
}

TEST(RibProcessorTest, RotationMatrixFollowsTheAxisFormula) {
    Matrix zero = RotationMatrix(Vector3<float>(0, 0, 0), 1.0f);
    // A zero-length axis yields a uniform scale by the cosine of the angle, the same rule that the
    // Rotate 60 0 0 0 case relies on.
    EXPECT_EQ(zero, ScaleMatrix(std::cos(1.0f), std::cos(1.0f), std::cos(1.0f)));
    Matrix about_z = RotationMatrix(Vector3<float>(0, 0, 2), static_cast<float>(M_PI / 2));
    // An axis of length 2 still gives a pure quarter turn of (1,0,0) onto (0,1,0).
    ExpectNear(Apply(about_z, 1, 0, 0), {0, 1, 0}, "z");
}

// The camera is everything before WorldBegin; the world starts at the identity.
TEST(RibProcessorTest, WorldBeginCapturesTheCamera) {
    Scene scene;
    scene.Parse("Projection \"perspective\" \"fov\" 30\nScale 1 1 -1\nTranslate 0 0 5\nRotate -90 0 1 0\n"
                "WorldBegin\nTranslate 7 0 0\nLightSource \"point\" 1");
    const RibProcessor::TransformPair& camera = scene.options().camera_transform;
    // A world point on the +x axis: turned onto the z axis, moved 5 along z, then z flipped.
    Vector3<double> p = Rotated({2, 0, 0}, {0, 1, 0}, -90);
    // Traced in reverse request order: Rotate -90 about y takes (2,0,0) to (0,0,2), Translate
    // moves it to (0,0,7), and Scale flips it to (0,0,-7).
    ExpectNear(Apply(camera.samples[0], 2, 0, 0), {p.x, p.y, -(p.z + 5)}, "camera");
    EXPECT_EQ(camera.samples[0], camera.samples[1]);
    // The translation row holds -5 because the Scale, applied after the Translate, flips its z.
    EXPECT_NEAR(camera.samples[0][3][2], -5, 1e-6);
    // The world transform restarts at the identity, so only Translate 7 0 0 remains.
    EXPECT_EQ(scene.processor.CurrentTransform().samples[0], TranslationMatrix(7, 0, 0));
    EXPECT_EQ(scene.attributes().lights.at(0).transform.samples[0], TranslationMatrix(7, 0, 0));
    EXPECT_EQ(scene.options().projection.parameters.Float("fov"), 30.0f);
}

TEST(RibProcessorTest, MotionBlocksFillOneSampleEach) {
    Scene scene;
    scene.Parse("Translate 0 0 1\nMotionBegin [0 1]\nTranslate 1 0 0\nTranslate 2 0 0\nMotionEnd");
    // This reference is held across later Parse calls and sees each update, because the processor
    // keeps the same samples array.
    const auto& samples = scene.processor.CurrentTransform().samples;
    // The first Translate in the block goes into sample 0 and the second into sample 1. Both are
    // composed with the earlier Translate 0 0 1.
    EXPECT_EQ(samples[0], TranslationMatrix(1, 0, 1));
    EXPECT_EQ(samples[1], TranslationMatrix(2, 0, 1));
    EXPECT_FALSE(scene.processor.InMotionBlock());
    // Outside a block, requests act on both samples again.
    scene.Parse("Translate 0 1 0");
    EXPECT_EQ(samples[0], TranslationMatrix(1, 1, 1));
    EXPECT_EQ(samples[1], TranslationMatrix(2, 1, 1));
    // Transform sets sample 0 to the identity, and Scale is composed onto sample 1, giving S(2)
    // times T(2,1,1).
    scene.Parse("MotionBegin [0 1] Transform [1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1] Scale 2 2 2 MotionEnd");
    EXPECT_EQ(samples[0], Matrix());
    EXPECT_EQ(samples[1], ScaleMatrix(2, 2, 2) * TranslationMatrix(2, 1, 1));
    // Complete two-request blocks print nothing.
    EXPECT_EQ(scene.warnings, "");
}

// Deformation blur: a block around geometry without transform requests.
TEST(RibProcessorTest, MotionBlockWithoutTransformsLeavesTheTransform) {
    Scene scene;
    scene.Parse("Translate 1 2 3 MotionBegin [0 1] Sphere 1 -1 1 360 Sphere 2 -2 2 360 MotionEnd Scale 2 2 2");
    for (const Matrix& sample : scene.processor.CurrentTransform().samples)
        EXPECT_EQ(sample, ScaleMatrix(2, 2, 2) * TranslationMatrix(1, 2, 3));
    EXPECT_EQ(scene.warnings, "");
}

TEST(RibProcessorTest, MotionBlockWithOneTransformIsALocatedError) {
    Scene scene;
    EXPECT_EQ(scene.Error("MotionBegin [0 1]\nTranslate 1 0 0\nMotionEnd"),
              "Motion block with only one transform request (@ : 3,0)");
    RibProcessor unattached;
    unattached.MotionBegin(0, 1);
    unattached.Scale(2, 2, 2);
    // Without a parser the processor must throw a plain Exception whose message has no location.
    // Reaching FAIL() means MotionEnd did not throw at all.
    try {
        unattached.MotionEnd();
        FAIL();
    } catch (const SyntaxException&) {
        FAIL() << "no parser is attached";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Motion block with only one transform request");
    }
}

TEST(RibProcessorTest, MotionBlockKeepsTheFirstTwoSamples) {
    Scene scene;
    scene.Parse("MotionBegin [0 1]\nTranslate 1 0 0\nTranslate 2 0 0\nTranslate 3 0 0\nTranslate 4 0 0\n"
                "Rotate 5 0 0 1\nMotionEnd\nTranslate 0 0 1");
    const auto& samples = scene.processor.CurrentTransform().samples;
    EXPECT_EQ(samples[0], TranslationMatrix(1, 0, 1));
    EXPECT_EQ(samples[1], TranslationMatrix(2, 0, 1));
    String expected = "Warning: Motion block with more than two transform requests: the extra ones are ignored (" +
                      String("File: ") + scene.Path() + " : 4,0)\n";
    EXPECT_EQ(scene.warnings, expected);
    // The next block warns again.
    scene.Parse("MotionBegin [0 1] Identity Identity Identity MotionEnd");
    EXPECT_NE(scene.warnings, "");
}

// Motion blocks do not nest: an inner MotionBegin is ignored with a warning
// and the outer block keeps counting its samples.
TEST(RibProcessorTest, MotionBeginInsideAMotionBlockIsIgnored) {
    Scene scene;
    scene.Parse("MotionBegin [0 1]\nTranslate 1 0 0\nMotionBegin [0 1]\nTranslate 2 0 0\nMotionEnd\nTranslate 0 0 1");
    EXPECT_EQ(scene.processor.CurrentTransform().samples,
              (std::array<Matrix, 2>{TranslationMatrix(1, 0, 1), TranslationMatrix(2, 0, 1)}));
    EXPECT_FALSE(scene.processor.InMotionBlock());
    EXPECT_EQ(scene.warnings,
              "Warning: MotionBegin inside a motion block: ignored (File: " + scene.Path() + " : 3,0)\n");
}

TEST(RibProcessorTest, EndOfInputInsideAMotionBlockWarns) {
    Scene scene;
    scene.Parse("Translate 1 0 0\nMotionBegin [0 1]\nTranslate 2 0 0\n");
    // Nothing closes the block, so it stays open after parsing ends.
    EXPECT_TRUE(scene.processor.InMotionBlock());
    EXPECT_EQ(scene.warnings, "Warning: End of input inside a motion block (File: " + scene.Path() + " : 4,0)\n");
    Scene closed;
    closed.Parse("MotionBegin [0 1] Translate 1 0 0 Translate 2 0 0 MotionEnd");
    // A properly closed block produces no end-of-input warning.
    EXPECT_EQ(closed.warnings, "");
}

}  // namespace
}  // namespace Nelo
