#pragma once
// Read failures that name their file: a failure raised by a step that does
// not know the file (a short read of the stream, an assertion) gets the path
// as a further message.

#include "core/errors.h"
#include "core/string.h"

namespace Nelo {

template <typename Read>
void NamingFile(const String& path, Read&& read) {
    try {
        read();
    } catch (Exception& failure) {
        for (const String& message : failure.Messages())
            if (message.find(path) != String::npos) throw;
        failure.AddMessage(path);
        throw;
    }
}

}  // namespace Nelo
