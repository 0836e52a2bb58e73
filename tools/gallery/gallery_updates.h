// The gallery's section of widgets changed after they were built, as a page that reloads changes
// them: busy bars and tiles, a picked picture, an approval, a hint's new text, a disabled or
// failed address row, a page's replaced block and a lazy grid's new count. It also holds the
// filter tile that shows the keyboard's focus ring.
#pragma once

#include <QList>

#include "tools/gallery/component_gallery.h"

namespace brivel::gallery {

QList<GallerySection> updateSections();

// The filter tile the gallery gives keyboard focus to, so its focus ring shows.
inline constexpr char kFocusedTile[] = "galleryFocusedTile";

}  // namespace brivel::gallery
