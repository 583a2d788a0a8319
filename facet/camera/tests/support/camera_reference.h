#pragma once
// Navigation scripts, read by the numpy reference (camera_reference.py) and
// by the tests' own drivers, and the state that the reference reports.

#include <stdio.h>
#include <stdlib.h>

#include <array>
#include <initializer_list>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "core/matrix.h"

namespace Nelo::testing {

// Qt 3 button states of a script, as an Alt drag has them.
inline constexpr unsigned ALT = 0x400, SHIFT = 0x100, CTRL = 0x200;
inline constexpr unsigned LEFT = 0x1, RIGHT = 0x2, MIDDLE = 0x4;

struct ReferenceState {
    bool valid = false;
    std::string error;  // what went wrong running the reference
    std::array<float, 16> view{};
    float fov = 0;
    std::array<float, 4> spin{};
    std::array<float, 3> translation{}, velocity{};

    Matrix ViewMatrix() const {
        Matrix m;
        for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = view[i];
        return m;
    }
};

// Press, moves and release of one button with Alt (and the extra modifiers),
// the positions time_step seconds apart from 0.
inline std::string DragScript(unsigned button, unsigned modifiers, std::initializer_list<std::pair<int, int>> points,
                              double time_step = 0.02) {
    const unsigned held = ALT | modifiers;
    std::string script;
    double time = 0;
    std::size_t i = 0;
    for (const auto& [x, y] : points) {
        const bool first = i == 0, last = i + 1 == points.size();
        const unsigned state = first ? held : held | button;
        const unsigned after = last && !first ? held : held | button;
        script += first ? "press " + std::to_string(button) + " " : std::string("drag ");
        script += std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(state) + " " +
                  std::to_string(after) + " " + std::to_string(time) + "\n";
        time += time_step;
        ++i;
    }
    return script;
}

// One line of a script, split into its name and numbers.
struct ScriptLine {
    std::string name;
    std::vector<double> numbers;
};

inline std::vector<ScriptLine> ParseScript(const std::string& script) {
    std::vector<ScriptLine> lines;
    std::istringstream in(script);
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream words(text);
        ScriptLine line;
        if (!(words >> line.name)) continue;
        for (double value; words >> value;) line.numbers.push_back(value);
        lines.push_back(line);
    }
    return lines;
}

// The script's end state from the reference, run by Debian's own python3,
// which has numpy.
inline ReferenceState RunReference(const std::string& script) {
    ReferenceState state;
    char input[] = "/tmp/nelo_camera_script_XXXXXX";
    const int fd = mkstemp(input);
    if (fd < 0) {
        state.error = "no temporary file";
        return state;
    }
    FILE* file = fdopen(fd, "w");
    fputs(script.c_str(), file);
    fclose(file);
    const std::string command = std::string("/usr/bin/python3 ") + NELO_CAMERA_REFERENCE + " < " + input + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    if (pipe) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
        const int status = pclose(pipe);
        if (status != 0) state.error = "reference failed: " + output;
    } else {
        state.error = "cannot run the reference";
    }
    remove(input);
    if (!state.error.empty()) return state;
    for (const ScriptLine& line : ParseScript(output)) {
        const auto copy = [&](auto& target) {
            for (std::size_t i = 0; i < target.size() && i < line.numbers.size(); ++i) target[i] = float(line.numbers[i]);
        };
        if (line.name == "view") copy(state.view);
        if (line.name == "fov" && !line.numbers.empty()) state.fov = float(line.numbers[0]);
        if (line.name == "spin") copy(state.spin);
        if (line.name == "translation") copy(state.translation);
        if (line.name == "velocity") copy(state.velocity);
    }
    state.valid = true;
    return state;
}

}  // namespace Nelo::testing
