#pragma once
// Named texts and pictures for the shell's rich-text widgets: help pages,
// the key and mouse pictures in them, the programs' own pictures and icons.
//
// A factory holds items under names and may make further items on request
// (a subclass overrides Data). The process's default factory is the one
// registry that the help browser and the help bubble ask for every page,
// link and picture: it answers from its own items, then asks the factories
// added to it, in the order they were added, until one answers.

#include <map>
#include <vector>

#include <QtCore/QVariant>

#include "core/string.h"

class QUrl;

namespace Nelo::Facet {

class MimeSourceFactory {
public:
    MimeSourceFactory() = default;
    MimeSourceFactory(const MimeSourceFactory&) = delete;
    MimeSourceFactory& operator=(const MimeSourceFactory&) = delete;
    virtual ~MimeSourceFactory();

    // The item of the name (a QString text or a QImage): a stored one, else
    // the first answer of the added factories; null when there is none. The
    // pointer stays valid until the name is stored again or the factory goes.
    virtual const QVariant* Data(const String& name);

    // Stores an item under the name, replacing the one stored before.
    void StoreText(const String& name, const QString& text);
    void StoreImage(const String& name, const QImage& image);
    // The stored item of the name alone; null when none is stored.
    const QVariant* Stored(const String& name) const;

    // Further factories asked after the stored items; not owned. Adding one
    // that is already there does nothing.
    void AddFactory(MimeSourceFactory* factory);
    void RemoveFactory(MimeSourceFactory* factory);

    static MimeSourceFactory& Default();

private:
    std::map<String, QVariant> items_;
    std::vector<MimeSourceFactory*> factories_;
};

// The pages of one owner (the document window, a panel) under names such as
// "help:///main", served through the default factory for as long as the
// source lives. Pages are asked for in the order the sources were made.
class TextMimeSource : public MimeSourceFactory {
public:
    TextMimeSource();
    ~TextMimeSource() override;

    // Stores the page; a page stored again replaces what later requests get,
    // also when the name has been served.
    void SetText(const String& name, const String& text);
    // A page served before or stored under the name, else null.
    const QVariant* Data(const String& name) override;

private:
    std::map<String, String> pages_;
};

// What the default factory holds for a resource that a rich-text widget asks
// for, or an invalid QVariant. The widget resolves a relative name such as
// "facet_base/key_alt.png" against the page's URL first; a whole URL that is
// not known is therefore tried again without its scheme and then without
// each leading folder in turn, so that the registered name ending the
// resolved path answers.
QVariant LoadNamedResource(const QUrl& url);

}  // namespace Nelo::Facet
