#pragma once
// Reflective objects: every QuickTime atom and table entry derives from
// Object and hands out a MetaObject, its class's readable name and one
// accessor per described field in declaration order. An accessor makes a
// Property (property.h) over one object's field. Classes declare their field
// list once through Reflective (reflective.h).

#include <cstddef>
#include <vector>

#include "core/errors.h"
#include "core/log.h"
#include "core/owned.h"
#include "core/stream.h"
#include "core/string.h"
#include "movie/quicktime/property.h"

namespace Nelo {

class MetaObject;

class Object {
public:
    Object() = default;
    virtual ~Object();

    // The description of the class that implements this; never null. Here
    // the description "Object" with no fields.
    virtual const MetaObject* GetMetaObject() const;
    // The fields in the stream's form; nothing here.
    virtual void Write(OutputStream& stream) const;
    virtual void Read(InputStream& stream);
    // A debug dump under a heading; nothing here.
    virtual void Print(Log& log, const String& name) const;

    Strings FieldNames() const;
};

// An ordered, growable list of reflective values held by value; appending
// copies the value.
template <typename T>
class List {
public:
    using Entry = T;

    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    void Append(const T& entry) { items_.push_back(entry); }
    void Clear() { items_.clear(); }
    T& operator[](int i) { return items_[static_cast<std::size_t>(i)]; }
    const T& operator[](int i) const { return items_[static_cast<std::size_t>(i)]; }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<T> items_;
};

class MetaObject {
public:
    class Accessor {
    public:
        explicit Accessor(const String& name) : name(name) {}
        virtual ~Accessor();
        Accessor(const Accessor&) = delete;
        Accessor& operator=(const Accessor&) = delete;

        // A new property over this field of the object, owned by the caller.
        // Raises "EnsureIs failed" unless the object is of the owner class.
        virtual Property* CreateProperty(Object* object) const = 0;
        virtual Property::DimensionEnum Dimension() const = 0;
        virtual Property::ValueTypeEnum ValueType() const = 0;
        // Raises "No sub meta": only a list of structures has one.
        virtual const MetaObject* SubMetaObject() const;

        String name;
    };

    template <typename Owner, typename T, Property::DimensionEnum D, Property::ValueTypeEnum V>
    class TypedAccessor : public Accessor {
    public:
        using Accessor::Accessor;
        Property::DimensionEnum Dimension() const override { return D; }
        Property::ValueTypeEnum ValueType() const override { return V; }

    protected:
        static Owner* EnsureIs(Object* object) {
            auto* owner = dynamic_cast<Owner*>(object);
            if (!owner) Error("%s", "EnsureIs failed");
            return owner;
        }
    };

    // A single plain field at a member of the owner class.
    template <typename Owner, typename T>
    class ValueAccessor : public TypedAccessor<Owner, T, Property::DimensionSingle, Property::ValuePlain> {
    public:
        ValueAccessor(const String& name, T Owner::*member)
            : TypedAccessor<Owner, T, Property::DimensionSingle, Property::ValuePlain>(name), member(member) {}
        Property* CreateProperty(Object* object) const override;

        T Owner::*member;
    };

    // A List of structures at a member of the owner class.
    template <typename Owner, typename L>
    class StructureListAccessor : public TypedAccessor<Owner, L, Property::DimensionList, Property::ValueStructure> {
    public:
        StructureListAccessor(const String& name, L Owner::*member)
            : TypedAccessor<Owner, L, Property::DimensionList, Property::ValueStructure>(name), member(member) {}
        Property* CreateProperty(Object* object) const override;
        const MetaObject* SubMetaObject() const override { return L::Entry::StaticMetaObject(); }

        L Owner::*member;
    };

    explicit MetaObject(const String& name) : name(name) {}
    MetaObject(const MetaObject&) = delete;
    MetaObject& operator=(const MetaObject&) = delete;

    // Takes ownership of the accessor and appends it.
    void AddAccessor(Accessor* accessor) { accessors_.Append(accessor); }

    // The index i runs from 0 to Count() - 1 and is not checked.
    int Count() const { return static_cast<int>(accessors_.Number()); }
    String FieldName(int i) const { return At(i)->name; }
    Property::DimensionEnum Dimension(int i) const { return At(i)->Dimension(); }
    Property::ValueTypeEnum ValueType(int i) const { return At(i)->ValueType(); }
    const MetaObject* SubMetaObject(int i) const { return At(i)->SubMetaObject(); }
    Property* CreateProperty(Object* object, int i) const { return At(i)->CreateProperty(object); }
    Strings FieldNames() const;
    // The name, "{", the fields (a list of structures with its structure's
    // description nested in "[" and "]"), then "}".
    void PrintSchema(Log& log) const;

    // The class's readable type name without "Nelo::".
    String name;

private:
    Accessor* At(int i) const { return accessors_[static_cast<std::size_t>(i)]; }

    OwnedVector<Accessor> accessors_;
};

// A list field seen as a list of structure properties.
template <typename L>
class StructureListProperty : public ListProperty {
public:
    StructureListProperty(const String& name, L* list) : ListProperty(name), list_(list) {}
    String ToText() const override { return "xx"; }
    void Read(BinaryInputStream&) override {}
    void Write(BinaryOutputStream&) const override {}
    int Count() const override { return list_->Count(); }
    Property* Item(int i) const override;

private:
    L* list_;
};

// One entry seen field by field through its class description.
template <typename Entry>
class TypedStructureProperty : public StructureProperty {
public:
    TypedStructureProperty(const String& name, Entry* entry, const MetaObject* description)
        : StructureProperty(name), entry_(entry), description_(description) {}
    String ToText() const override { return "xxX"; }
    void Read(BinaryInputStream&) override {}
    void Write(BinaryOutputStream&) const override {}
    int FieldCount() const override { return description_->Count(); }
    Property* Field(int i) const override { return description_->CreateProperty(entry_, i); }

private:
    Entry* entry_;
    const MetaObject* description_;
};

template <typename L>
Property* StructureListProperty<L>::Item(int i) const {
    using Entry = typename L::Entry;
    return new TypedStructureProperty<Entry>("", &(*list_)[i], Entry::StaticMetaObject());
}

template <typename Owner, typename T>
Property* MetaObject::ValueAccessor<Owner, T>::CreateProperty(Object* object) const {
    Owner* owner = this->EnsureIs(object);
    return new ValueProperty<T>(this->name, &(owner->*member));
}

template <typename Owner, typename L>
Property* MetaObject::StructureListAccessor<Owner, L>::CreateProperty(Object* object) const {
    Owner* owner = this->EnsureIs(object);
    return new StructureListProperty<L>(this->name, &(owner->*member));
}

}  // namespace Nelo
