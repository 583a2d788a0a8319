// The debug dump of a resources tree on a log.

#include <ostream>

#include "base/resources.h"
#include "base/resources_streams.h"
#include "core/log.h"
#include "core/type_name.h"

namespace Nelo {

void Resources::Print(Log& log, const String& title) const {
    // Not even the title for a tree too deep to write.
    RefuseTooDeepToWrite(*this);
    static_cast<std::ostream&>(log) << DumpNameStart() << title << ":" << DumpNameEnd() << "\n";
    log.PushIndent(8);
    Write(log, DumpValueStart(), DumpValueEnd(), true);
    log.PopIndent();
}

}  // namespace Nelo
