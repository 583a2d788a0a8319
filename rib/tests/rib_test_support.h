/*
 * Gives the RIB tests three helpers. TemporaryDirectory makes a unique directory under the system
 * temporary path, writes named RIB files into it and removes it with everything inside when
 * destroyed. The Text overloads turn request arguments into short strings, and LoggingProcessor
 * uses them to record each request it overrides as one line in calls, so a test can compare
 * Joined() with one expected string. CountingParser counts the requests the base parser reports as
 * finished. ParseError runs a whole parse over a file and reduces the outcome to the exception's
 * message.
 */
#pragma once
// Shared helpers of the RIB tests: RIB text in a fresh temporary file, and a
// processor that logs the calls it receives as text.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/errors.h"
#include "rib/rib_parser.h"
#include "rib/rib_processor.h"

namespace Nelo {

// A temporary directory that lives as long as the object.
class TemporaryDirectory {
public:
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable buffer
    // rather than a literal. A failure is recorded with ADD_FAILURE, which marks the test failed
    // without ending it, so construction still completes.
    TemporaryDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "rib_test_XXXXXX").string();
        if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
        path_ = pattern;
    }
    ~TemporaryDirectory() {
        // The error_code overload of remove_all reports failures through this variable instead of
        // throwing, which keeps the destructor from throwing; a directory that cannot be removed
        // is left behind silently.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // Writes the text as a file of the given name and returns its path.
    String Write(const String& name, const String& text) const {
        String path = (path_ / std::string(name)).string();
        // The temporary stream is flushed and closed at the end of this full expression, so the
        // file is complete before its path is returned. Binary mode writes the bytes unchanged,
        // which the CR LF test texts rely on. A failed write is not reported.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

private:
    std::filesystem::path path_;
};

// Uses the stream's default formatting with six significant digits, so 360.0f prints as "360",
// 0.5f as "0.5" and 1e38f as "1e+38", and a log never shows trailing zeros.
inline String Text(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}
inline String Text(int value) { return String(value); }
inline String Text(bool value) { return value ? "true" : "false"; }
// Quoting keeps empty names and names with blanks visible in the log, for example an empty string
// prints as ''.
inline String Text(const String& value) { return "'" + value + "'"; }
// Prints each float of the box after a blank, for example "box 0 1 0 1".
inline String Text(const RibBox& box) {
    String text = "box";
    for (float value : box) text += " " + Text(value);
    return text;
}
// Prints all 16 entries of getValue() in their storage order after the word "matrix".
inline String Text(const Matrix& matrix) {
    String text = "matrix";
    for (int i = 0; i < 16; ++i) text += " " + Text(matrix.getValue()[i]);
    return text;
}
template <typename T>
String Text(const std::vector<T>& list) {
    String text = "[";
    // A size above 1 means something already follows the "[", so only the first element gets no
    // leading blank: {1, 2} prints "[1 2]" and an empty vector prints "[]".
    for (const T& value : list) text += (text.size() > 1 ? " " : "") + Text(value);
    return text + "]";
}
inline String Text(const RibParameterList& list) {
    String text = "{";
    // The value is appended as it stands, without Text, so parameter values appear unquoted as
    // name=value.
    for (const RibParameter* entry : list) text += (text.size() > 1 ? " " : "") + entry->name + "=" + entry->value;
    return text + "}";
}
inline String Text(const RibGeometryParameterList& list) {
    String text = "{";
    for (const RibGeometryParameter* entry : list)
        text += (text.size() > 1 ? " " : "") + entry->name + "=" + Text(entry->values);
    return text + "}";
}

// Logs every request it receives as one line "Name(arguments)", and keeps no
// graphics state.
class LoggingProcessor : public RibProcessor {
public:
    // One formatted line per request, in the order the requests arrived.
    std::vector<String> calls;

    template <typename... Values>
    void Log(const char* name, const Values&... values) {
        String line = String(name) + "(";
        bool first = true;
        ((line += (first ? "" : ", ") + Text(values), first = false), ...);
        calls.push_back(line + ")");
    }
    String Joined() const {
        String text;
        // Joins the calls with "; " and gives an empty string when nothing was logged.
        for (const String& call : calls) text += (text.empty() ? "" : "; ") + call;
        return text;
    }

// Each use defines an override that logs the stringized request name. __VA_OPT__ adds the comma
// only when arguments follow, so empty requests expand to Log("WorldBegin"). Because of override,
// a signature that stops matching RibProcessor fails to compile.
#define NELO_LOG_REQUEST(name, signature, ...) \
    void name signature override { Log(#name __VA_OPT__(, ) __VA_ARGS__); }
    NELO_LOG_REQUEST(Declare, (const String& a, const String& b), a, b)
    NELO_LOG_REQUEST(Option, (const String& a, const RibParameterList& p), a, p)
    NELO_LOG_REQUEST(Format, (int x, int y, float r), x, y, r)
    NELO_LOG_REQUEST(ScreenWindow, (float a, float b, float c, float d), a, b, c, d)
    NELO_LOG_REQUEST(Projection, (const String& a, const RibParameterList& p), a, p)
    NELO_LOG_REQUEST(Clipping, (float a, float b), a, b)
    NELO_LOG_REQUEST(Imager, (const String& a, const RibParameterList& p), a, p)
    NELO_LOG_REQUEST(Quantize, (const String& a, int b, int c, int d, float e), a, b, c, d, e)
    NELO_LOG_REQUEST(Display, (const String& a, const String& b, const String& c, const RibParameterList& p), a, b,
                     c, p)
    NELO_LOG_REQUEST(Attribute, (const String& a, const RibParameterList& p), a, p)
    NELO_LOG_REQUEST(AttributeBegin, ())
    NELO_LOG_REQUEST(AttributeEnd, ())
    NELO_LOG_REQUEST(Color, (float a, float b, float c), a, b, c)
    NELO_LOG_REQUEST(TextureCoordinates, (float a, float b, float c, float d, float e, float f, float g, float h), a,
                     b, c, d, e, f, g, h)
    NELO_LOG_REQUEST(LightSource, (const String& a, const String& b, const RibParameterList& p), a, b, p)
    NELO_LOG_REQUEST(Illuminate, (const String& a, bool b), a, b)
    NELO_LOG_REQUEST(Surface, (const String& a, const RibParameterList& p), a, p)
    NELO_LOG_REQUEST(Matte, (bool a), a)
    NELO_LOG_REQUEST(Bound, (const RibBox& a), a)
    NELO_LOG_REQUEST(Sides, (int a), a)
    NELO_LOG_REQUEST(Transform, (const Matrix& m), m)
    NELO_LOG_REQUEST(Rotate, (float a, float b, float c, float d), a, b, c, d)
    NELO_LOG_REQUEST(Skew, (float a, float b, float c, float d, float e, float f, float g), a, b, c, d, e, f, g)
    NELO_LOG_REQUEST(WorldBegin, ())
    NELO_LOG_REQUEST(WorldEnd, ())
    NELO_LOG_REQUEST(MotionBegin, (float a, float b), a, b)
    NELO_LOG_REQUEST(Procedural, (const String& a, const RibTexts& b, const RibBox& c), a, b, c)
    NELO_LOG_REQUEST(Polygon, (const RibGeometryParameterList& p), p)
    NELO_LOG_REQUEST(GeneralPolygon, (const RibInts& a, const RibGeometryParameterList& p), a, p)
    NELO_LOG_REQUEST(PointsPolygons, (const RibInts& a, const RibInts& b, const RibGeometryParameterList& p), a, b, p)
    NELO_LOG_REQUEST(PointsGeneralPolygons,
                     (const RibInts& a, const RibInts& b, const RibInts& c, const RibGeometryParameterList& p), a, b,
                     c, p)
    NELO_LOG_REQUEST(SubdivisionMesh,
                     (const String& a, const RibInts& b, const RibInts& c, const RibTexts& d, const RibInts& e,
                      const RibInts& f, const RibFloats& g, const RibGeometryParameterList& p),
                     a, b, c, d, e, f, g, p)
    NELO_LOG_REQUEST(Sphere, (float a, float b, float c, float d, const RibParameterList& p), a, b, c, d, p)
    NELO_LOG_REQUEST(Patch, (const String& a, const RibGeometryParameterList& p), a, p)
    NELO_LOG_REQUEST(Geometry, (const String& a, const RibParameterList& p), a, p)
    NELO_LOG_REQUEST(ReadArchive, (const String& a), a)
    NELO_LOG_REQUEST(CropWindow, (float a, float b, float c, float d), a, b, c, d)
    NELO_LOG_REQUEST(ClippingPlane, (float a, float b, float c, float d, float e, float f), a, b, c, d, e, f)
    NELO_LOG_REQUEST(DepthOfField, (float a, float b, float c), a, b, c)
    NELO_LOG_REQUEST(Shutter, (float a, float b), a, b)
    NELO_LOG_REQUEST(PixelVariance, (float a), a)
    NELO_LOG_REQUEST(PixelSamples, (float a, float b), a, b)
    NELO_LOG_REQUEST(PixelFilter, (const String& a, float b, float c), a, b, c)
    NELO_LOG_REQUEST(Exposure, (float a, float b), a, b)
    NELO_LOG_REQUEST(Hider, (const String& a, const RibParameterList& p), a, p)
    NELO_LOG_REQUEST(RelativeDetail, (float a), a)
    NELO_LOG_REQUEST(Opacity, (float a, float b, float c), a, b, c)
    NELO_LOG_REQUEST(AreaLightSource, (const String& a, const String& b, const RibParameterList& p), a, b, p)
    NELO_LOG_REQUEST(Displacement, (const String& a, const RibParameterList& p), a, p)
    NELO_LOG_REQUEST(Atmosphere, (const String& a, const RibParameterList& p), a, p)
    NELO_LOG_REQUEST(Interior, (const String& a, const RibParameterList& p), a, p)
    NELO_LOG_REQUEST(Exterior, (const String& a, const RibParameterList& p), a, p)
    NELO_LOG_REQUEST(ShadingRate, (float a), a)
    NELO_LOG_REQUEST(ShadingInterpolation, (const String& a), a)
    NELO_LOG_REQUEST(GeometricApproximation, (const String& a, float b), a, b)
    NELO_LOG_REQUEST(Detail, (const RibBox& a), a)
    NELO_LOG_REQUEST(DetailRange, (float a, float b, float c, float d), a, b, c, d)
    NELO_LOG_REQUEST(Orientation, (const String& a), a)
    NELO_LOG_REQUEST(ReverseOrientation, ())
    NELO_LOG_REQUEST(Identity, ())
    NELO_LOG_REQUEST(ConcatTransform, (const Matrix& m), m)
    NELO_LOG_REQUEST(Perspective, (float a), a)
    NELO_LOG_REQUEST(Translate, (float a, float b, float c), a, b, c)
    NELO_LOG_REQUEST(Scale, (float a, float b, float c), a, b, c)
    NELO_LOG_REQUEST(CoordinateSystem, (const String& a), a)
    NELO_LOG_REQUEST(ScopedCoordinateSystem, (const String& a), a)
    NELO_LOG_REQUEST(CoordSysTransform, (const String& a), a)
    NELO_LOG_REQUEST(TransformBegin, ())
    NELO_LOG_REQUEST(TransformEnd, ())
    NELO_LOG_REQUEST(FrameBegin, (int a), a)
    NELO_LOG_REQUEST(FrameEnd, ())
    NELO_LOG_REQUEST(MotionEnd, ())
    NELO_LOG_REQUEST(ArchiveBegin, (const String& a), a)
    NELO_LOG_REQUEST(ArchiveEnd, ())
#undef NELO_LOG_REQUEST
};

// A parser that counts the requests it finished.
class CountingParser : public RibParser {
public:
    using RibParser::RibParser;
    int requests_done = 0;
    // Counts every call of the base parser's RequestDone hook.
    void RequestDone() override { ++requests_done; }
};

// The message of the exception that parsing the text raises, or "" when none.
inline String ParseError(const String& path, RibSimpleProcessor& processor) {
    try {
        // The parser is built inside the try block, so errors raised while opening the path are
        // caught as well as errors raised while parsing. Only Exception and its subclasses are
        // caught; anything else propagates to the test. The processor keeps whatever requests
        // arrived before the failure.
        RibParser parser(path, &processor);
        parser.Parse();
    } catch (const Exception& e) {
        return e.what();
    }
    return "";
}

}  // namespace Nelo
