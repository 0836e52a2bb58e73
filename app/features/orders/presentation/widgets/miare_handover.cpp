/*
 * Turns the raw values of a courier share into a tracking route, a numeric store id, an urgency
 * flag and a banner widget. The functions keep no state of their own, and the result of
 * miareHandoverUrgent() fits the banner's urgent parameter.
 */
#include "app/features/orders/presentation/widgets/miare_handover.h"

#include <cmath>

#include "app/core/network/dio_client.h"
#include "app/core/router/navigation_state.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_notice.h"

namespace brivel {

QString miareTrackingLocation(qint64 shareId, const QString& orderCode) {
  return QStringLiteral("/orders/tracking/") + QString::number(shareId) + QStringLiteral("?code=") + encodeQueryComponent(orderCode);
}

std::optional<qint64> signedInStoreId() {
  const std::optional<QString> id = DioClient::instance().storeId();
  bool ok = false;
  // A missing, blank, non-numeric or overflowing id leaves ok false; spaces around the digits do
  // no harm.
  const qint64 n = id ? id->trimmed().toLongLong(&ok) : 0;
  if (!ok) return std::nullopt;
  return n;
}

bool miareHandoverUrgent(std::optional<double> distanceKm, const QDateTime& plannedPickupUtc, std::optional<int> status,
                         const QDateTime& nowUtc) {
  // An absent status compares unequal to 3, and at exactly the planned time the answer is still
  // false.
  if (status != 3 || !plannedPickupUtc.isValid() || !(nowUtc > plannedPickupUtc)) return false;
  if (!distanceKm) return true;
  if (std::isnan(*distanceKm)) return false;
  // 0.29 km is urgent, exactly 0.3 km is not.
  return *distanceKm < 0.3;
}

QWidget* miareHandoverBanner(std::optional<int> status, const QString& detail, bool urgent) {
  // urgent only swaps the title here, and detail is used only for status 4. The notice is created
  // without a parent, so the caller has to place it or delete it.
  if (status == 2 || status == 3) {
    const QString title = urgent ? QStringLiteral("اگر پیک کالا را برداشته، مطمئن شوید دکمه‌ی «تحویل گرفتم» را زده است.")
                                 : QStringLiteral("تحویل به پیک میاره");
    auto* box = new AppNotice(AppIcon::alert, AppColors::warning, title, {kMiarePressReceived});
    box->setObjectName(QStringLiteral("miareHandover"));
    return box;
  }
  if (status == 4) {
    QStringList lines;
    if (!detail.isEmpty()) lines << detail;
    auto* box = new AppNotice(AppIcon::check, AppColors::success, QStringLiteral("پیک کالا را تحویل گرفت"), lines);
    box->setObjectName(QStringLiteral("miareHandover"));
    return box;
  }
  return nullptr;
}

}  // namespace brivel
