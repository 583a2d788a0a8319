/*
 * Tests how a Scene writes its objects' parameter values into a Resources tree keyed by object
 * name and merges them back, what a camera object starts with and how its field of view is
 * widened, and that parameter texts keep decimal points under a comma locale. Each test with the
 * SceneTest fixture gets HOME in a scratch directory, so edit rules come only from a rules file
 * the test writes. AddLamp builds the objects and Values renders the whole list as one string.
 */
#include "apps/lighting/scene/scene.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <fstream>
#include <sstream>

#include "apps/lighting/scene/camera_object.h"
#include "apps/lighting/scene/object.h"
#include "apps/lighting/scene/tests/rules_home.h"
#include "base/tests/resources_testing.h"
#include "core/errors.h"

namespace Nelo::Kestrel {
namespace scene_test {

using Nelo::testing::MessageOf;
using Nelo::testing::SameTree;

// Appends an object of that name with a float Kd and a color Cs.
Object* AddLamp(Scene& scene, const String& name, const String& kd) {
    auto object = new Object;
    scene.objects.Append(object);
    object->name = name;
    object->AddParameter("float", "Kd", kd, "");
    // A single number given for a colour is stored as three copies, as the expected "1 1 1" texts
    // show.
    object->AddParameter("color", "Cs", "1", "");
    return object;
}

// name=values of every object, in list order.
String Values(const Scene& scene) {
    String text;
    // Each object gives name{values} followed by a space, so every expected string ends with a
    // space.
    for (const Object* object : scene.objects) text += object->name + "{" + object->ToString() + "} ";
    return text;
}

using SceneTest = testing::RulesHomeTest;

TEST_F(SceneTest, StartsEmptyUnmirroredWithoutLights) {
    Scene scene;
    EXPECT_EQ(scene.objects.Number(), 0u);
    EXPECT_FALSE(scene.mirror);
    EXPECT_TRUE(scene.lights.empty());
    Resources out;
    scene.GetResources(out);
    EXPECT_TRUE(out.IsEmpty());
}

TEST_F(SceneTest, SavesOneEntryPerNameAndRestoresEveryObjectOfThatName) {
    Scene scene;
    AddLamp(scene, "untitled", "0.1");
    AddLamp(scene, "key", "0.5")->SetParameter("Cs", "0.25");
    AddLamp(scene, "untitled", "0.9");
    scene.objects.Append(nullptr);

    // Entries already in the tree (the window layout) stay.
    Resources saved("_ui={width=923}", true);
    // Two objects share "untitled", and the entry keeps the later one's Kd of 0.9; the null slot
    // in the list adds no entry.
    scene.GetResources(saved);
    EXPECT_TRUE(SameTree(saved, Resources("_ui={width=923},untitled={Kd=0.9,Cs=\"1 1 1\"},"
                                          "key={Kd=0.5,Cs=\"0.25 0.25 0.25\"}",
                                          true)));

    // Through a file, as the document keeps them.
    const std::string path = scratch_ / "scene.rib.res";
    saved.Save(path);
    Resources loaded;
    loaded.Load(path, false);
    Scene restored;
    AddLamp(restored, "untitled", "0.3");
    AddLamp(restored, "key", "0.3");
    AddLamp(restored, "untitled", "0.3");
    AddLamp(restored, "fill", "0.3");
    // Both "untitled" objects take the one entry, and "fill", which has no entry, keeps its 0.3.
    restored.SetResources(loaded);
    EXPECT_EQ(Values(restored), "untitled{Kd=0.9,Cs=\"1 1 1\"} key{Kd=0.5,Cs=\"0.25 0.25 0.25\"} "
                                "untitled{Kd=0.9,Cs=\"1 1 1\"} fill{Kd=0.3,Cs=\"1 1 1\"} ");
}

TEST_F(SceneTest, RestoringMergesByNameAndIgnoresUnknownNames) {
    const struct {
        const char* tree;
        const char* values;
    } cases[] = {
        {"", "a{Kd=0.1,Cs=\"1 1 1\"} b{Kd=0.2,Cs=\"1 1 1\"} c{Kd=0.3,Cs=\"1 1 1\"} "},
        {"a={Kd=0.7},c={Cs=\"0 0 1\"}", "a{Kd=0.7,Cs=\"1 1 1\"} b{Kd=0.2,Cs=\"1 1 1\"} c{Kd=0.3,Cs=\"0 0 1\"} "},
        {"z={Kd=0.7},A={Kd=0.7},b={}", "a{Kd=0.1,Cs=\"1 1 1\"} b{Kd=0.2,Cs=\"1 1 1\"} c{Kd=0.3,Cs=\"1 1 1\"} "},
        // Saved keys that the object does not declare are taken as they are.
        {"b={Ks=0.5,Kd=0.6}", "a{Kd=0.1,Cs=\"1 1 1\"} b{Kd=0.6,Cs=\"1 1 1\",Ks=0.5} c{Kd=0.3,Cs=\"1 1 1\"} "},
    };
    // Names match exactly ("A" does not reach "a"), unknown names and empty entries change
    // nothing, and an undeclared saved key is appended after the declared ones.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tree);
        Scene scene;
        AddLamp(scene, "a", "0.1");
        AddLamp(scene, "b", "0.2");
        AddLamp(scene, "c", "0.3");
        scene.SetResources(Resources(c.tree, true));
        EXPECT_EQ(Values(scene), c.values);
    }
}

TEST_F(SceneTest, AnEntryHoldingTextFailsBeforeAnyObjectChanges) {
    Scene scene;
    AddLamp(scene, "a", "0.1");
    AddLamp(scene, "b", "0.2");
    const String before = Values(scene);
    // "b=0.5" is a value where a subtree is expected. Object "a" keeps its 0.1, so the lookup
    // fails before any value is assigned.
    EXPECT_EQ(MessageOf([&] { scene.SetResources(Resources("a={Kd=0.7},b=0.5", true)); }),
              "Returning a NULL pointer");
    EXPECT_EQ(Values(scene), before);
}

TEST(CameraObjectTest, IsAnUntitledObjectWithoutParametersAtTheIdentity) {
    CameraObject camera;
    EXPECT_EQ(camera.name, "untitled");
    EXPECT_EQ(camera.matrix, IDENTITY_MATRIX);
    EXPECT_TRUE(camera.IsEmpty());
    EXPECT_TRUE(camera.EditDescriptions().IsEmpty());
    // The meta object reports the base Object class name, not a camera class.
    EXPECT_STREQ(camera.metaObject()->className(), "Nelo::Kestrel::Object");

    Scene scene;
    scene.objects.Append(new CameraObject);
    scene.objects.Append(new CameraObject);
    // Two cameras with the same name: Find returns one of them, and it is a CameraObject.
    EXPECT_FALSE(scene.Idle());
    EXPECT_NE(dynamic_cast<CameraObject*>(scene.Find("untitled")), nullptr);
}

// The horizontal field of view worked out another way: the half angle's
// tangent scaled by 4/3 is the ratio of 4 sin to 3 cos.
double IndependentFieldOfView(float fov) {
    // The angle is rounded through float as the code under test rounds it. Since tan(w/2) = 4/3
    // tan(a/2), the result is atan2(4 sin, 3 cos). For 90: atan2(4, 3) is 53.13 degrees, doubled
    // to 106.26.
    const double a = static_cast<float>(fov * M_PI / 180);
    return 2 * std::atan2(4 * std::sin(a / 2), 3 * std::cos(a / 2)) * 180 / M_PI;
}

TEST(CameraObjectTest, FieldOfViewWidensTheFovToFourThirds) {
    // 2 atan(4/3) by hand: 106.2602047 degrees.
    EXPECT_EQ(CameraFieldOfView(90), static_cast<float>(IndependentFieldOfView(90)));
    // Eight significant digits show float rounding: 106.2602047 becomes 106.26021.
    EXPECT_EQ(Format("%.8g", CameraFieldOfView(90)), "106.26021");
    EXPECT_NEAR(CameraFieldOfView(90), 2 * std::atan(4.0 / 3) * 180 / M_PI, 1e-5);
    for (float fov : {0.0f, 1.0f, 30.0f, 45.0f, 60.0f, 120.0f, 179.0f}) {
        SCOPED_TRACE(fov);
        EXPECT_FLOAT_EQ(CameraFieldOfView(fov), static_cast<float>(IndependentFieldOfView(fov)));
    }
}

// Parameter texts never take the process locale's decimal comma.
TEST_F(SceneTest, TextsKeepDecimalPointsUnderAnotherNumericLocale) {
    Nelo::testing::ScopedLocale locale(LC_NUMERIC, "de_DE.UTF-8");
    // The test is skipped rather than failed when the locale is missing.
    if (!locale.Active()) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    // The rules line gives float parameters named Kd the range text "0.5:1.5".
    WriteRules("float-Kd:range=0.5:1.5\n");
    Scene scene;
    Object* lamp = AddLamp(scene, "key", "0.25");
    lamp->SetParameter("Cs", "0.5");
    Resources* description = nullptr;
    ASSERT_TRUE(lamp->EditDescriptions().GetResources("Kd", description));
    EXPECT_EQ(description->Text("range"), "0.5:1.5");
    EXPECT_EQ(description->Text("default_value"), "0.25");

    Resources saved;
    scene.GetResources(saved);
    const std::string path = scratch_ / "scene.rib.res";
    saved.Save(path);
    std::stringstream file;
    file << std::ifstream(path).rdbuf();
    EXPECT_NE(file.str().find("0.25"), std::string::npos) << file.str();
    // "0," would mean the number was written with a decimal comma.
    EXPECT_EQ(file.str().find("0,"), std::string::npos) << file.str();

    Resources loaded;
    loaded.Load(path, false);
    Scene restored;
    AddLamp(restored, "key", "1");
    restored.SetResources(loaded);
    EXPECT_EQ(Values(restored), "key{Kd=0.25,Cs=\"0.5 0.5 0.5\"} ");
    float kd = 0;
    ASSERT_TRUE(restored.objects[0]->GetFloat("Kd", kd));
    // The read-back value must be exactly 0.25, not 0 from a comma parse stopping early.
    EXPECT_EQ(kd, 0.25f);
    EXPECT_EQ(CameraFieldOfView(90), static_cast<float>(IndependentFieldOfView(90)));
}

}  // namespace scene_test
}  // namespace Nelo::Kestrel
