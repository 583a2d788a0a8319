#pragma once
// The scene object of one RSL surface shader: its source parsed once, every
// uniform formal of the surface an editable parameter of the object, and the
// current values uploaded into a Cg program as uniforms of the same names on
// every draw.

#include "apps/lighting/scene/object.h"
#include "core/owned.h"
#include "core/string.h"

namespace Nelo {

class CgProgram;

namespace Rsl {
class Language;
class System;
}

namespace Kestrel {

// The RSL shader file at the path parsed over the language, a new system
// for the caller to own; a FIFO or a device, which the parser would wait on
// for ever, is refused as a file that cannot be opened: "Could not open
// input stream: " + path.
Rsl::System* ParsedShaderFile(Rsl::Language& language, const String& path);

// Warns that the default of the shader file's parameter is not a constant
// and that the parameter starts at 0: once per file and parameter in the
// process, however many objects use the shader.
void WarnNotConstant(const String& path, const String& parameter);

class ShaderObject : public Object {
public:
    // No parsed shader.
    ShaderObject();
    // Parses the shader file at the path; a source that cannot be read or
    // parsed raises the front end's error naming the file, one without a
    // surface "Surface not found". Each uniform formal becomes a parameter of
    // its RSL type, its default the value of a constant default. A float,
    // color, point, vector or normal whose default is no constant starts
    // without a value (uploaded as 0), warned once per file and parameter.
    explicit ShaderObject(const String& path);
    ~ShaderObject() override;

    // Sets every uniform float, color, point, vector and normal formal of
    // the program from the current value texts: a float read as a leading
    // decimal number (0 when there is none, and without a value when its
    // default is no constant; a formal without default and value raises
    // "Key not found (<name>)"), the others as three numbers (none stored
    // gives 0 0 0), as the lights set theirs. Other types are not uploaded.
    void SetCgParameters(CgProgram& program) const;

    // The parsed shader; null in a default-constructed object.
    OwnedPointer<Rsl::System> system;
    // The file it was parsed from; empty in a default-constructed object.
    String path;
};

}  // namespace Kestrel
}  // namespace Nelo
