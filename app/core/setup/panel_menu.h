// The user's other panels for the chrome's name-chip menu. The panel-selection feature installs
// where they come from (the choices of the hub's last load for this account); the chrome only
// lists them and opens the one chosen.
#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace brivel {

struct PanelMenuEntry {
  QString title;
  // Runs the panel selection's own steps for this panel (profile, acting, route).
  std::function<void()> open;
};

void installPanelMenu(std::function<QList<PanelMenuEntry>()> entries);
// The installed list; empty when none is installed or nothing is known yet.
QList<PanelMenuEntry> panelMenuEntries();

}  // namespace brivel
