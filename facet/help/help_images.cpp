/*
 * Serves the compiled-in key, mouse and busy pictures by name through the default factory. Each
 * table entry holds zlib-packed RGBA bytes; on the first request for its exact name, Decoded
 * unpacks them into an ARGB32 QImage, and the image is kept among the factory's stored items so
 * later requests skip decoding. The static Registration object adds one collection to the default
 * factory during static initialization and removes and deletes it at exit. Collection holds that
 * one instance, so a second Register or Unregister call does nothing.
 */
#include "facet/help/help_images.h"

#include <cstring>
#include <memory>
#include <vector>

#include <QtGui/QImage>
#include <zlib.h>

#include "core/errors.h"

namespace Nelo::Facet {
namespace {

struct HelpPicture {
    const char* name;
    int width;
    int height;
    const unsigned char* packed;  // zlib: R, G, B, A per pixel, rows top to bottom
    std::size_t packed_size;
};

#include "facet/help/help_images_data.inc"

QImage Decoded(const HelpPicture& picture) {
    // The byte count is worked out in size_t, four bytes per pixel: a 32 x 32 picture needs 4096
    // bytes.
    const std::size_t size = std::size_t(picture.width) * std::size_t(picture.height) * 4;
    std::vector<unsigned char> pixels(size);
    // uncompress reads the buffer's capacity from this variable and writes back the length it
    // actually produced.
    uLongf unpacked = static_cast<uLongf>(size);
    const int result = uncompress(pixels.data(), &unpacked, picture.packed, static_cast<uLong>(picture.packed_size));
    // A stream that unpacks to fewer bytes than width * height * 4 counts as damaged too, not only
    // a zlib failure.
    if (result != Z_OK || unpacked != size) Error("Help picture damaged: %s", picture.name);
    QImage image(picture.width, picture.height, QImage::Format_ARGB32);
    const unsigned char* pixel = pixels.data();
    for (int y = 0; y < picture.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Bytes go in as given; Format_ARGB32 is not premultiplied, so a transparent pixel keeps
        // its colour bytes.
        for (int x = 0; x < picture.width; ++x, pixel += 4) line[x] = qRgba(pixel[0], pixel[1], pixel[2], pixel[3]);
    }
    return image;
}

std::unique_ptr<MimeSourceFactory_facet_base>& Collection() {
    static std::unique_ptr<MimeSourceFactory_facet_base> collection;
    return collection;
}

// Registers the collection at start-up and takes it away at exit.
struct Registration {
    Registration() {
        MimeSourceFactory::Default();  // made first, so that it goes last
        RegisterHelpImages();
    }
    ~Registration() { UnregisterHelpImages(); }
} registration;

}  // namespace

// Stored pictures and added factories answer first; only then is the table searched, by exact
// name.
const QVariant* MimeSourceFactory_facet_base::Data(const String& name) {
    if (const QVariant* stored = MimeSourceFactory::Data(name)) return stored;
    for (const HelpPicture& picture : help_pictures) {
        if (name == picture.name) {
            StoreImage(name, Decoded(picture));
            return Stored(name);
        }
    }
    return nullptr;
}

void RegisterHelpImages() {
    auto& collection = Collection();
    // Guards against a second collection when registration is asked for twice.
    if (collection) return;
    collection = std::make_unique<MimeSourceFactory_facet_base>();
    MimeSourceFactory::Default().AddFactory(collection.get());
}

void UnregisterHelpImages() {
    auto& collection = Collection();
    if (!collection) return;
    // Removed from the default factory before deletion, so the registry never holds a pointer to a
    // freed collection.
    MimeSourceFactory::Default().RemoveFactory(collection.get());
    collection.reset();
}

}  // namespace Nelo::Facet
