/*
 * Holds the checks and conversions behind the school course editor: request bodies for courses and
 * sessions, form validation by step, time arithmetic and video upload results. The validators
 * return the first problem as a Persian message, or none when the step may go on. Times travel as
 * "HH:mm" text but are compared as minutes since midnight, with schoolTimeMinutes and
 * schoolTimeText converting between the two. The upload reply is the exception to this style: its
 * failures are thrown as StateError.
 */
#include "app/features/companion/domain/school_course_rules.h"

#include <QFileInfo>
#include <QJsonValue>
#include <QStringList>

#include <cmath>

#include "app/core/network/api_failure.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/state_error.h"

namespace brivel {
namespace {

// An absent value becomes an explicit JSON null, so the key is still present in the body.
QJsonValue orNull(const std::optional<qint64>& value) { return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null); }

// Pads to two digits: 7 gives "07", 12 stays "12".
QString two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

}  // namespace

QJsonObject SchoolCourseDraft::body() const {
  // QJsonObject keeps its keys sorted; the server reads them by name, the order is the one a
  // serialiser of this record gives.
  QJsonObject body;
  body.insert(QStringLiteral("schoolId"), schoolId);
  // A new course, with id 0, is sent without "active" and "id"; both go out only when an existing
  // course is saved.
  if (id > 0) body.insert(QStringLiteral("active"), active);
  body.insert(QStringLiteral("name"), name.trimmed());
  // The key is spelled this way in the request, and since keys are read by name, respelling it
  // would change the request.
  body.insert(QStringLiteral("discription"), description.trimmed());
  body.insert(QStringLiteral("courseTypeId"), courseTypeId);
  body.insert(QStringLiteral("price"), price);
  body.insert(QStringLiteral("sessionCount"), sessionCount);
  body.insert(QStringLiteral("sessionDurationMinutes"), sessionDurationMinutes);
  body.insert(QStringLiteral("capacity"), orNull(capacity));
  body.insert(QStringLiteral("petId"), orNull(petId));
  body.insert(QStringLiteral("petBreedId"), orNull(petBreedId));
  body.insert(QStringLiteral("level"), level);
  body.insert(QStringLiteral("prerequisiteCourseId"), orNull(prerequisiteCourseId));
  body.insert(QStringLiteral("lateEnrollmentMode"), lateEnrollmentMode);
  body.insert(QStringLiteral("fullRefundHoursBeforeStart"), orNull(fullRefundHoursBeforeStart));
  body.insert(QStringLiteral("lateCancelRefundPercent"), orNull(lateCancelRefundPercent));
  body.insert(QStringLiteral("certificateEnabled"), certificateEnabled);
  if (id > 0) body.insert(QStringLiteral("id"), id);
  return body;
}

std::optional<qint64> schoolWhole(const QString& text) { return parseAmount(text); }

// Unlike schoolWhole, this refuses 0, which suits counts and durations; refund hours and percent
// use schoolWhole because 0 is valid there.
std::optional<qint64> schoolPositive(const QString& text) {
  const std::optional<qint64> n = parseAmount(text);
  if (!n || *n < 1) return std::nullopt;
  return n;
}

