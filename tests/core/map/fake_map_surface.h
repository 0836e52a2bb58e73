// A map surface that records the commands a map view sends and lets a test play the page's
// reports, so the view's rules are tested without a web engine.
#pragma once

#include <QCoreApplication>

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "app/core/map/presentation/brivel_map_surface.h"

namespace brivel::test {

class FakeMapSurface final : public BrivelMapSurface {
 public:
  explicit FakeMapSurface(QWidget* parent) : widget_(new QWidget(parent)) {}

  QWidget* widget() override { return widget_; }
  void send(const QJsonObject& command) override { sent.append(command); }
  void setMessageHandler(MessageHandler handler) override { handler_ = std::move(handler); }

  // The page's report {"type": type, "camera": {...}} plus `extra`.
  void report(const QString& type, double lat = 0, double lng = 0, double zoom = 0, QJsonObject extra = {}) {
    extra.insert(QStringLiteral("type"), type);
    extra.insert(QStringLiteral("camera"), QJsonObject{{QStringLiteral("lat"), lat}, {QStringLiteral("lng"), lng}, {QStringLiteral("zoom"), zoom}});
    if (handler_) handler_(extra);
  }

  // The commands of one type, oldest first.
  QList<QJsonObject> commands(const QString& type) const {
    QList<QJsonObject> found;
    for (const QJsonObject& c : sent) {
      if (c.value(QStringLiteral("type")).toString() == type) found.append(c);
    }
    return found;
  }

  QList<QJsonObject> sent;

 private:
  QPointer<QWidget> widget_;
  MessageHandler handler_;
};

// Installs a factory of fake surfaces for the life of the object; `made` lists them.
class FakeMapSurfaces {
 public:
  FakeMapSurfaces() {
    setBrivelMapSurfaceFactory([this](QWidget* parent) {
      auto surface = std::make_unique<FakeMapSurface>(parent);
      made.append(surface.get());
      return surface;
    });
  }
  ~FakeMapSurfaces() {
    setBrivelMapSurfaceFactory({});
    // Camera waits of maps that went away wake on the next turn of the event loop; let them end,
    // so no waiting task outlives the test.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }

  FakeMapSurface* last() const { return made.isEmpty() ? nullptr : made.last(); }

  QList<FakeMapSurface*> made;
};

}  // namespace brivel::test
