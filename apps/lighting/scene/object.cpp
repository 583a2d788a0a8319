#include "apps/lighting/scene/object.h"

#include <memory>

#include "apps/lighting/scene/edit_resources.h"

namespace Nelo::Kestrel {

namespace {

// The description a parameter starts from, by type; null for types without one.
const char* BaseDescription(const String& type) {
    if (type == "float") return "type=float_slider,format=%.1f,range=0.001:3:0.001:200,bar_colour=red:darkRed";
    if (type == "color") return "type=colour,editable=true";
    if (type == "point" || type == "vector" || type == "normal") return "type=vector";
    return nullptr;
}

// Values of every type but "float" hold three words: fewer become the first
// word three times (three empty words, two blanks, when there is none).
String CompleteValue(const String& type, const String& value) {
    if (type == "float") return value;
    const Strings words = Split(value, " \t\r\n");
    if (words.Number() >= 3) return value;
    const String word = ItemOrEmpty(words, 0);
    return word + " " + word + " " + word;
}

}  // namespace

Object::Object() = default;

Object::~Object() = default;

void Object::AddParameter(const String& type, const String& name, const String& default_value,
                          const String& description) {
    // Everything that can fail comes first, so that a failed declaration
    // leaves the object as it was.
    const EditRules rules;
    auto edit = std::make_unique<Resources>();
    if (const char* base = BaseDescription(type)) edit->MergeText(base);
    const bool has_default = !default_value.empty();
    const String value = has_default ? CompleteValue(type, default_value) : String();
    if (has_default) edit->SetText("default_value", value);
    if (const auto rule = rules.Match(type + "-" + name)) edit->Merge(*rule);
    edit->MergeText(description);

    if (has_default) SetText(name, value);
    edit_descriptions_.SetResources(name, edit.release());
    parameter_types_[name] = type;
}

void Object::SetParameter(const String& name, const String& value) {
    const auto found = parameter_types_.find(name);
    SetText(name, found == parameter_types_.end() ? value : CompleteValue(found->second, value));
}

void Object::Draw(DrawState&) {}

bool Object::Idle() { return false; }

Resources* Object::EditResources() const { return new Resources(edit_descriptions_); }

void Object::DrawOverlay(DrawState&) {}

void Object::CreateManipulators(ManipulatorSystem&) {}

void Object::Pick(Picker<Object*>&) {}

void Object::Prepare(DrawState&) {}

void Object::UpdateManipulateRoles() {}

}  // namespace Nelo::Kestrel
