#pragma once
// A reflective class declares its fields once, in file order, as a static
// Fields() returning a tuple of Field{name, &Class::member}; Reflective
// generates from that list the class description (one accessor per field),
// Write, Read and Print:
//
//     class Entry : public Reflective<Entry> {
//     public:
//         int size = 0;
//         static auto Fields() { return std::tuple(Field{"size", &Entry::size}); }
//     };
//
// A field of type List<E> is a list of structures E, themselves reflective;
// every other field is a single plain value of a QuickTime field type or a
// built-in integer. An atom whose body is its fields names its base second:
// class QuickTimeMovieHeaderAtom : public Reflective<QuickTimeMovieHeaderAtom,
// QuickTime::PropertyAtom>.

#include <memory>
#include <tuple>
#include <type_traits>
#include <typeinfo>

#include "core/type_name.h"
#include "movie/quicktime/field_types.h"
#include "movie/quicktime/object.h"

namespace Nelo {

template <typename Owner, typename T>
struct Field {
    const char* name;
    T Owner::*member;
};
// Aggregates deduce their arguments only from C++20 compilers that implement
// it (clang 14 does not): Field{"size", &Entry::size} deduces through this.
template <typename Owner, typename T>
Field(const char*, T Owner::*) -> Field<Owner, T>;

namespace Detail {
template <typename T>
struct IsList : std::false_type {};
template <typename E>
struct IsList<List<E>> : std::true_type {};
}  // namespace Detail

template <typename Self, typename Base = Object>
class Reflective : public Base {
public:
    using Base::Base;

    // Built on the first call and kept to the end of the program.
    static const MetaObject* StaticMetaObject() {
        static const OwnedPointer<MetaObject> description(BuildMetaObject(), true);
        return description.Pointer();
    }

    const MetaObject* GetMetaObject() const override { return StaticMetaObject(); }

    // Binary: the fields back to back in their binary forms, a list as its
    // 32-bit length and the entries. Text: a blank after each value, the
    // list's length, a blank before each entry and one after the list.
    void Write(OutputStream& stream) const override {
        std::apply([&](const auto&... field) { (WriteField(stream, field), ...); }, Self::Fields());
    }

    // Reads what Write writes. A list is emptied first; a count of 0 or less
    // reads no entries, and no room is reserved by a stored count.
    void Read(InputStream& stream) override {
        std::apply([&](const auto&... field) { (ReadField(stream, field), ...); }, Self::Fields());
    }

    // The marked heading, then one field line per field, indented by 8; a
    // list shows its length and its entries as "item[i]", indented by 8 more.
    void Print(Log& log, const String& name) const override {
        log << DumpNameStart() << name << ": " << DumpNameEnd();
        log.PushIndent(8);
        std::apply([&](const auto&... field) { (PrintOneField(log, field), ...); }, Self::Fields());
        log.PopIndent();
    }

private:
    static MetaObject* BuildMetaObject() {
        auto description = std::make_unique<MetaObject>(TypeName(typeid(Self).name(), true));
        std::apply([&](const auto&... field) { (description->AddAccessor(MakeAccessor(field)), ...); },
                   Self::Fields());
        return description.release();
    }

    template <typename Owner, typename T>
    static MetaObject::Accessor* MakeAccessor(const Field<Owner, T>& field) {
        if constexpr (Detail::IsList<T>::value)
            return new MetaObject::StructureListAccessor<Owner, T>(field.name, field.member);
        else
            return new MetaObject::ValueAccessor<Owner, T>(field.name, field.member);
    }

    const Self& This() const { return static_cast<const Self&>(*this); }
    Self& This() { return static_cast<Self&>(*this); }

    template <typename Owner, typename T>
    void WriteField(OutputStream& stream, const Field<Owner, T>& field) const {
        const T& value = This().*field.member;
        if constexpr (Detail::IsList<T>::value) {
            stream << value.Count();
            for (const auto& entry : value) {
                stream << ' ';
                entry.Write(stream);
            }
        } else {
            stream << value;
        }
        // A blank on text streams only.
        stream << ' ';
    }

    template <typename Owner, typename T>
    void ReadField(InputStream& stream, const Field<Owner, T>& field) {
        T& value = This().*field.member;
        if constexpr (Detail::IsList<T>::value) {
            value.Clear();
            int count = 0;
            stream >> count;
            for (int i = 0; i < count && !stream.fail(); ++i) {
                typename T::Entry entry;
                entry.Read(stream);
                if (stream.fail()) break;
                value.Append(entry);
            }
        } else {
            stream >> value;
        }
    }

    template <typename Owner, typename T>
    void PrintOneField(Log& log, const Field<Owner, T>& field) const {
        const T& value = This().*field.member;
        log << '\n';
        if constexpr (Detail::IsList<T>::value) {
            log << DumpNameStart() << field.name << ": " << DumpNameEnd() << DumpValueStart() << value.Count()
                << " items" << DumpValueEnd();
            log.PushIndent(8);
            for (int i = 0; i < value.Count(); ++i) {
                log << '\n';
                value[i].Print(log, Format("item[%d]", i));
            }
            log.PopIndent();
        } else {
            QuickTime::PrintField(log, field.name, value);
        }
    }
};

}  // namespace Nelo
