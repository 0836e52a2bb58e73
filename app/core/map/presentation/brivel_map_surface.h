// What the map view needs of the page that draws the map: a widget, commands to the page and
// the page's reports, each one JSON object with a "type".
//
// The real surface is a web view running the map page. It lives in a module of its own
// (brivel_map_web in the data folder beside the application library) that is loaded when the
// first map is shown, so a process that never shows a map never loads the web engine. The
// boundary carries only Qt value types and this interface, whose functions are all inline or
// virtual.
#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace brivel {

class BrivelMapSurface {
 public:
  using MessageHandler = std::function<void(const QJsonObject&)>;

  virtual ~BrivelMapSurface() = default;

  // The widget that shows the map; the caller places it and owns it through its parent.
  virtual QWidget* widget() = 0;
  // A command to the page; commands sent before the page is ready wait for it, in order.
  virtual void send(const QJsonObject& command) = 0;
  // Receives every report of the page ({"type": "ready" | "created" | "move" | "idle" | ...});
  // "failed" when the page did not load or could not make the map.
  virtual void setMessageHandler(MessageHandler handler) = 0;
};

// Makes the surface of one map view; the module's by default, a fake in tests.
using BrivelMapSurfaceFactory = std::function<std::unique_ptr<BrivelMapSurface>(QWidget* parent)>;

// The factory every new map view uses.
BrivelMapSurfaceFactory brivelMapSurfaceFactory();
// Replaces it (tests); an empty factory restores the module's.
void setBrivelMapSurfaceFactory(BrivelMapSurfaceFactory factory);

// The module's surface; null when the module cannot be loaded (the reason goes to the log).
std::unique_ptr<BrivelMapSurface> createWebMapSurface(QWidget* parent);

// Whether the web engine draws with a software OpenGL (Mesa's llvmpipe under Xvfb, a machine
// without a graphics driver): then every picture of a web view is drawn again on the processor
// over the whole window it is composed in. Makes the shared OpenGL context the engine needs when
// it is not there yet; false without OpenGL.
bool brivelMapSoftwareOpenGl();

// The entry the module exports.
inline constexpr char kBrivelMapModuleEntry[] = "brivel_create_map_surface";
using BrivelMapModuleEntry = BrivelMapSurface* (*)(QWidget* parent);

}  // namespace brivel
