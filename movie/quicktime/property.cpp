/*
 * Prints properties recursively: each structure field and list item comes back as a new property
 * that is printed and freed at once. Also writes hex dumps. A HexDumper collects bytes into lines
 * of fixed width, writing a full line as soon as it fills and a partial one at the end. The
 * HexDump overloads feed it from raw memory, a Memory block, a string or a stream.
 */
#include "movie/quicktime/property.h"

#include <memory>

#include "core/errors.h"

namespace Nelo {

Property::~Property() = default;

namespace {

// Items and fields come back as new properties; an empty one is a fault of
// the class that made it.
std::unique_ptr<Property> Checked(Property* property) {
    // The unique_ptr frees each item or field right after it is printed.
    if (!property) Error("%s", "Tried to dereference NULL pointer");
    return std::unique_ptr<Property>(property);
}

}  // namespace

void PrintProperty(const Property& property, Log& log) {
    // List items carry an empty name, so they print only their index prefix and value.
    if (!property.name.empty()) {
        log.WriteString(property.name);
        log << " = ";
    }
    if (property.Dimension() == Property::DimensionSingle) {
        if (property.ValueType() == Property::ValuePlain) {
            log.WriteString(property.ToText());
            log << '\n';
            return;
        }
        log << ' ' << "{" << '\n';
        log.PushIndent(8);
        // A structure-typed property that is not a StructureProperty prints only its braces.
        if (auto* structure = dynamic_cast<const StructureProperty*>(&property))
            for (int i = 0; i < structure->FieldCount(); ++i) PrintProperty(*Checked(structure->Field(i)), log);
        log.PopIndent();
        log << '\t' << "}" << '\n' << '\n';
    } else if (property.Dimension() == Property::DimensionList) {
        log << ' ' << "[" << '\n';
        log.PushIndent(8);
        if (auto* list = dynamic_cast<const ListProperty*>(&property))
            for (int i = 0; i < list->Count(); ++i) {
                // The index prefix, such as "0:  ", goes before the item's own output.
                log << i << ":  ";
                PrintProperty(*Checked(list->Item(i)), log);
            }
        log.PopIndent();
        log << '\t' << "]" << '\n' << '\n';
    }
}

// ---------------------------------------------------------------- hex dump

HexDumper::HexDumper(OutputStream& stream, int group, int bytes_per_line)
    : stream_(&stream), group_(group), bytes_per_line_(bytes_per_line) {}

HexDumper::~HexDumper() {
    try {
        // Any exception from the final flush is swallowed, because an exception leaving a
        // destructor ends the program.
        if (Pending()) DumpLine();
    } catch (...) {
        // A destructor reports nothing.
    }
}

void HexDumper::Append(unsigned char byte) {
    buffer_.push_back(byte);
    // Writing a line the moment it fills keeps the buffer at no more than bytes_per_line bytes.
    if (static_cast<int>(buffer_.size()) >= bytes_per_line_) DumpLine();
}

void HexDumper::DumpLine() {
    OutputStream& out = *stream_;
    out.WriteString(Format("%08x:    ", offset_));
    for (int i = 0; i < bytes_per_line_; ++i) {
        if (i < static_cast<int>(buffer_.size()))
            out.WriteString(Format("%02x", buffer_[static_cast<std::size_t>(i)]));
        else
            out << "  ";
        // No separator follows the last byte of a line.
        if (i == bytes_per_line_ - 1) continue;
        int n = i + 1;
        int blanks = 0;
        if (group_ == -1)
            blanks = 1 + (n % 2 == 0) + (n % 4 == 0) + (n % 8 == 0);
        else if (group_ > 0)
            blanks = n % group_ == 0;
        if (blanks) out << String(static_cast<std::size_t>(blanks), ' ').c_str();
    }
    out << "    ";
    for (unsigned char byte : buffer_) out << (byte >= 32 && byte <= 126 ? static_cast<char>(byte) : '.');
    out << "\n";
    buffer_.clear();
    // The offset advances by a whole line even after a short one.
    offset_ += static_cast<std::uint32_t>(bytes_per_line_);
}

void HexDump(OutputStream& stream, const void* data, std::uint64_t count, int group, int bytes_per_line) {
    HexDumper dumper(stream, group, bytes_per_line);
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::uint64_t i = 0; i < count; ++i) dumper.Append(bytes[i]);
    // Flushing here leaves nothing for the destructor; a count of 0 writes no line at all.
    if (dumper.Pending()) dumper.DumpLine();
}

void HexDump(OutputStream& stream, const Memory& block, int group, int bytes_per_line) {
    HexDump(stream, block.Data(), block.Size(), group, bytes_per_line);
}

void HexDump(OutputStream& stream, const String& text, int group, int bytes_per_line) {
    HexDump(stream, text.data(), text.size(), group, bytes_per_line);
}

void HexDump(OutputStream& stream, InputStream& input, std::uint64_t count, int group, int bytes_per_line) {
    HexDumper dumper(stream, group, bytes_per_line);
    for (std::uint64_t i = 0; i < count; ++i) {
        // Stops at the end of the input without raising, so fewer than count bytes may be dumped.
        if (input.eof() || input.peek() == std::char_traits<char>::eof()) break;
        unsigned char byte = 0;
        input.Read(&byte, 1, true);
        dumper.Append(byte);
    }
    if (dumper.Pending()) dumper.DumpLine();
}

}  // namespace Nelo
