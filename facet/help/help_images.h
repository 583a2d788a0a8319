#pragma once
// The key and mouse pictures of the help pages, compiled into the program
// and served by name ("facet_base/key_alt.png", ...) through the default
// mime-source factory: 32-bit pictures with alpha, dark on a transparent
// ground, decoded on first request.

#include "facet/help/mime_source_factory.h"

namespace Nelo::Facet {

class MimeSourceFactory_facet_base : public MimeSourceFactory {
public:
    // A stored picture; else the collection's picture of the name, decoded
    // and stored; else null.
    const QVariant* Data(const String& name) override;
};

// Makes the process's one collection and adds it to the default factory;
// does nothing when it is there. Runs at start-up.
void RegisterHelpImages();
// Removes the collection from the default factory and deletes it.
void UnregisterHelpImages();

}  // namespace Nelo::Facet
