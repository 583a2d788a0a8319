/*
 * Tests GlMaterial: the default material and the named presets, how each is sent to GL and read
 * back with glGetMaterialfv, and how bad names and indices are reported. A material built with
 * index -1 is looked up by name. One built with any other index takes that row and ignores the
 * name, and indices outside the table raise. GlFrontMaterial reads the front-face state after
 * Apply on both faces, so the tests see what GL stored rather than what was passed.
 */
#include "gl/material.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/tests/scratch_directory.h"
#include "gl/tests/support/gl_draw_calls.h"
#include "gl/tests/support/gl_fixture.h"

namespace Nelo {
namespace {
namespace material_test {

using namespace testing;

using Rgba = std::array<float, 4>;

// Copies a four-float colour into an array, so that EXPECT_EQ compares colours element by element.
Rgba Of(const float (&colour)[4]) { return {colour[0], colour[1], colour[2], colour[3]}; }

// The material GL holds for the front faces.
struct GlFrontMaterial {
    Rgba ambient, diffuse, specular, emission;
    float shininess;
    // Reads every front-face property at construction, so an object taken after Apply holds what
    // GL kept.
    GlFrontMaterial() {
        glGetMaterialfv(GL_FRONT, GL_AMBIENT, ambient.data());
        glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse.data());
        glGetMaterialfv(GL_FRONT, GL_SPECULAR, specular.data());
        glGetMaterialfv(GL_FRONT, GL_EMISSION, emission.data());
        glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    }
};

// Returns the message that testing::MessageOf reports for constructing the material, such as the
// text of a failed lookup or assert.
std::string MessageOf(const String& name, int index) {
    return testing::MessageOf([&] { GlMaterial material(name, index); });
}

class MaterialTest : public GlFixture {};

TEST_F(MaterialTest, TheDefaultMaterialAppliesItsColoursThenItsShininess) {
    const GlMaterial material;
    GlJournal journal;
    // Apply sends the four colours in the order ambient, diffuse, specular, emission, then the
    // shininess of 40 through glMaterialf.
    material.Apply(GL_FRONT_AND_BACK);
    const double face = GL_FRONT_AND_BACK;
    ExpectCalls(DrawCalls(journal), {{"glMaterialfv", {face, GL_AMBIENT, 0.2, 0.2, 0.2, 1}},
                                     {"glMaterialfv", {face, GL_DIFFUSE, 0.8, 0.8, 0.8, 1}},
                                     {"glMaterialfv", {face, GL_SPECULAR, 1, 1, 1, 1}},
                                     {"glMaterialfv", {face, GL_EMISSION, 0, 0, 0, 1}},
                                     {"glMaterialf", {face, GL_SHININESS, 40}}});
    const GlFrontMaterial read;
    EXPECT_EQ(read.ambient, (Rgba{0.2f, 0.2f, 0.2f, 1}));
    EXPECT_EQ(read.diffuse, (Rgba{0.8f, 0.8f, 0.8f, 1}));
    EXPECT_EQ(read.specular, (Rgba{1, 1, 1, 1}));
    EXPECT_EQ(read.emission, (Rgba{0, 0, 0, 1}));
    EXPECT_EQ(read.shininess, 40);
}

TEST_F(MaterialTest, PresetsReadBackWithAlphaOneAndEmissionAlphaZero) {
    const struct {
        const char* name;
        int index;
        Rgba ambient;
        float shininess;
    } cases[] = {
        {"emerald", 1, {0.0215f, 0.1745f, 0.0215f, 1}, 76.8f},
        {"gold", 11, {0.2472f, 0.1995f, 0.0745f, 1}, 51.2f},
        {"black rubber", 24, {0.02f, 0.02f, 0.02f, 1}, 10},
        {"white", 0, {0.2f, 0.2f, 0.2f, 1}, 38.4f},
        {"yellow rubber", 29, {0.05f, 0.05f, 0, 1}, 10},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(MaterialPresetIndex(test.name), test.index);
        EXPECT_TRUE(MaterialPresetExists(test.name));
        // Index -1 means the name is looked up. The readback shows every preset's colours with
        // alpha 1, except emission, whose alpha comes back 0.
        const GlMaterial by_name(test.name, -1);
        by_name.Apply(GL_FRONT_AND_BACK);
        const GlFrontMaterial read;
        EXPECT_EQ(read.ambient, test.ambient);
        EXPECT_EQ(read.emission, (Rgba{0, 0, 0, 0}));
        EXPECT_EQ(read.diffuse[3], 1);
        EXPECT_EQ(read.specular[3], 1);
        EXPECT_EQ(read.shininess, test.shininess);
        // By index, whatever the name.
        const GlMaterial by_index("anything", test.index);
        // Choosing by name and choosing by index must give the same row, field by field.
        EXPECT_EQ(Of(by_index.ambient), Of(by_name.ambient));
        EXPECT_EQ(Of(by_index.diffuse), Of(by_name.diffuse));
        EXPECT_EQ(Of(by_index.specular), Of(by_name.specular));
        EXPECT_EQ(Of(by_index.emission), Of(by_name.emission));
        EXPECT_EQ(by_index.shininess, by_name.shininess);
    }
    const GlMaterial emerald("emerald", -1);
    EXPECT_EQ(Of(emerald.diffuse), (Rgba{0.0756f, 0.6142f, 0.0756f, 1}));
    EXPECT_EQ(Of(emerald.specular), (Rgba{0.633f, 0.7278f, 0.633f, 1}));
}

TEST_F(MaterialTest, NamesCompareExactly) {
    // Differences of case, leading, trailing or doubled blanks, the empty string and printf
    // directives all miss. The error text quotes the name as given.
    for (const char* name : {"Gold", "gold ", " gold", "", "GOLD", "polished  gold", "%s%n"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(MaterialPresetIndex(name), -1);
        EXPECT_FALSE(MaterialPresetExists(name));
        EXPECT_EQ(MessageOf(name, -1), std::string("No such material preset (") + name + ")");
    }
}

TEST_F(MaterialTest, AnIndexOutsideTheTableRaises) {
    // Index 29 is valid and 30 raises, so the table has 30 rows. Index -1 is kept for lookup by
    // name, so -2 is the first negative index that raises; the name plays no part.
    for (int index : {30, -2, 1000})
        EXPECT_EQ(MessageOf("gold", index), "Assert failed: index>=0 && index<MATERIAL_PRESET_COUNT") << index;
}

TEST_F(MaterialTest, TheNamesComeInByteOrderAndEachFindsItsOwnRow) {
    const Strings names = MaterialPresetNames();
    ASSERT_EQ(names.Number(), std::size_t(MATERIAL_PRESET_COUNT));
    // The list is sorted and does not follow the table: white is row 0 but is not first here.
    EXPECT_EQ(*names[0], "black plastic");
    EXPECT_EQ(*names[1], "black rubber");
    EXPECT_EQ(*names[2], "brass");
    EXPECT_EQ(*names.Last(), "yellow rubber");
    std::vector<int> rows;
    for (std::size_t i = 0; i < names.Number(); ++i) {
        if (i > 0) {
            // The names strictly increase, so no name appears twice.
            EXPECT_LT(*names[i - 1], *names[i]);
        }
        const int row = MaterialPresetIndex(*names[i]);
        ASSERT_GE(row, 0) << *names[i];
        rows.push_back(row);
    }
    // Once sorted, the rows must be exactly 0 to MATERIAL_PRESET_COUNT - 1, so every row is
    // reached by one name and none is missed.
    std::sort(rows.begin(), rows.end());
    for (int i = 0; i < MATERIAL_PRESET_COUNT; ++i) EXPECT_EQ(rows[std::size_t(i)], i);
}

}  // namespace material_test
}  // namespace
}  // namespace Nelo
