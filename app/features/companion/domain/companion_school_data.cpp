/*
 * Reads training-school responses into course, session, video and pet records, and maps reserve
 * statuses and course types to ids, codes and labels. The core readers are templates in an unnamed
 * namespace, exposed through plain overloads for Qt's JSON values and in part for the byte
 * reader's, so one rule serves both. They answer bad input with an empty or zero value instead of
 * failing, and the record builders rely on that: where absence matters, they test for it before
 * converting. Status ids are the central key, from which the code, label, kind and paid test
 * follow.
 */
#include "app/features/companion/domain/companion_school_data.h"

#include <algorithm>
#include <cmath>

#include "app/core/network/dio_client.h"
#include "app/core/status/code_status.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/exact_integer.h"
#include "app/core/utils/json_read.h"

namespace brivel {

namespace school_json {

// The readers below serve Qt's values and the byte reader's (json_bytes.h) alike.
QJsonObject map(const QJsonValue& value) { return value.isObject() ? value.toObject() : QJsonObject(); }
// An empty object in place of any other kind of value lets the next look-up simply find nothing.
JsonBytesObject map(const JsonBytesValue& value) { return value.isObject() ? value.toObject() : JsonBytesObject(); }

namespace {
// Null, arrays and objects give an empty text. 17 significant digits are enough for a double to be
// read back as the same number.
template <class V>
QString schoolValueText(const V& value) {
  if (value.isString()) return value.toString();
  if (value.isDouble()) return QString::number(value.toDouble(), 'g', 17);
  if (value.isBool()) return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  return {};
}
// The id a status value's text names: a whole number written without an exponent (below 1e17
// in 17 digits), or a text holding an integer. A number is judged without writing its text.
template <class V>
std::optional<qint64> schoolWholeId(const V& value) {
  if (value.isDouble()) {
    const double d = value.toDouble();
    // NaN differs from itself and fails the first test, and infinity fails the second, so the cast
    // below gets a value that qint64 can hold. 4.0 gives 4; 4.5 gives none.
    if (d != std::trunc(d) || std::fabs(d) >= 1e17) return std::nullopt;
    return qint64(d);
  }
  // A flag reaches this parse as "true" or "false", which is no integer, so it gives none.
  bool ok = false;
  const qint64 id = schoolValueText(value).toLongLong(&ok);
  return ok ? std::optional<qint64>(id) : std::nullopt;
}

// Up to 15 digits after an optional "-", without a leading zero: what most numeric texts hold,
// read here exactly; the locale-free parser reads them as the same number at many times the cost.
std::optional<qint64> plainDigits(QStringView text) {
  const qsizetype start = !text.isEmpty() && text.front() == u'-' ? 1 : 0;
  const qsizetype digits = text.size() - start;
  // The count is tested before text[start] is read, as "" and "-" have no digit to look at. "0"
  // passes, while "007" and "-0" go to the general parser, which keeps the sign of a negative
  // zero.
  if (digits < 1 || digits > 15 || (text[start] == u'0' && (digits > 1 || start == 1))) return std::nullopt;
  qint64 n = 0;
  for (qsizetype i = start; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') return std::nullopt;
    // 15 digits reach at most 999999999999999, which fits qint64 and converts to a double without
    // rounding. A longer limit could lose digits in textNumber.
    n = n * 10 + (c - u'0');
  }
  return start ? -n : n;
}

// ok is set on both paths, and callers use the number just when it is true.
double textNumber(const QString& text, bool* ok) {
  if (const std::optional<qint64> n = plainDigits(text)) {
    *ok = true;
    return double(*n);
  }
  return text.toDouble(ok);
}

// Only a text is parsed: the text of a flag is never a number, and nothing else has one.
template <class V>
double numOf(const V& value) {
  if (value.isDouble()) return value.toDouble();
  if (!value.isString()) return 0;
  bool ok = false;
  const double parsed = textNumber(value.toString().trimmed(), &ok);
  return ok ? parsed : 0;
}

// A number goes through truncatedInteger, with 0 where that has no result. A text must hold an
// integer as a whole, so "12.7" gives 0, not 12. A caller that has to tell 0 from absent must test
// the value first, as optionalInteger does.
template <class V>
qint64 integerOf(const V& value) {
  if (value.isDouble()) return truncatedInteger(value.toDouble()).value_or(0);
  if (!value.isString()) return 0;
  const QString text = value.toString().trimmed();
  if (const std::optional<qint64> n = plainDigits(text)) return *n;
  bool ok = false;
  const qint64 parsed = text.toLongLong(&ok);
  return ok ? parsed : 0;
}

template <class V>
QString textOf(const V& value) {
  // Most fields a row lacks: nothing to make.
  if (!value.isString()) return value.isDouble() || value.isBool() ? schoolValueText(value) : QString();
  QString t = value.toString().trimmed();
  // The literal text "null" counts as no text. The comparison respects case, so "Null" is kept.
  return t == QLatin1String("null") ? QString() : t;
}

template <class V>
auto itemsOf(const V& value) {
  // The element type follows V, so one body returns Qt's objects or the byte reader's. Elements
  // that are not objects are skipped, which makes the reserved size an upper bound.
  QList<decltype(value.toObject())> out;
  if (!value.isArray()) return out;
  const auto array = value.toArray();
  out.reserve(array.size());
  for (const auto& element : array)
    if (element.isObject()) out.append(element.toObject());
  return out;
}

template <class V>
auto listOf(const V& body) {
  const auto envelope = map(body);
  V rows = envelope.value(QLatin1StringView("list"));
  // Three shapes are accepted: {"list": […]}, {"data": {"list": […]}} and {"data": […]}. A "list"
  // that is present but no array stops the search and gives no rows, and so does a body that is
  // itself an array.
  if (rows.isUndefined() || rows.isNull()) {
    const V data = envelope.value(QLatin1StringView("data"));
    rows = data.isObject() ? data.toObject().value(QLatin1StringView("list")) : data;
  }
  return itemsOf(rows);
}

template <class V>
std::optional<QString> pictureUrlOf(const V& picture, const V& fallback) {
  if (picture.isObject()) {
    const auto p = picture.toObject();
    // The first key with a non-empty text wins. If the picture object has none, control falls
    // through to the fallback value, as it does when the picture is no object.
    for (const char* key : {"url", "path", "filePath"}) {
      const QString path = textOf(p.value(QLatin1StringView(key)));
      if (!path.isEmpty()) return DioClient::fileUrl(path);
    }
  }
  const QString path = textOf(fallback);
  if (!path.isEmpty()) return DioClient::fileUrl(path);
  return std::nullopt;
}

}  // namespace

double num(const QJsonValue& value) { return numOf(value); }
double num(const JsonBytesValue& value) { return numOf(value); }
qint64 integer(const QJsonValue& value) { return integerOf(value); }
qint64 integer(const JsonBytesValue& value) { return integerOf(value); }
QString text(const QJsonValue& value) { return textOf(value); }
QString text(const JsonBytesValue& value) { return textOf(value); }

QList<QJsonObject> items(const QJsonValue& value) { return itemsOf(value); }
QList<QJsonObject> list(const QJsonValue& body) { return listOf(body); }
QList<JsonBytesObject> list(const JsonBytesValue& body) { return listOf(body); }

qint64 totalCount(const QJsonValue& body) {
  const QJsonObject envelope = map(body);
  QJsonValue total = envelope.value(QLatin1StringView("totalCount"));
  // Looks beside the list first and then inside "data", like listOf; a count found in neither
  // place ends as 0.
  if (total.isUndefined() || total.isNull()) total = map(envelope.value(QLatin1StringView("data"))).value(QLatin1StringView("totalCount"));
  return integer(total);
}

QJsonObject unwrap(const QJsonValue& body) {
  const QJsonObject envelope = map(body);
  const QJsonValue data = envelope.value(QLatin1StringView("data"));
  // An empty "data" object is returned as it is, whereas companionUnwrap would return the whole
  // body.
  return data.isObject() ? data.toObject() : envelope;
}

std::optional<double> coordinate(const QJsonValue& object, const char* key) {
  const double value = num(map(object).value(QLatin1StringView(key)));
  // num gives 0 for a missing or unreadable value, so 0 is taken as no coordinate.
  if (value == 0) return std::nullopt;
  return value;
}

std::optional<QString> pictureUrl(const QJsonValue& picture, const QJsonValue& fallback) { return pictureUrlOf(picture, fallback); }
std::optional<QString> pictureUrl(const JsonBytesValue& picture, const JsonBytesValue& fallback) { return pictureUrlOf(picture, fallback); }

std::optional<qint64> optionalInteger(const QJsonValue& value) {
  // Just absence gives none; a value that is present but unreadable, such as "abc", gives 0.
  if (value.isUndefined() || value.isNull()) return std::nullopt;
  return integer(value);
}

}  // namespace school_json

using namespace school_json;

// --- Status ------------------------------------------------------------------------------------

const QList<SchoolReserveStatus>& schoolReserveStatuses() {
  // unknown is left out, since schoolReserveStatusFromId searches this list and uses unknown as
  // its answer when nothing matches. Built on first use, so the returned reference stays valid for
  // later calls.
  static const QList<SchoolReserveStatus> all{SchoolReserveStatus::registered, SchoolReserveStatus::paid, SchoolReserveStatus::started,
                                              SchoolReserveStatus::complete, SchoolReserveStatus::cancelled};
  return all;
}

// The ids do not follow the order of the list above: started is 5, though it stands between paid
// at 2 and complete at 3.
int schoolReserveStatusId(SchoolReserveStatus status) {
  switch (status) {
    case SchoolReserveStatus::registered: return 1;
    case SchoolReserveStatus::paid: return 2;
    case SchoolReserveStatus::started: return 5;
    case SchoolReserveStatus::complete: return 3;
    case SchoolReserveStatus::cancelled: return 4;
    case SchoolReserveStatus::unknown: return 0;
  }
  return 0;
}

SchoolReserveStatus schoolReserveStatusFromId(std::optional<qint64> id) {
  // An absent id, 0 and an unlisted number all come out as unknown.
  if (!id) return SchoolReserveStatus::unknown;
  for (SchoolReserveStatus status : schoolReserveStatuses())
    if (schoolReserveStatusId(status) == *id) return status;
  return SchoolReserveStatus::unknown;
}

QString schoolReserveStatusCode(SchoolReserveStatus status) {
  switch (status) {
    case SchoolReserveStatus::registered: return QStringLiteral("CompanianReserveState_Registered");
    case SchoolReserveStatus::paid:
    // started has no code of its own and shares that of paid, so a status cannot be recovered from
    // its code.
    case SchoolReserveStatus::started: return QStringLiteral("CompanianReserveState_Paid");
    case SchoolReserveStatus::complete: return QStringLiteral("CompanianReserveState_Complete");
    case SchoolReserveStatus::cancelled: return QStringLiteral("OperatorState_Cancelled");
    case SchoolReserveStatus::unknown: return {};
  }
  return {};
}

QString schoolReserveStatusLabel(SchoolReserveStatus status) {
  // Has to come before the code look-up, or a started course would take the title of paid.
  if (status == SchoolReserveStatus::started) return QStringLiteral("دوره شروع شده");
  const std::optional<CodeStatus> code = codeStatus(schoolReserveStatusCode(status));
  return code ? code->title : QStringLiteral("نامشخص");
}

CompanionStatusKind schoolReserveStatusKind(SchoolReserveStatus status) {
  // The same exception as in the label, so that the two agree on a started course.
  if (status == SchoolReserveStatus::started) return CompanionStatusKind::progress;
  const std::optional<CodeStatus> code = codeStatus(schoolReserveStatusCode(status));
  return code ? code->kind : CompanionStatusKind::neutral;
}

QString schoolReserveStatusName(SchoolReserveStatus status) {
  // Indexed by the enum's value, so the names must stand in the order in which SchoolReserveStatus
  // declares its members; a new member needs its name at the same place.
  static const char* const names[] = {"registered", "paid", "started", "complete", "cancelled", "unknown"};
  return QStringLiteral("SchoolReserveStatus.") + QLatin1String(names[int(status)]);
}

namespace {

template <class V>
bool schoolReservePaidOf(const V& statusId, const V& paymentPrice, const V& walletPrice) {
  // Qt's JSON holds 2.0 and 2 as one number: a whole real is that id. A fraction is none.
  switch (schoolReserveStatusFromId(schoolWholeId(statusId))) {
    case SchoolReserveStatus::paid:
    case SchoolReserveStatus::started:
    case SchoolReserveStatus::complete: return true;
    // A cancelled reserve counts as paid if money was taken for it: paymentPrice 0 with
    // walletPrice "50000" sums to 50000 and gives true, while both absent sum to 0 and give false.
    case SchoolReserveStatus::cancelled: {
      const auto amount = [](const V& given) {
        // A number's 17-digit text reads back as that number.
        if (given.isDouble()) return given.toDouble();
        bool read = false;
        // An unreadable or missing amount adds 0, so the other amount still decides.
        const double value = textNumber(schoolValueText(given), &read);
        return read ? value : 0.0;
      };
      return amount(paymentPrice) + amount(walletPrice) > 0;
    }
    // registered and unknown land here and are unpaid whatever amounts they carry.
    default: return false;
  }
}

template <class O>
bool schoolReservePaidOf(const O& row) {
  return schoolReservePaidOf(row.value(QLatin1StringView("statusId")), row.value(QLatin1StringView("paymentPrice")), row.value(QLatin1StringView("walletPrice")));
}

}  // namespace

bool isSchoolReservePaid(const QJsonObject& row) { return schoolReservePaidOf(row); }
bool isSchoolReservePaid(const JsonBytesObject& row) { return schoolReservePaidOf(row); }
bool isSchoolReservePaid(const QJsonValue& statusId, const QJsonValue& paymentPrice, const QJsonValue& walletPrice) {
  return schoolReservePaidOf(statusId, paymentPrice, walletPrice);
}
bool isSchoolReservePaid(const JsonBytesValue& statusId, const JsonBytesValue& paymentPrice, const JsonBytesValue& walletPrice) {
  return schoolReservePaidOf(statusId, paymentPrice, walletPrice);
}

// --- Course type ------------------------------------------------------------------------------

int schoolCourseTypeId(SchoolCourseType type) {
  switch (type) {
    case SchoolCourseType::video: return 1;
    case SchoolCourseType::inPerson: return 3;
    case SchoolCourseType::unknown: return 0;
  }
  return 0;
}

// Reverses schoolCourseTypeId for its two known ids; 2 is not one of them and gives unknown.
SchoolCourseType schoolCourseTypeFromId(qint64 id) {
  if (id == 1) return SchoolCourseType::video;
  if (id == 3) return SchoolCourseType::inPerson;
  return SchoolCourseType::unknown;
}

QString schoolCourseTypeLabel(SchoolCourseType type) {
  switch (type) {
    case SchoolCourseType::video: return QStringLiteral("ویدیویی");
    case SchoolCourseType::inPerson: return QStringLiteral("حضوری");
    case SchoolCourseType::unknown: return QStringLiteral("نوع دوره نامشخص");
  }
  return {};
}

// --- Course records ---------------------------------------------------------------------------

QString SchoolCoursePet::label() const { return breedName.isEmpty() ? petName : petName + QStringLiteral(" • ") + breedName; }

QJsonObject SchoolVideo::toJson() const {
  QJsonObject body;
  // A video without a positive id is sent without the key rather than with 0.
  if (id > 0) body.insert(QStringLiteral("id"), id);
  body.insert(QStringLiteral("schoolCourseId"), schoolCourseId);
  body.insert(QStringLiteral("name"), name.trimmed());
  body.insert(QStringLiteral("fileId"), fileId);
  body.insert(QStringLiteral("sortOrder"), sortOrder);
  // The key is sent even without a duration, as null, so "not known" stays distinct from 0
  // seconds.
  body.insert(QStringLiteral("durationSeconds"), durationSeconds ? QJsonValue(*durationSeconds) : QJsonValue(QJsonValue::Null));
  body.insert(QStringLiteral("active"), active);
  return body;
}

// Filled by position, so the values must keep the field order of SchoolCoursePet: the id, the
// pet's name, the breed's name.
SchoolCoursePet schoolCoursePetFromJson(const QJsonObject& row) {
  return SchoolCoursePet{integer(row.value(QLatin1StringView("id"))), text(map(row.value(QLatin1StringView("pet"))).value(QLatin1StringView("name"))),
                         text(map(row.value(QLatin1StringView("petBreed"))).value(QLatin1StringView("name")))};
}

namespace {

// integer gives 0 for a missing or unreadable value, and that 0 becomes none here along with
// negative ids.
std::optional<qint64> coursePositiveId(const QJsonValue& value) {
  const qint64 id = integer(value);
  if (id < 1) return std::nullopt;
  return id;
}

std::optional<QDateTime> courseDateOf(const QJsonValue& value) {
  const QDateTime at = parseTehranWallClock(value);
  // An invalid date becomes none, so a caller need not ask isValid again.
  if (!at.isValid()) return std::nullopt;
  return at;
}

// The two tests differ on a missing value: courseNotFalse takes it as true and courseFlag as
// false. Both compare with a real boolean, so 1 or "true" does not satisfy courseFlag and "false"
// does satisfy courseNotFalse.
bool courseNotFalse(const QJsonValue& value) { return value != QJsonValue(false); }
bool courseFlag(const QJsonValue& value) { return value == QJsonValue(true); }

}  // namespace

// now stands in for the date of a session whose own date cannot be read; nothing else in the
// record uses it.
CompanionSchoolCourse schoolCourseFromJson(const QJsonObject& row, const QDateTime& now) {
  const auto at = [&](const char* key) { return row.value(QLatin1StringView(key)); };
  CompanionSchoolCourse c;
  c.id = integer(at("id"));
  c.schoolId = integer(at("schoolId"));
  c.name = text(at("name"));
  c.courseTypeId = integer(at("courseTypeId"));
  // The raw id is kept beside the type, so an id that maps to unknown is not lost.
  c.courseType = schoolCourseTypeFromId(c.courseTypeId);
  c.description = text(at("discription"));
  c.price = num(at("price"));
  c.sessionCount = integer(at("sessionCount"));
  c.sessionDurationMinutes = integer(at("sessionDurationMinutes"));
  c.capacity = integer(at("capacity"));
  c.remainingCapacity = integer(at("remainingCapacity"));
  // An absent capacity is also read as 0 above, so this flag is what tells an unlimited course
  // from one with no places.
  c.unlimitedCapacity = at("capacity").isUndefined() || at("capacity").isNull();
  c.petId = coursePositiveId(at("petId"));
  c.petBreedId = coursePositiveId(at("petBreedId"));
  c.petName = text(map(at("pet")).value(QLatin1StringView("name")));
  c.petBreedName = text(map(at("petBreed")).value(QLatin1StringView("name")));
  for (const QJsonObject& pet : items(at("acceptedPets"))) c.acceptedPets.append(schoolCoursePetFromJson(pet));
  c.isSingleSession = courseFlag(at("isSingleSession"));
  c.firstSessionDate = courseDateOf(at("firstSessionDate"));
  c.lastSessionDate = courseDateOf(at("lastSessionDate"));
  c.sessionsPerWeek = num(at("sessionsPerWeek"));
  c.totalDurationWeeks = num(at("totalDurationWeeks"));
  c.active = courseFlag(at("active"));
  for (const QJsonObject& s : items(at("schoolCourseSessions"))) {
    SchoolSession session;
    session.id = integer(s.value(QLatin1StringView("id")));
    // Taken from the course and not from the row, so c.id must be read before this loop.
    session.schoolCourseId = c.id;
    const QDateTime date = parseTehranWallClock(s.value(QLatin1StringView("sessionDate")));
    // A valid date is needed for the sort below; such a session is placed at the current moment.
    session.sessionDate = date.isValid() ? date : now;
    session.startTime = text(s.value(QLatin1StringView("startTime")));
    session.endTime = text(s.value(QLatin1StringView("endTime")));
    session.meetingUrl = text(s.value(QLatin1StringView("meetingUrl")));
    // Sessions and videos are active unless the server says false, while the course itself needs
    // an explicit true.
    session.active = courseNotFalse(s.value(QLatin1StringView("active")));
    c.sessions.append(session);
  }
  // Stable, so sessions with the same date keep the order in which the server sent them.
  std::stable_sort(c.sessions.begin(), c.sessions.end(), [](const SchoolSession& a, const SchoolSession& b) { return a.sessionDate < b.sessionDate; });
  for (const QJsonObject& v : items(at("schoolCourseVideos"))) {
    SchoolVideo video;
    video.id = integer(v.value(QLatin1StringView("id")));
    video.schoolCourseId = c.id;
    video.name = text(v.value(QLatin1StringView("name")));
    video.fileId = integer(v.value(QLatin1StringView("fileId")));
    video.sortOrder = int(integer(v.value(QLatin1StringView("sortOrder"))));
    video.durationSeconds = optionalInteger(v.value(QLatin1StringView("durationSeconds")));
    video.active = courseNotFalse(v.value(QLatin1StringView("active")));
    c.videos.append(video);
  }
  // Videos with equal sortOrder, such as several without one that all read as 0, stay in the order
  // sent.
  std::stable_sort(c.videos.begin(), c.videos.end(), [](const SchoolVideo& a, const SchoolVideo& b) { return a.sortOrder < b.sortOrder; });
  c.level = integer(at("level"));
  c.prerequisiteCourseId = coursePositiveId(at("prerequisiteCourseId"));
  c.prerequisiteCourseName = text(at("prerequisiteCourseName"));
  c.lateEnrollmentMode = integer(at("lateEnrollmentMode"));
  c.fullRefundHoursBeforeStart = optionalInteger(at("fullRefundHoursBeforeStart"));
  c.lateCancelRefundPercent = optionalInteger(at("lateCancelRefundPercent"));
  c.certificateEnabled = courseFlag(at("certificateEnabled"));
  c.rateAvg = num(at("rateAvg"));
  c.rateCount = integer(at("rateCount"));
  // Assigned just when the server sends a value, so a course without an enrolment price keeps the
  // field's default and a sent 0 still counts as a price.
  if (!at("enrollPrice").isUndefined() && !at("enrollPrice").isNull()) c.enrollPrice = num(at("enrollPrice"));
  c.remainingSessions = optionalInteger(at("remainingSessions"));
  const QJsonObject school = map(at("school"));
  // The nested picture object comes first and the school's own pictureUrl is the fallback; without
  // either the address stays empty.
  c.schoolPictureUrl = pictureUrl(school.value(QLatin1StringView("picture")), school.value(QLatin1StringView("pictureUrl")));
  c.schoolName = text(school.value(QLatin1StringView("name")));
  return c;
}

QList<SchoolOption> schoolOptionsFromRows(const QList<QJsonObject>& rows) {
  QList<SchoolOption> options;
  for (const QJsonObject& row : rows) {
    const qint64 id = integer(row.value(QLatin1StringView("id")));
    // A row without a usable id cannot be chosen, so it is skipped; a row without a name is kept
    // with an empty one.
    if (id < 1) continue;
    options.append(SchoolOption{id, text(row.value(QLatin1StringView("name")))});
  }
  return options;
}

}  // namespace brivel
