#pragma once
// The document's scene objects, saved and restored as one resource tree keyed
// by object name, and the RIB light handles that geometry refers to.

#include <map>

#include "apps/lighting/scene/object_group.h"
#include "base/resourced.h"

namespace Nelo::Kestrel {

class LightObject;

class Scene : public ObjectGroup, public Resourced {
public:
    Scene();
    ~Scene() override;

    // Sets out's entry under every object's name to a copy of the object's
    // values: of objects that share a name, the last one's values remain.
    void GetResources(Resources& out) const override;
    // Merges in's entry of every object's name into the object; objects
    // without an entry keep their values, entries without an object are
    // ignored, and objects of one name all take the same entry. An entry
    // that holds text raises "Returning a NULL pointer", before any object
    // has changed.
    void SetResources(const Resources& in) override;

    // Set when cached geometry or a renderer joins the scene; the views then
    // mirror their camera in x.
    bool mirror = false;
    // RIB light handle to light object; the objects belong to the list.
    std::map<String, LightObject*> lights;
};

}  // namespace Nelo::Kestrel
