#pragma once
// The three hand-written atoms that are neither containers nor field lists:
// the file type "ftyp", the user data "udta" and the data reference "dref".

#include <cstdint>
#include <vector>

#include "core/log.h"
#include "core/memory.h"
#include "core/stream.h"
#include "core/string.h"
#include "movie/quicktime/atom.h"
#include "movie/quicktime/field_types.h"

namespace Nelo::QuickTime {

// "ftyp": the major brand, its version and the compatible brands.
class FileTypeCompatibilityAtom : public Atom {
public:
    FileTypeCompatibilityAtom();

    // The brands fill the body after the major brand and version.
    void ReadBody(InputStream& stream, std::uint64_t body_size, InputSettings* settings) override;
    void WriteBody(OutputStream& stream, WriteContext* context) override;
    // Prints nothing.
    void PrintAtom(Log& log) override;

    FourCharacterCode major_brand;
    int version = 0;
    std::vector<FourCharacterCode> compatible_brands;
};

// "udta": typed items of free-form data, ended by a 32-bit zero.
class UserDataAtom : public Atom {
public:
    struct Item {
        String type;
        Memory data;
    };

    UserDataAtom() : Atom("udta") {}

    // Reads items to the terminating zero or the end of the body. An item
    // size from 1 to 7 or one reaching past the body raises an error naming
    // the atom type before anything of the item is allocated or read.
    void ReadBody(InputStream& stream, std::uint64_t body_size, InputSettings* settings) override;
    // Always ends with the terminating zero.
    void WriteBody(OutputStream& stream, WriteContext* context) override;
    // Printable data in double quotes, any other as its length and a hex dump.
    void PrintAtom(Log& log) override;

    std::vector<Item> items;
};

// "dref": where a track's media data lies; a new atom refers to the movie
// file itself (an "alis" entry with flags 1).
class DataReferenceAtom : public Atom {
public:
    struct Entry {
        String type;
        Int8 version;
        Int24 flags;
        Memory data;
    };

    DataReferenceAtom();

    // An entry count larger than the body can hold, an entry size below 12
    // or one reaching past the body raises an error naming the atom type
    // before anything is allocated or read.
    void ReadBody(InputStream& stream, std::uint64_t body_size, InputSettings* settings) override;
    void WriteBody(OutputStream& stream, WriteContext* context) override;
    void PrintAtom(Log& log) override;

    Int8 version;
    Int24 flags;
    std::vector<Entry> entries;
};

}  // namespace Nelo::QuickTime
