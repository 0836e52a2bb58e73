/*
 * Keeps one process-wide provider function and calls it afresh on each request, so no list is
 * cached here.
 */
#include "app/core/setup/panel_menu.h"

namespace brivel {

namespace {
std::function<QList<PanelMenuEntry>()>& installedPanelMenu() {
  static std::function<QList<PanelMenuEntry>()> entries;
  return entries;
}
}  // namespace

void installPanelMenu(std::function<QList<PanelMenuEntry>()> entries) { installedPanelMenu() = std::move(entries); }

QList<PanelMenuEntry> panelMenuEntries() {
  // A copy, so a provider that gets replaced while it runs stays alive.
  const auto entries = installedPanelMenu();
  return entries ? entries() : QList<PanelMenuEntry>();
}

}  // namespace brivel
