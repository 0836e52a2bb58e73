// The hand-over banner of a courier share: while the courier is requested or on the way
// (status 2, 3) the reminder that the courier must press "تحویل گرفتم" in his app, once the
// parcel is picked up (4) the confirmation. Shown on the order cards and the tracking page.
#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <optional>

namespace brivel {

// The reminder of the banner and the courier dialogs.
inline const QString kMiarePressReceived =
    QStringLiteral("هنگام تحویل کالا به پیک از او بخواهید حتماً در اپ میاره دکمه‌ی «تحویل گرفتم» را بزند؛ بدون آن کد تحویل برای مشتری ارسال نمی‌شود.");

// The courier stands at the store past the planned pick-up and may have left with the parcel:
// status 3, the planned time passed, and no distance or one below 300 m. A distance that is not
// a number gives false.
bool miareHandoverUrgent(std::optional<double> distanceKm, const QDateTime& plannedPickupUtc, std::optional<int> status,
                         const QDateTime& nowUtc);

// The tracking page of a courier share.
QString miareTrackingLocation(qint64 shareId, const QString& orderCode);
// The signed-in store's id read as an integer; none without one.
std::optional<qint64> signedInStoreId();

// Null for any status but 2, 3 and 4.
QWidget* miareHandoverBanner(std::optional<int> status, const QString& detail = {}, bool urgent = false);

}  // namespace brivel
