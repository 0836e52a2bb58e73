#include "tools/reserve_kit/reserve_kit_faults.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace brivel::reservekit {

// Built on the first call and kept for the life of the process, so the returned reference stays
// valid.
const QList<ReserveKitFault>& reserveKitFaults() {
  static const QList<ReserveKitFault> all{ReserveKitFault::noAnswer,    ReserveKitFault::storedDropped,
                                          ReserveKitFault::serverError, ReserveKitFault::tooMany,
                                          ReserveKitFault::conflict,    ReserveKitFault::unauthorized,
                                          ReserveKitFault::forbidden};
  return all;
}

// The switch has no default, so a compiler can warn about a fault left out; a value outside the
// enum gives an empty title.
QString reserveKitFaultTitle(ReserveKitFault fault) {
  switch (fault) {
    case ReserveKitFault::noAnswer: return QStringLiteral("بی‌پاسخ (پیش از ثبت)");
    case ReserveKitFault::storedDropped: return QStringLiteral("ثبت‌شده ولی بی‌پاسخ");
    case ReserveKitFault::serverError: return QStringLiteral("خطای ۵۰۰");
    case ReserveKitFault::tooMany: return QStringLiteral("۴۲۹ با Retry-After");
    case ReserveKitFault::conflict: return QStringLiteral("۴۰۹");
    case ReserveKitFault::unauthorized: return QStringLiteral("۴۰۱ (تمدید نشست)");
    case ReserveKitFault::forbidden: return QStringLiteral("۴۰۳");
  }
  return {};
}

// The page builds its submenus in this order.
const QList<ReserveKitFaultTarget>& reserveKitFaultTargets() {
  static const QList<ReserveKitFaultTarget> targets{
      {QStringLiteral("ثبت تکمیل"), QStringLiteral("PUT"), QStringLiteral("*/complete")},
      {QStringLiteral("تحلیل فاکتور"), QStringLiteral("POST"), QStringLiteral("/api/Provider/ReserveInvoiceAnalyze/*")},
      {QStringLiteral("بارگذاری فاکتور"), QStringLiteral("POST"), QStringLiteral("/api/Provider/ReserveInvoice/*")},
      {QStringLiteral("تأیید مالی فاکتور"), QStringLiteral("PUT"), QStringLiteral("/api/Provider/ReserveInvoice/*/financials")},
      {QStringLiteral("حذف فاکتور"), QStringLiteral("DELETE"), QStringLiteral("/api/Provider/ReserveInvoice/*")},
      {QStringLiteral("ذخیرهٔ خدمت اضافه"), QStringLiteral("POST"), QStringLiteral("/api/Provider/StaySchoolReserve/catalog/*")},
      {QStringLiteral("PUT بعدی"), QStringLiteral("PUT"), QStringLiteral("*")},
      {QStringLiteral("POST بعدی"), QStringLiteral("POST"), QStringLiteral("*")},
      {QStringLiteral("DELETE بعدی"), QStringLiteral("DELETE"), QStringLiteral("*")},
      {QStringLiteral("GET بعدی"), QStringLiteral("GET"), QStringLiteral("*")},
  };
  return targets;
}

backend::FaultRule reserveKitFaultRule(ReserveKitFault fault, const ReserveKitFaultTarget& target) {
  backend::FaultRule rule;
  rule.method = target.method;
  rule.path = target.path;
  // One match uses the rule up, so a repeat of the same request is no longer failed by it.
  rule.times = 1;
  // Gives the failure a JSON body, such as {"isSuccess":false,"message":"..."} in UTF-8.
  const auto failure = [&rule](int status, const QString& message) {
    rule.status = status;
    rule.body = QJsonDocument(QJsonObject{{QStringLiteral("isSuccess"), false}, {QStringLiteral("message"), message}}).toJson(QJsonDocument::Compact);
  };
  switch (fault) {
    case ReserveKitFault::noAnswer: rule.drop = true; break;
    // Without afterServe a drop comes before the route runs, as in noAnswer; with it the write is
    // already stored when the connection closes.
    case ReserveKitFault::storedDropped:
      rule.drop = true;
      rule.afterServe = true;
      break;
    case ReserveKitFault::serverError: failure(500, QStringLiteral("خطای داخلی سرور")); break;
    case ReserveKitFault::tooMany:
      failure(429, QStringLiteral("تعداد درخواست‌ها زیاد است."));
      // Retry-After counts in seconds here, so the client is told to wait half a minute.
      rule.headers.append({QByteArrayLiteral("Retry-After"), QByteArrayLiteral("30")});
      break;
    case ReserveKitFault::conflict: failure(409, QStringLiteral("فایل فاکتور تغییر کرده است.")); break;
    // Sets the status alone; unlike the other status faults it carries no JSON body.
    case ReserveKitFault::unauthorized: rule.status = 401; break;
    case ReserveKitFault::forbidden: failure(403, QStringLiteral("دسترسی ندارید.")); break;
  }
  return rule;
}

}  // namespace brivel::reservekit
