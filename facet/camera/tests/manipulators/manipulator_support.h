#pragma once
// Shared pieces of the manipulator tests: a receiver that writes down every
// change, the numpy reference run as a child process, and the scenes.

#include <string>
#include <vector>

#include <QtCore/QObject>
#include <gtest/gtest.h>

#include "core/matrix.h"
#include "core/string.h"
#include "facet/camera/manipulator.h"
#include "gl/camera.h"

namespace Nelo::testing {

// The lights' slot text.
inline constexpr const char* CHANGE_MATRIX_SLOT = "1ChangeMatrix(const String &,const Matrix &)";

// Every Changed signal it received, in order.
class ChangeJournal : public QObject {
    Q_OBJECT

public:
    struct Change {
        String name;
        Matrix matrix;
    };
    std::vector<Change> changes;
    std::vector<String> names;

public Q_SLOTS:
    void ChangeMatrix(const String& name, const Matrix& matrix) { changes.push_back({name, matrix}); }
    void ChangeName(const String& name) { names.push_back(name); }
};

// The answer lines of the reference for the command lines (see
// manipulator_reference.py); a reference that fails fails the test.
std::vector<std::string> RunReference(const std::string& commands);
std::vector<double> Numbers(const std::string& line);

// Command lines of the reference.
std::string MatrixWords(const Matrix& m);
std::string CameraCommands(const Camera& camera);

// A camera of the size whose model is the matrix.
Camera SceneCamera(float width, float height, float field_of_view, const Matrix& model);

// The matrix is within the tolerance of the sixteen numbers, element by element
// (relative to elements beyond 1).
::testing::AssertionResult NearMatrix(const Matrix& actual, const std::vector<double>& expected, double tolerance);

// The translation of a matrix: a manipulator's position.
inline Vector3<float> TranslationOf(const Matrix& m) { return Vector3<float>(m[3][0], m[3][1], m[3][2]); }

// The state of the mode: translate (arrows) or rotate (rings).
ManipulatorState StateOf(bool translate, const Camera& camera);

}  // namespace Nelo::testing
