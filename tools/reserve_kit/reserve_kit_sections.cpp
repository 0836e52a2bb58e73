/*
 * Joins the separately built sections into one list, where adding a section takes its include and
 * an append at the wanted place.
 */
#include "tools/reserve_kit/reserve_kit_section.h"

#include "tools/reserve_kit/reserve_kit_completion_section.h"
#include "tools/reserve_kit/reserve_kit_display_section.h"
#include "tools/reserve_kit/reserve_kit_role_section.h"

namespace brivel::reservekit {

QList<ReserveKitSection> reserveKitSections() {
  QList<ReserveKitSection> sections;
  sections.append(completionKitSection());
  sections.append(displayKitSection());
  sections.append(roleKitSection());
  return sections;
}

}  // namespace brivel::reservekit
