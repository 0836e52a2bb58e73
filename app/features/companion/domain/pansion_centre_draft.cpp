/*
 * Checks a centre as the owner entered it and turns it into the request body. validationError must
 * pass before body is used, since body trims and maps values but refuses nothing. Both derive what
 * the centre offers from isDaycare and offersBoth, and that decides which prices count. A separate
 * function words the warning for a save that only partly succeeded.
 */
#include "app/features/companion/domain/pansion_centre_draft.h"

#include <QJsonValue>
#include <QRegularExpression>
#include <QStringList>

namespace brivel {

std::optional<int> PansionDraft::minutes(const QString& text) {
  // Both parts need two digits: "08:30" gives 8 * 60 + 30 = 510, while "8:30" and "24:00" give
  // none.
  static const QRegularExpression pattern(QStringLiteral("^([01]\\d|2[0-3]):([0-5]\\d)$"));
  const QRegularExpressionMatch match = pattern.match(text.trimmed());
  if (!match.hasMatch()) return std::nullopt;
  return match.captured(1).toInt() * 60 + match.captured(2).toInt();
}

std::optional<QString> PansionDraft::validationError() const {
  // An empty optional equals neither true nor false, so both flags are false when no single kind
  // is chosen.
  const bool daycareOnly = isDaycare == true;
  const bool boardingOnly = isDaycare == false;
  // The order of the checks decides which message the owner sees first.
  if (name.trimmed().isEmpty()) return QStringLiteral("نام پانسیون را وارد کنید.");
  if (!isDaycare && !offersBoth) return QStringLiteral("نوع مرکز (اقامتی یا مهد) را انتخاب کنید.");
  if (offersBoth && isInfectious) return QStringLiteral("مرکز عفونی فقط می\u200cتواند پانسیون شبانه باشد و مهد ندارد.");
  if (stateId < 1) return QStringLiteral("استان را انتخاب کنید.");
  if (cityId < 1) return QStringLiteral("شهر را انتخاب کنید.");
  if (address.trimmed().isEmpty()) return QStringLiteral("نشانی را وارد کنید.");
  if (!latitude || !longitude) return QStringLiteral("موقعیت دقیق پانسیون را روی نقشه مشخص کنید.");
  if (openHour.trimmed().isEmpty() || closeHour.trimmed().isEmpty()) return QStringLiteral("ساعت شروع و پایان را مشخص کنید.");
  const std::optional<int> open = minutes(openHour);
  const std::optional<int> close = minutes(closeHour);
  if (!open || !close) return QStringLiteral("ساعت شروع و پایان را بهصورت ساعت:دقیقه (مثل ۰۸:۰۰) وارد کنید.");
  // Hours must lie within one day: 20:00 to 08:00 is 1200 against 480 and is refused, as are equal
  // times.
  if (*open >= *close) return QStringLiteral("ساعت شروع باید قبل از ساعت پایان باشد.");
  // A price is required only for a kind of stay the centre offers; a centre offering both needs
  // both.
  if ((offersBoth || boardingOnly) && pansionPrice < 1) return QStringLiteral("تعرفه\u200cی هر شب اقامت باید بیشتر از صفر باشد.");
  if ((offersBoth || daycareOnly) && schoolPrice < 1) return QStringLiteral("تعرفه\u200cی هر ساعت مهد باید بیشتر از صفر باشد.");
  return std::nullopt;
}

QJsonObject PansionDraft::body() const {
  const auto coordinate = [](const std::optional<double>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); };
  // offersBoth wins over a leftover isDaycare here, so such a centre keeps its nightly price and
  // sends isDaycare as null. A price for something not offered goes out as 0, even if the draft
  // still holds an amount.
  const bool daycareOnly = isDaycare == true && !offersBoth;
  QJsonObject out{
      {QStringLiteral("id"), id},
      {QStringLiteral("name"), name.trimmed()},
      {QStringLiteral("isDaycare"), offersBoth ? QJsonValue(QJsonValue::Null) : QJsonValue(isDaycare == true)},
      {QStringLiteral("isInfectious"), isInfectious},
      {QStringLiteral("stateId"), stateId},
      {QStringLiteral("cityId"), cityId},
      {QStringLiteral("addressValue"), address.trimmed()},
      {QStringLiteral("location"), QJsonObject{{QStringLiteral("x"), coordinate(longitude)}, {QStringLiteral("y"), coordinate(latitude)}}},
      {QStringLiteral("discription"), description.trimmed()},
      {QStringLiteral("pansionPrice"), daycareOnly ? 0 : double(pansionPrice)},
      {QStringLiteral("schoolPrice"), (offersBoth || isDaycare == true) ? double(schoolPrice) : 0},
      {QStringLiteral("regulations"), regulations.trimmed()},
      {QStringLiteral("openHour"), openHour.trimmed()},
      {QStringLiteral("closeHour"), closeHour.trimmed()},
  };
  // The key is left out, not sent as null or 0, when there is no positive picture id.
  if (pictureId && *pictureId > 0) out.insert(QStringLiteral("pictureId"), *pictureId);
  return out;
}

}  // namespace brivel

namespace brivel {

// Only counts above zero add a part, so 2 and 0 name the pictures alone, and 2 and 1 join both
// parts in one sentence.
QString pansionPartialSaveWarning(int failedPictures, int failedPets) {
  QStringList parts;
  if (failedPictures > 0) parts.append(QString::number(failedPictures) + QStringLiteral(" تصویر گالری"));
  if (failedPets > 0) parts.append(QString::number(failedPets) + QStringLiteral(" تغییر پت\u200cها"));
  if (parts.isEmpty()) return {};
  return QStringLiteral("پانسیون ثبت شد، اما ") + parts.join(QStringLiteral(" و ")) + QStringLiteral(" ذخیره نشد؛ از منوی مرکز در فهرست دوباره انجام دهید.");
}

}  // namespace brivel
