#pragma once
// The parameters that one "trick" shader variant reads from the renderer's
// variable table: every line of its source that holds both
// "kw_vireo_variable" and "kw_vireo_offset" declares one, as
//   uniform <type> <name>=<type> kw_vireo_variable(kw_vireo_offset+<k>); // DEFAULT <text>
// with k the parameter's slot relative to the shader's base offset.

#include "core/owned.h"
#include "core/string.h"

namespace Nelo::Kestrel {

// The largest slot of the renderer's variable table, whichever file names
// it: the table is sent whole to every renderer, so no file may ask for more.
constexpr int MAX_VARIABLE_OFFSET = 65536;

class TrickVariableList {
public:
    struct Entry {
        String type;
        String name;
        String default_text;
        int offset = 0;  // relative to the shader's base offset
        int size = 1;    // 1 for a float, 3 for point, vector, normal and color
    };

    // Reads the source; a file that cannot be read raises as LoadLines does,
    // a type other than the five "Unknown trick parameter type: " + type,
    // an offset past MAX_VARIABLE_OFFSET an error naming the file.
    explicit TrickVariableList(const String& path);
    ~TrickVariableList();
    TrickVariableList(const TrickVariableList&) = delete;
    TrickVariableList& operator=(const TrickVariableList&) = delete;

    // In the order of their lines.
    OwnedVector<Entry> entries;
    // The largest offset + size; 0 without entries.
    int extent = 0;
};

}  // namespace Nelo::Kestrel
