// The call screen in the gallery and for the snapshot tool: a controller on a demo hub and media
// session (no back end, a drawn test picture) driven into one state.
#pragma once

#include "tools/gallery/component_gallery.h"

#include <QList>
#include <QString>
#include <QWidget>

namespace brivel::gallery {

QList<GallerySection> callSections();

// The call screen filling its window in `state`: "idle", "expired", "joining", "waiting", "connecting", "connected", "muted" (connected, microphone and camera
// off), "ended" or "failed"; a video call when `video`. Null for an unknown state.
QWidget* callViewDemo(const QString& state, bool video);

}  // namespace brivel::gallery
