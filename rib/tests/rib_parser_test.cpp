/*
 * Tests RibParser driving processors from RIB text. Each test writes its text to a file in a
 * TemporaryDirectory, builds a parser on that path with a processor, and calls Parse. The checks
 * cover the call log of LoggingProcessor, the messages and locations of thrown SyntaxExceptions,
 * warnings captured from stderr, and the per-request RequestDone hook counted by CountingParser.
 * Numbers are compared with from_chars, RibTextToFloat and RibTextToInt, and copied tokens are
 * compared with recorded ones.
 */
#include "rib/rib_parser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "rib/rib_number.h"
#include "rib/tests/rib_test_support.h"

namespace Nelo {
namespace {

// One input text and either its expected call log, joined with "; ", or its expected error
// message.
struct ParseCase {
    const char* text;
    const char* calls;
};

// RIB text to the processor's call log.
TEST(RibParserTest, RequestsReachTheProcessor) {
    // Traced examples: "Format 640.7" is read as the integer 640, and a numeric light handle is
    // kept as the text '1'. "Matte 3" turns into true. A stray "[" inside a parameter array is
    // kept as text ("a=[ 1"). Strings inside geometry arrays are dropped. "version 3.03" gives no
    // call but does not stop the next request. Many requests take their numbers either bracketed
    // or bare.
    const ParseCase cases[] = {
        {"", ""},
        {"Color [1 0 0] Color 1 0 0", "Color(1, 0, 0); Color(1, 0, 0)"},
        {"Format 640.7 480 1", "Format(640, 480, 1)"},
        {"Illuminate 1 0 Illuminate \"key\" 2", "Illuminate('1', false); Illuminate('key', true)"},
        {"LightSource \"spot\" \"key\" \"intensity\" 2", "LightSource('spot', 'key', {intensity=2})"},
        {"LightSource \"spot\" 3", "LightSource('spot', '3', {})"},
        {"Imager \"bg\" \"color\" [1 1 1]", "Imager('bg', {color=1 1 1})"},
        {"Projection \"perspective\" \"fov\" 40", "Projection('perspective', {fov=40})"},
        {"Display \"a.tif\" \"file\" \"rgba\" \"quality\" [90]", "Display('a.tif', 'file', 'rgba', {quality=90})"},
        {"Quantize \"rgba\" 255 0 255 0.5", "Quantize('rgba', 255, 0, 255, 0.5)"},
        {"Declare \"Kd\" \"uniform float\"", "Declare('Kd', 'uniform float')"},
        {"Attribute \"identifier\" \"name\" [\"ball\"]", "Attribute('identifier', {name=\"ball\"})"},
        {"Option \"searchpath\" \"string shader\" [\"a:b\"] \"x\" [\"p\" \"q\"]",
         "Option('searchpath', {string shader=\"a:b\" x=\"p\" \"q\"})"},
        {"AttributeBegin Sides 1 Matte 3 AttributeEnd", "AttributeBegin(); Sides(1); Matte(true); AttributeEnd()"},
        {"Bound [0 1 2 3 4 5] Bound -1 1 -2 2 -3 3", "Bound(box 0 1 2 3 4 5); Bound(box -1 1 -2 2 -3 3)"},
        {"Transform [1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16]",
         "Transform(matrix 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16)"},
        {"Rotate 90 0 0 1 Skew 1 2 3 4 5 6 7", "Rotate(90, 0, 0, 1); Skew(1, 2, 3, 4, 5, 6, 7)"},
        {"TextureCoordinates [0 0 1 0 0 1 1 1]", "TextureCoordinates(0, 0, 1, 0, 0, 1, 1, 1)"},
        {"MotionBegin [0 1] MotionBegin 0 0.5", "MotionBegin(0, 1); MotionBegin(0, 0.5)"},
        {"Sphere 1 -1 1 360 \"Cs\" [1 0 0]", "Sphere(1, -1, 1, 360, {Cs=1 0 0})"},
        {"Sphere [2 -2 2 180]", "Sphere(2, -2, 2, 180, {})"},
        {"Geometry \"image\" \"file\" \"a.tx\"", "Geometry('image', {file=\"a.tx\"})"},
        {"Polygon \"P\" [0 0 0 1 0 0 1 1 0] \"st\" [\"x\" 1 2]",
         "Polygon({P=[0 0 0 1 0 0 1 1 0] st=[1 2]})"},
        {"Polygon \"P\" \"s\" \"Q\" 2.5 \"R\" []", "Polygon({P=[0] Q=[2.5] R=[]})"},
        {"GeneralPolygon [4 3] \"P\" [0 1]", "GeneralPolygon([4 3], {P=[0 1]})"},
        {"PointsPolygons [3 3] [0 1 2 2 1 3] \"P\" [1]", "PointsPolygons([3 3], [0 1 2 2 1 3], {P=[1]})"},
        {"PointsGeneralPolygons [1] [3] [0 1 2]", "PointsGeneralPolygons([1], [3], [0 1 2], {})"},
        {"SubdivisionMesh \"catmull-clark\" [4] [0 1 2 3] \"P\" [0]",
         "SubdivisionMesh('catmull-clark', [4], [0 1 2 3], [], [], [], [], {P=[0]})"},
        {"SubdivisionMesh \"catmull-clark\" [4] [0 1 2 3] [\"crease\" \"hole\"] [2 1 1 0] [0 1 2] [2.5]",
         "SubdivisionMesh('catmull-clark', [4], [0 1 2 3], ['crease' 'hole'], [2 1 1 0], [0 1 2], [2.5], {})"},
        {"Patch \"bilinear\" \"P\" [1 2]", "Patch('bilinear', {P=[1 2]})"},
        {"Procedural \"DelayedReadArchive\" [\"a.rib\" \"b\"] [-1 1 -1 1 -1 1]",
         "Procedural('DelayedReadArchive', ['a.rib' 'b'], box -1 1 -1 1 -1 1)"},
        {"ReadArchive \"x.rib\" version 3.03 WorldBegin", "ReadArchive('x.rib'); WorldBegin()"},
        {"Surface \"plastic\" \"uniform float Kd\" 0.5 \"string texturename\" [\"grid.tex\"]",
         "Surface('plastic', {uniform float Kd=0.5 string texturename=\"grid.tex\"})"},
        {"Surface \"s\" \"a\" [ [ 1 ]", "Surface('s', {a=[ 1})"},
        {"Surface \"s\" \"a\" []", "Surface('s', {a=})"},
        // The other requests, each with arguments that tell their order apart.
        {"CropWindow [0.1 0.9 0.2 0.8] CropWindow 0 1 0 1", "CropWindow(0.1, 0.9, 0.2, 0.8); CropWindow(0, 1, 0, 1)"},
        {"ClippingPlane 1 2 3 4 5 6", "ClippingPlane(1, 2, 3, 4, 5, 6)"},
        {"DepthOfField 2.8 0.05 10", "DepthOfField(2.8, 0.05, 10)"},
        {"Shutter 0 0.5 PixelVariance 0.01 PixelSamples 4 3", "Shutter(0, 0.5); PixelVariance(0.01); PixelSamples(4, 3)"},
        {"PixelFilter \"box\" 1 2 Exposure 1.5 2.2", "PixelFilter('box', 1, 2); Exposure(1.5, 2.2)"},
        {"Hider \"hidden\" \"jitter\" 1 RelativeDetail 0.5", "Hider('hidden', {jitter=1}); RelativeDetail(0.5)"},
        {"Opacity [0.1 0.2 0.3] Opacity 1 1 0", "Opacity(0.1, 0.2, 0.3); Opacity(1, 1, 0)"},
        {"AreaLightSource \"area\" \"a\" \"intensity\" 2", "AreaLightSource('area', 'a', {intensity=2})"},
        {"Displacement \"d\" \"km\" 1 Atmosphere \"fog\" Interior \"i\" Exterior \"e\" \"x\" 2",
         "Displacement('d', {km=1}); Atmosphere('fog', {}); Interior('i', {}); Exterior('e', {x=2})"},
        {"ShadingRate 1 ShadingInterpolation \"smooth\" GeometricApproximation \"flatness\" 0.5",
         "ShadingRate(1); ShadingInterpolation('smooth'); GeometricApproximation('flatness', 0.5)"},
        {"Detail [1 2 3 4 5 6] Detail -1 1 -2 2 -3 3 DetailRange [0 1 2 3] DetailRange 4 5 6 7",
         "Detail(box 1 2 3 4 5 6); Detail(box -1 1 -2 2 -3 3); DetailRange(0, 1, 2, 3); DetailRange(4, 5, 6, 7)"},
        {"Orientation \"rh\" ReverseOrientation Identity", "Orientation('rh'); ReverseOrientation(); Identity()"},
        {"ConcatTransform 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16",
         "ConcatTransform(matrix 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16)"},
        {"Perspective 40 Translate 1 2 3 Scale 4 5 6", "Perspective(40); Translate(1, 2, 3); Scale(4, 5, 6)"},
        {"CoordinateSystem \"a\" ScopedCoordinateSystem \"b\" CoordSysTransform \"c\"",
         "CoordinateSystem('a'); ScopedCoordinateSystem('b'); CoordSysTransform('c')"},
        {"FrameBegin 7 TransformBegin TransformEnd MotionEnd FrameEnd",
         "FrameBegin(7); TransformBegin(); TransformEnd(); MotionEnd(); FrameEnd()"},
        {"ArchiveBegin \"a\" ArchiveEnd", "ArchiveBegin('a'); ArchiveEnd()"},
        // Arrays of one request lend their memory to the next: nothing carries over.
        // Exporters' comments after a request, with and without a final newline.
        {"WorldBegin # begin\nSphere 1 -1 1 360 # ball\nWorldEnd # end\n", "WorldBegin(); Sphere(1, -1, 1, 360, {}); WorldEnd()"},
        {"Color [1 0 0] # red", "Color(1, 0, 0)"},
        {"PointsPolygons [3 3] [0 1 2 3 4 5] \"P\" [1 2 3 4] \"Q\" [5]\nPointsPolygons [1] [7] \"P\" [6]\n"
         "Polygon \"R\" [] \"S\" 8",
         "PointsPolygons([3 3], [0 1 2 3 4 5], {P=[1 2 3 4] Q=[5]}); PointsPolygons([1], [7], {P=[6]}); "
         "Polygon({R=[] S=[8]})"},
    };
    // Every case uses a fresh LoggingProcessor and rewrites the same file name, so no log or state
    // carries over between cases.
    TemporaryDirectory directory;
    for (const ParseCase& c : cases) {
        LoggingProcessor processor;
        RibParser parser(directory.Write("calls.rib", c.text), &processor);
        parser.Parse();
        EXPECT_EQ(processor.Joined(), c.calls) << c.text;
    }
}

// The arrays that one request lends to the next never add up to much more
// than the largest request, however the requests are shaped.
TEST(RibParserTest, LentArraysStayNearTheLargestRequest) {
    // Sums the reserved capacity, not the size, of every value array in one Polygon request and
    // keeps the maximum over all requests. Spare room left over from earlier requests therefore
    // shows up in the total.
    class CapacityProcessor : public RibSimpleProcessor {
    public:
        std::size_t largest = 0;  // floats reserved by the arrays of one request
        void Polygon(const RibGeometryParameterList& parameters) override {
            std::size_t floats = 0;
            for (const RibGeometryParameter* entry : parameters) floats += entry->values.capacity();
            largest = std::max(largest, floats);
        }
    };
    // Each request puts one more small value before the large one, so the
    // large arrays of the earlier requests are lent to small values.
    const std::size_t size = 20000;
    String large, small, text;
    for (std::size_t i = 0; i < size; ++i) large += "1 ";
    // Request k has k one-value "s" entries before "P" with 20000 values. The arrays of the
    // previous request are handed to the small entries first, so capacity is lent away from where
    // the large values now go.
    for (int request = 0; request < 12; ++request) {
        text += "Polygon " + small + "\"P\" [" + large + "]\n";
        small += "\"s\" [1] ";
    }
    TemporaryDirectory directory;
    CapacityProcessor processor;
    RibParser parser(directory.Write("lent.rib", text), &processor);
    parser.Parse();
    // The P array alone needs 20000 floats, so the lower bound must hold. The upper bound of six
    // times that fails if lent arrays keep piling up capacity across the twelve requests.
    EXPECT_GE(processor.largest, size);
    EXPECT_LE(processor.largest, 6 * size);
}

// RIB text to the exact located error; "@" stands for the stream name.
TEST(RibParserTest, MalformedRequestsRaiseLocatedErrors) {
    const ParseCase cases[] = {
        {"Color [1 0 0\nWorldBegin", "Expected ] not WorldBegin (@ : 2,0)"},
        {"MotionBegin [0 0.5 1]", "Expected ] not 1 (@ : 1,0)"},
        {"version\nWorldBegin", "Expected a NUMBER not a KEYWORD (@ : 2,0)"},
        {"Format 640", "Unexpected end of input (@ : 1,0)"},
        {"Surface 3", "Expected a LITTERAL not a NUMBER (@ : 1,0)"},
        {"LightSource \"spot\" [", "Expected a handle (@ : 1,0)"},
        {"LightSource \"spot\"", "Expected a handle (@ : 1,0)"},
        {"PointsPolygons [3 \"x\"]", "Expected number or ] (@ : 1,0)"},
        {"PointsPolygons 3", "Expected [ not 3 (@ : 1,0)"},
        {"GeneralPolygon [1", "Expected number or ] (@ : 1,0)"},
        {"SubdivisionMesh \"s\" [4] [0] [1]", "Expected literal or ] (@ : 1,0)"},
        {"Procedural \"p\" [\"a\"", "Unexpected end of input (@ : 1,0)"},
        {"Procedural \"p\" [\"a\"] 0 1 0 1 0 1", "Expected [ not 0 (@ : 1,0)"},
        {"Surface \"s\" 1", "Expected a parameter name string (@ : 1,0)"},
        {"Surface \"s\" \"a\" [[1]]", "Expected a parameter name string (@ : 1,0)"},
        {"Surface \"s\" \"a\" [0.5", "Unexpected end of input (@ : 1,0)"},
        {"\n\nIfBegin \"x\"", "Conditional evaluation not currently supported (@ : 3,0)"},
        {"Else", "Conditional evaluation not currently supported (@ : 1,0)"},
        // A parameter name must be followed by a value: a keyword is the next
        // request, not the value, and must not be lost.
        {"Surface \"plastic\" \"Kd\"\nWorldEnd", "Expected a value for parameter Kd not WorldEnd (@ : 2,0)"},
        {"Surface \"plastic\" \"Kd\" ]", "Expected a value for parameter Kd not ] (@ : 1,0)"},
        {"Surface \"plastic\" \"Kd\"", "Unexpected end of input (@ : 1,0)"},
        {"Polygon \"P\" Polygon", "Expected a value for parameter P not Polygon (@ : 1,0)"},
        // Nor inside brackets: there the "]" is missing.
        {"Surface \"s\" \"Cs\" [1 0 0\nWorldEnd\n\"x\" ]", "Expected ] not WorldEnd (@ : 2,0)"},
        {"Polygon \"P\" [0 1\nPolygon \"P\" [0]", "Expected ] not Polygon (@ : 2,0)"},
        {"# 9 \"scene.rib\"\nAttributeBegin\nColor 1 0\n", "Unexpected end of input (scene.rib : 11,0)"},
    };
    TemporaryDirectory directory;
    // Writes once with empty text only to learn the path that goes into the expected messages.
    // Each case then overwrites that same file.
    const String path = directory.Write("bad.rib", "");
    for (const ParseCase& c : cases) {
        String expected = c.calls;
        // Swaps the "@" placeholder for "File: " and the path, which is how the stream name
        // appears in messages.
        ReplaceAll(expected, "@", "File: " + path);
        directory.Write("bad.rib", c.text);
        RibSimpleProcessor processor;
        EXPECT_EQ(ParseError(path, processor), expected) << c.text;
    }
}

TEST(RibParserTest, ErrorsCarryTheirLocation) {
    TemporaryDirectory directory;
    String path = directory.Write("where.rib", "WorldBegin\n\nColor 1 0 \"x\"");
    RibSimpleProcessor processor;
    RibParser parser(path, &processor);
    try {
        parser.Parse();
        FAIL();
    } catch (const SyntaxException& e) {
        EXPECT_EQ(e.File(), "File: " + path);
        EXPECT_EQ(e.Line(), 3);
        EXPECT_EQ(e.Column(), 0);
    }
}

// Warnings are printed with their location and the parse goes on; the
// request-done hook runs once per finished request, known or not.
TEST(RibParserTest, UnknownRequestsAreSkippedWithWarnings) {
    // Adds the expected stderr text and how many times RequestDone must run.
    struct WarningCase {
        const char* text;
        const char* calls;
        const char* warnings;
        int requests_done;
    };
    const WarningCase cases[] = {
        {"1 WorldBegin", "WorldBegin()", "Warning: RIB Unimplemented: Expected a RIB keyword not 1 (@ : 1,0)\n", 2},
        {"Basis \"bezier\" 3 [1 2]\nWorldEnd", "WorldEnd()",
         "Warning: RIB Unimplemented: Keyword Basis (@ : 1,0)\n", 2},
        {"worldbegin", "", "Warning: RIB Unimplemented: Keyword worldbegin (@ : 1,0)\n", 1},
        {"# 5 \"inner.rib\"\n\nBasis \"b\"\n# 30 \"outer.rib\"\nWorldBegin [ 1 ] WorldEnd",
         "WorldBegin(); WorldEnd()",
         "Warning: RIB Unimplemented: Keyword Basis (inner.rib : 6,0)\n"
         "Warning: RIB Unimplemented: Expected a RIB keyword not [ (outer.rib : 30,0)\n", 4},
        {"Procedural \"p\" [\"a\" 1 \"b\"] [0 1 0 1 0 1]", "Procedural('p', ['a' 'b'], box 0 1 0 1 0 1)",
         "Warning: Expected only literals in argument list (@ : 1,0)\n", 1},
        {"", "", "", 0},
        {"# only a comment", "", "", 0},
    };
    TemporaryDirectory directory;
    const String path = directory.Write("warn.rib", "");
    for (const WarningCase& c : cases) {
        directory.Write("warn.rib", c.text);
        LoggingProcessor processor;
        CountingParser parser(path, &processor);
        ::testing::internal::CaptureStderr();
        // Only the output of Parse is captured, so warnings from other tests do not mix in.
        parser.Parse();
        String warnings = ::testing::internal::GetCapturedStderr();
        String expected = c.warnings;
        ReplaceAll(expected, "@", "File: " + path);
        EXPECT_EQ(warnings, expected) << c.text;
        EXPECT_EQ(processor.Joined(), c.calls) << c.text;
        EXPECT_EQ(parser.requests_done, c.requests_done) << c.text;
    }
}

// A failing request reaches neither the processor nor the hook; what came
// before it stays with the processor.
TEST(RibParserTest, FailureKeepsEarlierRequests) {
    TemporaryDirectory directory;
    LoggingProcessor processor;
    // IfBegin raises before its request finishes, so it reaches neither the processor nor the
    // hook. WorldEnd after it is never read, which leaves the count at 2.
    CountingParser parser(directory.Write("stop.rib", "WorldBegin Color 1 1 1 IfBegin \"a\" WorldEnd"), &processor);
    EXPECT_THROW(parser.Parse(), SyntaxException);
    EXPECT_EQ(processor.Joined(), "WorldBegin(); Color(1, 1, 1)");
    EXPECT_EQ(parser.requests_done, 2);
}

// While a parser is attached, the processor's tokeniser is the parser's, and processor errors come
// out as SyntaxException with a location. Before attaching and after the parser is destroyed at
// the end of its block, GetTokeniser is null and errors are plain Exceptions with the bare
// message.
TEST(RibParserTest, ProcessorErrorsAreLocatedWhileAParserIsAttached) {
    TemporaryDirectory directory;
    String path = directory.Write("stack.rib", "WorldBegin\nAttributeEnd\n");
    RibProcessor processor;
    try {
        processor.Error("early");
        FAIL();
    } catch (const SyntaxException&) {
        FAIL() << "no parser is attached yet";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Messages(), std::vector<String>{"early"});
    }
    {
        RibParser parser(path, &processor);
        EXPECT_EQ(processor.GetTokeniser(), &parser.Tokens());
        try {
            parser.Parse();
            FAIL();
        } catch (const SyntaxException& e) {
            EXPECT_STREQ(e.what(), ("AttributeEnd found with empty attribute stack (File: " + path + " : 2,0)").c_str());
        }
    }
    EXPECT_EQ(processor.GetTokeniser(), nullptr);
    try {
        processor.AttributeEnd();
        FAIL();
    } catch (const SyntaxException&) {
        FAIL() << "the parser is gone";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "AttributeEnd found with empty attribute stack");
    }
}

