// The gallery's sections of the form pieces: pickers, the wizard and its review cards, the
// rules editor and the plate field.
#pragma once

#include "tools/gallery/component_gallery.h"

namespace brivel::gallery {

// One block holding the form pieces' sections, one under the other.
QWidget* formSections();

}  // namespace brivel::gallery
