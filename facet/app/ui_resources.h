#pragma once
// A resources tree that announces, as Qt signals, every value set through it:
// the value store that forms show and follow.

#include <QtCore/QObject>

#include "base/resources.h"

namespace Nelo::Facet {

class UiResources : public QObject, public Resources {
    Q_OBJECT

public:
    UiResources();
    ~UiResources() override;

    // Store as the tree does, then ResourceChanged with the key, then Changed().
    void SetText(const String& key, const String& text) override;
    void SetResources(const String& key, Resources* tree) override;

    // Changed() alone: after the whole tree was refilled with the signals
    // blocked, listeners update once.
    void EmitChanged();

Q_SIGNALS:
    // String, as the member texts that connect to it spell it.
    void ResourceChanged(const String& key);
    void Changed();
};

}  // namespace Nelo::Facet