// Long number arrays of every shape, across many buffer refills, convert as
// their texts do one by one.
TEST(RibParserTest, LongNumberArraysConvertAsTheirTexts) {
    // Copies the counts, the indices, the first parameter's values and the second parameter's
    // name. The copies stay usable after Parse, when the parser's arrays may be reused.
    struct Arrays : RibSimpleProcessor {
        RibInts counts, indices;
        RibFloats points;
        String text;
        void PointsPolygons(const RibInts& n, const RibInts& v, const RibGeometryParameterList& p) override {
            counts = n;
            indices = v;
            points = p[0]->values;
            text = p[1]->name;
        }
    } arrays;
    const char* shapes[] = {"7",  "-12.5", "+3.", ".25", "6e2", "-1.5E-3", "0",  "99999999999",
                            "-0", "1.",    "123456789012345678901234", "0.1000000000000000055511151231257827"};
    const char* separators[] = {" ", "  \t", "\n", " \r\n", "# comment\n"};
    String numbers;
    std::vector<String> texts;
    for (int i = 0; i < 30000; ++i) {
        // Every fifth number has its index appended, so the forms vary. For example, i = 5 gives
        // "-12.5" + "5" = "-12.55", and i = 10 adds "10" to the long digit string.
        texts.push_back(String(shapes[i % 12]) + (i % 5 == 0 ? String(i) : String()));
        // The separator changes every twelve numbers and cycles through five kinds, including CRLF
        // and a comment line. Thirty thousand numbers in three arrays span many buffer refills.
        numbers += texts.back() + separators[(i / 12) % 5];
    }
    TemporaryDirectory directory;
    RibParser parser(directory.Write("arrays.rib", "PointsPolygons [" + numbers + "] [" + numbers + "] \"P\" [" +
                                                       numbers + "] \"Q\" [1 \"x\"]"),
                     &arrays);
    parser.Parse();
    ASSERT_EQ(arrays.points.size(), texts.size());
    ASSERT_EQ(arrays.counts.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Each value read from the long arrays must equal its text converted alone. Indices go
        // through RibTextToInt, which stops at the first non-digit: "-12.55" gives -12.
        ASSERT_EQ(arrays.points[i], RibTextToFloat(texts[i])) << texts[i];
        ASSERT_EQ(arrays.indices[i], RibTextToInt(texts[i])) << texts[i];
    }
    // The name "Q" read after the three long arrays shows the parser stayed in step through them.
    // The string inside Q's array is dropped.
    EXPECT_EQ(arrays.text, "Q");
}

