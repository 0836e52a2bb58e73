/*
 * Builds the texts and routes that panel pages show or open. Number, clock and countdown helpers
 * feed the package lines, which also rely on each row's descriptor for mode names and boarding
 * totals. For a failure, roleErrorText looks into the server's answer first, with
 * roleValidationText as its second source, and falls back to the shared error text. Nothing here
 * keeps state between calls.
 */
#include "app/features/role_panel/domain/role_texts.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

#include <algorithm>
#include <cmath>

#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_types.h"
#include "app/core/utils/digits.h"
#include "app/features/role_panel/domain/role_reserve.h"

namespace brivel {

namespace {

const QString kAllModes = QStringLiteral("همه‌ی شیوه‌ها");

// The width is a minimum: 7 becomes two digits with a leading zero, while 123 keeps all three.
QString twoDigits(qint64 value) { return toPersianDigits(QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'))); }

QString modeName(const RolePackageRow& row) {
  const RoleMode* mode = row.roleMode();
  // A mode the role does not know, or a row without a descriptor, shows its number instead of a
  // label.
  return mode ? mode->label : faNumber(double(row.mode));
}

QString valueText(const QJsonValue& v) {
  if (v.isString()) return v.toString();
  if (v.isDouble()) return QString::number(v.toDouble());
  if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  // Null, lists and objects give empty text, which roleValidationText treats as no message.
  return QString();
}

QString reservePath(const RolePanelDescriptor& d, const char* page, const RoleReserve& r) {
  return d.root + QLatin1String(page) + QStringLiteral("?id=") + QString::number(r.id) + QStringLiteral("&name=") +
         QString::fromUtf8(QUrl::toPercentEncoding(r.bookerName));
}

}  // namespace

QString faNumber(double value) { return formatPersianNumber(value, 0); }

QString faRate(double value) {
  if (!std::isfinite(value)) return QString();
  // The point is replaced by the Arabic decimal separator, so 4.66 reads "۴٫۷".
  return toPersianDigits(QString::number(value, 'f', 1)).replace(QLatin1Char('.'), QChar(0x066B));
}

QString roleClock(const QDateTime& at) {
  const QTime time = at.toLocalTime().time();
  return twoDigits(time.hour()) + QLatin1Char(':') + twoDigits(time.minute());
}

QString roleCountdown(std::chrono::seconds remaining) {
  const qint64 total = std::max<qint64>(0, remaining.count());
  const qint64 hours = total / 3600;
  const QString tail = twoDigits((total / 60) % 60) + QLatin1Char(':') + twoDigits(total % 60);
  // 125 seconds give "۰۲:۰۵" and 3725 give "۱:۰۲:۰۵".
  return hours < 1 ? tail : faNumber(double(hours)) + QLatin1Char(':') + tail;
}

QString packageModesLine(const RolePackage& package) {
  if (package.types.isEmpty()) return kAllModes;
  QStringList parts;
  for (const RolePackageRow& row : package.types) parts.append(modeName(row) + QLatin1Char(' ') + faNumber(row.total()));
  return parts.join(QStringLiteral(" · "));
}

QString packageModesLines(const RolePackage& package) {
  if (package.types.isEmpty()) return kAllModes;
  // Sorted as a copy, so the package keeps its own row order.
  QList<RolePackageRow> rows = package.types;
  const auto position = [](const RolePackageRow& row) -> qsizetype {
    if (!row.descriptor) return 1000;
    const QList<RoleMode>& modes = row.descriptor->modes;
    for (qsizetype i = 0; i < modes.size(); ++i)
      if (modes.at(i).id == row.mode) return i;
    // An unknown mode ranks just after the known ones; the stable sort keeps the stored order
    // among equal ranks.
    return modes.size();
  };
  std::stable_sort(rows.begin(), rows.end(), [&](const RolePackageRow& a, const RolePackageRow& b) { return position(a) < position(b); });
  QStringList lines;
  for (const RolePackageRow& row : rows) {
    QStringList parts;
    const RoleMode* mode = row.roleMode();
    // The at-home mode gets wording of its own here instead of the role's label.
    parts.append(mode && mode->key == RoleModeKey::atHome ? QStringLiteral("در محل مشتری") : modeName(row));
    if (row.isBoarding()) {
      parts.append(QStringLiteral("دوره ") + faNumber(row.price));
      if (row.prePaymentPrice > 0) parts.append(QStringLiteral("پیش‌پرداخت ") + faNumber(row.prePaymentPrice));
      if (row.stayDays) {
        // Days with no daily fee, or a fee of 0, are shown as free boarding rather than multiplied
        // by zero.
        const double daily = row.dailyPrice.value_or(0);
        parts.append(daily > 0 ? QStringLiteral("پانسیون ") + faNumber(double(*row.stayDays)) + QStringLiteral(" روز × ") + faNumber(daily)
                               : QStringLiteral("پانسیون ") + faNumber(double(*row.stayDays)) + QStringLiteral(" روز (رایگان)"));
      } else {
        parts.append(QStringLiteral("تعداد روز ندارد"));
      }
    } else {
      parts.append(faNumber(row.price));
    }
    if (row.mode == kModeAtHome && row.sessionCount > 0) parts.append(faNumber(double(row.sessionCount)) + QStringLiteral(" جلسه"));
    lines.append(parts.join(QStringLiteral(" — ")));
  }
  return lines.join(QLatin1Char('\n'));
}

std::optional<QString> roleValidationText(const QJsonValue& body) {
  if (!body.isObject()) return std::nullopt;
  const QJsonObject map = body.toObject();
  const QJsonValue errors = map.value(QStringLiteral("errors"));
  if (errors.isObject()) {
    const QJsonObject fields = errors.toObject();
    for (auto it = fields.begin(); it != fields.end(); ++it) {
      // Skips an entry that is not a list or is empty, so a later field can still supply the
      // message.
      if (!it.value().isArray() || it.value().toArray().isEmpty()) continue;
      const QString first = valueText(it.value().toArray().first()).trimmed();
      if (!first.isEmpty()) return first;
    }
  }
  const QString title = valueText(map.value(QStringLiteral("title"))).trimmed();
  if (!title.isEmpty()) return title;
  return std::nullopt;
}

QString roleErrorText(std::exception_ptr failure, const QString& fallback) {
  std::optional<QString> found;
  try {
    // Rethrowing is the way to learn the type behind the pointer. A null pointer throws nothing
    // and leaves found empty.
    if (failure) std::rethrow_exception(failure);
  } catch (const HttpError& error) {
    if (error.response()) {
      const QJsonValue& body = error.response()->data;
      found = ApiFailure::messageFromBody(body);
      // Tried only when the first lookup found nothing; a message found there but judged
      // unreadable below leads to the fallback, not here.
      if (!found) found = roleValidationText(body);
    }
  } catch (...) {
  }
  if (const std::optional<QString> readable = ApiFailure::readable(found)) return *readable;
  return errorText(failure, fallback);
}

QString roleChatPath(const RolePanelDescriptor& d, const RoleReserve& r) { return reservePath(d, "/chat", r); }
QString roleCallPath(const RolePanelDescriptor& d, const RoleReserve& r) { return reservePath(d, "/call", r); }
QString rolePrescriptionPath(const RolePanelDescriptor& d, const RoleReserve& r) { return reservePath(d, "/prescription", r); }

}  // namespace brivel
