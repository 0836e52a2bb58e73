// The gallery's sections of the theme's controls, icon tints, the three-dot menu and the logo.
#pragma once

#include <QList>

#include "tools/gallery/component_gallery.h"

namespace brivel::gallery {

QList<GallerySection> lookSections();

}  // namespace brivel::gallery
