/*
 * Gives the sample size and chunk offset atoms their own binary bodies. On a text stream both hand
 * over to the reflective Read and Write of all their fields. The sample size atom stores a table
 * only when the shared size is 0. The chunk offset atom picks its entry width from its type and
 * adds the write context's base to each offset it writes.
 */
#include "movie/quicktime/sample_tables.h"

#include <limits>

#include "core/errors.h"

namespace Nelo {

// ---------------------------------------------------------------- sample size

void QuickTimeSampleSizeAtom::ReadBody(InputStream& stream, std::uint64_t, QuickTime::InputSettings*) {
    if (!stream.IsBinary()) {
        Read(stream);
        return;
    }
    stream >> version >> flags >> size;
    // A nonzero shared size is followed by the sample count and no table. The entry list is left
    // as it was.
    if (size != 0) {
        stream >> count;
        return;
    }
    entry.Clear();
    int n = 0;
    // The length goes into a local variable, not into count. A length of 0 or less leaves the list
    // empty.
    stream >> n;
    for (int i = 0; i < n; ++i) {
        Entry sample;
        sample.Read(stream);
        entry.Append(sample);
    }
}

void QuickTimeSampleSizeAtom::WriteBody(OutputStream& stream, QuickTime::WriteContext*) {
    if (!stream.IsBinary()) {
        Write(stream);
        return;
    }
    stream << version << flags << size;
    if (size != 0) {
        stream << count;
        return;
    }
    // The list's own length is written in count's place, so count does not matter when size is 0.
    stream << entry.Count();
    for (const Entry& sample : entry) sample.Write(stream);
}

// ---------------------------------------------------------------- chunk offset

void QuickTimeChunkOffsetAtom::ReadBody(InputStream& stream, std::uint64_t, QuickTime::InputSettings*) {
    if (!stream.IsBinary()) {
        Read(stream);
        return;
    }
    stream >> version >> flags;
    int n = 0;
    stream >> n;
    entry.Clear();
    // Only the exact type "stco" has 32-bit entries.
    bool narrow = type == "stco";
    for (int i = 0; i < n; ++i) {
        // The 32-bit entry is read unsigned, so an offset of 2^31 or more stays positive when
        // widened to 64 bits.
        long long offset = narrow ? static_cast<long long>(QuickTime::ReadBinaryNumber<std::uint32_t>(stream))
                                  : QuickTime::ReadBinaryNumber<std::int64_t>(stream);
        entry.Append(Entry(offset));
    }
}

void QuickTimeChunkOffsetAtom::WriteBody(OutputStream& stream, QuickTime::WriteContext* context) {
    if (!stream.IsBinary()) {
        Write(stream);
        return;
    }
    stream << version << flags << entry.Count();
    // With no context the offsets are written as held. Offset 4 with a base of 0x12340000 is
    // written as 0x12340004.
    long long base = context ? context->chunk_base : 0;
    bool narrow = type == "stco";
    for (const Entry& chunk : entry) {
        // Unsigned arithmetic: a corrupt offset wraps rather than overflow.
        auto offset = static_cast<long long>(static_cast<unsigned long long>(chunk.offset) +
                                             static_cast<unsigned long long>(base));
        if (!narrow) {
            QuickTime::WriteBinaryNumber<std::int64_t>(stream, offset);
            continue;
        }
        // Checked after the base is added, since the sum is what must fit.
        if (offset < 0 || offset > std::numeric_limits<std::uint32_t>::max())
            Error("Chunk offset beyond 32 bits in %s (%lld)", type.c_str(), offset);
        QuickTime::WriteBinaryNumber(stream, static_cast<std::uint32_t>(offset));
    }
}

}  // namespace Nelo
