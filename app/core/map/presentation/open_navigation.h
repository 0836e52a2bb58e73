// Hands a coordinate to the desktop's map program (or the browser) for routing.
#pragma once

#include <QUrl>

class QWidget;

namespace brivel {

// The map search link of a point.
QUrl navigationUrl(double lat, double lng);

// Opens the link outside the application; never throws. When the desktop cannot open it and
// `context` is still shown, an error toast says so.
void openNavigation(QWidget* context, double lat, double lng);

}  // namespace brivel
