#pragma once
// The QuickTime atom framework: the atom base with its three body operations,
// the ordered collection of child atoms with its find, read, write and print
// walks, the plain container, the property atom whose body is its declared
// fields, the atom that keeps the bytes of an unknown type and the movie data
// atom. Atoms in a file are a 32-bit big-endian size (header included), the
// four type bytes, an extended 64-bit size when the size is 1, then the body.

#include <cstdint>

#include "core/log.h"
#include "core/memory.h"
#include "core/owned.h"
#include "core/stream.h"
#include "core/string.h"
#include "movie/quicktime/file_buffer.h"
#include "movie/quicktime/object.h"

namespace Nelo::QuickTime {

// The read context handed through every body read: how deep the atom being
// read lies.
class InputSettings {
public:
    // Atoms nest at most this deep; the top level is depth 1.
    static constexpr int MAX_DEPTH = 64;

    InputSettings() = default;
    virtual ~InputSettings();

    // The number of atoms whose bodies are being read around the current one.
    int depth = 0;
    // The type of the innermost of them, empty at the top level.
    String parent;
};

// An atom type fit for a message: bytes outside printable ASCII as \xNN.
String PrintableType(const String& type);

class MovieDataAtom;

// The write context of one movie write.
struct WriteContext {
    // The file position of the first media data byte, added to every chunk
    // offset written; the media data below sets it as it is written.
    std::int64_t chunk_base = 0;
    // The movie's own media data: no other movie data atom sets the base.
    const MovieDataAtom* media_data = nullptr;
};

// The stream positions of the atom walks; a stream that cannot seek raises
// an error naming it.
std::uint64_t ReadPosition(InputStream& stream);
std::uint64_t WritePosition(OutputStream& stream);

class Atom : public Object {
public:
    Atom() = default;
    explicit Atom(const String& type) : type(type) {}

    // Reads the body of body_size bytes from the first body byte on; the
    // caller seeks to the atom's end afterwards.
    virtual void ReadBody(InputStream& stream, std::uint64_t body_size, InputSettings* settings) = 0;
    // Writes the body only; the caller writes the header and patches the size.
    virtual void WriteBody(OutputStream& stream, WriteContext* context) = 0;
    virtual void PrintAtom(Log& log) = 0;

    String type;
    // Written with the 64-bit size form (size 1, the type, then the size),
    // for an atom that may pass 4 GiB.
    bool extended_size = false;
};

// Writes the atom whole: a size placeholder, the type, the body, then the
// real size over the placeholder. A 32-bit size that would pass 4 GiB and a
// stream that failed raise an error naming the atom type or the stream.
void WriteAtom(OutputStream& stream, Atom& atom, WriteContext* context);

class Collection {
public:
    Collection() = default;
    virtual ~Collection();
    Collection(const Collection&) = delete;
    Collection& operator=(const Collection&) = delete;

    // Takes ownership of a newly created atom and appends it.
    void Add(Atom* atom) { children.Append(atom); }
    // The first child of exactly this type. When there is none, RAISE_ERROR
    // raises "No such atom: " + type and any other policy gives null.
    Atom* Find(const String& type, const OnMissing& policy) const;
    // Replaces the children by the atoms in the next size bytes of a seekable
    // stream. A size of 0 raises "Assert failed: n>0"; a size below the
    // header, an atom reaching past its parent (the "file" at the top level)
    // or the end of the stream, and an atom deeper than
    // InputSettings::MAX_DEPTH raise an error naming the atom type and the
    // stream, before anything of the atom is allocated or read. Without
    // settings the walk keeps its own.
    void ReadChildren(InputStream& stream, std::uint64_t size, InputSettings* settings);
    // Writes every child as a complete atom (WriteAtom).
    void WriteChildren(OutputStream& stream, WriteContext* context);
    // Each child's PrintAtom, then a newline on text streams.
    void PrintChildren(Log& log);

    // Owned; null entries are skipped by every walk.
    OwnedVector<Atom> children;
};

// An atom whose body is a sequence of child atoms; by itself the plain
// container of types that need no references to their children.
class CollectionAtom : public Atom {
public:
    CollectionAtom() = default;
    explicit CollectionAtom(const String& type) : Atom(type) {}

    void ReadBody(InputStream& stream, std::uint64_t body_size, InputSettings* settings) override;
    void WriteBody(OutputStream& stream, WriteContext* context) override;
    // A plain container prints its type; any other class "<Class>: <type>"
    // with the dump colours; then the children indented by 8.
    void PrintAtom(Log& log) override;
    // Looks up the known children after a read; nothing here.
    virtual void Bind();

    void Add(Atom* atom) { collection.Add(atom); }

    Collection collection;
};

// An atom whose body is exactly its declared fields, written, read and
// printed by the class's own Write, Read and Print.
class PropertyAtom : public Atom {
public:
    explicit PropertyAtom(const String& type) : Atom(type) {}

    // Warns "Did not read correct amount in <class> <difference> over" when
    // the fields do not fill the body exactly; reading goes on.
    void ReadBody(InputStream& stream, std::uint64_t body_size, InputSettings* settings) override;
    void WriteBody(OutputStream& stream, WriteContext* context) override;
    // Print under the class name less its leading "QuickTime::" or "QuickTime".
    void PrintAtom(Log& log) override;
};

// An atom of a type nobody knows: its body bytes, written back unchanged.
class UnknownAtom : public Atom {
public:
    UnknownAtom() = default;
    explicit UnknownAtom(const String& type) : Atom(type) {}

    void ReadBody(InputStream& stream, std::uint64_t body_size, InputSettings* settings) override;
    void WriteBody(OutputStream& stream, WriteContext* context) override;
    // The type, then a hex dump of the bytes indented by 8.
    void PrintAtom(Log& log) override;

    Memory data;
};

// "mdat": the sample data. Written from the file buffer; a read one records
// where its bytes lie and leaves them in the file (Movie::ReadSample) until
// it is written, when they are copied from there ahead of the buffer.
class MovieDataAtom : public Atom {
public:
    MovieDataAtom() : Atom("mdat") {}

    // Records the position and the size of the body; reads none of it.
    void ReadBody(InputStream& stream, std::uint64_t body_size, InputSettings* settings) override;
    // When this is the context's media data, records the position of the
    // first body byte as its chunk base; then copies the source's bytes, if
    // any, and the whole buffer. A source that cannot be read whole raises,
    // naming it.
    void WriteBody(OutputStream& stream, WriteContext* context) override;
    // The type.
    void PrintAtom(Log& log) override;

    // Of a read atom: the file position of the first body byte, and the
    // number of body bytes.
    std::int64_t data_start = 0;
    std::uint64_t data_size = 0;
    // The file whose data_size bytes from data_start come first in the body
    // when written; empty for none.
    String source;
    FileBuffer buffer;

    // The bytes of the body when written.
    std::uint64_t WrittenSize() const { return (source.empty() ? 0 : data_size) + buffer.Size(); }
};

}  // namespace Nelo::QuickTime
