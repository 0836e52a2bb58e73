/*
 * Keeps one process-wide school id and emits changed() after the stored value has really altered,
 * so repeated calls stay silent.
 */
#include "app/features/companion/data/selected_school.h"

namespace brivel {

SelectedSchool& SelectedSchool::instance() {
  static SelectedSchool school;
  return school;
}

void SelectedSchool::open(int schoolId) {
  if (schoolId_ == schoolId) return;
  schoolId_ = schoolId;
  Q_EMIT changed();
}

void SelectedSchool::clear() {
  if (!schoolId_) return;
  schoolId_.reset();
  Q_EMIT changed();
}

}  // namespace brivel
