/*
 * Implements the registry of named pages and pictures. A factory answers from its items_ map and
 * otherwise asks its added factories in the order they were added. TextMimeSource adds itself to
 * the default factory for its lifetime; it keeps pages as raw text and converts a page to a stored
 * QString only when it is first asked for. LoadNamedResource asks the default factory first for
 * the whole URL, then for ever shorter tails of its path.
 */
#include "facet/help/mime_source_factory.h"

#include <algorithm>

#include <QtCore/QUrl>
#include <QtGui/QImage>

#include "facet/qt/qt_string.h"

namespace Nelo::Facet {

MimeSourceFactory::~MimeSourceFactory() = default;

const QVariant* MimeSourceFactory::Data(const String& name) {
    if (const QVariant* item = Stored(name)) return item;
    // A factory may remove itself or another while answering: walk a copy.
    const std::vector<MimeSourceFactory*> factories = factories_;
    for (MimeSourceFactory* factory : factories) {
        // The first factory that answers wins; later factories are not asked.
        if (const QVariant* item = factory->Data(name)) return item;
    }
    return nullptr;
}

void MimeSourceFactory::StoreText(const String& name, const QString& text) { items_[name] = QVariant(text); }

void MimeSourceFactory::StoreImage(const String& name, const QImage& image) { items_[name] = QVariant(image); }

const QVariant* MimeSourceFactory::Stored(const String& name) const {
    const auto found = items_.find(name);
    return found == items_.end() ? nullptr : &found->second;
}

void MimeSourceFactory::AddFactory(MimeSourceFactory* factory) {
    // Adding itself would make Data ask itself again without end, so self and null are ignored.
    if (factory == nullptr || factory == this) return;
    if (std::find(factories_.begin(), factories_.end(), factory) == factories_.end()) factories_.push_back(factory);
}

void MimeSourceFactory::RemoveFactory(MimeSourceFactory* factory) {
    // Erases every occurrence; removing a factory that was never added does nothing.
    factories_.erase(std::remove(factories_.begin(), factories_.end(), factory), factories_.end());
}

MimeSourceFactory& MimeSourceFactory::Default() {
    static MimeSourceFactory factory;
    return factory;
}

TextMimeSource::TextMimeSource() { Default().AddFactory(this); }

TextMimeSource::~TextMimeSource() { Default().RemoveFactory(this); }

void TextMimeSource::SetText(const String& name, const String& text) {
    pages_[name] = text;
    // Stored items are checked before pages_, so a page that has already been served must have its
    // stored copy replaced here, or requests would keep getting the old text.
    if (Stored(name) != nullptr) StoreText(name, ToQString(text));
}

const QVariant* TextMimeSource::Data(const String& name) {
    // A page that was already served is returned from its stored copy without being converted
    // again.
    if (const QVariant* served = MimeSourceFactory::Data(name)) return served;
    const auto found = pages_.find(name);
    if (found == pages_.end()) return nullptr;
    StoreText(name, ToQString(found->second));
    return Stored(name);
}

QVariant LoadNamedResource(const QUrl& url) {
    MimeSourceFactory& registry = MimeSourceFactory::Default();
    const String whole = FromQString(url.toString());
    if (const QVariant* item = registry.Data(whole)) return *item;
    String path = FromQString(url.path());
    while (!path.empty()) {
        // For a URL with no scheme, such as "facet_base/key_alt.png", the path equals the whole
        // name, which has already been asked.
        if (path != whole) {
            if (const QVariant* item = registry.Data(path)) return *item;
        }
        const auto slash = path.find('/');
        if (slash == String::npos) break;
        path.erase(0, slash + 1);
    }
    return {};
}

}  // namespace Nelo::Facet
