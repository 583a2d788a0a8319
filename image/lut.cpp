/*
 * Builds the three colour curves of a Lut in one of three ways: two points for the identity, 1023
 * samples of the film log formula, or 256 lines of a text file. Read options pick the way in
 * ChooseFromReadOptions, and FromChoice builds the curves from that choice. MakeCodeTables then
 * samples each built curve at all 1024 codes to fill integer tables.
 */
#include "image/lut.h"

#include <cmath>

#include "core/errors.h"
#include "core/system.h"
#include "core/text_file.h"

namespace Nelo {

namespace {

// Multiplying by these reciprocals replaces division by 1023 (the top 10-bit code) and by 255 (the
// top display value).
constexpr float INVERSE_1023 = 0.0009775171f;
constexpr float INVERSE_255 = 0.003921569f;
const char* const BLANKS = " \t\r\n";

void SetInAll(Lut& lut, float key, float red, float green, float blue) {
    lut.red[key] = red;
    lut.green[key] = green;
    lut.blue[key] = blue;
}

// Comparisons with a not-a-number are false, so the isnan test sends it to 255. Otherwise the
// value is clamped, and static_cast truncates toward zero, so 254.9 gives 254.
int TableEntry(const Curve& curve, int code) {
    const float value = curve.Evaluate(float(code) * INVERSE_1023) * 255.0f;
    if (value >= 255.0f || std::isnan(value)) return 255;
    if (value <= 0.0f) return 0;
    return static_cast<int>(value);
}

}  // namespace

float FilmLogToLinear(float code, int black, int white, int softClip, float displayGamma, float negativeGamma) {
    const float gammaRatio = static_cast<float>(double(displayGamma) * 0.5882352941176471);
    const auto power = [&](double difference) {
        const float scaled = static_cast<float>(difference * 0.002 / double(negativeGamma));
        return powf(10.0f, scaled * gammaRatio);
    };
    // The gain and offset fix the end points. At code == black, power gives p = power(black -
    // white), and gain * p - offset = 255 - gain * (1 - p) = 0. At code == white, power(0) is 1,
    // so the value is gain - offset = 255.
    const float gain = 255.0f / (1.0f - power(double(black) - double(white)));
    const float offset = gain - 255.0f;
    const float breakpoint = static_cast<float>(white - softClip);
    float value;
    // With softClip 0 the breakpoint is white, and codes at or above it take the knee branch.
    // There kneeOffset is 255 and kneeGain is 0 * powf(0, -0) = 0, so the value stays at 255.
    if (code < breakpoint) {
        value = gain * power(double(code) - double(white)) - offset;
    } else {
        const float kneeOffset = gain * power(-double(softClip)) - offset;
        const float clip = static_cast<float>(softClip);
        const float kneeGain = (255.0f - kneeOffset) * powf(5.0f * clip, -clip * 0.01f);
        value = kneeGain * powf(code - breakpoint, clip * 0.01f) + kneeOffset;
    }
    // Clamping covers codes below black and any overshoot of the knee before the value is scaled
    // to [0, 1].
    if (value < 0.0f) value = 0.0f;
    if (value > 255.0f) value = 255.0f;
    return value * INVERSE_255;
}

Lut Lut::Identity() {
    Lut lut;
    SetInAll(lut, 0.0f, 0.0f, 0.0f, 0.0f);
    SetInAll(lut, 1.0f, 1.0f, 1.0f, 1.0f);
    return lut;
}

Lut Lut::FilmToLinear(int black, int white, int softClip, float displayGamma, float negativeGamma) {
    Lut lut;
    for (int code = 0; code < 1023; ++code) {
        const float value =
            FilmLogToLinear(static_cast<float>(code), black, white, softClip, displayGamma, negativeGamma);
        SetInAll(lut, float(code) * INVERSE_1023, value, value, value);
    }
    return lut;
}

Lut Lut::Load(const String& path) {
    Lut lut;
    int count = 0;
    // The n-th accepted line becomes the curve point at key n / 255, so line order sets the keys.
    // Comment or header lines fail the digit test and are skipped without counting.
    for (const String* line : LoadLines(path)) {
        const String stripped = Trimmed(*line);
        if (stripped.empty() || stripped[0] < '0' || stripped[0] > '9') continue;
        const Strings fields = Split(stripped, BLANKS);
        if (fields.Number() != 3) Error("Lut expected three components on line: %s", stripped.c_str());
        float values[3];
        for (int i = 0; i < 3; ++i) values[i] = FloatFromText(*fields[i]) * INVERSE_255;
        SetInAll(lut, float(count) * INVERSE_255, values[0], values[1], values[2]);
        ++count;
    }
    // The count is checked only after every line has been read and added.
    if (count != 256) Error("Lut expected 256 entries - found: %d", count);
    return lut;
}

Lut Lut::FromReadOptions(const Resources* options) { return FromChoice(ChooseFromReadOptions(options)); }

LutChoice Lut::ChooseFromReadOptions(const Resources* options) {
    LutChoice choice;
    Resource* found = nullptr;
    // With null options every key reads as absent, so the choice falls through to the default film
    // parameters and the environment path.
    const auto has = [&](const char* key) { return options && options->Find(key, found); };
    // Options are tested in a fixed order: "lut" comes before "linear", which comes before the
    // film parameters, so a given "lut" wins over the other two.
    if (has("lut")) {
        if (!options->GetText("lut", choice.path)) Error("Key not found (%s)", "lut");
        return choice;
    }
    if (has("linear")) {
        choice.identity = true;
        return choice;
    }
    FilmParameters& film = choice.film;
    if (options) {
        options->GetInt("black", film.black);
        options->GetInt("white", film.white);
        options->GetInt("soft_clip", film.softClip);
        options->GetFloat("ngamma", film.negativeGamma);
        options->GetFloat("gamma", film.displayGamma);
        // "dgamma" is read after "gamma" into the same field.
        options->GetFloat("dgamma", film.displayGamma);
    }
    // The film parameters are still filled in here, but FromChoice loads a non-empty path first.
    // Giving "log" keeps the path from the environment out, so the film curve is used.
    if (!has("log")) choice.path = GetEnvironment("NELO_FILM_LUT");
    return choice;
}

Lut Lut::FromChoice(const LutChoice& choice) {
    // The checks run in the order the fields of LutChoice describe: path, then identity, then the
    // film parameters.
    if (!choice.path.empty()) return Load(choice.path);
    if (choice.identity) return Identity();
    const FilmParameters& film = choice.film;
    return FilmToLinear(film.black, film.white, film.softClip, film.displayGamma, film.negativeGamma);
}

void Lut::MakeCodeTables(CodeTable& redTable, CodeTable& greenTable, CodeTable& blueTable) const {
    // All 1024 codes are filled, including 1023, which FilmToLinear never sampled.
    for (int code = 0; code < 1024; ++code) {
        redTable[code] = TableEntry(red, code);
        greenTable[code] = TableEntry(green, code);
        blueTable[code] = TableEntry(blue, code);
    }
}

}  // namespace Nelo