// Every number form, in long arrays across buffer refills and as single
// values, reads as from_chars converts it (in double precision, then
// narrowed): signs, leading and trailing points, exponents, 19 and more
// digits, halfway cases, values beyond the float range, denormals.
TEST(RibParserTest, NumberFormsConvertAsFromChars) {
    // Records every Translate argument and the tokeniser's line at each call, so both values and
    // line counting can be checked after parsing.
    struct Values : RibSimpleProcessor {
        RibFloats points, translations;
        std::vector<int> lines;
        void Translate(float x, float y, float z) override {
            translations.insert(translations.end(), {x, y, z});
            lines.push_back(GetTokeniser()->Line());
        }
        void PointsPolygons(const RibInts&, const RibInts&, const RibGeometryParameterList& p) override {
            points = p[0]->values;
        }
    } values;
    const char* forms[] = {"0",          "-7",        "+7",        "42.",         "-1.",
                           ".5",         "-.5",       "+.25",      "-0",          "0.000001",
                           "-0.123456",  "999999999999999",        "1234567.8901234",
                           "1234567890123456789",     "12345678901234567890",     "-12345678901234567890.5",
                           "1e5",        "-.5e-3",    "6E2",       "+1.5E+3",     "1.",
                           "3.4028234663852886e38",   "3.5e38",    "-1e39",       "1e-39",
                           "1.4e-45",    "7.1e-46",   "1e-46",     "0.000000000000000000000000000000000000000000001",
                           "1.17549435e-38",          "9007199254740993",         "0.1000000000000000055511151231257827",
                           "1.00000005960464477539062500",         "16777217",  "-0.000000000000000000001"};
    const int count = sizeof forms / sizeof forms[0];
    const char* separators[] = {" ", "\t ", "\n", "  ", " \r\n"};
    std::vector<float> expected;
    for (const char* form : forms) {
        // The expected float is the correctly rounded double from from_chars, narrowed to float,
        // as the test's header comment states.
        const char* begin = form + (form[0] == '+');  // from_chars takes no plus sign
        double value = 0;
        ASSERT_EQ(std::from_chars(begin, form + std::strlen(form), value).ec, std::errc()) << form;
        expected.push_back(static_cast<float>(value));
    }
    String text = "PointsPolygons [1] [0] \"P\" [";
    const int repeats = 2000;
    // The separator kind changes every full pass through the forms, so each form meets each
    // separator in turn.
    for (int i = 0; i < repeats * count; ++i) text += String(forms[i % count]) + separators[(i / count) % 5];
    text += "]\n";
    // Counts every newline up to and including the one after "]". Lines number from 1, so the
    // first Translate is on line array_lines + 1, and form i's is on line array_lines + 1 + i.
    const int array_lines = int(std::count(text.begin(), text.end(), '\n'));
    for (const char* form : forms) text += "Translate " + String(form) + " " + form + " " + form + "\n";
    TemporaryDirectory directory;
    RibParser parser(directory.Write("forms.rib", text), &values);
    parser.Parse();
    ASSERT_EQ(values.points.size(), std::size_t(repeats * count));
    ASSERT_EQ(values.translations.size(), std::size_t(3 * count));
    for (std::size_t i = 0; i < values.points.size(); ++i) {
        const float wanted = expected[i % count];
        ASSERT_EQ(values.points[i], wanted) << forms[i % count] << " at " << i;
        // Equal compares -0 and 0 as the same, so the sign bit is checked separately to keep "-0"
        // and tiny negative underflows negative.
        ASSERT_EQ(std::signbit(values.points[i]), std::signbit(wanted)) << forms[i % count];
    }
    for (std::size_t i = 0; i < values.translations.size(); ++i) {
        EXPECT_EQ(values.translations[i], expected[i / 3]) << forms[i / 3];
        EXPECT_EQ(std::signbit(values.translations[i]), std::signbit(expected[i / 3])) << forms[i / 3];
    }
    // Lines are counted through the arrays as through everything else.
    for (int i = 0; i < count; ++i) EXPECT_EQ(values.lines[std::size_t(i)], array_lines + 1 + i) << forms[i];
}

