/*
 * Gives the base Object its default, do-nothing behaviour and a description with no fields, and
 * lets a MetaObject list its field names or print its schema. Both walk the accessors in order,
 * descending into the description of each structure field.
 */
#include "movie/quicktime/object.h"

#include <typeinfo>

#include "core/type_name.h"

namespace Nelo {

// ---------------------------------------------------------------- object

Object::~Object() = default;

const MetaObject* Object::GetMetaObject() const {
    // A function-local static, built on the first call, so every plain Object shares one
    // description.
    static const OwnedPointer<MetaObject> description(new MetaObject(TypeName(typeid(Object).name(), true)), true);
    return description.Pointer();
}

void Object::Write(OutputStream&) const {}

void Object::Read(InputStream&) {}

void Object::Print(Log&, const String&) const {}

Strings Object::FieldNames() const { return GetMetaObject()->FieldNames(); }

// ---------------------------------------------------------------- description

MetaObject::Accessor::~Accessor() = default;

const MetaObject* MetaObject::Accessor::SubMetaObject() const { Error("%s", "No sub meta"); }

Strings MetaObject::FieldNames() const {
    Strings names;
    // Null accessor slots are skipped, so this can return fewer names than Count().
    for (const Accessor* accessor : accessors_)
        if (accessor) names.AppendCopy(accessor->name);
    return names;
}

void MetaObject::PrintSchema(Log& log) const {
    int count = Count();
    log.WriteString(name);
    log << '\n';
    // Each nesting level indents its fields by eight more; the closing brace is written before the
    // pop, at the field indent.
    log.PushIndent(8);
    log << "{" << '\n';
    for (int i = 0; i < count; ++i) {
        log.WriteString(FieldName(i));
        bool structure = ValueType(i) == Property::ValueStructure;
        // A list of structures nests its entry's description in brackets, a plain list prints
        // "[]", a single structure prints its description after an arrow one level deeper, and a
        // plain field only ends its line.
        if (Dimension(i) == Property::DimensionList && structure) {
            log << '\n';
            log.PushIndent(8);
            log << "[" << '\n';
            SubMetaObject(i)->PrintSchema(log);
            log << "]" << '\n';
            log.PopIndent();
        } else if (Dimension(i) == Property::DimensionList) {
            log << "[]" << '\n';
        } else if (structure) {
            // Pushing ends the pending line: the nested name starts the next.
            log << " -> ";
            log.PushIndent(8);
            SubMetaObject(i)->PrintSchema(log);
            log.PopIndent();
        } else {
            log << '\n';
        }
    }
    log << "}" << '\n';
    log.PopIndent();
}

}  // namespace Nelo
