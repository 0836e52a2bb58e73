// The gallery of a training school: the venue gallery fed by the school's requests (its own
// repository and writes, copied into every request) and the school gallery's texts.
#pragma once

#include <QCoroTask>
#include <QWidget>

#include <memory>

#include "app/features/companion/domain/companion_school.h"
#include "app/features/companion/presentation/widgets/venue_gallery_sheet.h"

namespace brivel {

class CompanionSchoolRepository;
class SchoolWrites;

VenueGallerySheet* makeSchoolGallerySheet(CompanionSchool school, std::shared_ptr<CompanionSchoolRepository> repository, std::shared_ptr<SchoolWrites> writes,
                                          VenueGalleryHooks hooks = {});

// Shows the sheet on the overlay host of `context`; completes when it closes.
QCoro::Task<void> showSchoolGallerySheet(QWidget* context, std::shared_ptr<CompanionSchoolRepository> repository, std::shared_ptr<SchoolWrites> writes,
                                         CompanionSchool school);

}  // namespace brivel
