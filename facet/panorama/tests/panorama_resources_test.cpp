// The saved view of the panorama views and the visible canvas area kept
// under a key prefix.

#include <gtest/gtest.h>

#include "base/resources.h"
#include "core/errors.h"
#include "facet/panorama/panorama_resources.h"
#include "facet/panorama/tests/support/recording_panorama.h"

namespace Nelo {
namespace {
namespace panorama_resources_test {

using namespace Facet;
using View = PanoramaBase::View;

// Writes the default view first, then one with fractional values. Each float is written with up to
// nine significant digits, which is why 0.1f appears as 0.100000001 and 1/3 as 0.333333343. With
// nine digits every float reads back to the same bits, so the round trip compares exactly equal.
TEST(PanoramaResourcesTest, TheViewIsWrittenAsTextsWithNineDigits) {
    Resources resources;
    WriteViewResources(View(), resources);
    EXPECT_EQ(resources.Text("view.offset"), "0 0");
    EXPECT_EQ(resources.Text("view.scale"), "1 1");
    // The fields are in this order: offset, scale, rotate, tilt, field_of_view, height. The keys
    // checked below match that order.
    View v{{0.1f, -2.5f}, {1.0f / 3, 4}, 30, -45, 12, 0.25f};
    WriteViewResources(v, resources);
    EXPECT_EQ(resources.Text("view.offset"), "0.100000001 -2.5");
    EXPECT_EQ(resources.Text("view.scale"), "0.333333343 4");
    EXPECT_EQ(resources.Text("view.rotate"), "30");
    EXPECT_EQ(resources.Text("view.tilt"), "-45");
    EXPECT_EQ(resources.Text("view.field_of_view"), "12");
    EXPECT_EQ(resources.Text("view.height"), "0.25");
    View back;
    EXPECT_TRUE(ReadViewResources(back, resources));
    EXPECT_EQ(back, v);
}

// Each case starts from fresh resources and a default view, and sets only the listed keys. In
// these cases the returned flag is true exactly when view.offset or view.scale was present. Other
// keys change the view but leave the flag false.
TEST(PanoramaResourcesTest, PresentKeysAreReadStraightIntoTheView) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> entries;
        View expected;
        bool placed;
    };
    // A single value takes its leading number, so "12.5deg" gives 12.5. "junk" leaves the field at
    // 0. For offset or scale, a third number is ignored.
    const Case cases[] = {
        {"nothing present", {}, View(), false},
        {"three numbers: the first two", {{"view.offset", "1 2 3"}}, View{{1, 2}, {1, 1}}, true},
        {"blanks and tabs between", {{"view.scale", "  0.5\t\t2"}}, View{{0, 0}, {0.5f, 2}}, true},
        {"singles take the leading number", {{"view.rotate", "12.5deg"}, {"view.tilt", "junk"}},
         View{{0, 0}, {1, 1}, 12.5f, 0}, false},
        {"height and field of view", {{"view.height", "-1"}, {"view.field_of_view", "45"}},
         View{{0, 0}, {1, 1}, 0, 0, 45, -1}, false},
    };
    for (const Case& c : cases) {
        Resources resources;
        for (const auto& [key, text] : c.entries) resources.SetText(key, text);
        View v;
        EXPECT_EQ(ReadViewResources(v, resources), c.placed) << c.name;
        EXPECT_EQ(v, c.expected) << c.name;
    }
}

// Every one of these scale texts fails to give two numbers. The comma in "1,2" is not a blank, so
// the second number is not read there either.
TEST(PanoramaResourcesTest, AnOffsetOrScaleWithoutTwoNumbersIsAnAssertionFailure) {
    for (const char* text : {"5", "", "x 1", "1,2", "1 y"}) {
        Resources resources;
        resources.SetText("view.rotate", "7");
        resources.SetText("view.offset", "3 4");
        resources.SetText("view.scale", text);
        View v;
        try {
            ReadViewResources(v, resources);
            // This line is reached only if no exception was thrown.
            ADD_FAILURE() << text;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Assert failed: sscanf(value,\"%f %f\",&x,&y)==2") << text;
        }
        // The offset read before it keeps its new value; later keys are not read.
        EXPECT_EQ(v.offset, Vector2f(3, 4)) << text;
        // Rotate staying 0 shows that rotate is read after scale.
        EXPECT_EQ(v.rotate, 0) << text;
    }
}

// The window is 200 x 100, flipped, with offset (20, 80) and scale (2, 4). Across x: lx = (0 - 20)
// / 2 = -10 and hx = (200 - 20) / 2 = 90. With the flip: ly = (80 - 0) / 4 = 20 and hy = (80 -
// 100) / 4 = -5. So ly is above hy.
TEST(PanoramaResourcesTest, TheCornersAreTheCanvasUnderTheWindow) {
    testing::RecordingPanorama panorama(Vector2<int>(200, 100));
    panorama.SetFlipY(true);
    panorama.Store(View{{20, 80}, {2, 4}});
    Resources resources;
    WritePanoramaCorners(panorama, resources, "panorama");
    const std::pair<const char*, const char*> expected[] = {
        {"lx", "-10"}, {"ly", "20"}, {"hx", "90"}, {"hy", "-5"},
        {"sx", "2"}, {"sy", "4"}, {"ox", "20"}, {"oy", "80"}};
    Resources* nested = nullptr;
    ASSERT_TRUE(resources.GetResources("panorama", nested));
    // The eight values sit in a nested resource named by the prefix, in the order lx ly hx hy sx
    // sy ox oy. They can also be reached as text through the "panorama->" path.
    ASSERT_EQ(nested->Entries().Number(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(nested->Entries()[i]->key, expected[i].first);
        EXPECT_EQ(resources.Text(String("panorama->") + expected[i].first), expected[i].second);
    }
    // Present corners replace those now in view; the box is sorted.
    Resources partial;
    partial.SetFloat("panorama->lx", 50);
    partial.SetFloat("panorama->hy", 30);
    // lx 50 and hy 30 come from the resources. ly 20 and hx 90 come from the view now shown.
    EXPECT_EQ(ReadPanoramaBox(panorama, partial, "panorama"), Box2f(50, 20, 90, 30));
}

}  // namespace panorama_resources_test
}  // namespace
}  // namespace Nelo
