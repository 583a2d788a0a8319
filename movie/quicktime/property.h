#pragma once
// Properties: named views of one field of one reflective object, made by the
// accessors of its class description (object.h). A property turns the field
// into text, moves its in-memory bytes through a binary stream and, for lists
// and structures, opens it item by item or field by field. Properties never
// own what they view. Also the hex dump of the atoms' debug prints.

#include <cstdint>
#include <type_traits>
#include <vector>

#include "core/log.h"
#include "core/memory.h"
#include "core/memory_stream.h"
#include "core/stream.h"
#include "core/string.h"
#include "movie/quicktime/field_types.h"

namespace Nelo {

class Property {
public:
    enum DimensionEnum { DimensionSingle = 0, DimensionList = 2 };
    enum ValueTypeEnum { ValuePlain = 0, ValueStructure = 1 };

    explicit Property(const String& name) : name(name) {}
    virtual ~Property();
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;

    virtual DimensionEnum Dimension() const { return DimensionSingle; }
    virtual ValueTypeEnum ValueType() const { return ValuePlain; }
    virtual String ToText() const = 0;
    virtual void Read(BinaryInputStream& stream) = 0;
    virtual void Write(BinaryOutputStream& stream) const = 0;

    // Empty for the items of a list.
    String name;
};

// The field's value in place. Read and Write move the bytes of the value as
// it lies in memory (four for an Int24), byte-reversed under the stream's
// swap flag; the two text types use their binary field forms.
template <typename T>
class ValueProperty : public Property {
public:
    ValueProperty(const String& name, T* value) : Property(name), value_(value) {}

    String ToText() const override {
        if constexpr (std::is_same_v<T, int>) {
            return Format("%d", *value_);
        } else if constexpr (std::is_same_v<T, long long>) {
            return Format("%lld", *value_);
        } else {
            StringOutputStream out;
            out << *value_;
            return out.String();
        }
    }

    void Read(BinaryInputStream& stream) override {
        if constexpr (std::is_trivially_copyable_v<T>) {
            *value_ = QuickTime::ReadBinaryNumber<T>(stream);
        } else {
            QuickTime::ReadBinary(stream, *value_);
        }
    }

    void Write(BinaryOutputStream& stream) const override {
        if constexpr (std::is_trivially_copyable_v<T>) {
            QuickTime::WriteBinaryNumber(stream, *value_);
        } else {
            QuickTime::WriteBinary(stream, *value_);
        }
    }

private:
    T* value_;
};

class ListProperty : public Property {
public:
    using Property::Property;
    DimensionEnum Dimension() const override { return DimensionList; }
    virtual int Count() const = 0;
    // A new property that the caller deletes; i is not checked.
    virtual Property* Item(int i) const = 0;
};

class StructureProperty : public Property {
public:
    using Property::Property;
    ValueTypeEnum ValueType() const override { return ValueStructure; }
    virtual int FieldCount() const = 0;
    // A new property that the caller deletes; i is not checked.
    virtual Property* Field(int i) const = 0;
};

// Prints the property and, recursively, its items or fields.
void PrintProperty(const Property& property, Log& log);

// Builds the lines of a hex dump: the offset, the bytes in hexadecimal with
// separators by the group rule (-1 graded, n > 0 a blank after every n bytes,
// anything else none), then the printable characters.
class HexDumper {
public:
    HexDumper(OutputStream& stream, int group, int bytes_per_line);
    // Writes a pending partial line.
    ~HexDumper();
    HexDumper(const HexDumper&) = delete;
    HexDumper& operator=(const HexDumper&) = delete;

    void Append(unsigned char byte);
    void DumpLine();
    bool Pending() const { return !buffer_.empty(); }

private:
    OutputStream* stream_;
    std::vector<unsigned char> buffer_;
    int group_;
    int bytes_per_line_;
    std::uint32_t offset_ = 0;
};

void HexDump(OutputStream& stream, const void* data, std::uint64_t count, int group, int bytes_per_line);
void HexDump(OutputStream& stream, const Memory& block, int group, int bytes_per_line);
void HexDump(OutputStream& stream, const String& text, int group, int bytes_per_line);
// Up to count bytes of the input, stopping quietly at its end.
void HexDump(OutputStream& stream, InputStream& input, std::uint64_t count, int group, int bytes_per_line);

}  // namespace Nelo
