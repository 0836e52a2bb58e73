/*
 * Turns the platform's JSON about a centre's services, packages, pictures and weekly hours into
 * typed records, and turns those records back into request bodies. The readers put up with missing
 * or mistyped values by falling back to defaults, and several skip rows without a positive id.
 * Apart from packageTypesBody, the body builders write JSON bytes with a fixed key order, and the
 * sameness checks compare a stored record with the one that was sent. The remaining functions
 * filter, group, label and check records for display and editing. They share no mutable state, so
 * nothing depends on the order of calls.
 */
#include "app/features/companion/domain/companion_service_records.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <utility>

#include "app/core/network/dio_client.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/exact_integer.h"
#include "app/core/utils/pet_sizes.h"
#include "app/features/companion/domain/companion_json.h"

namespace brivel {
namespace companion_services {

QJsonValue amountJson(double amount) {
  // Whole toman amounts travel as integers.
  if (const std::optional<qint64> whole = exactInteger(amount)) return QJsonValue(*whole);
  // Amounts with a fraction, or ones exactInteger can't represent, stay doubles.
  return QJsonValue(amount);
}

}  // namespace companion_services

namespace {

using companion_services::amountJson;
using companion_services::OrderedJsonField;
using companion_services::orderedField;
using companion_services::orderedJsonArray;
using companion_services::orderedJsonObject;


using namespace companion_json;

// Clamps instead of narrowing, because a plain cast could wrap a large id onto some other valid
// id. 3000000000 becomes 2147483647.
int serviceInt(const QJsonValue& value) { return int(std::clamp<qint64>(asInt(value), INT_MIN, INT_MAX)); }

// A missing key gives an undefined value, which present() tells apart from a sent 0.
QJsonValue field(const QJsonObject& map, const char* key) { return map.value(QLatin1String(key)); }

// Decides whether a fallback is consulted: a value sent as 0 counts as present, so the callers
// take it and don't look at the nested object.
bool present(const QJsonValue& value) { return !value.isUndefined() && !value.isNull(); }

// An empty path must end as no URL, otherwise a URL with no file behind it would be built.
std::optional<QString> fileUrlOf(const QString& path) { return path.isEmpty() ? std::nullopt : DioClient::fileUrl(path); }

}  // namespace

// --- Records --------------------------------------------------------------------------------

CompanionServicePackageDraft CompanionServicePackageDraft::withCoverFromImages() const {
  // Merges the first image into the cover fields one at a time. A field the first image lacks
  // keeps the package's own value, and without images the copy is unchanged. withImages differs:
  // it overwrites all three.
  CompanionServicePackageDraft copy = *this;
  if (images.isEmpty()) return copy;
  const CompanionPackageImageDraft& first = images.first();
  if (first.pictureId > 0) copy.primaryPictureId = first.pictureId;
  if (first.url && !first.url->isEmpty()) copy.primaryImageUrl = first.url;
  if (!first.bytes.isEmpty()) copy.primaryImageBytes = first.bytes;
  return copy;
}

// Replaces the pictures and makes the cover mirror the first one exactly, including what that
// picture lacks. Use it when the list itself was edited, since stale cover data must not survive.
CompanionServicePackageDraft CompanionServicePackageDraft::withImages(QList<CompanionPackageImageDraft> pictures) const {
  CompanionServicePackageDraft copy = *this;
  copy.images = std::move(pictures);
  // With the last picture removed, the cover has to go too. Otherwise packageBody would fall back
  // to primaryPictureId and send the removed picture again.
  if (copy.images.isEmpty()) {
    copy.primaryPictureId.reset();
    copy.primaryImageUrl.reset();
    copy.primaryImageBytes.clear();
    return copy;
  }
  const CompanionPackageImageDraft& first = copy.images.first();
  // An id of 0 or less means the picture has no platform id, so the cover id becomes none rather
  // than 0.
  copy.primaryPictureId = first.pictureId > 0 ? std::optional<int>(first.pictureId) : std::nullopt;
  copy.primaryImageUrl = first.url;
  copy.primaryImageBytes = first.bytes;
  return copy;
}

std::optional<QString> CompanionServicePackageDraft::coverUrl() const {
  // When there are images, the first decides alone. If it has no URL the answer is none, even if
  // primaryImageUrl is set.
  if (!images.isEmpty()) return images.first().url;
  return primaryImageUrl;
}

QString CompanionServiceGroupBox::label() const { return name.isEmpty() ? QStringLiteral("گروه ") + QString::number(id) : name; }

namespace companion_services {

// --- Readers ----------------------------------------------------------------------------------

QList<CompanionPackageModePrice> packageTypes(const QJsonValue& value) {
  // Keeps the order in which the rows were sent, which samePackageFields relies on when it
  // compares prices by position.
  QList<CompanionPackageModePrice> out;
  if (!value.isArray()) return out;
  for (const QJsonArray jsonList = value.toArray(); const QJsonValue& entry : jsonList) {
    if (!entry.isObject()) continue;
    const QJsonObject row = entry.toObject();
    const int id = serviceInt(field(row, "companionAssistanceTypeId"));
    // A price without a mode id can't be matched to any delivery mode, so the row is dropped.
    if (id < 1) continue;
    out.append({id, number(row, {"price"}), number(row, {"prePaymentPrice"})});
  }
  return out;
}

// The same content as packageTypesJson, but as a QJsonArray, whose objects don't keep the order of
// insertion. Use packageTypesJson where the key order matters.
QJsonArray packageTypesBody(const QList<CompanionPackageModePrice>& types) {
  QJsonArray out;
  for (const CompanionPackageModePrice& type : types)
    out.append(QJsonObject{{QStringLiteral("companionAssistanceTypeId"), type.companionAssistanceTypeId},
                           {QStringLiteral("price"), amountJson(type.price)},
                           {QStringLiteral("prePaymentPrice"), amountJson(type.prePaymentPrice)}});
  return out;
}

// Collects the delivery mode ids that matchesServiceFilter and serviceModeLabels later look up.
// Without a "codes" array the list is empty, and the service then matches no mode filter.
QList<int> codeIds(const QJsonObject& row) {
  QList<int> out;
  const QJsonValue codes = field(row, "codes");
  if (!codes.isArray()) return out;
  for (const QJsonArray jsonList = codes.toArray(); const QJsonValue& code : jsonList) {
    if (!code.isObject()) continue;
    const int id = serviceInt(code.toObject().value(QLatin1String("id")));
    if (id > 0) out.append(id);
  }
  return out;
}

CompanionServiceDraft serviceDraft(const QJsonObject& row) {
  CompanionServiceDraft draft;
  draft.id = serviceInt(field(row, "id"));
  draft.assistanceId = serviceInt(field(row, "assistanceId"));
  draft.companionTypeId = serviceInt(field(row, "companionTypeId"));
  draft.active = asBool(field(row, "active"));
  draft.approved = asBool(field(row, "approved"));
  draft.isSinglePackage = asBool(field(row, "isSinglePackage"));
  draft.codeIds = codeIds(row);
  return draft;
}

// Indexes the assistance groups by id so that serviceItem can look up a group its row names by id
// alone. A reply without a list gives an empty hash, and of two entries with the same id the later
// one stays.
QHash<int, QJsonObject> assistanceGroups(const QJsonValue& reply) {
  QHash<int, QJsonObject> out;
  // The list stands at the top of the answer, or inside its envelope's "data".
  QJsonValue list = asMap(reply).value(QLatin1String("list"));
  if (!list.isArray()) list = asMap(asMap(reply).value(QLatin1String("data"))).value(QLatin1String("list"));
  if (!list.isArray()) return out;
  for (const QJsonArray jsonList = list.toArray(); const QJsonValue& entry : jsonList)
    if (entry.isObject()) out.insert(serviceInt(entry.toObject().value(QLatin1String("id"))), entry.toObject());
  return out;
}

// Flattens a service row and its nested assistance, type and picture into one item. Pass the
// result of assistanceGroups as groups; it is consulted when the row doesn't embed its group.
CompanionServiceItem serviceItem(const QJsonObject& row, const QHash<int, QJsonObject>& groups) {
  const QJsonObject assistance = asMap(field(row, "assistance"));
  const QJsonObject picture = asMap(field(assistance, "picture"));
  const QJsonObject type = asMap(field(row, "companionType"));
  CompanionServiceItem item;
  const QJsonValue groupIdValue = field(assistance, "assistanceGroupId");
  const QJsonObject embedded = asMap(field(assistance, "assistanceGroup"));
  // This has to come before the group lookup below, which uses the id. The direct
  // "assistanceGroupId" wins over the embedded group's own id.
  item.groupId = present(groupIdValue) ? serviceInt(groupIdValue) : serviceInt(field(embedded, "id"));
  // An id that groups doesn't know yields an empty object, so the group name stays empty and
  // CompanionServiceGroupBox::label shows the number instead.
  const QJsonObject group = !embedded.isEmpty() ? embedded : groups.value(item.groupId);
  item.groupName = text(group, {"name", "title"});
  item.groupPriority = serviceInt(field(group, "priority"));
  item.id = serviceInt(field(row, "id"));
  item.assistanceId = serviceInt(field(row, "assistanceId"));
  item.companionTypeId = serviceInt(field(row, "companionTypeId"));
  item.name = text(assistance, {"name", "title"}, QStringLiteral("خدمت کلینیک"));
  item.summary = text(assistance, {"summary"});
  item.description = text(assistance, {"description"});
  item.companionTypeName = text(type, {"name", "label", "value"});
  item.pictureUrl = fileUrlOf(text(picture, {"url"}));
  item.active = asBool(field(row, "active"));
  item.approved = asBool(field(row, "approved"));
  item.isSinglePackage = asBool(field(row, "isSinglePackage"));
  item.codeIds = codeIds(row);
  return item;
}

// Lists the centre types open to one centre, each type id once, in the order of the rows. Where a
// type repeats, the label of its first row is used.
QList<CompanionLookupOption> allowedCompanionTypes(const QList<QJsonObject>& rows, int companionId) {
  QList<CompanionLookupOption> out;
  QSet<int> seen;
  for (const QJsonObject& row : rows) {
    // The platform also answers rows that name another centre only inside "companion".
    qint64 owner = asInt(field(row, "companionId"));
    // Without this second look, a row owned by another centre would seem to have no owner and
    // would pass the test below.
    if (owner < 1) owner = asInt(field(asMap(field(row, "companion")), "id"));
    // Rows that name no owner at all are kept. For companionId 12, owners 12 and 0 pass, while 15
    // is skipped.
    if (owner >= 1 && owner != companionId) continue;
    const QJsonObject type = asMap(field(row, "type"));
    const QJsonValue typeId = field(row, "typeId");
    // The nested type's id is used only when "typeId" is missing or null.
    const int id = present(typeId) ? serviceInt(typeId) : serviceInt(field(type, "id"));
    if (id < 1 || seen.contains(id)) continue;
    seen.insert(id);
    out.append(CompanionLookupOption(id, text(type, {"name", "label", "value"}, QStringLiteral("نوع مرکز"))));
  }
  return out;
}

// Turns rows into options labelled by the first of labelKeys that has text, so callers list the
// preferred key first. Repeated ids are not removed here, unlike in packageServiceOptions.
QList<CompanionLookupOption> lookupOptions(const QList<QJsonObject>& rows, const QList<QByteArray>& labelKeys) {
  QList<CompanionLookupOption> out;
  for (const QJsonObject& row : rows) {
    const int id = serviceInt(field(row, "id"));
    if (id < 1) continue;
    QString label;
    for (const QByteArray& key : labelKeys) {
      const QString found = text(row, {key.constData()});
      if (!found.isEmpty()) {
        label = found;
        break;
      }
    }
    // A row without any label is still offered under its number, so it can be chosen.
    out.append(CompanionLookupOption(id, label.isEmpty() ? QStringLiteral("مورد ") + QString::number(id) : label));
  }
  return out;
}

// Builds the services a package can belong to. The label joins the service name and the centre
// type with a dot, which tells apart two entries for the same service under different types. The
// mode ids travel with the option.
QList<CompanionLookupOption> packageServiceOptions(const QList<QJsonObject>& rows) {
  QList<CompanionLookupOption> out;
  QSet<int> seen;
  for (const QJsonObject& row : rows) {
    const int id = serviceInt(field(row, "id"));
    if (id < 1 || seen.contains(id)) continue;
    seen.insert(id);
    // When none of the three paths gives a name, the label is built from the id.
    QString label = nestedText(row, {{"assistance", "name"}, {"assistanceName"}, {"name"}}, QStringLiteral("خدمت شماره ") + QString::number(id));
    const QString type = nestedText(row, {{"companionType", "name"}, {"companionTypeName"}});
    if (!type.isEmpty()) label += QStringLiteral(" • ") + type;
    out.append(CompanionLookupOption(id, label, codeIds(row)));
  }
  return out;
}

// Reads the package's own fields and cover. images stays empty here, because the picture rows are
// read one at a time by packagePictureRow.
CompanionServicePackageDraft packageRow(const QJsonObject& row) {
  CompanionServicePackageDraft package;
  package.id = serviceInt(field(row, "id"));
  // The cover id is set only when positive, so "no picture" stays none and packageBody sends null
  // instead of 0.
  const int pictureId = serviceInt(field(row, "pictureId"));
  if (pictureId > 0) package.primaryPictureId = pictureId;
  package.primaryImageUrl = fileUrlOf(text(asMap(field(row, "picture")), {"url"}));
  package.petSize = petSizesFromJson(row);
  package.name = text(row, {"name"}, QStringLiteral("پکیج خدمت"));
  package.description = text(row, {"discription", "description"});
  package.price = number(row, {"price"});
  package.prePaymentPrice = number(row, {"prePaymentPrice"});
  package.active = asBool(field(row, "active"));
  package.types = packageTypes(field(row, "types"));
  return package;
}

// Reads one picture row of a package. image.id identifies the row and pictureId the picture
// itself, and packageBody and orderPackageImages work with the latter.
std::optional<CompanionPackageImageDraft> packagePictureRow(const QJsonObject& row) {
  const QJsonObject picture = asMap(field(row, "picture"));
  const QJsonValue own = field(row, "pictureId");
  const int pictureId = present(own) ? serviceInt(own) : serviceInt(field(picture, "id"));
  // Without a picture id the row could be neither matched as cover nor sent back.
  if (pictureId < 1) return std::nullopt;
  CompanionPackageImageDraft image;
  image.id = serviceInt(field(row, "id"));
  image.pictureId = pictureId;
  image.url = fileUrlOf(text(picture, {"url", "path", "filePath"}));
  return image;
}

// Brings the package's cover to the front, since coverUrl, withImages and packageBody all treat
// the first image as the cover. The other images keep their order, and an id not found among them
// leaves the list as it is.
QList<CompanionPackageImageDraft> orderPackageImages(QList<CompanionPackageImageDraft> images, std::optional<int> pictureId,
                                                     const std::optional<QString>& ownUrl) {
  if (pictureId) {
    const auto found = std::find_if(images.begin(), images.end(), [&](const CompanionPackageImageDraft& i) { return i.pictureId == *pictureId; });
    if (found != images.end() && found != images.begin()) {
      // The copy must be taken before the erase, which invalidates found.
      const CompanionPackageImageDraft cover = *found;
      images.erase(found);
      images.prepend(cover);
    }
    // A package that has a cover id but no picture rows still gets one image, made from its own
    // URL. Its id is -1, so it can't be mistaken for a row with a positive id.
    if (images.isEmpty()) images.append(CompanionPackageImageDraft{-1, *pictureId, ownUrl, {}});
  }
  return images;
}

// Builds one entry per weekday, whether or not hours are stored for it. The weekdays lead and the
// times are matched to them, so a time whose weekday isn't listed is ignored.
QList<CompanionScheduleDay> scheduleDays(const QList<QJsonObject>& weekDays, const QList<QJsonObject>& times) {
  QList<CompanionScheduleDay> out;
  for (const QJsonObject& weekDay : weekDays) {
    CompanionScheduleDay day;
    day.weekDayId = serviceInt(field(weekDay, "id"));
    day.number = serviceInt(field(weekDay, "number"));
    QJsonObject time;
    // The first time row for the day wins. If none matches, time stays an empty object, and the
    // reads below give the default hours of 09:00 to 17:00.
    for (const QJsonObject& row : times) {
      const QJsonValue own = field(row, "weekDayId");
      const int of = present(own) ? serviceInt(own) : serviceInt(field(asMap(field(row, "weekDay")), "id"));
      if (of == day.weekDayId) {
        time = row;
        break;
      }
    }
    day.label = persianWeekdayName(day.number, text(weekDay, {"label", "name"}, QStringLiteral("روز هفته")));
    day.timeId = serviceInt(field(time, "id"));
    day.startTime = text(time, {"startTime"}, QStringLiteral("09:00"));
    day.endTime = text(time, {"endTime"}, QStringLiteral("17:00"));
    day.active = asBool(field(time, "active"));
    out.append(day);
  }
  // The days are ordered by their number in the week, not by id. The stable sort keeps days with
  // equal numbers in the order they were sent.
  std::stable_sort(out.begin(), out.end(), [](const CompanionScheduleDay& a, const CompanionScheduleDay& b) { return a.number < b.number; });
  return out;
}

// --- Bodies -----------------------------------------------------------------------------------

QByteArray serviceBody(const CompanionServiceDraft& draft, int companionId) {
  // The mode ids in draft.codeIds are not part of this body, and the list of type ids goes out
  // empty.
  return orderedJsonObject({orderedField("id", draft.id), orderedField("companionId", companionId), orderedField("assistanceId", draft.assistanceId),
                            orderedField("isSinglePackage", draft.isSinglePackage), orderedField("approved", draft.approved),
                            orderedField("active", draft.active), orderedField("companionTypeId", draft.companionTypeId),
                            {QStringLiteral("companionAssistanceTypeIds"), QByteArray("[]")}});
}

// Writes a package for saving under the service serviceId. Name and description are trimmed here,
// which is why samePackageFields trims before comparing.
QByteArray packageBody(int serviceId, const CompanionServicePackageDraft& package) {
  const QJsonObject sizes = petSizesBody(package.petSize);
  std::optional<int> pictureId = package.primaryPictureId;
  // The first image outranks primaryPictureId, so reordering the images is enough to change the
  // cover that is sent.
  if (!package.images.isEmpty()) pictureId = package.images.first().pictureId;
  // The description goes out under the key "discription", the spelling packageRow also lists
  // first. Renaming it changes what the platform receives.
  QList<OrderedJsonField> fields{orderedField("id", package.id), orderedField("name", package.name.trimmed()),
                                 orderedField("petSizes", sizes.value(QLatin1String("petSizes"))),
                                 orderedField("petSize", sizes.value(QLatin1String("petSize"))),
                                 orderedField("price", amountJson(package.price)),
                                 orderedField("prePaymentPrice", amountJson(package.prePaymentPrice)),
                                 orderedField("pictureId", pictureId ? QJsonValue(*pictureId) : QJsonValue(QJsonValue::Null)),
                                 orderedField("active", package.active), orderedField("companionAssistanceId", serviceId),
                                 orderedField("discription", package.description.trimmed())};
  // Without mode prices the key is left out altogether, rather than sent as an empty list.
  if (!package.types.isEmpty()) fields.append({QStringLiteral("types"), packageTypesJson(package.types)});
  return orderedJsonObject(fields);
}

// Writes the mode prices as bytes with the keys in this order, ready for packageBody to embed as
// they are.
QByteArray packageTypesJson(const QList<CompanionPackageModePrice>& types) {
  QList<QByteArray> out;
  for (const CompanionPackageModePrice& type : types)
    out.append(orderedJsonObject({orderedField("companionAssistanceTypeId", type.companionAssistanceTypeId), orderedField("price", amountJson(type.price)),
                                  orderedField("prePaymentPrice", amountJson(type.prePaymentPrice))}));
  return orderedJsonArray(out);
}

namespace {

// Compares to the hundredth, so noise from a round trip through JSON doesn't count as a change:
// 120000.001 and 120000 both round to 12000000, while 120000.01 gives 12000001.
bool sameAmount(double a, double b) { return qRound64(a * 100) == qRound64(b * 100); }

// "09:00" and "09:00:00" are one time.
QString clockText(const QString& time) { return time.trimmed().left(5); }

}  // namespace

// Tells whether a stored package holds the values that were sent, allowing for harmless
// differences in spaces, rounding and size order. Pictures are not compared, so a match says
// nothing about the cover or the image list.
bool samePackageFields(const CompanionServicePackageDraft& stored, const CompanionServicePackageDraft& sent) {
  if (stored.id != sent.id || stored.name.trimmed() != sent.name.trimmed() || stored.description.trimmed() != sent.description.trimmed() ||
      stored.active != sent.active || !sameAmount(stored.price, sent.price) || !sameAmount(stored.prePaymentPrice, sent.prePaymentPrice) ||
      stored.types.size() != sent.types.size())
    return false;
  // Prices are compared position by position, so the same modes in another order count as
  // different. The size test above keeps the index in range for both lists.
  for (qsizetype i = 0; i < sent.types.size(); ++i) {
    const CompanionPackageModePrice& a = stored.types[i];
    const CompanionPackageModePrice& b = sent.types[i];
    if (a.companionAssistanceTypeId != b.companionAssistanceTypeId || !sameAmount(a.price, b.price) || !sameAmount(a.prePaymentPrice, b.prePaymentPrice))
      return false;
  }
  // Sizes are a comma-separated set, so both sides are split, trimmed and sorted first. "a, b" and
  // "b,a" are equal, and a doubled comma adds nothing.
  QStringList storedSizes = stored.petSize.split(QLatin1Char(','), Qt::SkipEmptyParts);
  QStringList sentSizes = sent.petSize.split(QLatin1Char(','), Qt::SkipEmptyParts);
  for (QString& size : storedSizes) size = size.trimmed();
  for (QString& size : sentSizes) size = size.trimmed();
  storedSizes.sort();
  sentSizes.sort();
  return storedSizes == sentSizes;
}

// Checks that each day sent is found in the stored schedule with the same state. Stored days that
// were not sent are ignored, so the two lists are not interchangeable.
bool sameSchedule(const QList<CompanionScheduleDay>& stored, const QList<CompanionScheduleDay>& sent) {
  for (const CompanionScheduleDay& day : sent) {
    const auto at = std::find_if(stored.cbegin(), stored.cend(), [&](const CompanionScheduleDay& s) { return s.weekDayId == day.weekDayId; });
    if (at == stored.cend() || at->active != day.active) return false;
    // Hours matter only for an active day. A closed day matches even if its stored hours differ.
    if (day.active && (clockText(at->startTime) != clockText(day.startTime) || clockText(at->endTime) != clockText(day.endTime))) return false;
  }
  return true;
}

// The row id is fixed at 0; the package and picture ids carry the link.
QByteArray packagePictureBody(int packageId, int pictureId) {
  return orderedJsonObject({orderedField("id", 0), orderedField("companionAssistancePackageId", packageId), orderedField("pictureId", pictureId)});
}

// Writes the whole week in one body. Each day becomes a pair: the weekday itself, and a list
// holding its single time row.
QByteArray scheduleBody(const QList<CompanionScheduleDay>& days, int companionId) {
  QList<QByteArray> list;
  for (const CompanionScheduleDay& day : days) {
    const QByteArray weekDay = orderedJsonObject(
        {orderedField("id", day.weekDayId), orderedField("name", day.label), orderedField("label", day.label), orderedField("number", day.number)});
    // timeId is the id scheduleDays read from the matching time row, so it has to be carried
    // through editing unchanged.
    const QByteArray time = orderedJsonObject({orderedField("id", day.timeId), orderedField("startTime", day.startTime),
                                               orderedField("endTime", day.endTime), orderedField("active", day.active),
                                               orderedField("weekDayId", day.weekDayId), orderedField("companionId", companionId)});
    list.append(orderedJsonObject({{QStringLiteral("weekDay"), weekDay}, {QStringLiteral("companionTimes"), orderedJsonArray({time})}}));
  }
  return orderedJsonObject({orderedField("companionId", companionId), {QStringLiteral("companionTimeUpdateList"), orderedJsonArray(list)}});
}

// --- The services page ------------------------------------------------------------------------

bool matchesServiceFilter(const CompanionServiceItem& item, CompanionServiceFilter filter) {
  // There is no default case, so a compiler can warn when a new filter isn't handled here. The
  // same holds for serviceFilterLabel, and serviceFilters needs the new value as well.
  switch (filter) {
    case CompanionServiceFilter::all: return true;
    case CompanionServiceFilter::active: return item.active;
    case CompanionServiceFilter::inactive: return !item.active;
    case CompanionServiceFilter::approved: return item.approved;
    // Pending means just "not approved"; the record has no separate state for it.
    case CompanionServiceFilter::pending: return !item.approved;
    case CompanionServiceFilter::single: return item.isSinglePackage;
    case CompanionServiceFilter::multiple: return !item.isSinglePackage;
    // The mode filters can overlap: a service with both the centre and home codes matches both.
    case CompanionServiceFilter::online: return item.codeIds.contains(kCompanionModeOnline);
    case CompanionServiceFilter::center: return item.codeIds.contains(kCompanionModeCentre);
    case CompanionServiceFilter::home: return item.codeIds.contains(kCompanionModeHome);
  }
  // Reached only by a value outside the enum, which then matches nothing.
  return false;
}

QString serviceFilterLabel(CompanionServiceFilter filter) {
  switch (filter) {
    case CompanionServiceFilter::all: return QStringLiteral("همه");
    case CompanionServiceFilter::active: return QStringLiteral("فعال");
    case CompanionServiceFilter::inactive: return QStringLiteral("غیرفعال");
    case CompanionServiceFilter::approved: return QStringLiteral("تأییدشده");
    case CompanionServiceFilter::pending: return QStringLiteral("درحال بررسی");
    case CompanionServiceFilter::single: return QStringLiteral("تکانتخابی");
    case CompanionServiceFilter::multiple: return QStringLiteral("چندانتخابی");
    case CompanionServiceFilter::online: return QStringLiteral("آنلاین");
    case CompanionServiceFilter::center: return QStringLiteral("در مرکز");
    case CompanionServiceFilter::home: return QStringLiteral("محل کاربر");
  }
  return {};
}

QList<CompanionServiceFilter> serviceFilters() {
  using F = CompanionServiceFilter;
  // The order here is the order callers receive, and a filter left out can't be offered from this
  // list.
  return {F::all, F::active, F::inactive, F::approved, F::pending, F::single, F::multiple, F::online, F::center, F::home};
}

// Names the two in-person modes. A service that has only the online code gets an empty list.
QStringList serviceModeLabels(const CompanionServiceItem& item) {
  QStringList out;
  if (item.codeIds.contains(kCompanionModeCentre)) out.append(QStringLiteral("در مرکز"));
  if (item.codeIds.contains(kCompanionModeHome)) out.append(QStringLiteral("در محل کاربر"));
  return out;
}

// Counts the services in each group. Items in groups 3, 5, 3 give box 3 with a count of 2 and box
// 5 with 1, which are then ordered by priority.
QList<CompanionServiceGroupBox> serviceGroupBoxes(const QList<CompanionServiceItem>& items) {
  QList<CompanionServiceGroupBox> boxes;
  for (const CompanionServiceItem& item : items) {
    // Services without a group get no box, but inGroup with 0 still returns them.
    if (item.groupId < 1) continue;
    auto found = std::find_if(boxes.begin(), boxes.end(), [&](const CompanionServiceGroupBox& b) { return b.id == item.groupId; });
    if (found == boxes.end()) {
      boxes.append({item.groupId, item.groupName, item.groupPriority, 1});
    } else {
      // The latest item's name and priority replace the earlier ones, so the last item of a group
      // decides how its box is labelled and placed.
      found->name = item.groupName;
      found->priority = item.groupPriority;
      ++found->count;
    }
  }
  // Groups of equal priority stay in the order in which they first appeared among the items.
  std::stable_sort(boxes.begin(), boxes.end(), [](const CompanionServiceGroupBox& a, const CompanionServiceGroupBox& b) { return a.priority < b.priority; });
  return boxes;
}

QList<CompanionServiceItem> inGroup(const QList<CompanionServiceItem>& items, int groupId) {
  // 0 stands for no group chosen. It can't clash with a box, because serviceGroupBoxes skips ids
  // below 1.
  if (groupId == 0) return items;
  QList<CompanionServiceItem> out;
  for (const CompanionServiceItem& item : items)
    if (item.groupId == groupId) out.append(item);
  return out;
}

// Reduces HTML to one line of text. Entities such as &amp; are left as they are.
QString plainText(const QString& text) {
  static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
  static const QRegularExpression spaces(QStringLiteral("\\s+"));
  QString out = text;
  // Tags become spaces so that words on either side don't run together, and the next step must
  // follow to collapse the gaps: "<p>One</p><p>Two</p>" ends as "One Two".
  out.replace(tags, QStringLiteral(" "));
  out.replace(spaces, QStringLiteral(" "));
  return out.trimmed();
}

// --- Pricing and the editors ------------------------------------------------------------------

QString companionModeLabel(int id) {
  // Online has to be handled first, because packageDeliveryModes lists only the in-person modes
  // and the id would otherwise end as a bare number.
  if (id == kCompanionModeOnline) return QStringLiteral("آنلاین");
  for (const CompanionLookupOption& mode : packageDeliveryModes())
    if (mode.id == id) return mode.label;
  return QStringLiteral("حالت ") + QString::number(id);
}

const QList<CompanionLookupOption>& packageDeliveryModes() {
  // Built once on first use and kept until the program ends, so the returned reference stays
  // valid.
  static const QList<CompanionLookupOption> modes{CompanionLookupOption(kCompanionModeCentre, QStringLiteral("در مرکز")),
                                                  CompanionLookupOption(kCompanionModeHome, QStringLiteral("در محل کاربر"))};
  return modes;
}

// Picks an icon row by keywords in the service's label. The result counts from 1, with 0 for no
// match. The first row that matches wins, so row order is priority: "آموزش آنلاین" gives 4 for
// "آموزش", not 10 for "آنلاین".
int serviceIconRow(const QString& label) {
  // A row's position is its result, so inserting or moving one changes the numbers of the rows
  // after it.
  static const QList<QStringList> rows{
      {QStringLiteral("واکسن"), QStringLiteral("تزریق"), QStringLiteral("آمپول")},
      {QStringLiteral("ویزیت"), QStringLiteral("معاینه"), QStringLiteral("دامپزشک"), QStringLiteral("درمان"), QStringLiteral("جراحی")},
      {QStringLiteral("آرایش"), QStringLiteral("گروم"), QStringLiteral("اصلاح"), QStringLiteral("کوتاه")},
      {QStringLiteral("آموزش"), QStringLiteral("تربیت"), QStringLiteral("کلاس")},
      {QStringLiteral("گواهی"), QStringLiteral("سلامت"), QStringLiteral("مدرک"), QStringLiteral("شناسنامه")},
      {QStringLiteral("سفر"), QStringLiteral("پرواز"), QStringLiteral("حمل"), QStringLiteral("ترانزیت")},
      {QStringLiteral("دارو")},
      {QStringLiteral("بستری"), QStringLiteral("پانسیون"), QStringLiteral("اقامت"), QStringLiteral("نگهداری")},
      {QStringLiteral("حمام"), QStringLiteral("شست")},
      {QStringLiteral("مشاوره"), QStringLiteral("آنلاین"), QStringLiteral("چت")},
      {QStringLiteral("تغذیه"), QStringLiteral("غذا")},
      {QStringLiteral("مراقبت"), QStringLiteral("پرستار")},
  };
  for (int i = 0; i < rows.size(); ++i)
    for (const QString& keyword : rows[i])
      if (label.contains(keyword)) return i + 1;
  return 0;
}

// Keeps the options whose label contains the query, with the query's outer spaces removed and
// letter case respected. A blank query returns the full list.
QList<CompanionLookupOption> filterOptions(const QList<CompanionLookupOption>& options, const QString& query) {
  const QString q = query.trimmed();
  if (q.isEmpty()) return options;
  QList<CompanionLookupOption> out;
  for (const CompanionLookupOption& option : options)
    if (option.label.contains(q)) out.append(option);
  return out;
}

// --- The wizard -------------------------------------------------------------------------------

QString nextPersianDate(int number, const QDateTime& now) {
  // The day is taken in Tehran time, since near midnight the zone of now may still be on another
  // date.
  const QDate today = now.toOffsetFromUtc(kTehranOffsetSeconds).date();
  // Qt counts Monday 1 .. Sunday 7; the week here starts on Saturday.
  const int weekDay = (today.dayOfWeek() + 1) % 7 + 1;
  // Numbers outside the week are pulled to its nearest end, so 0 counts as Saturday and 9 as
  // Friday.
  const int wanted = std::clamp(number, 1, 7);
  // Adding 7 keeps the remainder from going negative. On a Monday, weekDay is 3, so Saturday (1)
  // gives (1 - 3 + 7) % 7 = 5 days ahead. When today is the wanted day the result is 0, which
  // means today and not next week.
  const int days = (wanted - weekDay + 7) % 7;
  return formatJalali(today.addDays(days).toString(Qt::ISODate));
}

// Converts a clock text to minutes since midnight for comparing hours: "09:30" and "09:30:00" give
// 570, and "9" gives 540. Unreadable hours count as 0, and values are not limited to a real clock,
// so "25:00" gives 1500.
int minutesOf(const QString& text) {
  const QStringList parts = text.split(QLatin1Char(':'));
  bool ok = false;
  const int hours = parts.value(0).trimmed().toInt(&ok);
  const int h = ok ? hours : 0;
  if (parts.size() > 1) {
    const int minutes = parts.at(1).trimmed().toInt(&ok);
    if (ok) return h * 60 + minutes;
  }
  // Reached when the minutes are missing or unreadable; the hour alone then counts.
  return h * 60;
}

// Gives a time picker a usable start from whatever text is stored. Unreadable hours become 9 and
// unreadable minutes 0, each on its own: "" gives 09:00 and "x:30" gives 09:30.
QTime pickerStart(const QString& text) {
  const QStringList parts = text.split(QLatin1Char(':'));
  bool ok = false;
  int hour = parts.value(0).trimmed().toInt(&ok);
  if (!ok) hour = 9;
  int minute = parts.size() > 1 ? parts.at(1).trimmed().toInt(&ok) : 0;
  // ok now reflects the minutes if there were any. Otherwise it still holds the hour's result, and
  // minute is already 0.
  if (!ok) minute = 0;
  // QTime is invalid outside its range, so the parts are clamped first: "24:75" becomes 23:59.
  const QTime at(std::clamp(hour, 0, 23), std::clamp(minute, 0, 59));
  return at;
}

// Pads both parts to two digits, the "09:05" form that minutesOf and pickerStart read back.
QString timeText(const QTime& time) {
  return QStringLiteral("%1:%2").arg(time.hour(), 2, 10, QLatin1Char('0')).arg(time.minute(), 2, 10, QLatin1Char('0'));
}

// Returns the message for the first problem found, or none when the schedule can be used. At least
// one day has to be active.
std::optional<QString> scheduleProblem(const QList<CompanionScheduleDay>& days) {
  if (std::none_of(days.cbegin(), days.cend(), [](const CompanionScheduleDay& d) { return d.active; }))
    return QStringLiteral("حداقل یک روز کاری را فعال کنید");
  // Closed days are not checked. Equal times count as a problem, and so do hours that run past
  // midnight: 22:00 to 06:00 compares 1320 with 360.
  for (const CompanionScheduleDay& day : days)
    if (day.active && minutesOf(day.startTime) >= minutesOf(day.endTime)) return QStringLiteral("ساعت پایان هر روز باید بعد از ساعت شروع باشد");
  return std::nullopt;
}

}  // namespace companion_services
}  // namespace brivel
