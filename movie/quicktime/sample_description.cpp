/*
 * Reads, writes and prints the sample description atom and its kinds of description. ReadBody
 * keeps every description as an UnknownItem holding its bytes after the size field. Specialise
 * later rereads those bytes through a binary memory stream as a VideoItem or SoundItem and puts
 * that in the raw item's place. WriteBody writes each non-null item behind a zero size and patches
 * the size once the item's length is known, so the output stream must allow seeking back. A video
 * item finds the extent of its extension atoms with ExtensionBytes before handing them to the
 * collection reader.
 */
#include "movie/quicktime/sample_description.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/errors.h"
#include "core/memory_stream.h"
#include "movie/quicktime/property.h"

namespace Nelo::QuickTime {

namespace {

// The fixed members of a video description from its data format on, and
// its terminator.
constexpr std::int64_t VIDEO_FIXED_BYTES = 82;
// VIDEO_FIXED_BYTES is 46 bytes from data format through frame count, plus 32 for the compressor
// name field and 2 each for depth and colour table id: 46 + 32 + 4 = 82.
constexpr std::int64_t TERMINATOR_BYTES = 4;
// The field is one length byte followed by room for at most 31 characters.
constexpr int COMPRESSOR_NAME_BYTES = 32;

// Members in file order, each in its type's form on the stream.
template <typename Owner, typename... Members>
void WriteMembers(OutputStream& stream, const Owner& owner, Members Owner::*... members) {
    ((stream << owner.*members), ...);
}

// Mirrors WriteMembers; a read and a write of one item must list the same members in the same
// order, or a round trip shifts every later byte.
template <typename Owner, typename... Members>
void ReadMembers(InputStream& stream, Owner& owner, Members Owner::*... members) {
    ((stream >> owner.*members), ...);
}

void PrintHeading(Log& log, const char* heading) { log << DumpNameStart() << heading << DumpNameEnd() << '\n'; }

// The bytes of the extension atoms among the available ones: up to a 32-bit
// zero, or all of them when the atoms fill the description without one (as
// ffmpeg writes them). Sizes that do not chain leave the terminator's place
// to the atom reader, which reports them. The read position stays.
std::int64_t ExtensionBytes(InputStream& stream, std::int64_t available) {
    // The scan only measures; the start is kept so the atom reader can read the extensions from
    // their first size field afterwards.
    const std::uint64_t start = ReadPosition(stream);
    std::int64_t covered = 0;
    // At least 4 uncovered bytes are needed to read a size. With available 24, an atom of size 20
    // and then a zero: covered becomes 20, 4 bytes remain, the zero ends the scan, and 20 is
    // returned. With available 20 and one atom of 20, the loop stops with nothing left and also
    // returns 20.
    while (available - covered >= TERMINATOR_BYTES) {
        const auto size = static_cast<std::int64_t>(ReadBinaryNumber<std::uint32_t>(stream));
        if (size == 0) break;
        // A size below 8 cannot hold an atom's size and type. With available 40 and a bad size,
        // covered becomes 36, so the atom reader meets the bad size itself.
        if (size < 8 || size > available - covered) {
            covered = available - TERMINATOR_BYTES;
            break;
        }
        covered += size;
        // The seek is absolute from the start, so it lands on the next atom's size field whatever
        // the last read consumed.
        stream.seekg(static_cast<std::streamoff>(start + static_cast<std::uint64_t>(covered)));
    }
    stream.seekg(static_cast<std::streamoff>(start));
    return covered;
}

}  // namespace

SampleDescriptionAtom::Item::~Item() = default;

// ---------------------------------------------------------------- unknown item

void SampleDescriptionAtom::UnknownItem::Read(InputStream& stream, std::int64_t byte_count, InputSettings*) {
    // Memory is sized with a 32-bit count, so larger or negative counts are refused before
    // anything is allocated.
    if (byte_count < 0 || byte_count > std::numeric_limits<std::uint32_t>::max())
        Error("Sample description of %lld bytes cannot be held", static_cast<long long>(byte_count));
    data.Resize(static_cast<std::uint32_t>(byte_count), false, false);
    data.ReadBinary(stream);
}

void SampleDescriptionAtom::UnknownItem::Write(OutputStream& stream, WriteContext*) { data.WriteBinary(stream); }

void SampleDescriptionAtom::UnknownItem::Print(Log& log) {
    // Prints the byte count, then the hex dump of the bytes on the following lines, indented by
    // 16.
    log << DumpNameStart() << "unknown item: " << DumpNameEnd() << DumpValueStart() << data.Size() << " bytes"
        << DumpValueEnd() << '\n';
    log.PushIndent(16);
    HexDump(log, data, -1, 16);
    log.PopIndent();
}

// ---------------------------------------------------------------- video item

void SampleDescriptionAtom::VideoItem::Read(InputStream& stream, std::int64_t byte_count, InputSettings* settings) {
    using V = VideoItem;
    // The members are read in file order; in binary they take the first 46 bytes of the
    // description.
    ReadMembers(stream, *this, &V::data_format, &V::reserved_0a, &V::reserved_0b, &V::data_reference_index,
                &V::version, &V::revision, &V::vendor, &V::temporal_quality, &V::spatial_quality, &V::width,
                &V::height, &V::horizontal_resolution, &V::vertical_resolution, &V::data_size, &V::frame_count);
    if (stream.IsBinary()) {
        // The name is read from its own field only: a length byte beyond the
        // field gives the characters the field holds.
        unsigned char field[COMPRESSOR_NAME_BYTES];
        // All 32 bytes are read whatever the length byte says, so depth and colour table id that
        // follow stay aligned.
        stream.Read(field, COMPRESSOR_NAME_BYTES, true);
        // A length byte of 40 gives 31 characters. A length of 0 gives an empty name.
        std::size_t length = std::min<std::size_t>(field[0], COMPRESSOR_NAME_BYTES - 1);
        compressor_name.value.assign(reinterpret_cast<const char*>(field + 1), length);
    } else {
        stream >> compressor_name;
    }
    ReadMembers(stream, *this, &V::depth, &V::colour_table_id);

    // Cleared so a second read replaces the extensions instead of adding to them.
    extensions.children.Clear();
    // A text stream is assumed to hold the terminator, so the extensions are what lies between the
    // fixed members and it.
    std::int64_t extension_bytes = byte_count - VIDEO_FIXED_BYTES - TERMINATOR_BYTES;
    // The available count passed to the scan includes the terminator's 4 bytes. A byte_count of 86
    // gives 4, the scan reads the zero, and no extensions are read.
    if (stream.IsBinary()) extension_bytes = ExtensionBytes(stream, byte_count - VIDEO_FIXED_BYTES);
    // Zero or negative leaves the collection empty. The terminator itself is not consumed here.
    if (extension_bytes > 0) extensions.ReadChildren(stream, static_cast<std::uint64_t>(extension_bytes), settings);
}

void SampleDescriptionAtom::VideoItem::Write(OutputStream& stream, WriteContext* context) {
    using V = VideoItem;
    WriteMembers(stream, *this, &V::data_format, &V::reserved_0a, &V::reserved_0b, &V::data_reference_index,
                 &V::version, &V::revision, &V::vendor, &V::temporal_quality, &V::spatial_quality, &V::width,
                 &V::height, &V::horizontal_resolution, &V::vertical_resolution, &V::data_size, &V::frame_count);
    // A longer name would run into the members after its field.
    CountedString name(compressor_name.value.substr(0, COMPRESSOR_NAME_BYTES - 1));
    // In binary the name takes its fixed field, so the members after it keep their offsets.
    if (stream.IsBinary()) {
        // Zero-initialised, so the bytes after the name are zeros.
        char field[COMPRESSOR_NAME_BYTES] = {};
        // The name was cut to 31 characters, so its length always fits the length byte.
        field[0] = static_cast<char>(name.value.size());
        std::memcpy(field + 1, name.value.data(), name.value.size());
        stream.Write(field, COMPRESSOR_NAME_BYTES);
    } else {
        stream << name;
    }
    WriteMembers(stream, *this, &V::depth, &V::colour_table_id);
    extensions.WriteChildren(stream, context);
    // The zero terminator is always written, even when the read description had none.
    stream << std::int32_t{0};
}

void SampleDescriptionAtom::VideoItem::Print(Log& log) {
    PrintHeading(log, "video item: ");
    log.PushIndent(8);
    // Only the extension atoms are printed under the heading.
    extensions.PrintChildren(log);
    log.PopIndent();
}

// ---------------------------------------------------------------- sound item

void SampleDescriptionAtom::SoundItem::Read(InputStream& stream, std::int64_t, InputSettings*) {
    using S = SoundItem;
    // byte_count is not used. Bytes beyond these members stay unread in the stream that Specialise
    // discards.
    ReadMembers(stream, *this, &S::data_format, &S::reserved_0a, &S::reserved_0b, &S::data_reference_index,
                &S::version, &S::revision, &S::vendor, &S::channels, &S::sample_size, &S::compression_id,
                &S::packet_size, &S::sample_rate);
}

void SampleDescriptionAtom::SoundItem::Write(OutputStream& stream, WriteContext*) {
    using S = SoundItem;
    WriteMembers(stream, *this, &S::data_format, &S::reserved_0a, &S::reserved_0b, &S::data_reference_index,
                 &S::version, &S::revision, &S::vendor, &S::channels, &S::sample_size, &S::compression_id,
                 &S::packet_size, &S::sample_rate);
}

void SampleDescriptionAtom::SoundItem::Print(Log& log) {
    PrintHeading(log, "sound item: ");
    log.PushIndent(8);
    log.PopIndent();
}

// ---------------------------------------------------------------- atom

void SampleDescriptionAtom::ReadBody(InputStream& stream, std::uint64_t body_size, InputSettings* settings) {
    // The version and flags go through the stream's own form; only the count below is read as a
    // binary number.
    stream >> version >> flags;
    // Binary even on a text stream.
    auto count = ReadBinaryNumber<std::int32_t>(stream);
    // Cleared so the read replaces any earlier descriptions.
    items.clear();
    // The bytes left for descriptions, each counted from its size field.
    auto left = static_cast<std::int64_t>(body_size) - 8;
    // A count of 0 or less reads no descriptions.
    for (std::int32_t i = 0; i < count; ++i) {
        auto size = ReadBinaryNumber<std::int32_t>(stream);
        // Each size counts its own 4-byte field, so 4 is the smallest. With a body of 100, left
        // starts at 92; a first size of 90 leaves 2, and a second size of 90 raises the error
        // before any allocation.
        if (size < 4 || size > left)
            Error("Sample description size out of range in %s (%d bytes, %lld left)", type.c_str(), size,
                  static_cast<long long>(std::max<std::int64_t>(left, 0)));
        left -= size;
        auto item = std::make_unique<UnknownItem>();
        // The item gets the bytes after the size field.
        item->Read(stream, size - 4, settings);
        items.push_back(std::move(item));
    }
}

void SampleDescriptionAtom::WriteBody(OutputStream& stream, WriteContext* context) {
    // Only non-null items are written, so the stored count matches the descriptions that follow.
    auto count = std::count_if(items.begin(), items.end(), [](const auto& item) { return item != nullptr; });
    stream << version << flags << static_cast<std::int32_t>(count);
    for (const auto& item : items) {
        if (!item) continue;
        std::uint64_t start = WritePosition(stream);
        // A zero size is written as a placeholder; the real size is only known after the item is
        // written.
        stream << std::int32_t{0};
        item->Write(stream, context);
        std::uint64_t end = WritePosition(stream);
        // The size includes its own 4 bytes and must fit the signed 32-bit field.
        if (end - start > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            Error("Sample description too large in %s (%llu bytes)", type.c_str(),
                  static_cast<unsigned long long>(end - start));
        // The placeholder is overwritten, then the write position returns to the end so the next
        // item follows the one just written.
        stream.seekp(static_cast<std::streamoff>(start));
        stream << static_cast<std::int32_t>(end - start);
        stream.seekp(static_cast<std::streamoff>(end));
    }
}

void SampleDescriptionAtom::PrintAtom(Log& log) {
    PrintHeading(log, "SampleDescriptionAtom: ");
    log.PushIndent(8);
    for (const auto& item : items)
        if (item) item->Print(log);
    log.PopIndent();
}

void SampleDescriptionAtom::Specialise(const String& media_kind) {
    for (auto& item : items) {
        // Items that already have a type are skipped, so a second call changes nothing.
        auto* raw = dynamic_cast<UnknownItem*>(item.get());
        if (!raw) continue;
        std::unique_ptr<Item> typed;
        if (media_kind == "vide")
            typed = std::make_unique<VideoItem>();
        else if (media_kind == "soun")
            typed = std::make_unique<SoundItem>();
        else
            continue;
        // The item is read from its own bytes, in the same binary form as in the file.
        MemoryInputStream stream(&raw->data);
        stream.SetBinary(true);
        stream.SetSwap();
        InputSettings settings;
        // The byte count is the raw size, which is the description's size less its size field, as
        // VideoItem::Read expects.
        typed->Read(stream, raw->data.Size(), &settings);
        // The assignment destroys the unknown item and its bytes.
        item = std::move(typed);
    }
}

}  // namespace Nelo::QuickTime
