// The gallery's page-frame sections, and a whole demo page in one of its four states for the
// snapshot tool.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "tools/gallery/component_gallery.h"

namespace brivel::gallery {

QList<GallerySection> pageFrameSections();

// A demo page filling its window in `state` ("loading", "skeleton", "error", "empty", "content",
// or "shell": the content under a narrow shell's floating bar), on the app's background; null for
// an unknown state.
QWidget* pageStateDemo(const QString& state);

}  // namespace brivel::gallery
