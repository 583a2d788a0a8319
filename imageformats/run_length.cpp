/*
 * Raises the two shared run-length errors and decodes counted packets. Each packet's values are
 * reserved in the target before any are stored, so an overlong packet raises instead of writing.
 */
#include "imageformats/run_length.h"

#include "core/errors.h"

namespace Nelo {

void RaiseRunLengthEnded(const String& path) { Error("%s", ("RLE data ended early: " + path).c_str()); }

void RaiseRunLengthOverrun(long long over) { Error("RLE decompression failed (%lld over)", over); }

void DecodeCountedRuns(RunLengthSource& source, RunLengthTarget& target, std::size_t value_size) {
    while (!target.Full()) {
        const unsigned char control = source.Byte();
        // For example 0x85 repeats the next value 6 times.
        const long long n = (control & 0x7F) + 1;
        target.Reserve(n);
        if (control & 0x80)
            target.Repeat(source.Take(value_size), n);
        else
            target.Copy(source.Take(static_cast<std::size_t>(n) * value_size), n);
    }
}

}  // namespace Nelo
