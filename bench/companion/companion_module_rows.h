// Package and comment rows of the centre's module pages as the back end sends them, numbered from
// `first`, for the module benchmarks.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

namespace brivel::bench {

// Calls with adjoining ranges give distinct ids: 100 rows from 100 are numbered 2100 to 2199.
inline QList<QJsonObject> moduleBenchPackages(int rows, int first = 0) {
  QList<QJsonObject> out;
  // The cycles follow the running number, not the place in the list, so a later range carries on
  // where the earlier one stopped. Every third package has no prepayment, every fourth is
  // inactive, and the service ids go from 10 to 16.
  for (int i = first; i < first + rows; ++i)
    out.append(QJsonObject{{"id", 2000 + i},
                           {"companionAssistanceId", 10 + i % 7},
                           {"name", QStringLiteral("پکیج %1").arg(i)},
                           {"discription", QStringLiteral("شستشو، خشک کردن و شانه")},
                           {"petSizes", QJsonArray{"S", "M"}},
                           {"price", 450000 + i},
                           {"prePaymentPrice", i % 3 == 0 ? 0 : 100000},
                           {"active", i % 4 != 0},
                           {"companionAssistance", QJsonObject{{"id", 10 + i % 7}, {"assistance", QJsonObject{{"name", QStringLiteral("خدمت %1").arg(i % 7)}}}}}});
  return out;
}

// Rates run from 0 to 5 and statuses from 0 to 3, and the odd rows carry an answer. The mobile
// ends in the row number padded to four digits, so it keeps its length up to 10,000 rows.
inline QList<QJsonObject> moduleBenchComments(int rows) {
  QList<QJsonObject> out;
  for (int i = 0; i < rows; ++i)
    out.append(QJsonObject{{"id", 4000 + i},
                           {"user", QJsonObject{{"fullName", QStringLiteral("نگار احمدی")}, {"mobile", QStringLiteral("0912111%1").arg(i, 4, 10, QLatin1Char('0'))}}},
                           {"comment", QStringLiteral("برخورد کارکنان عالی بود.")},
                           {"rate", i % 6},
                           {"statusId", i % 4},
                           {"answer", i % 2 ? QStringLiteral("ممنون") : QString()},
                           {"createDate", QStringLiteral("2026-12-%1T10:20:00").arg(1 + i % 28, 2, 10, QLatin1Char('0'))}});
  return out;
}

}  // namespace brivel::bench
