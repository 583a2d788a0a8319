#pragma once
// Where the edit descriptions of parameters come from besides their type:
// edit rules that match "<type>-<name>" keys across all shaders (two built in,
// more in "~/.kw_vireo_edit_resources"), and "// VIREO " annotations that a
// shader source writes for one of its parameters.

#include <memory>

#include "base/resources.h"
#include "core/string.h"

namespace Nelo::Kestrel {

// Reads the rules and the annotations; used without an instance.
class EditResources {
public:
    virtual ~EditResources();

    // A copy of the rule lines: the built-in ones, then those of the rules
    // file, which is read at the first call and never again in the process.
    // A rules file that exists but cannot be read (a directory, a FIFO)
    // raises "Could not open input stream: " + path.
    static Strings RuleLines();

    // The annotations of a shader source, one entry per parameter holding its
    // description: lines "// VIREO <name> <description>". A description that
    // is no valid resource text raises the reader's error, followed by a
    // message naming the annotation and the file.
    static std::unique_ptr<Resources> ShaderAnnotations(const String& path);

    // Tests only: the next RuleLines reads the rules file again.
    static void ForgetRuleLines();
};

// The rule lines compiled, the last line first: a rule of the rules file
// wins over the lines above it and over the built-in rules. Patterns are
// case-sensitive wildcards ("*", "?", "[set]") that must match a whole key.
// The lines are compiled once, when they are read; every instance shares
// that list, and the rule each key matches is remembered.
class EditRules {
public:
    // The current rule lines compiled; a pattern that is not valid raises
    // "Regular expression not valid (<Qt's error text>): " + pattern, here
    // and at every later construction.
    EditRules();
    EditRules(const EditRules&) = delete;
    EditRules& operator=(const EditRules&) = delete;
    ~EditRules();

    // The description of the first rule whose pattern matches the whole key,
    // parsed as resource text; null when no rule matches or its description
    // is empty. A description that is not valid resource text raises the
    // reader's error, followed by a message naming the rule line and its file.
    std::unique_ptr<Resources> Match(const String& key) const;

    std::size_t Number() const;

    // The compiled list of the current rule lines (see RuleLines).
    struct Compiled;

private:
    std::shared_ptr<const Compiled> compiled_;
};

}  // namespace Nelo::Kestrel
