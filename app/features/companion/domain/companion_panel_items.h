// Builders of the centre's display items from the server's loosely shaped rows, and the readers
// they share (statuses, authors, dates, rates, expertises, pictures, the 30-day activity). All
// pure: pictures are resolved into the row beforehand under the "_resolved…" keys.
#pragma once

#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <utility>

#include "app/core/status/companion_status_kind.h"
#include "app/features/companion/domain/companion_panel_data.h"

namespace brivel::companion_items {

// Keys the repository's picture resolution writes into a row.
inline const QString kResolvedUserPicture = QStringLiteral("_resolvedUserPictureUrl");
inline const QString kResolvedReservePicture = QStringLiteral("_resolvedReservePictureUrl");
inline const QString kResolvedBookerPicture = QStringLiteral("_resolvedBookerPictureUrl");
inline const QString kResolvedPicture = QStringLiteral("_resolvedPictureUrl");

using StatusText = std::pair<QString, CompanionStatusKind>;

// The item of one row of `module`; StateError for the finance module, which has no rows here.
CompanionPanelItem toItem(CompanionModule module, const QJsonObject& row);
CompanionPanelItem toReserveCommentItem(const QJsonObject& row);

StatusText reserveStatus(const QJsonObject& row);
StatusText status(const QJsonObject& row);
StatusText commentStatus(const QJsonObject& row);
QString commentAuthor(const QJsonObject& row);
std::optional<QDateTime> commentDate(const QJsonObject& row);
QList<CompanionCommentRate> commentRates(const QJsonValue& value);
QString expertiseNames(const QJsonObject& row);
QString bookerPicturePath(const QJsonObject& booker);
// The delivery mode's label: 37 "آنلاین", 38 "در مرکز", 39 "در محل کاربر", else "روش نامشخص".
QString modeLabel(int modeId);

// Reserves per day over the 30 days ending `today`, oldest first; a row counts on the calendar
// day written in its date.
QList<double> dailyReserveActivity(const QList<QJsonObject>& rows, QDate today);

// Newest first (no date counts as 1 January 1970), ties by the higher id.
void sortNewestFirst(QList<CompanionPanelItem>& items);

}  // namespace brivel::companion_items
