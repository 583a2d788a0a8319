// The picker, the state, picking the arrows, and the manipulators as Qt
// objects: their meta-objects and the connection their constructor makes.

#include <QtCore/QMetaMethod>
#include <gtest/gtest.h>

#include "core/errors.h"
#include "facet/camera/manipulator.h"
#include "facet/camera/tests/manipulators/manipulator_support.h"
#include "gl/matrix_builders.h"

namespace Nelo {
namespace {
namespace manipulator_picking_test {

using testing::ChangeJournal;
using testing::SceneCamera;
using testing::StateOf;
using V2 = Vector2<float>;
using V3 = Vector3<float>;

// The slot text every manipulator below is connected to the journal with, unless a case tries
// another one.
constexpr const char* SLOT = testing::CHANGE_MATRIX_SLOT;

// An offer is taken only when its window distance is strictly below the current limit, and taking
// it lowers the limit to that distance. So after (110, 50) at 10 pixels and then (100, 45) at 5,
// the result is best 2 with limit 5, while three offers all at 5 pixels keep the first. A NaN
// point's distance compares false, so it is refused and the limit stays 20.
TEST(PickerTest, TakesTheNearestCandidateStrictlyWithinTheLimit) {
    // Window = world here; the point is at (100, 50).
    struct Offer {
        V3 point;
        int candidate;
    };
    // found, best and limit are the picker's fields after every offer of the case; best stays 0
    // when nothing is taken.
    struct Case {
        const char* name;
        std::vector<Offer> offers;
        bool found;
        int best;
        float limit;
    };
    const Case cases[] = {
        {"nothing offered", {}, false, 0, 20},
        {"19.9 pixels away", {{{119.9f, 50, 0}, 1}}, true, 1, 19.9f},
        {"exactly 20 pixels away", {{{100, 70, 0}, 1}}, false, 0, 20},
        {"the nearer of two", {{{110, 50, 0}, 1}, {{100, 45, 0}, 2}}, true, 2, 5},
        {"the nearer comes first", {{{100, 45, 0}, 1}, {{110, 50, 0}, 2}}, true, 1, 5},
        {"of equal distances the first", {{{103, 54, 0}, 1}, {{96, 47, 0}, 2}, {{105, 50, 0}, 3}}, true, 1, 5},
        {"a point that does not project", {{{NAN, 50, 0}, 1}}, false, 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh picker per case is needed because each taken offer lowers the limit, which would
        // otherwise carry into the next case.
        Picker<int> picker(100, 50, IDENTITY_MATRIX, 20);
        for (const Offer& offer : c.offers) picker.Offer(offer.point, offer.candidate);
        EXPECT_EQ(picker.found, c.found);
        EXPECT_EQ(picker.best, c.best);
        EXPECT_FLOAT_EQ(picker.limit, c.limit);
    }
}

// The picker measures in pixels after its matrix: the world point's window image is moved 3 and 4
// pixels off, so the distance is the 3-4-5 triangle's 5, whatever the camera's scale.
TEST(PickerTest, MeasuresInWindowPixelsThroughItsMatrix) {
    const Camera camera = SceneCamera(400, 300, 30, TranslationMatrix(0, 0, -10));
    const V3 world(0.5f, -0.25f, 1);
    const V3 window = TransformPoint(world, camera.WorldToScreen());
    Picker<const char*> picker(window.x + 3, window.y + 4, camera.WorldToScreen(), 20);
    // Before any offer the best candidate is the value-initialised one, here a null text.
    EXPECT_EQ(picker.best, nullptr);
    EXPECT_NEAR(picker.Distance(world), 5, 1e-3);
    EXPECT_TRUE(picker.Offer(world, "it"));
    EXPECT_STREQ(picker.best, "it");
}

// A point behind the eye divides by a negative w and lands, mirrored, on the
// window, where nothing of it is drawn; the eye's own plane has no image.
TEST(PickerTest, PointsAtOrBehindTheEyeAreNeverTaken) {
    const Camera camera = SceneCamera(400, 300, 30, TranslationMatrix(0, 0, -10));
    const struct {
        const char* name;
        V3 world;
        bool taken;
    } rows[] = {
        {"in front", {0.5f, -0.25f, 1}, true},
        {"behind", {0.5f, -0.25f, 15}, false},
        {"far behind", {-2, 1, 1000}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const V3 window = TransformPoint(row.world, camera.WorldToScreen());
        // The image of a point behind the eye is still a finite pixel, so the refusal below comes
        // from depth and not from a NaN distance.
        ASSERT_TRUE(std::isfinite(window.x) && std::isfinite(window.y));
        // The press lies exactly on the point's own image, so the distance is zero and well inside
        // the limit; only the point's place relative to the eye can refuse it.
        Picker<int> picker(window.x, window.y, camera.WorldToScreen(), 20);
        EXPECT_EQ(picker.Offer(row.world, 1), row.taken);
        EXPECT_EQ(picker.found, row.taken);
    }
    // The camera's model moves the world by -10 in z, so z = 10 lies in the eye's own plane; a
    // limit of 1e30 leaves nothing else to refuse the point.
    Picker<int> picker(200, 150, camera.WorldToScreen(), 1e30f);
    EXPECT_FALSE(picker.Offer(V3(0, 0, 10), 1));
}

TEST(ManipulatorStateTest, StartsInTranslateModeAndTogglesAsTheModeKeyDoes) {
    ManipulatorState state;
    EXPECT_TRUE(state.mode);
    EXPECT_FALSE(state.previous_mode);
    EXPECT_EQ(state.camera.height, 100);
    const ManipulatorPicker picker(0, 0, IDENTITY_MATRIX, 20);
    // A ManipulatorPicker's best is a (manipulator, handle) pair, null and 0 until something is
    // taken; the pick tests compare hits against such pairs.
    EXPECT_EQ(picker.best, std::make_pair(static_cast<Manipulator*>(nullptr), 0));
    EXPECT_FALSE(picker.found);
}

// One manipulator at a known place in a known view, its arrow ends' images.
struct PickScene {
    Camera camera = SceneCamera(400, 300, 30, RotationYMatrix(-30) * RotationXMatrix(20) * TranslationMatrix(0, 0, -10));
    Matrix pivot = RotationZMatrix(30) * TranslationMatrix(0.5f, 0, 0);
    Matrix matrix = RotationXMatrix(50) * TranslationMatrix(0, 1, 0);
    ChangeJournal journal;
    // Declared after camera, pivot, matrix and journal, so all of them are already built when its
    // initialiser reads them; declared earlier, it would read members not yet initialised.
    MatrixManipulator manipulator{"", matrix, pivot, &journal, SLOT};

    // Arrows lie along the pivot's axes, whatever the matrix's own rotation.
    V2 End(int handle) const {
        // The matrix's translation is taken alone, so its 50-degree turn about X does not turn the
        // arrows. The chosen axis gets Size() added, and the point then goes through the pivot and
        // the camera to a window pixel.
        V3 end(matrix[3][0], matrix[3][1], matrix[3][2]);
        (handle == Manipulator::X_HANDLE ? end.x : handle == Manipulator::Y_HANDLE ? end.y : end.z) += manipulator.Size();
        const V3 w = TransformPoint(TransformPoint(end, pivot), camera.WorldToScreen());
        return V2(w.x, w.y);
    }
};

TEST(ManipulatorPickTest, OffersTheArrowEndsInTranslateModeOnly) {
    struct Case {
        const char* name;
        bool translate;
        int near_handle;  // the press lies near this arrow end
        V2 offset;
        bool found;
    };
    const Case cases[] = {
        {"on the X end", true, Manipulator::X_HANDLE, {0, 0}, true},
        {"beside the Y end", true, Manipulator::Y_HANDLE, {6, -8}, true},
        {"19.9 pixels from the Z end", true, Manipulator::Z_HANDLE, {0, -19.9f}, true},
        {"rotate mode, on the X end", false, Manipulator::X_HANDLE, {0, 0}, false},
    };
    // Each case builds its own scene so that the picker's shrinking limit and the manipulator's
    // state start fresh.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PickScene scene;
        const V2 end = scene.End(c.near_handle);
        ManipulatorPicker picker(end.x + c.offset.x, end.y + c.offset.y, scene.camera.WorldToScreen(), 20);
        scene.manipulator.Pick(StateOf(c.translate, scene.camera), picker);
        EXPECT_EQ(picker.found, c.found);
        if (c.found) {
            EXPECT_EQ(picker.best, std::make_pair(static_cast<Manipulator*>(&scene.manipulator), c.near_handle));
            // The limit ends at the chosen end's distance from the press, e.g. hypot(6, -8) = 10
            // for the Y case and 19.9 for the Z case.
            EXPECT_NEAR(picker.limit, std::hypot(c.offset.x, c.offset.y), 1e-3);
        }
    }
}

TEST(ManipulatorPickTest, TheNearestArrowOfSeveralManipulatorsWins) {
    PickScene first, second;
    const ManipulatorState state = StateOf(true, first.camera);
    // Two manipulators in the same place: the first offered keeps its handles.
    const V2 end = first.End(Manipulator::Y_HANDLE);
    // The press is 2 pixels right of the shared Y end. The second manipulator's Y end is just as
    // far, not strictly nearer, so it cannot replace the first.
    ManipulatorPicker picker(end.x + 2, end.y, first.camera.WorldToScreen(), 20);
    first.manipulator.Pick(state, picker);
    second.manipulator.Pick(state, picker);
    EXPECT_EQ(picker.best, std::make_pair(static_cast<Manipulator*>(&first.manipulator), Manipulator::Y_HANDLE));
    // The base manipulator offers nothing.
    Manipulator plain("plain");
    ManipulatorPicker empty(end.x, end.y, first.camera.WorldToScreen(), 20);
    plain.Pick(state, empty);
    EXPECT_FALSE(empty.found);
}

TEST(ManipulatorQtTest, MetaObjectsNameTheClassesAndTheOneSignal) {
    EXPECT_STREQ(Manipulator::staticMetaObject.className(), "Nelo::Manipulator");
    // Manipulator declares no signals or slots of its own, so its method count equals QObject's.
    // MatrixManipulator adds exactly one method, the Changed signal.
    EXPECT_EQ(Manipulator::staticMetaObject.methodCount(), QObject::staticMetaObject.methodCount());
    const QMetaObject& meta = MatrixManipulator::staticMetaObject;
    EXPECT_STREQ(meta.className(), "Nelo::MatrixManipulator");
    ASSERT_EQ(meta.methodCount() - meta.methodOffset(), 1);
    const QMetaMethod changed = meta.method(meta.methodOffset());
    EXPECT_EQ(changed.methodType(), QMetaMethod::Signal);
    EXPECT_EQ(changed.methodSignature(), "Changed(String,Matrix)");

    ChangeJournal journal;
    // The four-argument constructor gives an identity pivot. The name is kept apart from the Qt
    // object name, which stays empty.
    MatrixManipulator manipulator("light", IDENTITY_MATRIX, &journal, SLOT);
    EXPECT_EQ(manipulator.parent(), nullptr);
    EXPECT_TRUE(manipulator.objectName().isEmpty());
    EXPECT_EQ(manipulator.Name(), "light");
    EXPECT_EQ(manipulator.Pivot(), IDENTITY_MATRIX);
    EXPECT_EQ(manipulator.ActiveHandle(), Manipulator::NO_HANDLE);
    EXPECT_EQ(manipulator.Size(), 1);
}

TEST(ManipulatorQtTest, ARefusedConnectionRaisesNamingTheSignalAndTheSlot) {
    struct Case {
        const char* name;
        const char* slot;
        const char* message;  // empty when the connection is made
    };
    // The leading 1 is the code Qt's SLOT() macro puts before a slot signature. Qt accepts the
    // signature without blanks and a slot taking fewer arguments than the signal. A wrong name,
    // swapped arguments or a missing code make the constructor throw. The message repeats the slot
    // text as written after the code, or "(none)" for a null text.
    const Case cases[] = {
        {"the lights' slot", SLOT, ""},
        {"the slot without blanks", "1ChangeMatrix(const String&,const Matrix&)", ""},
        {"a slot that takes the name only", "1ChangeName(const String&)", ""},
        {"a misspelt slot", "1ChangeMatrx(const String &,const Matrix &)",
         "Could not connect the signal Changed(const String&,const Matrix&) to the slot ChangeMatrx(const String "
         "&,const Matrix &)"},
        {"arguments that do not match", "1ChangeMatrix(const Matrix &,const String &)",
         "Could not connect the signal Changed(const String&,const Matrix&) to the slot ChangeMatrix(const Matrix "
         "&,const String &)"},
        {"a slot text without its code", "ChangeMatrix(const String &,const Matrix &)",
         "Could not connect the signal Changed(const String&,const Matrix&) to the slot ChangeMatrix(const String "
         "&,const Matrix &)"},
        {"no slot text", nullptr,
         "Could not connect the signal Changed(const String&,const Matrix&) to the slot (none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChangeJournal journal;
        String message;
        try {
            // The manipulator is built only to see whether its constructor throws; message stays
            // empty when the connection is made.
            MatrixManipulator manipulator("", IDENTITY_MATRIX, &journal, c.slot);
        } catch (const Exception& e) {
            message = e.Message();
        }
        EXPECT_EQ(message, c.message);
    }
    // Without a receiver nothing could be told.
    try {
        // The five-argument constructor also takes the pivot; a null receiver makes it throw with
        // the usual slot text.
        MatrixManipulator manipulator("", IDENTITY_MATRIX, IDENTITY_MATRIX, nullptr, SLOT);
        ADD_FAILURE() << "no error without a receiver";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Could not connect the signal Changed(const String&,const Matrix&) to the slot "
                               "ChangeMatrix(const String &,const Matrix &)");
    }
}

}  // namespace manipulator_picking_test
}  // namespace
}  // namespace Nelo
