#include "facet/data/data_system.h"

#include <algorithm>
#include <memory>

#include <QtGui/QImage>

#include "core/errors.h"
#include "facet/data/file_data_system.h"
#include "facet/qt/image_bridges.h"

namespace Nelo {

namespace {

DataSystem& SystemOf(const Location& location) {
    // Every Location method goes through here, so a Location without a data system fails the
    // assertion instead of being dereferenced.
    Assert(location.data_system != nullptr, "Assert failed: data_system!=NULL");
    return *location.data_system;
}

// The entries live until the program ends; the data systems are not ours.
OwnedVector<SchemeEntry>& Registry() {
    // A function-local static, built on first use.
    static OwnedVector<SchemeEntry> registry;
    return registry;
}

// A text shorter than the prefix compares its whole length against the longer prefix and so never
// matches.
bool BeginsWith(const String& text, const String& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// Resolves through the first matching entry; false when none matches.
bool Resolve(const String& url, Location& out) {
    RegisterStandardDataSystems();
    for (SchemeEntry* entry : Registry()) {
        if (!entry) continue;
        if (entry->scheme.empty() || BeginsWith(url, entry->scheme)) {
            out = entry->system->LocationFromPath(url.substr(entry->scheme.size()));
            return true;
        }
    }
    return false;
}

// The largest power of two not above n, for n >= 1.
int PowerOfTwoFloor(int n) {
    // Comparing with n / 2 instead of doubling first keeps power from overflowing; for n = 300 the
    // loop stops at 256, and n = 1 gives 1.
    int power = 1;
    while (power <= n / 2) power *= 2;
    return power;
}

QImage Scaled(const QImage& image, int width, int height) {
    return image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

String Location::Name() const { return SystemOf(*this).Name(*this); }
String Location::Url() const { return SystemOf(*this).Url(*this); }
Location Location::Parent() const { return SystemOf(*this).Parent(*this); }
Location Location::Child(const String& name) const { return SystemOf(*this).Child(*this, name); }

File::File(const Location& location) {
    Assert(location.data_system != nullptr, "Assert failed: location.data_system!=NULL");
    location.data_system->GetFile(location, *this);
}

String File::Name() const { return data_system->FileName(*this); }
bool File::Exists() const { return data_system->Exists(*this); }
String File::Property(const String& key) const { return data_system->Property(*this, key); }
Image* File::ImageProperty(const String& key) const { return data_system->ImageProperty(*this, key); }
Image* File::Icon(int size, const String& key) const { return data_system->Icon(*this, size, key); }
void File::SetProperty(const String& key, const String& value) const { data_system->SetProperty(*this, key, value); }
void File::SetImageProperty(const String& key, const Image* image) const {
    data_system->SetImageProperty(*this, key, image);
}
void File::SetIcon(const Image& image, const String& key) const { data_system->SetIcon(*this, image, key); }
OutputStream* File::NewOutputStream() const { return data_system->NewOutputStream(*this); }
InputStream* File::NewInputStream() const { return data_system->NewInputStream(*this); }

DataSystem::~DataSystem() = default;

String DataSystem::Name(const Location&) { return String(); }
String DataSystem::Url(const Location&) { return String(); }
Location DataSystem::Parent(const Location&) { return Location(); }
// The base Child returns the location unchanged, Exists is false, and the stream methods go to
// Unimplemented.
Location DataSystem::Child(const Location& location, const String&) { return location; }
String DataSystem::FileName(const File&) { return String(); }
bool DataSystem::Exists(const File&) { return false; }
String DataSystem::Property(const File&, const String&) { return String(); }
Image* DataSystem::ImageProperty(const File&, const String&) { return nullptr; }
void DataSystem::SetProperty(const File&, const String&, const String&) {}
void DataSystem::SetImageProperty(const File&, const String&, const Image*) {}
OutputStream* DataSystem::NewOutputStream(const File&) { Unimplemented(); }
InputStream* DataSystem::NewInputStream(const File&) { Unimplemented(); }
void DataSystem::Children(const Location&, std::vector<Location*>&) {}

String IconKey(const String& key, int size) { return "icons->" + key + "->" + String(size); }

Image* DataSystem::Icon(const File& file, int size, const String& key) {
    // Only sizes reached by halving the request are tried: a request for 100 tries 100, 50 and 25,
    // none of them a power of two written by SetIcon, and a request below 16 tries none.
    for (int s = size; s >= 16; s /= 2) {
        if (Image* icon = ImageProperty(file, IconKey(key, s))) return icon;
    }
    return nullptr;
}

void DataSystem::SetIcon(const File& file, const Image& image, const String& key) {
    const int width = image.Size().x;
    const int height = image.Size().y;
    if (width <= 0 || height <= 0) return;  // nothing to show
    // s is the largest power of two not above the longer side, at most 512. For 1000 by 300: s =
    // 512, giving 512 by 153, then 256 by 76, 128 by 38, 64 by 19, 32 by 9 and 16 by 4, six stored
    // sizes. An image whose longer side is under 16, such as 10 by 5, is stored once, at size 8.
    int s = std::min(PowerOfTwoFloor(std::max(width, height)), 512);
    // The aspect is kept here, so the scaling below may ignore it. A side
    // never drops below one pixel, however elongated the image.
    long long target_width = width;
    long long target_height = height;
    if (height >= width) {
        target_height = s;
        // long long keeps width * s from overflowing int.
        target_width = std::max(1LL, static_cast<long long>(width) * s / height);
    } else {
        target_width = s;
        target_height = std::max(1LL, static_cast<long long>(height) * s / width);
    }
    QImage scaled = Scaled(ToQImage(image), static_cast<int>(target_width), static_cast<int>(target_height));
    // Each smaller size is scaled from the previous one, not from the source, and at least one
    // size is always stored.
    for (;;) {
        const Image icon = ToImage(scaled);
        SetImageProperty(file, IconKey(key, s), &icon);
        if (s <= 16) break;
        s /= 2;
        target_width = std::max(1LL, target_width / 2);
        target_height = std::max(1LL, target_height / 2);
        scaled = Scaled(scaled, static_cast<int>(target_width), static_cast<int>(target_height));
    }
}

void RegisterDataSystem(const String& scheme, DataSystem* system) {
    auto entry = std::make_unique<SchemeEntry>();
    entry->scheme = scheme;
    entry->system = system;
    // Entries are appended, so among matching schemes the earliest registered wins.
    Registry().Append(entry.release());
}

bool RegisterStandardDataSystems() {
    // True only on the first call.
    static bool registered = false;
    if (registered) return false;
    registered = true;
    // Lives as long as the process.
    static FileDataSystem file_system;
    RegisterDataSystem("file://", &file_system);
    return true;
}

Location LocationFromUrl(const String& url) {
    Location location;
    if (Resolve(url, location)) return location;
    Assert(Registry().Number() > 0, "Assert failed: scheme.Number()>0");
    // With no matching scheme, the whole URL goes to the first entry's system as a path.
    return Registry()[0]->system->LocationFromPath(url);
}

Location LocationFromUrlStrict(const String& url) {
    Location location;
    // Unlike LocationFromUrl, an unmatched scheme is reported through Error instead of falling
    // back.
    if (!Resolve(url, location)) Error("Unknown scheme: %s", url.c_str());
    return location;
}

}  // namespace Nelo
