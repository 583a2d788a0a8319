#pragma once
// Looking into written movie files, and the independent reader and decoder
// ffprobe and ffmpeg (Debian package ffmpeg) for the tests that check our
// movies against them; when the programs are missing those tests fail on a
// CI machine (CI=true) and skip elsewhere.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/tests/outside_tools.h"

namespace Nelo::testing {

inline std::string FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline std::uint64_t BigEndianAt(const std::string& bytes, std::size_t position, int size) {
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes.at(position + static_cast<std::size_t>(i)));
    return value;
}

// One atom of a file: where it starts, its whole size and its header size.
struct AtomSpan {
    std::size_t start = 0;
    std::uint64_t size = 0;
    std::size_t header = 0;
    std::size_t Body() const { return start + header; }
};

// The first atom of each type along the path, each inside the one before;
// a span of size 0 when there is none.
inline AtomSpan FindAtomSpan(const std::string& bytes, const std::vector<std::string>& path) {
    std::size_t position = 0, end = bytes.size();
    AtomSpan found;
    for (const std::string& type : path) {
        found = AtomSpan();
        while (position + 8 <= end) {
            AtomSpan atom{position, BigEndianAt(bytes, position, 4), 8};
            if (atom.size == 1) {
                atom.size = BigEndianAt(bytes, position + 8, 8);
                atom.header = 16;
            }
            if (atom.size < atom.header) return AtomSpan();
            if (bytes.substr(position + 4, 4) == type) {
                found = atom;
                break;
            }
            position += atom.size;
        }
        if (found.size == 0) return found;
        position = found.Body();
        end = found.start + found.size;
    }
    return found;
}

// The entries of a chunk offset table ("stco" or "co64") of the first track.
inline std::vector<std::uint64_t> ChunkOffsets(const std::string& bytes) {
    const std::vector<std::string> table = {"moov", "trak", "mdia", "minf", "stbl"};
    std::vector<std::string> path = table;
    path.push_back("stco");
    AtomSpan atom = FindAtomSpan(bytes, path);
    int width = 4;
    if (atom.size == 0) {
        path.back() = "co64";
        atom = FindAtomSpan(bytes, path);
        width = 8;
    }
    std::vector<std::uint64_t> offsets;
    if (atom.size == 0) return offsets;
    const auto count = BigEndianAt(bytes, atom.Body() + 4, 4);
    for (std::uint64_t i = 0; i < count; ++i)
        offsets.push_back(BigEndianAt(bytes, atom.Body() + 8 + i * static_cast<std::uint64_t>(width), width));
    return offsets;
}

inline bool HasProgram(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Why the movies cannot be checked by ffprobe and ffmpeg, or empty when they can.
inline std::string MissingFfmpeg() {
    if (HasProgram("ffprobe") && HasProgram("ffmpeg")) return std::string();
    return "ffprobe and ffmpeg are missing: install ffmpeg (Debian package ffmpeg), the independent reader of "
           "the movies";
}

// A path as one word of a shell command.
inline std::string ShellWord(const std::string& text) {
    std::string word = "'";
    for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

// What the command prints on its standard output; status gets its exit status.
inline std::string CommandOutput(const std::string& command, int* status = nullptr) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    char block[65536];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, pipe)) > 0;) output.append(block, n);
    const int result = pclose(pipe);
    if (status) *status = result;
    return output;
}

// "key=value" lines as a map.
inline std::map<std::string, std::string> KeyValues(const std::string& text) {
    std::map<std::string, std::string> values;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
        start = end + 1;
    }
    return values;
}

// What ffprobe says of the movie's first video stream.
inline std::map<std::string, std::string> ProbedStream(const std::string& path) {
    return KeyValues(CommandOutput(
        "ffprobe -v error -select_streams v:0 -show_entries "
        "stream=codec_name,codec_tag_string,width,height,pix_fmt,r_frame_rate,time_base,duration,nb_frames "
        "-of default=noprint_wrappers=1 " +
        ShellWord(path)));
}

// Every frame ffmpeg decodes, as packed RGB rows, top row first; status
// gets ffmpeg's exit status.
inline std::string DecodedFrames(const std::string& path, int* status = nullptr) {
    return CommandOutput("ffmpeg -nostdin -v error -i " + ShellWord(path) + " -f rawvideo -pix_fmt rgb24 -", status);
}

}  // namespace Nelo::testing

// Without ffprobe and ffmpeg, fails the test on a CI machine and skips it
// elsewhere.
#define NELO_REQUIRE_FFMPEG()                                                   \
    if (const std::string nelo_missing = ::Nelo::testing::MissingFfmpeg();     \
        !nelo_missing.empty() && ::Nelo::testing::MissingToolsFail())          \
        FAIL() << nelo_missing;                                                 \
    else if (!nelo_missing.empty())                                             \
    GTEST_SKIP() << nelo_missing
