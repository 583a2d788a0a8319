#pragma once
// Colour look-up curves for film scans: three curves that turn a normalised
// 10-bit log code into a normalised display value, built as the identity,
// from film log parameters or from a text file, and the code tables a film
// reader derives from them.

#include <array>

#include "base/resources.h"
#include "core/string.h"
#include "image/kernels/curve.h"

namespace Nelo {

// Display values 0 to 255 indexed by a 10-bit code.
using CodeTable = std::array<int, 1024>;

// Film log parameters; integers are codes on the 10-bit scale.
struct FilmParameters {
    int black = 95;
    int white = 685;
    int softClip = 0;
    float displayGamma = 1.7f;
    float negativeGamma = 0.6f;
};

// The display value in [0, 1] of one 10-bit log code: 0 at black and below,
// 1 at white and above, with a soft knee softClip codes below white.
float FilmLogToLinear(float code, int black, int white, int softClip, float displayGamma, float negativeGamma);

// What the options of a film read choose (see Lut::FromReadOptions): the
// curve file of path when it is not empty, else the identity, else the film
// parameters.
struct LutChoice {
    String path;
    bool identity = false;
    FilmParameters film;
};

struct Lut {
    Curve red, green, blue;

    // Three empty curves.
    Lut() = default;

    // Each curve 0 -> 0 and 1 -> 1.
    static Lut Identity();
    // The film curve sampled at codes 0 to 1022, keys code / 1023, in all
    // three channels.
    static Lut FilmToLinear(int black, int white, int softClip, float displayGamma, float negativeGamma);
    // 256 lines of red, green and blue on the 0 to 255 scale; lines that do
    // not start with a digit are skipped. Raises "Lut expected three
    // components on line: " or "Lut expected 256 entries - found: ".
    static Lut Load(const String& path);
    // The curves of a film read: the file of "lut", else the identity for
    // "linear", else the film parameters from "black", "white", "soft_clip",
    // "ngamma", "gamma" and "dgamma", replaced by the file that the
    // environment variable "NELO_FILM_LUT" names unless "log" is given.
    static Lut FromReadOptions(const Resources* options);
    // FromReadOptions in two steps: the choice, and the curves it names.
    static LutChoice ChooseFromReadOptions(const Resources* options);
    static Lut FromChoice(const LutChoice& choice);

    // table[c] = the curve at c / 1023 times 255, truncated and clamped to
    // 0 to 255 (a value that is not a number gives 255).
    void MakeCodeTables(CodeTable& redTable, CodeTable& greenTable, CodeTable& blueTable) const;
};

}  // namespace Nelo
