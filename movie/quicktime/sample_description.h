#pragma once
// "stsd": how a track's samples are coded, one description per coding. The
// layout of a description depends on the track's media, which the atom does
// not record: reading keeps every description's bytes, and Specialise, given
// the media kind of the track's handler, turns them into video or sound
// descriptions.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/log.h"
#include "core/memory.h"
#include "core/stream.h"
#include "core/string.h"
#include "movie/quicktime/atom.h"
#include "movie/quicktime/field_types.h"

namespace Nelo::QuickTime {

class SampleDescriptionAtom : public Atom {
public:
    // One description, from its data format on; the atom writes the size
    // in front of it.
    class Item {
    public:
        Item() = default;
        virtual ~Item();
        Item(const Item&) = delete;
        Item& operator=(const Item&) = delete;

        // byte_count is the description's size less its 4-byte size field.
        virtual void Read(InputStream& stream, std::int64_t byte_count, InputSettings* settings) = 0;
        virtual void Write(OutputStream& stream, WriteContext* context) = 0;
        // The raw bytes held: only an unknown item holds any.
        virtual std::int64_t RawSize() const = 0;
        virtual void Print(Log& log) = 0;
    };

    // The bytes of a description whose layout is not known (yet).
    class UnknownItem : public Item {
    public:
        void Read(InputStream& stream, std::int64_t byte_count, InputSettings* settings) override;
        void Write(OutputStream& stream, WriteContext* context) override;
        std::int64_t RawSize() const override { return data.Size(); }
        // The byte count, then a hex dump indented by 16.
        void Print(Log& log) override;

        Memory data;
    };

    // A video description: 86 fixed bytes with the size, the extension
    // atoms, then a 32-bit zero.
    class VideoItem : public Item {
    public:
        // Extension atoms are read over the bytes between the fixed members
        // and the terminator, when there are any.
        void Read(InputStream& stream, std::int64_t byte_count, InputSettings* settings) override;
        // The compressor name always takes its 32-byte field: a name longer
        // than 31 characters is cut to 31, the rest of the field is zeros.
        void Write(OutputStream& stream, WriteContext* context) override;
        std::int64_t RawSize() const override { return 0; }
        // The heading and the extension atoms; the members are not printed.
        void Print(Log& log) override;

        FourCharacterCode data_format{"raw "};
        int reserved_0a = 0;
        short reserved_0b = 0;
        short data_reference_index = 1;
        short version = 1;
        short revision = 1;
        FourCharacterCode vendor{"appl"};
        int temporal_quality = 0;
        int spatial_quality = 512;
        short width = 0;
        short height = 0;
        FixedPoint1616 horizontal_resolution{0x480000};
        FixedPoint1616 vertical_resolution{0x480000};
        int data_size = 0;
        short frame_count = 1;
        CountedString compressor_name{"None"};
        short depth = 24;
        // -1: no colour table.
        short colour_table_id = -1;
        Collection extensions;
    };

    // A sound description of version 0: 36 bytes with the size. The longer
    // layouts of later versions keep their extra bytes unread.
    class SoundItem : public Item {
    public:
        void Read(InputStream& stream, std::int64_t byte_count, InputSettings* settings) override;
        void Write(OutputStream& stream, WriteContext* context) override;
        std::int64_t RawSize() const override { return 0; }
        void Print(Log& log) override;

        FourCharacterCode data_format{"twos"};
        int reserved_0a = 0;
        short reserved_0b = 0;
        short data_reference_index = 1;
        short version = 0;
        short revision = 0;
        FourCharacterCode vendor;
        short channels = 2;
        short sample_size = 8;
        short compression_id = 0;
        short packet_size = 0;
        FixedPoint1616 sample_rate{0xBB800000};
    };

    SampleDescriptionAtom() : Atom("stsd") {}

    // Every description is read as an unknown item. A description size
    // below 4 or reaching past the body raises an error naming the atom
    // type before anything of it is allocated or read.
    void ReadBody(InputStream& stream, std::uint64_t body_size, InputSettings* settings) override;
    // Each description behind its size, patched once its length is known.
    void WriteBody(OutputStream& stream, WriteContext* context) override;
    void PrintAtom(Log& log) override;

    // Rereads the unknown items from their own bytes as video ("vide") or
    // sound ("soun") descriptions; any other kind leaves them as they are.
    void Specialise(const String& media_kind);

    Int8 version;
    Int24 flags;
    // Owned; null entries are skipped.
    std::vector<std::unique_ptr<Item>> items;
};

}  // namespace Nelo::QuickTime
