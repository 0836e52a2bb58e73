// The module brivel_shelf_camera: its one entry makes the Qt Multimedia camera (shelf_camera.h).
#include <QtGlobal>

#include "app/core/platform/camera/qt_shelf_camera.h"

extern "C" Q_DECL_EXPORT brivel::ShelfCamera* brivel_shelf_camera_create() { return brivel::makeQtShelfCamera().release(); }
