/*
 * Gives the main window its title, raising and closing signal, and computes its starting rectangle
 * for a screen.
 */
#include "host/host_window.h"

#include <QCloseEvent>
#include <QScreen>

#include "host/host_constants.h"
#include "host/window_geometry.h"

namespace brivel {

HostWindow::HostWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("hostWindow"));
  setWindowTitle(QString::fromLatin1(kHostWindowTitle));
}

void HostWindow::bringToFront() {
  if (isMinimized()) {
    showNormal();
  } else {
    show();
  }
  raise();
  activateWindow();
}

void HostWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  // The base class decides first; an ignored close emits nothing.
  if (event->isAccepted()) Q_EMIT closing();
}

QRect hostWindowGeometry(const QScreen* screen) {
  const qreal ratio = screen != nullptr ? screen->devicePixelRatio() : 1.0;
  // A logical 96 DPI at ratio 1.5 gives 144, and a physical x of 15 then returns as 10. Without a
  // screen the ratio is 1.
  const int dpi = screen != nullptr ? qRound(screen->logicalDotsPerInch() * ratio) : kReferenceDpi;
  const WindowRect physical = mainWindowRect(dpi);
  return {qRound(physical.x / ratio), qRound(physical.y / ratio), qRound(physical.width / ratio),
          qRound(physical.height / ratio)};
}

}  // namespace brivel
