/*
 * Overrides the tree's two setters to store first and then emit ResourceChanged with the key and
 * Changed(), so listeners read the stored value.
 */
#include "facet/app/ui_resources.h"

namespace Nelo::Facet {

UiResources::UiResources() = default;

UiResources::~UiResources() = default;

void UiResources::SetText(const String& key, const String& text) {
    Resources::SetText(key, text);
    Q_EMIT ResourceChanged(key);
    Q_EMIT Changed();
}

void UiResources::SetResources(const String& key, Resources* tree) {
    Resources::SetResources(key, tree);
    Q_EMIT ResourceChanged(key);
    Q_EMIT Changed();
}

void UiResources::EmitChanged() { Q_EMIT Changed(); }

}  // namespace Nelo::Facet
