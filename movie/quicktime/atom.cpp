/*
 * Reads and writes trees of QuickTime atoms. ReadChildren walks a run of atom headers, each a
 * 32-bit size and four type bytes with an optional 64-bit size. It checks each size against the
 * parent, the stream's end and the nesting limit, creates the atom for its type, lets it read its
 * body, then seeks to the next header. WriteAtom writes a placeholder header and the body, then
 * seeks back to fill in the size. Container, property, unknown and movie-data atoms each read,
 * write and print their bodies in their own way. Both directions need seekable streams.
 */
#include "movie/quicktime/atom.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <typeinfo>

#include "core/errors.h"
#include "core/type_name.h"
#include "movie/quicktime/atom_factory.h"
#include "movie/quicktime/field_types.h"
#include "movie/quicktime/property.h"

namespace Nelo::QuickTime {

namespace {

constexpr std::uint64_t HEADER_SIZE = 8;
constexpr std::uint64_t EXTENDED_HEADER_SIZE = 16;
// The largest 32-bit size; a larger atom needs the extended header.
constexpr std::uint64_t LARGEST_SIZE = std::numeric_limits<std::uint32_t>::max();

// The class's readable name after the first "QuickTime::".
String ClassText(const Atom& atom) {
    String name = TypeName(typeid(atom).name(), true);
    std::size_t start = 0, end = 0;
    FindText(name, "QuickTime::", 0, start, end);
    return name.substr(end);
}

// The body bytes exactly as they stand; the size was checked against the
// parent and the stream before, but a memory block holds less than 4 GiB.
void ReadData(InputStream& stream, const String& type, std::uint64_t body_size, Memory& data) {
    if (body_size > LARGEST_SIZE)
        Error("Atom too large to hold in memory in %s (%llu bytes): %s", PrintableType(type).c_str(),
              static_cast<unsigned long long>(body_size), stream.Name().c_str());
    data.Resize(static_cast<std::uint32_t>(body_size), false, false);
    data.ReadBinary(stream);
}

// One more level of atoms, inside the given one, for the length of its body read.
class DepthLevel {
public:
    // Saves the enclosing parent type, and the destructor restores it along with the depth, so
    // both are right again even when a body read raises.
    DepthLevel(InputSettings& settings, const String& type) : settings_(settings), parent_(settings.parent) {
        ++settings_.depth;
        settings_.parent = type;
    }
    ~DepthLevel() {
        --settings_.depth;
        settings_.parent.swap(parent_);
    }
    DepthLevel(const DepthLevel&) = delete;
    DepthLevel& operator=(const DepthLevel&) = delete;

private:
    InputSettings& settings_;
    String parent_;
};

void PrintBytes(Log& log, const String& type, const Memory& data) {
    log.WriteString(type);
    log << '\n';
    log.PushIndent(8);
    HexDump(log, data, -1, 16);
    log.PopIndent();
}

}  // namespace

InputSettings::~InputSettings() = default;

String PrintableType(const String& type) {
    String text;
    for (char c : type) {
        const auto byte = static_cast<unsigned char>(c);
        // Any byte outside printable ASCII, and the backslash itself, becomes "\x" and two hex
        // digits. A type starting with byte 0x01 shows as "\x01" and a backslash as "\x5c", so
        // escaped and literal text cannot be confused.
        if (byte >= 0x20 && byte < 0x7f && c != '\\') {
            text += c;
            continue;
        }
        static const char digits[] = "0123456789abcdef";
        text += "\\x";
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

std::uint64_t ReadPosition(InputStream& stream) {
    std::streamoff position = stream.tellg();
    // tellg gives a negative position on a stream that cannot report one.
    if (position < 0) Error("Cannot read atoms from a stream that cannot seek: %s", stream.Name().c_str());
    return static_cast<std::uint64_t>(position);
}

std::uint64_t WritePosition(OutputStream& stream) {
    std::streamoff position = stream.tellp();
    if (position < 0) Error("Cannot write atoms to a stream that cannot seek: %s", stream.Name().c_str());
    return static_cast<std::uint64_t>(position);
}

// ---------------------------------------------------------------- collection

Collection::~Collection() = default;

Atom* Collection::Find(const String& type, const OnMissing& policy) const {
    // The first child of the type wins; null children are skipped.
    for (Atom* child : children)
        if (child && child->type == type) return child;
    if (policy == RAISE_ERROR) Error("No such atom: %s", type.c_str());
    return nullptr;
}

void Collection::ReadChildren(InputStream& stream, std::uint64_t size, InputSettings* settings) {
    InputSettings own_settings;
    // Without settings the walk starts at depth 0 with no parent, as for a whole file.
    if (!settings) settings = &own_settings;
    children.Clear();
    std::uint64_t position = ReadPosition(stream);
    std::uint64_t end = position + size;
    // An atom may reach neither past its parent nor past the stream's end.
    std::int64_t remaining = stream.Remaining();
    std::uint64_t stream_end =
        remaining >= 0 ? position + static_cast<std::uint64_t>(remaining) : std::numeric_limits<std::uint64_t>::max();
    const String& name = stream.Name();
    const String parent = settings->parent.empty() ? String("file") : PrintableType(settings->parent);
    while (position < end) {
        if (end - position < HEADER_SIZE)
            Error("Atom header cut short at %llu: %llu bytes left in %s: %s", static_cast<unsigned long long>(position),
                  static_cast<unsigned long long>(end - position), parent.c_str(), name.c_str());
        std::uint64_t n = ReadBinaryNumber<std::uint32_t>(stream);
        // Size 0: the last atom of the file, reaching to its end.
        const bool to_end = n == 0;
        // The type ends at a zero byte; messages show all four bytes.
        char code[4];
        stream.Read(code, 4, true);
        // "ab" followed by two zero bytes gives the type "ab", shown as "ab\x00\x00".
        const String type(code, static_cast<std::size_t>(std::find(code, code + 4, '\0') - code));
        const String shown = PrintableType(String(code, 4));
        std::uint64_t header = HEADER_SIZE;
        if (to_end) {
            // Only a top-level atom may have size 0. It is given whatever lies before the nearer
            // of the parent's end and the stream's end.
            if (settings->depth != 0)
                Error("Atom of size 0 inside %s in %s: %s", parent.c_str(), shown.c_str(), name.c_str());
            n = std::min(end, stream_end) - position;
        } else if (n == 1) {
            if (end - position < EXTENDED_HEADER_SIZE)
                Error("Extended atom header cut short in %s: %s", shown.c_str(), name.c_str());
            unsigned long long extended = 0;
            stream >> extended;
            n = extended;
            header = EXTENDED_HEADER_SIZE;
        }
        // Also catches extended sizes 0 to 15, for which the body size n - header would wrap
        // around.
        if (n < header)
            Error("Atom size smaller than its header in %s (%llu): %s", shown.c_str(), static_cast<unsigned long long>(n),
                  name.c_str());
        // position stays below end and never passes stream_end, so these differences never wrap:
        // each accepted atom fits within both, and position grows only by n.
        if (n > end - position)
            Error("Atom reaches past its parent in %s (%llu bytes at %llu, %llu left in %s): %s", shown.c_str(),
                  static_cast<unsigned long long>(n), static_cast<unsigned long long>(position),
                  static_cast<unsigned long long>(end - position), parent.c_str(), name.c_str());
        if (n > stream_end - position)
            Error("Atom reaches past the end of the file in %s (%llu bytes at %llu, %llu left): %s", shown.c_str(),
                  static_cast<unsigned long long>(n), static_cast<unsigned long long>(position),
                  static_cast<unsigned long long>(stream_end - position), name.c_str());

        // Each level costs stack: a crafted file must not nest without end.
        if (settings->depth >= InputSettings::MAX_DEPTH)
            Error("Atoms nested too deeply in %s: %s", shown.c_str(), name.c_str());
        std::unique_ptr<Atom> atom(CreateAtom(type));
        {
            DepthLevel level(*settings, type);
            // The body is n less the header: a 108-byte atom with an 8-byte header gets 100 body
            // bytes.
            atom->ReadBody(stream, n - header, settings);
        }
        // The atom joins the list only once its body read succeeds; on a raise the unique_ptr
        // frees it.
        children.Append(atom.release());

        // Whatever the body reader consumed, the next atom starts here.
        position += n;
        stream.seekg(static_cast<std::streamoff>(position));
        if (stream.fail())
            Error("Could not seek to %llu: %s", static_cast<unsigned long long>(position), name.c_str());
    }
}

void WriteAtom(OutputStream& stream, Atom& atom, WriteContext* context) {
    std::uint64_t start = WritePosition(stream);
    // The size is a placeholder until the body's length is known. A 1 marks the extended form,
    // whose real size goes in the 64-bit field after the type.
    WriteBinaryNumber<std::uint32_t>(stream, atom.extended_size ? 1 : 0);
    // Four type bytes, a shorter type padded with zeros.
    char code[4] = {};
    std::memcpy(code, atom.type.data(), std::min<std::size_t>(4, atom.type.size()));
    stream.Write(code, 4);
    if (atom.extended_size) WriteBinaryNumber<std::uint64_t>(stream, 0);
    atom.WriteBody(stream, context);

    std::uint64_t end = WritePosition(stream);
    if (atom.extended_size) {
        // The extended size counts the whole atom: 16 header bytes plus a 100-byte body give 116.
        stream.seekp(static_cast<std::streamoff>(start + HEADER_SIZE));
        WriteBinaryNumber<std::uint64_t>(stream, end - start);
    } else {
        if (end - start > LARGEST_SIZE)
            Error("Atom too large for a 32-bit size in %s (%llu bytes)", atom.type.c_str(),
                  static_cast<unsigned long long>(end - start));
        stream.seekp(static_cast<std::streamoff>(start));
        WriteBinaryNumber(stream, static_cast<std::uint32_t>(end - start));
    }
    // Back at the atom's end, so the next atom is written after it.
    stream.seekp(static_cast<std::streamoff>(end));
    // A full disk must not pass for a written movie.
    if (!stream) Error("Could not write all data: %s", stream.Name().c_str());
}

void Collection::WriteChildren(OutputStream& stream, WriteContext* context) {
    for (Atom* child : children)
        if (child) WriteAtom(stream, *child, context);
}

void Collection::PrintChildren(Log& log) {
    for (Atom* child : children) {
        if (!child) continue;
        child->PrintAtom(log);
        log << '\n';
    }
}

// ---------------------------------------------------------------- containers

void CollectionAtom::ReadBody(InputStream& stream, std::uint64_t body_size, InputSettings* settings) {
    collection.ReadChildren(stream, body_size, settings);
    // Bind runs once every child is read; here it does nothing.
    Bind();
}

void CollectionAtom::WriteBody(OutputStream& stream, WriteContext* context) { collection.WriteChildren(stream, context); }

void CollectionAtom::PrintAtom(Log& log) {
    String name = ClassText(*this);
    // A plain container prints only its type; any other class prints its name before the type.
    if (name == "CollectionAtom")
        log.WriteString(type);
    else
        log << DumpNameStart() << name << ": " << DumpNameEnd() << DumpValueStart() << type << DumpValueEnd();
    log << '\n';
    log.PushIndent(8);
    collection.PrintChildren(log);
    log.PopIndent();
}

void CollectionAtom::Bind() {}

// ---------------------------------------------------------------- property atoms

void PropertyAtom::ReadBody(InputStream& stream, std::uint64_t body_size, InputSettings*) {
    std::uint64_t start = ReadPosition(stream);
    Read(stream);
    std::uint64_t end = ReadPosition(stream);
    // Positions modulo 2^32, as the sizes in the file are.
    if (static_cast<std::uint32_t>(start + body_size) != static_cast<std::uint32_t>(end)) {
        auto over = static_cast<long long>(end - start) - static_cast<long long>(body_size);
        Warning("Did not read correct amount in %s %lld over", GetMetaObject()->name.c_str(), over);
    }
}

void PropertyAtom::WriteBody(OutputStream& stream, WriteContext*) { Write(stream); }

void PropertyAtom::PrintAtom(Log& log) {
    String name = GetMetaObject()->name;
    // "QuickTime::" is tried before "QuickTime" so that the colons are removed too.
    for (const char* prefix : {"QuickTime::", "QuickTime"})
        if (name.starts_with(prefix)) {
            name.erase(0, std::strlen(prefix));
            break;
        }
    Print(log, name);
}

// ---------------------------------------------------------------- unknown and movie data

void UnknownAtom::ReadBody(InputStream& stream, std::uint64_t body_size, InputSettings*) {
    // The raw body bytes are kept, and WriteBody writes them back unchanged.
    ReadData(stream, type, body_size, data);
}

void UnknownAtom::WriteBody(OutputStream& stream, WriteContext*) { data.WriteBinary(stream); }

void UnknownAtom::PrintAtom(Log& log) { PrintBytes(log, type, data); }

void MovieDataAtom::ReadBody(InputStream& stream, std::uint64_t body_size, InputSettings*) {
    // The caller checked the body against the file and seeks past it.
    data_start = static_cast<std::int64_t>(ReadPosition(stream));
    data_size = body_size;
}

void MovieDataAtom::WriteBody(OutputStream& stream, WriteContext* context) {
    // An "mdat" elsewhere in the tree must not move the movie's offsets.
    if (context && context->media_data == this) context->chunk_base = static_cast<std::int64_t>(WritePosition(stream));
    // The earlier body's data_size bytes are copied from source, starting at data_start, and
    // buffer's bytes follow. A nonzero result from the copy raises.
    if (!source.empty() && CopyFileBytes(source, static_cast<std::uint64_t>(data_start), data_size, stream) != 0)
        Error("Could not read the media data to copy from %s", source.c_str());
    buffer.CopyTo(stream);
}

void MovieDataAtom::PrintAtom(Log& log) {
    log.WriteString(type);
    log << '\n';
}

}  // namespace Nelo::QuickTime
