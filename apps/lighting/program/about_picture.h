#pragma once
// The picture of the About box, drawn by the program itself and stored in the
// shell's registry as "applications_kestrel/about.png".

#include <QtGui/QImage>

namespace Nelo::Kestrel {

// 400 by 300: a dusk gradient, a spot light's cone over a floor, the name.
QImage DrawAboutPicture();
// Stores the picture under its registry name, replacing an earlier one.
void StoreAboutPicture();

}  // namespace Nelo::Kestrel
