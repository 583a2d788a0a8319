#pragma once
// Streams and small reflective classes shared by the QuickTime tests.

#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <typeinfo>

#include "core/memory_stream.h"
#include "core/tests/stream_test_support.h"
#include "movie/quicktime/atom.h"
#include "movie/quicktime/field_types.h"
#include "movie/quicktime/reflective.h"

namespace Nelo::Testing {

// The bytes that write puts on a binary stream.
inline std::string Written(bool swap, const std::function<void(OutputStream&)>& write) {
    StringOutputStream out;
    out.SetBinary(true);
    if (swap) out.SetSwap();
    write(out);
    return out.String();
}

// The text that write puts on a text stream.
inline std::string WrittenText(const std::function<void(OutputStream&)>& write) {
    StringOutputStream out;
    write(out);
    return out.String();
}

class BinaryInput : public StringInputStream {
public:
    BinaryInput(const std::string& bytes, bool swap) : StringInputStream(bytes) {
        SetBinary(true);
        if (swap) SetSwap();
    }
};

// Everything a log writes, with its lines as they come out.
struct CapturedLog {
    std::ostringstream lines;
    Log log{&lines};
    std::string Text() {
        log.FlushLine();
        return lines.str();
    }
};

inline std::string BigEndian32(std::uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
    return bytes;
}

// A complete atom as a file holds it.

inline std::string AtomBytes(const std::string& type, const std::string& body) {
    return BigEndian32(static_cast<std::uint32_t>(body.size() + 8)) + type + body;
}

// The bytes of a collection written with the swap flag set.
inline std::string WrittenAtoms(QuickTime::Collection& collection, QuickTime::WriteContext* context = nullptr) {
    return Written(true, [&](OutputStream& out) { collection.WriteChildren(out, context); });
}

// Reads all the bytes as one collection.
inline void ReadAtoms(QuickTime::Collection& collection, const std::string& bytes) {
    BinaryInput in(bytes, true);
    QuickTime::InputSettings settings;
    collection.ReadChildren(in, bytes.size(), &settings);
}

// The body an atom writes with the swap flag set and the chunk base given.
inline std::string BodyOf(QuickTime::Atom& atom, std::int32_t chunk_base = 0) {
    QuickTime::WriteContext context;
    context.chunk_base = chunk_base;
    return Written(true, [&](OutputStream& out) { atom.WriteBody(out, &context); });
}

// Reads all the bytes as the atom's body.
inline void ReadBody(QuickTime::Atom& atom, const std::string& body) {
    BinaryInput in(body, true);
    QuickTime::InputSettings settings;
    atom.ReadBody(in, body.size(), &settings);
}

inline std::string DataOf(const Memory& block) {
    return std::string(reinterpret_cast<const char*>(block.Data()), block.Size());
}

// A block holding the bytes.
inline Memory BlockOf(const std::string& bytes) {
    Memory block(static_cast<std::uint32_t>(bytes.size()));
    if (!bytes.empty()) block.CopyFromAll(bytes.data());
    return block;
}

// The class of an atom; typeid of a call's result would warn that the call
// runs.
inline const std::type_info& KindOf(const QuickTime::Atom& atom) { return typeid(atom); }

// The marks of the coloured dumps around a name and a value.
inline std::string Named(const std::string& name) { return DumpNameStart() + name + ": " + DumpNameEnd(); }
inline std::string Valued(const std::string& value) { return DumpValueStart() + value + DumpValueEnd(); }

}  // namespace Nelo::Testing

namespace Nelo {

// An entry of a list field.
class TestEntry : public Reflective<TestEntry> {
public:
    TestEntry() = default;
    explicit TestEntry(int size) : size(size) {}
    int size = 0;
    static auto Fields() { return std::tuple(Field{"size", &TestEntry::size}); }
};

// One field of every plain value type and one list of structures.
class TestRecord : public Reflective<TestRecord> {
public:
    QuickTime::Int8 version;
    QuickTime::Int24 flags;
    unsigned int count = 0;
    int scale = 0;
    short layer = 0;
    unsigned short mode = 0;
    long long offset = 0;
    QuickTime::FixedPoint88 volume;
    QuickTime::FixedPoint1616 rate;
    QuickTime::FixedPoint230 weight;
    QuickTime::FourCharacterCode code;
    QuickTime::CountedString label;
    List<TestEntry> entry;

    static auto Fields() {
        return std::tuple(Field{"version", &TestRecord::version}, Field{"flags", &TestRecord::flags},
                          Field{"count", &TestRecord::count}, Field{"scale", &TestRecord::scale},
                          Field{"layer", &TestRecord::layer}, Field{"mode", &TestRecord::mode},
                          Field{"offset", &TestRecord::offset}, Field{"volume", &TestRecord::volume},
                          Field{"rate", &TestRecord::rate}, Field{"weight", &TestRecord::weight},
                          Field{"code", &TestRecord::code}, Field{"label", &TestRecord::label},
                          Field{"entry", &TestRecord::entry});
    }
};

// A class with no fields of its own description.
class TestEmpty : public Reflective<TestEmpty> {
public:
    static auto Fields() { return std::tuple(); }
};

// A header-like atom: a version, flags and one 32-bit value, 8 body bytes.
class QuickTimeTestHeaderAtom : public Reflective<QuickTimeTestHeaderAtom, QuickTime::PropertyAtom> {
public:
    QuickTimeTestHeaderAtom() : Reflective("thdr") {}
    QuickTime::Int8 version;
    QuickTime::Int24 flags;
    int value = 0;
    static auto Fields() {
        return std::tuple(Field{"version", &QuickTimeTestHeaderAtom::version},
                          Field{"flags", &QuickTimeTestHeaderAtom::flags},
                          Field{"value", &QuickTimeTestHeaderAtom::value});
    }
};

}  // namespace Nelo

namespace Nelo::QuickTime {

// A list atom in the atom namespace, and a container class of its own.
class TestListAtom : public Reflective<TestListAtom, PropertyAtom> {
public:
    TestListAtom() : Reflective("tlst") {}
    Int8 version;
    Int24 flags;
    List<TestEntry> entry;
    static auto Fields() {
        return std::tuple(Field{"version", &TestListAtom::version}, Field{"flags", &TestListAtom::flags},
                          Field{"entry", &TestListAtom::entry});
    }
};

class TestBoxAtom : public CollectionAtom {
public:
    TestBoxAtom() : CollectionAtom("tbox") {}
};

}  // namespace Nelo::QuickTime
