// The role panels' wizard views in the gallery: the duration grid, person cards, catalogue and
// package tiles, the review block and the package picture box, over sample data.
#pragma once

#include <QByteArray>
#include <QList>
#include <QWidget>

#include "tools/gallery/component_gallery.h"

namespace brivel::gallery {

QList<GallerySection> roleWizardSections();

// A square sample picture as PNG bytes.
QByteArray roleSamplePicture();

// The views on one board (the snapshot tool's "role-wizard-parts").
QWidget* roleWizardParts(QWidget* parent = nullptr);

}  // namespace brivel::gallery
