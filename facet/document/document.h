#pragma once
// The data behind a document window, kept at a data location. The base class
// runs the life of a document (new, load, save, save as, save a copy,
// revert); a concrete document empties, reads and writes its content.

#include <QtCore/QObject>

#include "base/resources.h"
#include "facet/data/data_system.h"

namespace Nelo::Facet {

class Document : public QObject {
    Q_OBJECT

public:
    Document();
    ~Document() override;

    // Empties the content.
    virtual void Clear() = 0;
    // Read and write the content; failures raise and leave the content as it was.
    virtual void LoadFrom(const Location& location) = 0;
    virtual void SaveTo(const Location& location) = 0;

    // Clears the content and the location: new and untitled.
    virtual void New();
    // Take the location, then read or write there. When that fails the
    // earlier location comes back and the flags stay as they were.
    virtual void Load(const Location& location);
    virtual void SaveAs(const Location& location);
    // Writes to another location; location and flags stay.
    virtual void SaveCopyTo(const Location& location);
    virtual void Revert();

    const Location& GetLocation() const { return location_; }
    // Takes the location without reading or writing; the flags stay.
    void SetLocation(const Location& location) { location_ = location; }
    Resources& GetResources() { return resources_; }
    const Resources& GetResources() const { return resources_; }
    bool Changed() const { return changed_; }
    bool Untitled() const { return untitled_; }

public slots:
    void MarkChanged();
    virtual void Save();

private:
    void TakeLocation(const Location& location, void (Document::*operation)(const Location&));
    void MarkClean();

    Location location_;
    Resources resources_;  // entries of the document as a whole: window geometry, panels
    bool changed_ = false;
    bool untitled_ = true;
};

}  // namespace Nelo::Facet
