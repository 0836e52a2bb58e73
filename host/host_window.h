// The main window. It stays hidden until the application library has built its root view
// inside it and asks for it to be shown.
#pragma once

#include <QRect>
#include <QWidget>

class QScreen;

namespace brivel {

class HostWindow : public QWidget {
  Q_OBJECT
 public:
  explicit HostWindow(QWidget* parent = nullptr);

  // Restores a minimised window, shows it and brings it to the front.
  void bringToFront();

 Q_SIGNALS:
  // The window is closing: the program ends after this.
  void closing();

 protected:
  void closeEvent(QCloseEvent* event) override;
};

// The window's rectangle on `screen` in Qt's device-independent pixels: the physical rectangle
// follows the monitor's DPI (mainWindowRect), Qt scales it back by the device pixel ratio.
QRect hostWindowGeometry(const QScreen* screen);

}  // namespace brivel
