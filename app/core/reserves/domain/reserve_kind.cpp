/*
 * Answers questions about a reserve kind from one constant table, indexed by enum value or
 * searched by name, while a second array gives the order for walking through the kinds.
 */
#include "app/core/reserves/domain/reserve_kind.h"

#include <array>

namespace brivel {
namespace {

// Rows must stand in the enum's declaration order, because reserveKindInfo uses the enum value as
// the index; a misplaced row would silently describe another kind.
constexpr std::array<ReserveKindInfo, 5> kKinds{{
    {ReserveKind::clinic, "clinic", "Clinic", "کلینیک", false, 1},
    {ReserveKind::coach, "coach", "Coach", "مربی", false, 1},
    {ReserveKind::groomer, "groomer", "Groomer", "آرایشگاه", false, 1},
    {ReserveKind::pansion, "pansion", "Pansion", "پانسیون", true, 0},
    {ReserveKind::school, "school", "School", "مدرسه", true, 0},
}};

constexpr std::array<ReserveKind, 5> kOrder{ReserveKind::clinic, ReserveKind::coach, ReserveKind::groomer, ReserveKind::pansion,
                                            ReserveKind::school};

}  // namespace

const ReserveKindInfo& reserveKindInfo(ReserveKind kind) { return kKinds[static_cast<size_t>(kind)]; }

std::optional<ReserveKind> reserveKindFromName(const QString& name) {
  // The match is case-sensitive: "clinic" is found, "Clinic" is not.
  for (const ReserveKindInfo& info : kKinds)
    if (name == QLatin1String(info.name)) return info.kind;
  return std::nullopt;
}

const ReserveKind* reserveKindsBegin() { return kOrder.data(); }
const ReserveKind* reserveKindsEnd() { return kOrder.data() + kOrder.size(); }

}  // namespace brivel
