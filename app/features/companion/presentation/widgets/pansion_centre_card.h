// The boarding centres page's card of one centre, and the pieces the centre's details sheet shares
// with it: the tone colours and the cover tile.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "app/core/theme/adaptive_color.h"
#include "app/features/companion/domain/pansion_centre_rules.h"

namespace brivel {

class AppSwitch;

AdaptiveColor pansionToneColor(PansionTone tone);
// The accent of a day-care-only centre and of the rest.
AdaptiveColor pansionAccent(const PansionItem& item);

struct PansionCardActions {
  std::function<void(bool active)> toggle;
  std::function<void()> details, edit, reserves, gallery, species, comments, remove;
};

class PansionManagementCard : public QWidget {
  Q_OBJECT
 public:
  PansionManagementCard(const PansionItem& item, bool busy, PansionCardActions actions, QWidget* parent = nullptr);

  const PansionItem& item() const { return item_; }
  // Null when the centre is not approved or the card is busy.
  AppSwitch* activeSwitch() const { return switch_; }

 private:
  PansionItem item_;
  AppSwitch* switch_ = nullptr;
};

}  // namespace brivel
