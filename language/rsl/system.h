#pragma once
// One parsed RSL source: its definitions, and which light, surface or
// displacement shader it defines.

#include "core/file_stream.h"
#include "core/string.h"
#include "language/babel/function_definition.h"
#include "language/babel/system.h"

namespace Nelo {
namespace Rsl {

class Language;

class System : public Babel::System {
public:
    // Nothing parsed. The language must outlive the system.
    explicit System(Language* language);
    // Parses the file at the path (is_file) or the text itself. A syntax
    // error is raised with the source lines around it and a caret under its
    // column added to its messages. The kinds of file taken are those of
    // FileInputStream.
    System(Language* language, const String& text, bool is_file, FileKinds kinds = FileKinds::ANY);

    // The first definition of the source whose kind is "light", "surface" or
    // "displacement": "Definition not found".
    Babel::FunctionDefinition* Definition() const;
    // "Light not found".
    Babel::FunctionDefinition* Light() const;
    // "Surface not found".
    Babel::FunctionDefinition* Surface() const;
};

}  // namespace Rsl
}  // namespace Nelo
