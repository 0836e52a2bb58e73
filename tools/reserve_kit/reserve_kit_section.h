// A section of the reserve kit page: a named view over the stand-in back end's seed, made by a
// function in a file of its own, and the snapshot scenes it can play. reserve_kit_sections.cpp
// lists them, one line each.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace brivel::backend {
class DevBackend;
}

namespace brivel::reservekit {

class ReserveKitPage;

struct ReserveKitContext {
  backend::DevBackend& backend;
  QString account;  // the seed account signed in
  ReserveKitPage* page;
};

struct ReserveKitScene {
  QString name;
  // Plays the scene on `section` (the widget the section's make() returned); why it could not, or nothing.
  std::function<std::optional<QString>(const ReserveKitContext& context, QWidget* section)> play;
};

struct ReserveKitSection {
  QString id;     // Latin, for --section and the scenes
  QString title;  // Persian, on the section switch
  std::function<QWidget*(const ReserveKitContext& context)> make;
  QList<ReserveKitScene> scenes;
};

// Every section, in the order the page shows them.
QList<ReserveKitSection> reserveKitSections();

}  // namespace brivel::reservekit
