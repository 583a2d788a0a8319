/*
 * Reads, writes and prints the file type, user data and data reference atoms, each body bounded by
 * the body size it is given. User data and data reference bodies are walked entry by entry. Each
 * declared size is checked against the bytes still left before its data block is allocated and
 * read. The writers recompute each size from the data length plus the fixed header, so edited data
 * needs no size update.
 */
#include "movie/quicktime/reference_atoms.h"

#include <algorithm>

#include "core/errors.h"
#include "movie/quicktime/property.h"

namespace Nelo::QuickTime {

namespace {

// The one-byte version, three-byte flags and 32-bit entry count before the first entry.
constexpr std::int64_t DATA_REFERENCE_HEADER_BYTES = 8;
// An item's 32-bit size and four-character type.
constexpr std::uint32_t USER_DATA_ITEM_HEADER_BYTES = 8;
// An entry's size, type, one-byte version and three-byte flags: 4 + 4 + 1 + 3.
constexpr std::uint32_t DATA_REFERENCE_ENTRY_HEADER_BYTES = 12;

// The data of an item or entry, after its marked heading: printable bytes
// in double quotes, anything else as its length and a hex dump.
void PrintData(Log& log, const Memory& data) {
    // Printable data is written raw between quotes on the heading's line. Other data gets a hex
    // dump indented 16, with graded separators and 16 bytes a line.
    if (data.IsPrintable()) {
        log << '"';
        static_cast<OutputStream&>(log).Write(data.Data(), static_cast<int>(data.Size()));
        log << '"' << DumpValueEnd() << '\n';
        return;
    }
    log << data.Size() << " bytes" << DumpValueEnd() << '\n';
    log.PushIndent(16);
    HexDump(log, data, -1, 16);
    log.PopIndent();
}

// A block of exactly size bytes from the stream.
void ReadData(InputStream& stream, std::uint32_t size, Memory& data) {
    // Sized first, so the binary read fills exactly size bytes.
    data.Resize(size, false, false);
    data.ReadBinary(stream);
}

}  // namespace

// ---------------------------------------------------------------- file type

FileTypeCompatibilityAtom::FileTypeCompatibilityAtom()
    : Atom("ftyp"), major_brand("qt  "), version(0x20050300), compatible_brands{FourCharacterCode("qt  ")} {}

void FileTypeCompatibilityAtom::ReadBody(InputStream& stream, std::uint64_t body_size, InputSettings*) {
    ReadBinary(stream, major_brand);
    stream >> version;
    // The constructor's default brand is dropped, so a read atom keeps only the brands found in
    // the file.
    compatible_brands.clear();
    // Brands while those read cover less than the rest of the body.
    auto brand_bytes = static_cast<std::int64_t>(body_size) - 8;
    for (std::int64_t covered = 0; covered < brand_bytes; covered += 4) {
        FourCharacterCode brand;
        ReadBinary(stream, brand);
        compatible_brands.push_back(brand);
    }
}

void FileTypeCompatibilityAtom::WriteBody(OutputStream& stream, WriteContext*) {
    WriteBinary(stream, major_brand);
    stream << version;
    for (const FourCharacterCode& brand : compatible_brands) WriteBinary(stream, brand);
}

void FileTypeCompatibilityAtom::PrintAtom(Log&) {}

// ---------------------------------------------------------------- user data

void UserDataAtom::ReadBody(InputStream& stream, std::uint64_t body_size, InputSettings*) {
    items.clear();
    auto left = static_cast<std::int64_t>(body_size);
    while (left > 0) {
        auto size = ReadBinaryNumber<std::uint32_t>(stream);
        // A zero size is the terminator, and reading stops there even if body bytes remain.
        if (size == 0) return;
        // The size counts its own 8-byte header, so a size of 8 is an item with no data; the check
        // runs before anything of the item is read.
        if (size < USER_DATA_ITEM_HEADER_BYTES || size > left)
            Error("User data item size out of range in %s (%u bytes, %lld left)", type.c_str(), size,
                  static_cast<long long>(left));
        FourCharacterCode code;
        ReadBinary(stream, code);
        Item item{code.value, Memory()};
        ReadData(stream, size - USER_DATA_ITEM_HEADER_BYTES, item.data);
        items.push_back(std::move(item));
        // For example, a 24-byte body with one 12-byte item leaves 12, so the loop reads another
        // size.
        left -= size;
    }
}

void UserDataAtom::WriteBody(OutputStream& stream, WriteContext*) {
    for (const Item& item : items) {
        // The trailing zero is written even when there are no items.
        WriteBinaryNumber(stream, static_cast<std::uint32_t>(item.data.Size() + USER_DATA_ITEM_HEADER_BYTES));
        WriteBinary(stream, FourCharacterCode(item.type));
        item.data.WriteBinary(stream);
    }
    stream << std::int32_t{0};
}

void UserDataAtom::PrintAtom(Log& log) {
    // Each item's line starts with its four-character type, and PrintData finishes the line.
    log << DumpNameStart() << "UserDataAtom: " << DumpNameEnd() << '\n';
    log.PushIndent(8);
    for (const Item& item : items) {
        log << DumpNameStart() << "item: " << DumpNameEnd() << DumpValueStart() << FourCharacterCode(item.type)
            << ": ";
        PrintData(log, item.data);
    }
    log.PopIndent();
}

// ---------------------------------------------------------------- data reference

DataReferenceAtom::DataReferenceAtom() : Atom("dref") { entries.push_back(Entry{"alis", Int8(0), Int24(1), Memory()}); }

void DataReferenceAtom::ReadBody(InputStream& stream, std::uint64_t body_size, InputSettings*) {
    stream >> version >> flags;
    auto count = ReadBinaryNumber<std::int32_t>(stream);
    entries.clear();
    // A zero or negative count leaves no entries and reads nothing further.
    if (count <= 0) return;
    // Each entry needs at least 12 bytes, so 100 bytes left allow at most 8 entries. A body under
    // 20 bytes gives a quotient of 0, so any positive count raises; a negative remainder is
    // reported as 0.
    auto left = static_cast<std::int64_t>(body_size) - DATA_REFERENCE_HEADER_BYTES;
    if (count > left / DATA_REFERENCE_ENTRY_HEADER_BYTES)
        Error("Data reference entry count too large in %s (%d entries, %lld bytes left)", type.c_str(), count,
              static_cast<long long>(std::max<std::int64_t>(left, 0)));
    for (std::int32_t i = 0; i < count; ++i) {
        auto size = ReadBinaryNumber<std::uint32_t>(stream);
        // Each entry is checked against what the earlier entries have left, not against the whole
        // body.
        if (size < DATA_REFERENCE_ENTRY_HEADER_BYTES || size > left)
            Error("Data reference entry size out of range in %s (%u bytes, %lld left)", type.c_str(), size,
                  static_cast<long long>(left));
        FourCharacterCode code;
        ReadBinary(stream, code);
        Entry entry{code.value, Int8(), Int24(), Memory()};
        // The entry's version and flags follow its type inside the 12-byte header; the data fills
        // the rest of its size.
        stream >> entry.version >> entry.flags;
        ReadData(stream, size - DATA_REFERENCE_ENTRY_HEADER_BYTES, entry.data);
        entries.push_back(std::move(entry));
        left -= size;
    }
}

void DataReferenceAtom::WriteBody(OutputStream& stream, WriteContext*) {
    // The count written is the number of entries present, whatever count was read.
    stream << version << flags << static_cast<std::int32_t>(entries.size());
    for (const Entry& entry : entries) {
        stream << static_cast<std::uint32_t>(entry.data.Size() + DATA_REFERENCE_ENTRY_HEADER_BYTES);
        WriteBinary(stream, FourCharacterCode(entry.type));
        stream << entry.version << entry.flags;
        entry.data.WriteBinary(stream);
    }
}

void DataReferenceAtom::PrintAtom(Log& log) {
    log << DumpNameStart() << "DataReferenceAtom: " << DumpNameEnd() << '\n';
    log.PushIndent(8);
    for (const Entry& entry : entries) {
        log << DumpNameStart() << "item: " << DumpNameEnd() << DumpValueStart() << FourCharacterCode(entry.type)
            << " version: " << entry.version << " flags: " << entry.flags << ": ";
        PrintData(log, entry.data);
    }
    log.PopIndent();
}

}  // namespace Nelo::QuickTime
