// The boarding centres' records: a centre with its species rates and gallery, a reserve of one of
// its stays or day-care visits (pansion_reserve_item.h), a customer's comment, a centre of the
// finance report (pansion_finance_info.h), and the reading rules every boarding reply shares.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <initializer_list>
#include <optional>

#include "app/features/companion/domain/pansion_finance_info.h"
#include "app/features/companion/domain/pansion_reserve_item.h"

namespace brivel {

// The review stage of a centre; a higher value is a further stage.
enum class PansionApproval { pending, rejected, approved };

// One accepted-species rate row of a centre. A price of 0 or less means the centre's base price.
struct PansionPetItem {
  int id = 0;
  int pansionId = 0;
  int petId = 0;
  QString petSize;  // a size code, empty for every size, or the text as received when unknown
  double pansionPrice = 0;
  double schoolPrice = 0;

  friend bool operator==(const PansionPetItem&, const PansionPetItem&) = default;
};

struct PansionPictureItem {
  int id = 0;   // the gallery row, used to delete it
  QString url;  // empty when none is known

  friend bool operator==(const PansionPictureItem&, const PansionPictureItem&) = default;
};

// A boarding centre. Exactly one of kindUnknown, offersBoth, isDaycare holds, or none of them
// (boarding only).
struct PansionItem {
  int id = 0;
  QString name;
  bool isDaycare = false;
  bool offersBoth = false;
  bool kindUnknown = false;
  bool isInfectious = false;
  bool active = false;
  bool showToSite = false;
  bool approved = false;
  QString approvalValue;  // the admins' rejection reason
  int stateId = 0;
  int cityId = 0;
  QString stateName;
  QString cityName;
  QString description;
  QString address;
  std::optional<double> latitude;
  std::optional<double> longitude;
  double rateAvg = 0;
  std::optional<int> pictureId;
  std::optional<QString> pictureUrl;
  bool suggested = false;
  double pansionPrice = 0;  // per night
  double schoolPrice = 0;   // per day-care hour
  QString regulations;
  QString openHour;
  QString closeHour;
  QList<PansionPetItem> pets;
  QList<PansionPictureItem> pictures;
  int reserveCount = 0;

  PansionApproval approval() const;
  // "پانسیون عادی"/"پانسیون عفونی", with " و مهد پت" when it offers both, "مهد پت", or empty.
  QString kindTitle() const;

  friend bool operator==(const PansionItem&, const PansionItem&) = default;
};

struct PansionSearchResult {
  QList<PansionItem> items;
};

// A customer's rating and comment on a centre, with the centre's answer.
struct PansionCommentItem {
  int id = 0;
  int pansionId = 0;
  QString pansionName;
  QString userName;
  QString text;
  int rate = 5;
  std::optional<QString> answer;  // as sent, untrimmed: an answer of spaces is still an answer
  QString createDate;             // as sent

  // `pansionId` stands in when the row names no centre (0 for the list of all centres).
  static PansionCommentItem fromJson(int pansionId, const QJsonObject& row);
  // The number of filled stars of five.
  int filledStars() const;

  friend bool operator==(const PansionCommentItem&, const PansionCommentItem&) = default;
};

// The reserves page's six filters and the per-centre sheet's five tabs, in the order shown.
enum class PansionReserveFilter { all, awaiting, unpaid, paid, complete, cancelled };
enum class PansionReserveTab { all, awaiting, pending, confirmed, cancelled };

const QList<PansionReserveFilter>& pansionReserveFilters();
const QList<PansionReserveTab>& pansionReserveTabs();
bool pansionReserveMatches(PansionReserveFilter filter, const PansionReserveItem& item);
bool pansionReserveMatches(PansionReserveTab tab, const PansionReserveItem& item);
QString pansionReserveLabel(PansionReserveFilter filter);
QString pansionReserveLabel(PansionReserveTab tab);
// "۴٫۵ از ۵" with the Persian decimal mark, or "بدون امتیاز" for a centre without ratings.
QString pansionRatingText(double rateAvg);

// The reading rules of the boarding replies. They differ from the centre's own on purpose: a
// flag is true only for true or the text "true" (1 is false), and an amount text with a thousands
// separator does not read.
namespace pansion_json {

using Keys = std::initializer_list<const char*>;

QJsonObject asMap(const QJsonValue& value);
bool isNull(const QJsonValue& value);
// A number's integer part; other values parsed from their text form; 0 when that fails.
qint64 asInt(const QJsonValue& value);
// asInt kept only when above 0.
std::optional<int> asNullableInt(const QJsonValue& value);
bool asBool(const QJsonValue& value);
// The first key holding a non-blank text, trimmed; values of other types are passed over.
QString text(const QJsonObject& source, Keys keys, const QString& fallback = {});
// The first key holding a number (even 0), or a text that parses as an integer or a decimal;
// missing, null and unreadable keys pass; 0 when none reads.
double number(const QJsonObject& source, Keys keys);
// The value under `key` of the object as a double; none when unreadable or exactly 0.
std::optional<double> coordinate(const QJsonValue& value, const char* key);
// A value written out: a text as it is, a number or a flag as text, an object or list as JSON.
QString textForm(const QJsonValue& value);
// The rows of a paged reply ("list", "data"."list", "data" as a list, "items") that are objects,
// and its total ("totalCount", "data"."totalCount", else the row count).
struct Collection {
  QList<QJsonObject> items;
  int totalCount = 0;
  bool hasTotal = false;  // the reply named its total
};
Collection collection(const QJsonValue& body);
// StateError with the server's first message when "isSuccess" is the boolean false.
void ensureSuccess(const QJsonValue& body);

}  // namespace pansion_json
}  // namespace brivel
