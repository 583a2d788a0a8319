/*
 * Runs the life of a document around a concrete document's Clear, LoadFrom and SaveTo. Load and
 * SaveAs go through TakeLocation, which installs the new location, runs the operation there and
 * puts the old location back if it throws. Save and Revert act on the current location. SaveCopyTo
 * touches neither the location nor the flags. Each successful load or save leaves the document
 * unchanged and titled.
 */
#include "facet/document/document.h"

#include <utility>

namespace Nelo::Facet {

Document::Document() = default;
Document::~Document() = default;

void Document::New() {
    Clear();
    location_.data_system = nullptr;
    changed_ = false;
    untitled_ = true;
}

void Document::TakeLocation(const Location& location, void (Document::*operation)(const Location&)) {
    Location taken(location);  // the caller may pass our own location
    Location previous = std::move(location_);
    try {
        location_ = std::move(taken);
        (this->*operation)(location_);
    } catch (...) {
        // The next Save must not write over the file that just failed.
        location_ = std::move(previous);
        throw;
    }
    // Reached only when the operation returned, so a failure leaves both flags as they were.
    MarkClean();
}

void Document::Load(const Location& location) { TakeLocation(location, &Document::LoadFrom); }

void Document::SaveAs(const Location& location) { TakeLocation(location, &Document::SaveTo); }

void Document::SaveCopyTo(const Location& location) { SaveTo(location); }

void Document::Revert() {
    LoadFrom(location_);
    MarkClean();
}

void Document::Save() {
    SaveTo(location_);
    MarkClean();
}

void Document::MarkChanged() { changed_ = true; }

void Document::MarkClean() {
    changed_ = false;
    untitled_ = false;
}

}  // namespace Nelo::Facet