QJsonObject schoolSessionBody(const SchoolSession& session) {
  QJsonObject body;
  if (session.id > 0) body.insert(QStringLiteral("id"), session.id);
  body.insert(QStringLiteral("schoolCourseId"), session.schoolCourseId);
  // Only the calendar day is sent, as midnight with no zone suffix; the hours go in startTime and
  // endTime.
  body.insert(QStringLiteral("sessionDate"), session.sessionDate.date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00.000"));
  body.insert(QStringLiteral("startTime"), session.startTime);
  body.insert(QStringLiteral("endTime"), session.endTime);
  const QString link = session.meetingUrl.trimmed();
  // A blank link is sent as null, which also covers a link the user has emptied.
  body.insert(QStringLiteral("meetingUrl"), link.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(link));
  body.insert(QStringLiteral("active"), session.active);
  return body;
}

// Reads the first two fields and ignores the rest, so "08:30" and "08:30:00" both give 510. Text
// without a colon, or with a non-numeric hour or minute, gives none.
std::optional<int> schoolTimeMinutes(const QString& text) {
  const QStringList parts = text.split(QLatin1Char(':'));
  if (parts.size() < 2) return std::nullopt;
  bool okHour = false, okMinute = false;
  const int hour = parts[0].trimmed().toInt(&okHour);
  const int minute = parts[1].trimmed().toInt(&okMinute);
  if (!okHour || !okMinute) return std::nullopt;
  return hour * 60 + minute;
}

QString schoolTimeText(int minutes) {
  // C++ keeps the sign in %, so a day is added before the second modulo: -30 becomes 1410, or
  // "23:30", and 1470 becomes 30, or "00:30".
  const int wrapped = ((minutes % 1440) + 1440) % 1440;
  return two(wrapped / 60) + QLatin1Char(':') + two(wrapped % 60);
}

// `sessions` must not contain the session being edited, or it would clash with itself. Unreadable
// times raise no problem here, and inactive sessions or those on other days are skipped.
std::optional<QString> sessionOverlapError(const QDate& day, const QString& start, const QString& end, const QList<SchoolSession>& sessions) {
  const std::optional<int> a = schoolTimeMinutes(start), b = schoolTimeMinutes(end);
  if (!a || !b) return std::nullopt;
  for (const SchoolSession& s : sessions) {
    if (!s.active || s.sessionDate.date() != day) continue;
    const std::optional<int> from = schoolTimeMinutes(s.startTime), to = schoolTimeMinutes(s.endTime);
    // Both comparisons are strict, so sessions may touch: 10:00 to 11:00 after 09:00 to 10:00
    // tests 600 < 600, which is false, and no overlap is reported.
    if (from && to && *a < *to && *from < *b)
      return QStringLiteral("این بازه با جلسه\u200cی ") + s.startTime + QStringLiteral(" تا ") + s.endTime + QStringLiteral(" همان روز تداخل دارد.");
  }
  return std::nullopt;
}

// Step 0 checks the day and the session cap, step 1 the hours; any other step passes. Each call
// checks only its own step, so the caller has to run both before saving.
std::optional<QString> sessionSheetProblem(int step, const SessionSheetInput& in) {
  const bool fresh = !in.original.has_value();
  // An existing session is held to the date rules only when its day moved, so other details of a
  // past session can still be edited.
  const bool dateChanged = !fresh && in.original->sessionDate.date() != in.day;
  if (step == 0) {
    if ((fresh || dateChanged) && in.day < in.today) return QStringLiteral("تاریخ جلسه نباید گذشته باشد.");
    if (fresh) {
      int active = 0;
      // Only active sessions count towards the cap, and only a new session is tested: with a cap
      // of 8, the ninth active one is refused.
      for (const SchoolSession& s : in.others) active += s.active ? 1 : 0;
      if (active >= in.cap)
        return QStringLiteral("تعداد جلسه\u200cهای فعال به سقف دوره (") + QString::number(in.cap) + QStringLiteral(") رسیده است؛ اول تعداد جلسات دوره را بیشتر کنید.");
    }
    return std::nullopt;
  }
  if (step == 1) {
    // Equal times are refused too, and a session cannot run past midnight.
    if (in.start >= in.end) return QStringLiteral("ساعت پایان باید بعد از ساعت شروع باشد.");
    const bool startChanged = !fresh && in.original->startTime != schoolTimeText(in.start);
    // The start must lie strictly ahead: at 10:00 (600) a start of 600 is refused and 601 passes.
    // An existing session is tested only if its day or start changed.
    if ((fresh || dateChanged || startChanged) && in.day == in.today && in.nowMinutes >= in.start)
      return QStringLiteral("ساعت شروع جلسه باید در آینده باشد.");
    return sessionOverlapError(in.day, schoolTimeText(in.start), schoolTimeText(in.end), in.others);
  }
  return std::nullopt;
}

bool schoolVideoNameAccepted(const QString& fileName) {
  const QString lower = fileName.toLower();
  return lower.endsWith(QLatin1String(".mp4")) || lower.endsWith(QLatin1String(".webm")) || lower.endsWith(QLatin1String(".mov"));
}

qint64 schoolUploadedFileId(const QJsonValue& body) {
  // Only an explicit false counts as failure, and the server's readable message is preferred to
  // the fixed one. A reply without isSuccess goes on to the id check, which still throws when the
  // id is below 1.
  if (school_json::map(body).value(QLatin1StringView("isSuccess")) == QJsonValue(false))
    throw StateError(ApiFailure::readable(ApiFailure::messageFromBody(body)).value_or(kSchoolVideoFailed));
  const qint64 id = school_json::integer(school_json::unwrap(body).value(QLatin1StringView("id")));
  if (id < 1) throw StateError(kSchoolVideoNoId);
  return id;
}

QString schoolVideoContentType(const QString& fileName) {
  const QString lower = fileName.toLower();
  if (lower.endsWith(QLatin1String(".webm"))) return QStringLiteral("video/webm");
  if (lower.endsWith(QLatin1String(".mov"))) return QStringLiteral("video/quicktime");
  // Every remaining name is labelled mp4, so unsupported extensions have to be turned away with
  // schoolVideoNameAccepted beforehand.
  return QStringLiteral("video/mp4");
}

// Drops the folder and everything from the first dot on: "dir/lesson.part1.mp4" gives "lesson".
QString schoolVideoNameOf(const QString& fileName) { return QFileInfo(fileName).fileName().section(QLatin1Char('.'), 0, 0); }

QString schoolVideoMinutesText(std::optional<qint64> seconds) {
  if (!seconds) return QString();
  // Adding 0.5 before the floor rounds to the nearest minute, halves upwards: 90 seconds give 2,
  // 89 give 1.
  return QString::number(qint64(std::floor(double(*seconds) / 60.0 + 0.5)));
}

QString schoolVideoLengthText(std::optional<qint64> seconds) {
  if (!seconds) return QStringLiteral("مدت ثبت نشده");
  // Whole minutes and the remaining seconds, not rounded: 125 gives 2:05.
  return QString::number(*seconds / 60) + QLatin1Char(':') + two(int(*seconds % 60)) + QStringLiteral(" دقیقه");
}

// Checks one step and returns the first failure in field order; steps without a case here have
// nothing to check.
std::optional<QString> courseEditorProblem(int step, const CourseEditorFields& f) {
  switch (step) {
    case 1:
      if (f.name.trimmed().isEmpty()) return QStringLiteral("نام دوره را وارد کنید.");
      return std::nullopt;
    case 2: {
      const std::optional<qint64> price = schoolWhole(f.price);
      if (!price || *price < 1) return QStringLiteral("قیمت دوره باید بیشتر از صفر باشد.");
      const std::optional<qint64> capacity = schoolPositive(f.capacity);
      if (!f.unlimited && !capacity) return QStringLiteral("ظرفیت دوره را وارد کنید.");
      if (!schoolPositive(f.sessionCount)) return QStringLiteral("تعداد جلسات را وارد کنید.");
      if (!schoolPositive(f.sessionMinutes)) return QStringLiteral("مدت هر جلسه را (به دقیقه) وارد کنید.");
      if (!f.unlimited && f.course) {
        // Enrolment is derived from the saved course: capacity 20 with 5 remaining means 15
        // enrolled, so 15 is accepted and 14 refused. A course saved as unlimited counts as 0,
        // which sets no lower bound.
        const qint64 enrolled = f.course->unlimitedCapacity ? 0 : f.course->capacity - f.course->remainingCapacity;
        // capacity has a value here, because the earlier check already returned when a limited
        // course had none.
        if (*capacity < enrolled)
          return QStringLiteral("ظرفیت نمی\u200cتواند از تعداد ثبت\u200cنام\u200cهای فعلی (") + QString::number(enrolled) + QStringLiteral(") کمتر باشد.");
      }
      const std::optional<qint64> hours = schoolWhole(f.refundHours);
      if (!hours || *hours > 720) return QStringLiteral("ساعت بازگشت کامل مبلغ باید بین ۰ تا ۷۲۰ باشد.");
      const std::optional<qint64> percent = schoolWhole(f.refundPercent);
      if (!percent || *percent > 100) return QStringLiteral("درصد بازگشت لغو دیرهنگام باید بین ۰ تا ۱۰۰ باشد.");
      return std::nullopt;
    }
    case 3: {
      // Videos belong to a saved course, so this step cannot pass before the course exists.
      if (!f.course) return QStringLiteral("اول مشخصات و قیمت دوره را ذخیره کنید.");
      if (f.video) {
        // Inactive videos do not count, and a course that is not a video course skips this check.
        bool any = false;
        for (const SchoolVideo& v : f.course->videos) any = any || v.active;
        if (!any) return QStringLiteral("حداقل یک ویدیوی فعال اضافه کنید.");
      }
      return std::nullopt;
    }
    default: return std::nullopt;
  }
}

}  // namespace brivel