// A string and a comment of megabytes each go through the reader whole.
TEST(RibParserTest, MegabyteStringAndCommentAreRead) {
    // 8 << 20 is 8388608 characters, for both the string and the comment. Reading them whole must
    // leave "Matte 1" on the next line still parsed.
    const String name(8 << 20, 'n');
    TemporaryDirectory directory;
    LoggingProcessor processor;
    RibParser parser(directory.Write("big.rib", "Surface \"" + name + "\" # " + String(8 << 20, 'c') + "\nMatte 1"),
                     &processor);
    parser.Parse();
    ASSERT_EQ(processor.calls.size(), 2u);
    // EXPECT_TRUE reports a failure without printing the two 8 MiB strings.
    EXPECT_TRUE(processor.calls[0] == "Surface('" + name + "', {})");
    EXPECT_EQ(processor.calls[1], "Matte(true)");
}

TEST(RibParserTest, MissingFileRaises) {
    RibSimpleProcessor processor;
    // A path that cannot be opened raises from the constructor. The processor is not left attached
    // to a tokeniser.
    EXPECT_THROW(RibParser("/nonexistent/scene.rib", &processor), Exception);
    EXPECT_EQ(processor.GetTokeniser(), nullptr);
}

// A processor that overrides nothing takes every request of a scene.
TEST(RibParserTest, SimpleProcessorAcceptsAWholeScene) {
    // Each request appears once or more, with options before FrameBegin, then world, attribute,
    // transform and motion blocks, and geometry. "##RenderMan RIB" is a comment and "version 3.03"
    // is accepted.
    const char* scene =
        "##RenderMan RIB\nversion 3.03\nDeclare \"Kd\" \"uniform float\"\nOption \"searchpath\" \"shader\" "
        "[\"plain\"]\nFormat 320 240 1\nScreenWindow -1 1 -1 1\nCropWindow [0 1 0 1]\nProjection \"perspective\" "
        "\"fov\" 45\nClipping 0.1 1000\nClippingPlane 0 0 0 0 0 1\nDepthOfField 2.8 0.05 10\nShutter 0 1\n"
        "PixelVariance 0.01\nPixelSamples 4 4\nPixelFilter \"box\" 1 1\nExposure 1 2.2\nImager \"null\"\n"
        "Quantize \"z\" 0 0 0 0\nDisplay \"out.tif\" \"file\" \"rgb\"\nHider \"hidden\" \"jitter\" 1\n"
        "RelativeDetail 1\nFrameBegin 1\nTranslate 0 0 5\nRotate 45 0 1 0\nScale 1 1 -1\nConcatTransform "
        "[1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1]\nPerspective 40\nWorldBegin\nIdentity\nCoordinateSystem \"c\"\n"
        "ScopedCoordinateSystem \"d\"\nCoordSysTransform \"c\"\nTransformBegin\nSkew 45 0 1 0 1 0 0\n"
        "TransformEnd\nLightSource \"ambientlight\" 1\nAreaLightSource \"area\" 2\nIlluminate 1 1\n"
        "AttributeBegin\nAttribute \"identifier\" \"name\" \"ball\"\nColor 1 0 0\nOpacity [1 1 1]\n"
        "TextureCoordinates 0 0 1 0 0 1 1 1\nSurface \"plastic\" \"Kd\" 0.5\nDisplacement \"d\"\n"
        "Atmosphere \"fog\"\nInterior \"i\"\nExterior \"e\"\nShadingRate 1\nShadingInterpolation \"smooth\"\n"
        "Matte 0\nBound -1 1 -1 1 -1 1\nGeometricApproximation \"flatness\" 0.5\nDetail [-1 1 -1 1 -1 1]\n"
        "DetailRange 0 0 10 20\nOrientation \"rh\"\nReverseOrientation\nSides 1\nMotionBegin [0 1]\n"
        "Translate 0 0 0\nTranslate 0 0 1\nMotionEnd\nSphere 1 -1 1 360\nTransform [1 0 0 0 0 1 0 0 0 0 1 0 0 "
        "0 0 1]\nPolygon \"P\" [0 0 0 1 0 0 1 1 0]\nGeneralPolygon [3] \"P\" [0 0 0 1 0 0 1 1 0]\n"
        "PointsPolygons [3] [0 1 2] \"P\" [0 0 0 1 0 0 1 1 0]\nPointsGeneralPolygons [1] [3] [0 1 2] \"P\" "
        "[0 0 0 1 0 0 1 1 0]\nSubdivisionMesh \"catmull-clark\" [3] [0 1 2] \"P\" [0 0 0 1 0 0 1 1 0]\n"
        "Patch \"bilinear\" \"P\" [0 0 0 1 0 0 0 1 0 1 1 0]\nGeometry \"ray_server\"\nProcedural \"RunProgram\" "
        "[\"a\" \"b\"] [-1 1 -1 1 -1 1]\nReadArchive \"x.rib\"\nArchiveBegin \"a\"\nArchiveEnd\nAttributeEnd\n"
        "WorldEnd\nFrameEnd\n";
    TemporaryDirectory directory;
    String path = directory.Write("scene.rib", scene);
    RibSimpleProcessor simple;
    CountingParser simple_parser(path, &simple);
    ::testing::internal::CaptureStderr();
    simple_parser.Parse();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // The simple processor prints no warnings, and the hook runs once per request: 77 times.
    EXPECT_EQ(simple_parser.requests_done, 77);
    // The graphics state takes it too, ending with its stacks balanced.
    RibProcessor state;
    RibParser(path, &state).Parse();
    EXPECT_EQ(state.CurrentAttributes().surface.name, "plastic");
    // The option is stored under its class and parameter name joined by a colon,
    // "searchpath:shader", with the declaration "shader" as the parameter name.
    EXPECT_EQ(state.CurrentOptions().Get("searchpath:shader", ""), "plain");
}

