// The gallery of a saved boarding centre: the venue gallery fed by the centre's requests.
#pragma once

#include <QCoroTask>
#include <QWidget>

#include <memory>

#include "app/features/companion/domain/companion_pansion_data.h"
#include "app/features/companion/presentation/widgets/venue_gallery_sheet.h"

namespace brivel {

class CompanionPansionRepository;
class PansionCentreWrites;

using PansionGalleryHooks = VenueGalleryHooks;

class PansionGallerySheet : public VenueGallerySheet {
  Q_OBJECT
 public:
  PansionGallerySheet(PansionItem centre, std::shared_ptr<CompanionPansionRepository> repository, std::shared_ptr<PansionCentreWrites> writes,
                      PansionGalleryHooks hooks = {}, QWidget* parent = nullptr);
};

QCoro::Task<void> showPansionGallerySheet(QWidget* context, PansionItem centre);

}  // namespace brivel
