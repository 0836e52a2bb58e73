/*
 * Holds the logic behind reserve completion: filling a package's display gaps, reading amounts and
 * the completed state from a snapshot's JSON, and building the request body.
 * ReserveCompleteInput::toJson nests the package changes' own toJson, and both leave out optional
 * keys that have nothing to say. The completed state rests on isoYear, which checks the form of a
 * date text before its year is trusted.
 */
#include "app/core/reserves/domain/reserve_completion_records.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>

#include "app/core/utils/json_strict.h"

namespace brivel {
namespace {

QJsonArray idArray(const QList<qint64>& ids) {
  QJsonArray out;
  for (qint64 id : ids) out.append(id);
  return out;
}

// The year of an ISO 8601 date or date-time text; none when it does not parse as one.
std::optional<int> isoYear(const QString& raw) {
  static const QRegularExpression shape(QStringLiteral(
      R"(^([+-]?\d{4,6})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,]\d+)?)?(?:Z|[+-]\d{2}(?::?\d{2})?)?)?$)"));
  const QRegularExpressionMatch m = shape.match(raw.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  const int year = m.captured(1).toInt();
  const int month = m.captured(2).toInt();
  const int day = m.captured(3).toInt();
  // The month is tested first because QDate needs a valid one to count days. The leap year 2000
  // stands in for the real year, so 2023-02-29 passes and 2023-02-30 does not.
  if (month < 1 || month > 12 || day < 1 || day > QDate(2000, month, 1).daysInMonth()) return std::nullopt;
  if (!m.captured(4).isEmpty() && (m.captured(4).toInt() > 24 || m.captured(5).toInt() > 59)) return std::nullopt;
  if (!m.captured(6).isEmpty() && m.captured(6).toInt() > 59) return std::nullopt;
  return year;
}

}  // namespace

// Fills only the names, pictures and description this package lacks; its own values win, and all
// other fields stay as they are. A null row gives a plain copy.
ReserveCompletionPackage ReserveCompletionPackage::withPresentation(const ReserveCompletionPackage* catalogRow) const {
  ReserveCompletionPackage out = *this;
  if (!catalogRow) return out;
  if (out.serviceName.isEmpty()) out.serviceName = catalogRow->serviceName;
  if (!out.pictureUrl) out.pictureUrl = catalogRow->pictureUrl;
  if (!out.servicePictureUrl) out.servicePictureUrl = catalogRow->servicePictureUrl;
  if (out.description.isEmpty()) out.description = catalogRow->description;
  return out;
}

std::optional<double> ReserveCompletionSnapshot::basePrice() const {
  return strictNumber(data_, QStringLiteral("basePrice"));
}

std::optional<double> ReserveCompletionSnapshot::onlineAmount() const {
  return strictNumber(data_, QStringLiteral("onlineAmount"));
}

bool ReserveCompletionSnapshot::completed() const {
  // Either date is enough, so an unusable "doneDate" does not hide a valid "completedAt".
  return hasCompletionDate(data_.value(QStringLiteral("doneDate"))) || hasCompletionDate(data_.value(QStringLiteral("completedAt")));
}

bool ReserveCompletionSnapshot::hasCompletionDate(const QJsonValue& value) {
  const std::optional<QString> text = jsonTextForm(value);
  if (!text) return false;
  const std::optional<int> year = isoYear(*text);
  // A date up to the year 1900 counts as not set: "0001-01-01T00:00:00" parses to year 1 and gives
  // false, while "2024-05-03" gives true.
  return year && *year > 1900;
}

QJsonObject ReservePackageChanges::toJson() const {
  QJsonObject out{{QStringLiteral("addPackageIds"), idArray(addPackageIds_)},
                  {QStringLiteral("removePackageIds"), idArray(removePackageIds_)}};
  // The reason is sent only along with removals; a change that just adds packages omits the key,
  // though both id arrays are present even when empty.
  if (!removePackageIds_.isEmpty()) out.insert(QStringLiteral("removalReason"), removalReason_.trimmed());
  return out;
}

QJsonObject ReserveCompleteInput::toJson() const {
  QJsonObject out{{QStringLiteral("finalAmount"), finalAmount_},
                  {QStringLiteral("receivedAtVenue"), receivedAtVenue_},
                  {QStringLiteral("notReceived"), notReceived_}};
  // An absent detail and an empty one are treated alike: the key is left out.
  if (detail_ && !detail_->isEmpty()) out.insert(QStringLiteral("detail"), *detail_);
  if (!packageChanges_.isEmpty()) out.insert(QStringLiteral("packageChanges"), packageChanges_.toJson());
  return out;
}

}  // namespace brivel