// A derived parser that records tokens sees each request's tokens in its hook.
TEST(RibParserTest, RecordedTokensPerRequest) {
    // The hook joins the tokens recorded since the previous request, then clears the record. Each
    // entry therefore holds exactly one request, with brackets as tokens of their own.
    class RecordingParser : public RibParser {
    public:
        using RibParser::RibParser;
        std::vector<String> requests;
        void RequestDone() override {
            String text;
            for (const Tokeniser::Token& token : Tokens().RecordedTokens()) text += (text.empty() ? "" : " ") + token.text;
            requests.push_back(text);
            Tokens().RecordedTokens().clear();
        }
    };
    TemporaryDirectory directory;
    LoggingProcessor processor;
    RecordingParser parser(directory.Write("rec.rib", "Surface \"s\" \"Kd\" [1]\nWorldBegin Color [1 0 0]"),
                           &processor);
    // Recording must be switched on before Parse, or RecordedTokens stays empty.
    parser.Tokens().SetRecording(true);
    parser.Parse();
    EXPECT_EQ(parser.requests, (std::vector<String>{"Surface \"s\" \"Kd\" [ 1 ]", "WorldBegin", "Color [ 1 0 0 ]"}));
}

// Copying hands every request's tokens to the sink as recording does, each
// followed by a blank, through the scanner's shortcuts too: long number
// arrays across buffer refills, keywords that end parameter lists and are
// handed back, unknown requests, line markers and comments.
TEST(RibParserTest, CopiedTokensAreTheRecordedOnes) {
    // Builds one line per request from the recorded tokens, each followed by a blank, in the same
    // form the copying parser produces.
    class RecordingParser : public RibParser {
    public:
        using RibParser::RibParser;
        String text;
        void RequestDone() override {
            for (const Tokeniser::Token& token : Tokens().RecordedTokens()) text += token.text + " ";
            text += "\n";
            Tokens().RecordedTokens().clear();
        }
    };
    class CopyingParser : public RibParser {
    public:
        // CopyTokens set in the constructor sends every token that is read into text, before any
        // request is parsed.
        CopyingParser(const String& path, RibSimpleProcessor* processor) : RibParser(path, processor) {
            CopyTokens(&text);
        }
        String text;
        std::size_t request = 0;
        std::vector<String> handles;  // of the LightSource requests
        void RequestDone() override {
            // request marks where the current request's copy starts in text, and 12 is the length
            // of "LightSource ". HandleText is the handle's token text: quoted for a string, bare
            // for a number.
            if (text.compare(request, 12, "LightSource ") == 0) handles.push_back(HandleText());
            text += "\n";
            request = text.size();
        }
    };

    TemporaryDirectory directory;
    const String simple = directory.Write("simple.rib", "Surface \"s\" \"Kd\" [1]\nWorldBegin Color [1 0 0]");
    RibProcessor state;
    CopyingParser copying(simple, &state);
    copying.Parse();
    // Every request's tokens appear in order, each followed by a blank, with one line per request.
    // The brackets are separate tokens.
    EXPECT_EQ(copying.text, "Surface \"s\" \"Kd\" [ 1 ] \nWorldBegin \nColor [ 1 0 0 ] \n");

    const char* shapes[] = {"7",  "-12.5", "+3.", ".25", "6e2", "-1.5E-3", "0",  "99999999999",
                            "-0", "1.",    "123456789012345678901234", "0.1000000000000000055511151231257827"};
    const char* separators[] = {" ", "  \t", "\n", " \r\n", "# comment\n"};
    String numbers;
    for (int i = 0; i < 30000; ++i)
        numbers += String(shapes[i % 12]) + (i % 5 == 0 ? String(i) : String()) + separators[(i / 12) % 5];
    // The text mixes a stray number, an unknown request, a line marker, quoted names with blanks,
    // three long arrays across refills, and a keyword that ends a parameter list. It also has a
    // string in a list of literals, a bracket matrix across lines, and a final comment.
    const String text =
        "##RenderMan RIB\n1 WorldBegin\nBasis \"bezier\" 3 [1 2]\n# 5 \"inner.rib\"\n\n"
        "LightSource \"spot\" \"key light\" \"float intensity\" [2]\tLightSource \"spot\" 7\n"
        "Surface \"a b\" \"Kd\" 0.5 \"name\" [\"x y\" \"z\"] Sphere 1 -1 1 360\n"
        "PointsPolygons [" + numbers + "] [" + numbers + "] \"P\" [" + numbers + "] \"Q\" [1 \"x\"]\n"
        "SubdivisionMesh \"catmull-clark\" [4] [0 1 2 3] [\"crease\"] [2 1] [0 1] [1.5]\n"
        "    \"P\" [0 0 0 1 0 0 1 1 0 0 1 0]\n"
        "SubdivisionMesh \"catmull-clark\" [3] [0 1 2] \"P\" [0 0 0 1 0 0 1 1 0]\n"
        "Procedural \"p\" [\"a\" 1 \"b\"] [0 1 0 1 0 1]\n"
        "Transform [1 0 0 0 0 1 0 0\n0 0 1 0 0 0 0 1]\nWorldBegin [ 1 ] WorldEnd # the end";
    const String path = directory.Write("copy.rib", text);
    ::testing::internal::CaptureStderr();
    RibProcessor recorded_state, copied_state;
    RecordingParser recording(path, &recorded_state);
    recording.Tokens().SetRecording(true);
    CopyingParser copied(path, &copied_state);
    // Any exception from either parse is swallowed. Only the text gathered up to that point is
    // compared, and stderr is captured to keep the warnings out of the test output.
    try {
        recording.Parse();
    } catch (const Exception&) {
    }
    try {
        copied.Parse();
    } catch (const Exception&) {
    }
    ::testing::internal::GetCapturedStderr();
    const String end = "WorldBegin \n[ 1 ] \nWorldEnd \n";
    // The three long arrays make the recorded text more than twice the numbers text, and the final
    // requests WorldBegin, "[ 1 ]" and WorldEnd are its last lines. Together these show that
    // recording got through all of the text.
    ASSERT_GT(recording.text.size(), 2 * numbers.size());
    ASSERT_EQ(recording.text.substr(recording.text.size() - end.size()), end);
    EXPECT_EQ(copied.text, recording.text);
    // One handle was quoted with a blank inside and one was a bare number. Both keep their token
    // text.
    EXPECT_EQ(copied.handles, (std::vector<String>{"\"key light\"", "7"}));
}

}  // namespace
}  // namespace Nelo
