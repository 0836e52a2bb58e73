// The gallery's sections of the chart, the Jalali date picker and the image cropper.
#pragma once

#include "tools/gallery/component_gallery.h"

namespace brivel::gallery {

QList<GallerySection> pickersMediaSections();

}  // namespace brivel::gallery
