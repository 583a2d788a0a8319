#pragma once
// The saved view of the panorama views: the "view.*" entries of a window's
// resources, and the visible canvas area kept under a key prefix.

#include "core/string.h"
#include "facet/panorama/panorama_base.h"

namespace Nelo {
class Resources;
}

namespace Nelo::Facet {

// "view.offset" and "view.scale" as two "%.9g" numbers joined by one blank;
// "view.rotate", "view.tilt", "view.field_of_view" and "view.height" as one.
void WriteViewResources(const PanoramaBase::View& view, Resources& resources);
// Reads each present key straight into the view. "view.offset" and
// "view.scale" must hold two numbers, else "Assert failed:
// sscanf(value,\"%f %f\",&x,&y)==2" is raised with the fields read before
// kept; the others take their leading number (none gives 0). True when
// "view.offset" or "view.scale" was present.
bool ReadViewResources(PanoramaBase::View& view, const Resources& resources);

// prefix + "->lx", "->ly", "->hx", "->hy": the canvas points under the window
// points (0, 0) and the window size; then "->sx", "->sy", "->ox", "->oy": the
// scale and the offset.
void WritePanoramaCorners(const PanoramaBase& panorama, Resources& resources, const String& prefix);
// The canvas box from the corners now in view with those of the four corner
// keys that are present put in; the caller checks that "->lx" is there.
Box2f ReadPanoramaBox(const PanoramaBase& panorama, const Resources& resources, const String& prefix);

}  // namespace Nelo::Facet
