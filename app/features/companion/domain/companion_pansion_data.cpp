/*
 * Turns the boarding centres' loosely typed JSON replies into typed values and answers the display
 * questions about them: approval stage, kind title, filled stars, filter matches and labels. The
 * pansion_json readers build on one another: isNull and textForm classify or write out a raw
 * value, asInt, asBool and number interpret it, and collection splits a paged reply into row
 * objects plus a total. PansionCommentItem::fromJson puts one such row through these readers.
 * Unreadable input gives a default instead of an error, while ensureSuccess hands the body to the
 * envelope check. Apart from two constant lists, nothing is kept between calls.
 */
#include "app/features/companion/domain/companion_pansion_data.h"
#include "app/core/utils/exact_integer.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

#include "app/core/network/picture_upload.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/state_error.h"

namespace brivel {

// --- Reading rules ---------------------------------------------------------------------------

namespace pansion_json {

// Anything but an object becomes an empty object, so a lookup chained onto the result yields
// undefined and needs no type check at each level.
QJsonObject asMap(const QJsonValue& value) { return value.isObject() ? value.toObject() : QJsonObject(); }

// QJsonObject::value gives undefined for a missing key, so an absent key and an explicit null are
// treated alike.
bool isNull(const QJsonValue& value) { return value.isNull() || value.isUndefined(); }

QString textForm(const QJsonValue& value) {
  if (value.isString()) return value.toString();
  // Seventeen significant digits let a double survive the round trip through text; 12 is still
  // written as "12".
  if (value.isDouble()) return QString::number(value.toDouble(), 'g', 17);
  if (value.isBool()) return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  if (value.isObject()) return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
  if (value.isArray()) return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
  return {};
}

qint64 asInt(const QJsonValue& value) {
  // Numbers and texts differ here: 12.7 sent as a number gives 12, but the text "12.7" fails
  // toLongLong and gives 0. A flag gives 0 too, since its text form is a word.
  if (value.isDouble()) return truncatedInteger(value.toDouble()).value_or(0);
  bool ok = false;
  const qint64 parsed = textForm(value).trimmed().toLongLong(&ok);
  return ok ? parsed : 0;
}

std::optional<int> asNullableInt(const QJsonValue& value) {
  if (isNull(value)) return std::nullopt;
  const qint64 read = asInt(value);
  return read > 0 ? std::optional<int>(int(read)) : std::nullopt;
}

bool asBool(const QJsonValue& value) {
  if (value.isBool()) return value.toBool();
  if (isNull(value)) return false;
  // Case is ignored but spaces are not trimmed, so "TRUE" is true and " true" is false.
  return textForm(value).toLower() == QLatin1String("true");
}

QString text(const QJsonObject& source, Keys keys, const QString& fallback) {
  for (const char* key : keys) {
    const QJsonValue value = source.value(QLatin1StringView(key));
    if (!value.isString()) continue;
    const QString trimmed = value.toString().trimmed();
    if (!trimmed.isEmpty()) return trimmed;
  }
  return fallback;
}

double number(const QJsonObject& source, Keys keys) {
  for (const char* key : keys) {
    const QJsonValue value = source.value(QLatin1StringView(key));
    if (value.isDouble()) return value.toDouble();
    if (isNull(value)) continue;
    const QString written = textForm(value).trimmed();
    bool ok = false;
    // Whole numbers are tried before decimals. "1,200" fails both parses, so the loop moves on to
    // the next key instead of returning 0 at once.
    const qint64 whole = written.toLongLong(&ok);
    if (ok) return double(whole);
    const double real = written.toDouble(&ok);
    if (ok) return real;
  }
  return 0;
}

std::optional<double> coordinate(const QJsonValue& value, const char* key) {
  const QJsonValue read = asMap(value).value(QLatin1StringView(key));
  double parsed = 0;
  if (read.isDouble()) {
    parsed = read.toDouble();
  } else {
    bool ok = false;
    // A missing key has an empty text form, which fails to parse, so it ends as no coordinate.
    parsed = textForm(read).trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
  }
  if (parsed == 0) return std::nullopt;
  return parsed;
}

Collection collection(const QJsonValue& body) {
  const QJsonObject map = asMap(body);
  const QJsonValue data = map.value(QLatin1StringView("data"));
  const QJsonObject dataMap = asMap(data);
  QJsonValue rows;
  // The first candidate that is not null wins, even when it is not an array; toArray then gives no
  // rows and the later candidates are not tried. An empty "list" likewise hides a filled "items".
  for (const QJsonValue& candidate : {map.value(QLatin1StringView("list")), dataMap.value(QLatin1StringView("list")),
                                      data.isArray() ? data : QJsonValue(), map.value(QLatin1StringView("items"))}) {
    if (!isNull(candidate)) {
      rows = candidate;
      break;
    }
  }
  Collection read;
  QJsonValue total = map.value(QLatin1StringView("totalCount"));
  if (isNull(total)) total = dataMap.value(QLatin1StringView("totalCount"));
  // Set before the fallback below fills total, or a counted total would pass for one the server
  // named. {"data":{"list":[a,b],"totalCount":40}} gives hasTotal true and totalCount 40; without
  // its totalCount the same reply gives false and 2.
  read.hasTotal = !isNull(total);
  if (isNull(total) && rows.isArray()) total = int(rows.toArray().size());
  read.totalCount = int(asInt(total));
  const QJsonArray list = rows.toArray();
  read.items.reserve(list.size());
  for (const QJsonValue& row : list)
    if (row.isObject()) read.items.append(row.toObject());
  return read;
}

void ensureSuccess(const QJsonValue& body) { ensureEnvelopeSuccess(body); }

}  // namespace pansion_json

// --- Centre ----------------------------------------------------------------------------------

PansionApproval PansionItem::approval() const {
  // Tested first, so a reason still present in approvalValue does not turn an approved centre into
  // a rejected one. A reason made only of spaces counts as none and leaves the centre pending.
  if (approved) return PansionApproval::approved;
  if (!approvalValue.trimmed().isEmpty()) return PansionApproval::rejected;
  return PansionApproval::pending;
}

QString PansionItem::kindTitle() const {
  if (kindUnknown) return {};
  const QString base = isInfectious ? QStringLiteral("پانسیون عفونی") : QStringLiteral("پانسیون عادی");
  if (offersBoth) return base + QStringLiteral(" و مهد پت");
  // A centre with day care alone drops the base title, so isInfectious does not show in its name.
  if (isDaycare) return QStringLiteral("مهد پت");
  return base;
}

// --- Comment ---------------------------------------------------------------------------------

PansionCommentItem PansionCommentItem::fromJson(int pansionId, const QJsonObject& row) {
  using namespace pansion_json;
  PansionCommentItem item;
  item.id = int(asInt(row.value(QLatin1StringView("id"))));
  const QJsonValue centre = row.value(QLatin1StringView("pansionId"));
  // The argument replaces only a missing or null id; a value that is present but unreadable
  // becomes 0.
  item.pansionId = isNull(centre) ? pansionId : int(asInt(centre));
  // The qualifier is needed: inside this member function a bare "text" finds the field of that
  // name before the reader function.
  item.pansionName = pansion_json::text(row, {"pansionName"});
  item.userName = pansion_json::text(asMap(row.value(QLatin1StringView("user"))), {"fullName", "name", "userName"});
  if (item.userName.isEmpty()) item.userName = pansion_json::text(row, {"name", "userName"}, QStringLiteral("کاربر بریول"));
  item.text = pansion_json::text(row, {"text", "comment", "description"});
  const QJsonValue rate = row.value(QLatin1StringView("rate"));
  // Only a missing or null rate becomes 5. A 0 that was sent stays 0, and unreadable text also
  // ends as 0.
  item.rate = isNull(rate) ? 5 : int(asInt(rate));
  if (const QJsonValue answer = row.value(QLatin1StringView("answer")); !isNull(answer)) item.answer = textForm(answer);
  item.createDate = pansion_json::text(row, {"createDate"});
  return item;
}

// The rate is stored as received, so the bounds are applied here: 7 fills five stars and -1 fills
// none.
int PansionCommentItem::filledStars() const { return std::clamp(rate, 0, 5); }

// --- Reserve filters -------------------------------------------------------------------------

const QList<PansionReserveFilter>& pansionReserveFilters() {
  static const QList<PansionReserveFilter> all{PansionReserveFilter::all,  PansionReserveFilter::awaiting, PansionReserveFilter::unpaid,
                                               PansionReserveFilter::paid, PansionReserveFilter::complete, PansionReserveFilter::cancelled};
  return all;
}

const QList<PansionReserveTab>& pansionReserveTabs() {
  static const QList<PansionReserveTab> all{PansionReserveTab::all, PansionReserveTab::awaiting, PansionReserveTab::pending,
                                            PansionReserveTab::confirmed, PansionReserveTab::cancelled};
  return all;
}

bool pansionReserveMatches(PansionReserveFilter filter, const PansionReserveItem& item) {
  switch (filter) {
    case PansionReserveFilter::all: return true;
    case PansionReserveFilter::awaiting: return item.awaitingOwner();
    case PansionReserveFilter::unpaid: return !item.isCancel && !item.isReserved;
    // Narrower than the sheet's confirmed tab: a completed reserve is left out here because it has
    // its own filter, while the confirmed tab keeps it.
    case PansionReserveFilter::paid: return !item.isCancel && item.isReserved && !item.isComplete() && item.ownerDecision != 1;
    case PansionReserveFilter::complete: return !item.isCancel && item.isComplete();
    case PansionReserveFilter::cancelled: return item.isCancel;
  }
  return false;
}

bool pansionReserveMatches(PansionReserveTab tab, const PansionReserveItem& item) {
  switch (tab) {
    case PansionReserveTab::all: return true;
    case PansionReserveTab::awaiting: return item.awaitingOwner();
    case PansionReserveTab::pending: return !item.isCancel && !item.isReserved;
    case PansionReserveTab::confirmed: return item.isReserved && !item.isCancel && item.ownerDecision != 1;
    case PansionReserveTab::cancelled: return item.isCancel;
  }
  return false;
}

// The page's filters take the sheet's words where their rules are the same.
QString pansionRatingText(double rateAvg) {
  if (rateAvg <= 0) return QStringLiteral("بدون امتیاز");
  // Rounds to one decimal before the digits are converted, so 4.46 is shown as 4.5 in Persian
  // digits.
  return toPersianDigits(QString::number(rateAvg, 'f', 1)).replace(QLatin1Char('.'), QChar(0x066B)) + QStringLiteral(" از ۵");
}

QString pansionReserveLabel(PansionReserveFilter filter) {
  switch (filter) {
    case PansionReserveFilter::all: return pansionReserveLabel(PansionReserveTab::all);
    case PansionReserveFilter::awaiting: return pansionReserveLabel(PansionReserveTab::awaiting);
    case PansionReserveFilter::unpaid: return pansionReserveLabel(PansionReserveTab::pending);
    // Worded separately from the confirmed tab because the two rules differ over completed
    // reserves.
    case PansionReserveFilter::paid: return QStringLiteral("پرداخت شده");
    case PansionReserveFilter::complete: return QStringLiteral("تکمیل شده");
    case PansionReserveFilter::cancelled: return pansionReserveLabel(PansionReserveTab::cancelled);
  }
  return {};
}

QString pansionReserveLabel(PansionReserveTab tab) {
  switch (tab) {
    case PansionReserveTab::all: return QStringLiteral("همه نوبت\u200cها");
    case PansionReserveTab::awaiting: return QStringLiteral("منتظر تأیید شما");
    case PansionReserveTab::pending: return QStringLiteral("ثبت شده");
    case PansionReserveTab::confirmed: return QStringLiteral("پرداخت\u200cشده و قطعی");
    case PansionReserveTab::cancelled: return QStringLiteral("لغو شده");
  }
  return {};
}

}  // namespace brivel
