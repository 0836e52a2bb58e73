/*
 * Labels the size codes, formats a species' rate rows and works out which sizes are still free,
 * all from one ordered size table. The sync plan is separate: it compares loaded rows with edited
 * ones and returns the requests to send, without sending them.
 */
#include "app/features/companion/domain/pansion_species_rates.h"

#include "app/core/utils/digits.h"
#include "app/core/utils/pet_sizes.h"

namespace brivel {

const QList<QPair<QString, QString>>& pansionSizeLabels() {
  static const QList<QPair<QString, QString>> labels{
      {QString(), QStringLiteral("همه\u200cی سایزها")},       {QStringLiteral("XS"), QStringLiteral("خیلی کوچک")}, {QStringLiteral("S"), QStringLiteral("کوچک")},
      {QStringLiteral("M"), QStringLiteral("متوسط")},   {QStringLiteral("L"), QStringLiteral("بزرگ")},        {QStringLiteral("XL"), QStringLiteral("خیلی بزرگ")},
      {QStringLiteral("G"), QStringLiteral("غولپیکر")},
  };
  return labels;
}

// The empty code is an entry of the table and gets its "all sizes" label; a code the table lacks
// comes back unchanged.
QString pansionSizeLabel(const QString& code) {
  for (const auto& [c, label] : pansionSizeLabels())
    if (c == code) return label;
  return code;
}

bool pansionShowsNight(const PansionItem& centre) { return centre.offersBoth || (!centre.isDaycare && !centre.kindUnknown); }
bool pansionShowsHour(const PansionItem& centre) { return centre.offersBoth || (centre.isDaycare && !centre.kindUnknown); }

QString pansionRowSize(const PansionPetItem& row) { return normalizePetSize(row.petSize).value_or(row.petSize); }

QString pansionRateLine(const PansionPetItem& row, bool showNight, bool showHour) {
  QStringList parts;
  const std::optional<QString> code = normalizePetSize(row.petSize);
  // A size that cannot be normalised is shown as needing correction, with its stored text in
  // brackets so the user sees what to fix.
  parts.append(code ? pansionSizeLabel(*code) : QStringLiteral("نیاز به اصلاح اندازه (") + row.petSize + QStringLiteral(")"));
  const auto price = [](double value) { return value > 0 ? formatPersianNumber(value) : QStringLiteral("قیمت پایه"); };
  if (showNight) parts.append(QStringLiteral("هر شب: ") + price(row.pansionPrice));
  if (showHour) parts.append(QStringLiteral("هر ساعت: ") + price(row.schoolPrice));
  return parts.join(QStringLiteral(" · "));
}

QStringList pansionOfferedSizes(const QList<PansionPetItem>& rows, const PansionPetItem* edited) {
  QStringList taken;
  for (const PansionPetItem& row : rows) {
    // A saved row is recognised by id, so `edited` may be a copy. A row without an id is
    // recognised by address, so `edited` must then point into `rows` itself. The edited row's own
    // size stays on offer: with rows using S and M and M being edited, only S is withheld.
    const bool isEdited = edited && (edited->id >= 1 ? row.id == edited->id : &row == edited);
    if (!isEdited) taken.append(pansionRowSize(row));
  }
  QStringList offered;
  for (const auto& [code, label] : pansionSizeLabels())
    if (!taken.contains(code)) offered.append(code);
  return offered;
}


}  // namespace brivel

namespace brivel {

// With loaded ids 1 and 2, and edited rows being 2 with a new price and one with id 0, the plan
// is: remove 1, update 2, add the new row.
QList<PansionPetSyncStep> pansionPetSyncPlan(const QList<PansionPetItem>& loaded, const QList<PansionPetItem>& edited) {
  QList<int> keptIds;
  for (const PansionPetItem& row : edited)
    if (row.id > 0) keptIds.append(row.id);
  QList<PansionPetSyncStep> steps;
  for (const PansionPetItem& row : loaded)
    if (!keptIds.contains(row.id)) steps.append({PansionPetSyncStep::Kind::remove, row, {}});
  for (const PansionPetItem& row : edited) {
    const PansionPetItem* match = nullptr;
    if (row.id > 0)
      for (const PansionPetItem& candidate : loaded)
        if (candidate.id == row.id) {
          match = &candidate;
          break;
        }
    // A row whose positive id is not among the loaded ones is added too, not only rows without an
    // id.
    if (!match) {
      steps.append({PansionPetSyncStep::Kind::add, row, {}});
    } else if (match->petSize != row.petSize || match->pansionPrice != row.pansionPrice || match->schoolPrice != row.schoolPrice) {
      steps.append({PansionPetSyncStep::Kind::update, row, *match});
    }
  }
  return steps;
}

}  // namespace brivel
