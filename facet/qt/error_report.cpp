/*
 * Both overloads gather their messages as C strings for one writer, which writes the prefix once,
 * each message with its own newline, then flushes.
 */
#include "facet/qt/error_report.h"

#include <cstdio>

namespace Nelo::Facet {
namespace {

template <typename Messages>
void Report(const Messages& messages) {
    std::fputs("Error: ", stderr);
    for (const auto& message : messages) {
        // fputs writes the text as it is, so percent signs are never read as a format.
        std::fputs(message, stderr);
        std::fputc('\n', stderr);
    }
    std::fflush(stderr);
}

}  // namespace

void ReportError(const Exception& exception) {
    std::vector<const char*> texts;
    for (const String& message : exception.Messages()) texts.push_back(message.c_str());
    Report(texts);
}

void ReportError(const std::exception& exception) {
    const char* texts[] = {exception.what()};
    Report(texts);
}

}  // namespace Nelo::Facet
