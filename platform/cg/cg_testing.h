#pragma once
// What tests see of the Cg runtime stand-in: its mode, the journal of every
// call, what each parameter was last given, and a forced compile failure.

#include <Cg/cg.h>
#include <Cg/cgGL.h>

#include <cstddef>
#include <vector>

#include "core/string.h"

namespace Nelo::CgStandIn {

// Process-wide. GLSL drives GL through GLSL programs and is what the
// application runs with; RECORD makes no GL call and only keeps what it is
// given, for tests.
enum class Mode { GLSL, RECORD };
void SetMode(Mode mode);
Mode CurrentMode();

// One call of the runtime with its arguments as text: handles as
// HandleText gives them, enumerants by name, numbers as "%.9g", texts quoted.
struct Call {
    long number = 0;  // the running count of calls at this call, from 1 after a reset
    String function;
    std::vector<String> arguments;

    // "function(argument, argument)".
    String Text() const;
};

// The journal keeps the most recent calls up to this number; the count runs on.
inline constexpr std::size_t JOURNAL_LIMIT = 65536;

std::vector<Call> Journal();
// The kept calls of one function, in order.
std::vector<Call> Calls(const String& function);
long CallCount();
// Empties the journal and restarts the count.
void ResetJournal();

// "null", "context:N", "program:N", "program:N/NAME" for a live parameter and
// "parameter:N" for one that is not.
String HandleText(CGcontext context);
String HandleText(CGprogram program);
String HandleText(CGparameter parameter);

// What a parameter offers and what it was last given.
struct ParameterRecord {
    String name;  // "Kd", "IN.___0"
    String type;
    String semantic;
    bool uniform = false;

    std::vector<float> values;  // the last values set; empty until one is
    bool texture_set = false;
    unsigned int texture = 0;
    bool texture_enabled = false;
    bool state_matrix_set = false;
    CGGLenum state_matrix = CG_GL_MODELVIEW_MATRIX;
    CGGLenum state_transform = CG_GL_MATRIX_IDENTITY;
    bool pointer_set = false;
    int pointer_size = 0;
    unsigned int pointer_type = 0;
    int pointer_stride = 0;
    const void* pointer = nullptr;
    bool client_state_enabled = false;
};

// Raises "Unknown Cg parameter handle: %s" for a null or dead handle.
ParameterRecord Record(CGparameter parameter);
// The names the program offers, in declaration order; raises "Unknown Cg
// program handle: %s" for a null or dead handle.
std::vector<String> ParameterNames(CGprogram program);

// The next program creation fails with a compiler error and this listing.
void FailNextCompile(const String& listing);

}  // namespace Nelo::CgStandIn
