/*
 * Turns loosely shaped clinical record rows into display fields and puts them in order. The label
 * and the sortable date come from the same "createDate" text, so an unreadable date can still be
 * shown as sent while the record counts as undated in sortPetRecords.
 */
#include "app/core/reserves/domain/operator_pet_record.h"

#include <algorithm>

#include "app/core/utils/dates.h"
#include "app/core/utils/json_read.h"

namespace brivel {
namespace {

// A missing or non-object value becomes an empty object, so the reads in fromJson need no separate
// check and end in their fallbacks.
QJsonObject recordMap(const QJsonValue& v) { return v.isObject() ? v.toObject() : QJsonObject(); }

}  // namespace

std::optional<QDateTime> operatorLocalDateTime(const QString& raw) {
  const QDateTime at = parseTehranWallClock(raw);
  if (!at.isValid()) return std::nullopt;
  return at;
}

QString operatorDateLabel(const QString& raw) {
  if (raw.trimmed().isEmpty()) return {};
  const std::optional<QDateTime> at = operatorLocalDateTime(raw);
  if (!at) return raw;
  return formatJalaliDateTime(*at);
}

OperatorPetRecord OperatorPetRecord::fromJson(const QJsonObject& m) {
  const QJsonObject up = recordMap(m.value(QStringLiteral("userPet")));
  const QJsonObject op = recordMap(m.value(QStringLiteral("operator")));
  // The owner nested in the pet wins; the row's own "user" is read only when the pet carries no
  // such object.
  const QJsonObject ow = up.value(QStringLiteral("user")).isObject() ? up.value(QStringLiteral("user")).toObject()
                                                                     : recordMap(m.value(QStringLiteral("user")));
  OperatorPetRecord record;
  record.id = jsonInteger(m.value(QStringLiteral("id"))).value_or(0);
  const QString whole = jsonText(m, {"name", "title"}, QStringLiteral("اقدام بالینی"));
  // The name may carry the title and the details, parted by the first blank line: "Checkup\n\nAll
  // well" gives the title "Checkup" and "All well" as the fallback description.
  const qsizetype split = whole.indexOf(QStringLiteral("\n\n"));
  record.title = split < 0 ? whole : whole.left(split);
  const QString rest = split < 0 ? QString() : whole.mid(split + 2).trimmed();
  record.petName = jsonText(up, {"name", "petName"}, QStringLiteral("پت مراجع"));
  record.ownerName = jsonText(ow, {"fullName", "name", "userName"});
  record.operatorName = jsonText(op, {"fullName", "name"}, QStringLiteral("اپراتور کلینیک"));
  const QString created = jsonText(m.value(QStringLiteral("createDate")));
  record.dateLabel = operatorDateLabel(created);
  record.description = jsonText(m, {"description", "discription", "summary", "detail", "content"}, rest);
  record.createDate = operatorLocalDateTime(created);
  return record;
}

void sortPetRecords(QList<OperatorPetRecord>& records) {
  std::stable_sort(records.begin(), records.end(), [](const OperatorPetRecord& a, const OperatorPetRecord& b) {
    if (a.createDate && b.createDate && *a.createDate != *b.createDate) return *a.createDate > *b.createDate;
    // Reached when the dates are equal or at least one is missing; the dated record goes first,
    // and only a full tie is left to the ids.
    if (a.createDate.has_value() != b.createDate.has_value()) return a.createDate.has_value();
    return a.id > b.id;
  });
}

}  // namespace brivel
