/*
 * Helpers the manipulator tests share, for comparing against a Python reference script.
 * RunReference writes the command lines to a temporary file, runs the script with that file on
 * standard input, and returns its output lines. Numbers splits such a line into doubles, and
 * NearMatrix compares sixteen of them with a Matrix. MatrixWords and CameraCommands write a matrix
 * and a camera as command lines. SceneCamera and StateOf build the camera and mode state the
 * scenes use.
 */
#include "facet/camera/tests/manipulators/manipulator_support.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace Nelo::testing {

std::vector<std::string> RunReference(const std::string& commands) {
    static int run = 0;
    // The process id and a per-call counter give every call its own input file, both within this
    // run and between test processes running side by side.
    const std::string input =
        ::testing::TempDir() + "manipulator_reference_" + std::to_string(getpid()) + "_" + std::to_string(++run);
    {
        std::ofstream out(input);
        out << commands;
    }
    const std::string command = std::string("/usr/bin/python3 '") + NELO_MANIPULATOR_REFERENCE + "' < '" + input + "'";
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return lines;
    }
    std::string line;
    // Characters are collected until each newline, which closes one line; the newline itself is
    // not kept.
    for (int c; (c = std::fgetc(pipe)) != EOF;) {
        if (c != '\n') {
            line += char(c);
            continue;
        }
        lines.push_back(line);
        line.clear();
    }
    // pclose waits for the script and returns its exit status. The input file is removed only
    // after that, so the script has read all of it.
    const int status = pclose(pipe);
    std::remove(input.c_str());
    // A failed run fails the test, but whatever lines it printed are still returned.
    EXPECT_EQ(status, 0) << "the reference failed on:\n" << commands;
    return lines;
}

std::vector<double> Numbers(const std::string& line) {
    std::istringstream in(line);
    std::vector<double> numbers;
    // Reading stops at the first word that is not a number; the numbers before it are kept.
    for (double value; in >> value;) numbers.push_back(value);
    return numbers;
}

std::string MatrixWords(const Matrix& m) {
    std::ostringstream out;
    out.precision(9);
    // The sixteen elements are written row by row, as m[i / 4][i % 4]. Nine significant digits are
    // enough to give a float back exactly.
    for (int i = 0; i < 16; ++i) out << (i ? " " : "") << m[i / 4][i % 4];
    return out.str();
}

std::string CameraCommands(const Camera& c) {
    std::ostringstream out;
    out.precision(9);
    out << "camera " << c.width << ' ' << c.height << ' ' << c.field_of_view << ' ' << c.near << ' ' << c.far << ' '
        << c.aspect_ratio << ' ' << (c.fit_horizontal ? 1 : 0) << ' ' << c.lx << ' ' << c.ly << ' ' << c.hx << ' '
        << c.hy << "\nmodel " << MatrixWords(c.model) << '\n';
    return out.str();
}

Camera SceneCamera(float width, float height, float field_of_view, const Matrix& model) {
    Camera camera;
    camera.width = width;
    camera.height = height;
    camera.field_of_view = field_of_view;
    camera.model = model;
    return camera;
}

::testing::AssertionResult NearMatrix(const Matrix& actual, const std::vector<double>& expected, double tolerance) {
    if (expected.size() != 16)
        return ::testing::AssertionFailure() << "the reference gave " << expected.size() << " numbers, not 16";
    for (int i = 0; i < 16; ++i) {
        const double a = actual[i / 4][i % 4], e = expected[i];
        // The allowed error grows with elements beyond 1: with tolerance 1e-5 an expected 100
        // allows 1e-3. Written negated, the test also fails when either side is NaN.
        if (!(std::abs(a - e) <= tolerance * std::max(1.0, std::abs(e))))
            return ::testing::AssertionFailure() << "element " << i << " is " << a << ", the reference " << e
                                                 << "\n  actual:    " << MatrixWords(actual);
    }
    return ::testing::AssertionSuccess();
}

ManipulatorState StateOf(bool translate, const Camera& camera) {
    ManipulatorState state;
    state.mode = translate;
    // previous_mode is set to the opposite mode, so the state looks as if the mode key has just
    // been pressed.
    state.previous_mode = !translate;
    state.camera = camera;
    return state;
}

}  // namespace Nelo::testing
