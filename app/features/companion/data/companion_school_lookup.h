// One training school as its panel's chrome shows it: GET "/api/Provider/School/<id>". A school
// the direct read refuses (403, 404) is looked up in the account's school list.
#pragma once

#include <QJsonObject>

#include <QCoroTask>

#include "app/features/companion/domain/companion_school.h"

namespace brivel {

class HttpClient;

// StateError "مدرسه پیدا نشد." for an empty answer; the read's failure when the list does not
// hold the school either.
QCoro::Task<CompanionSchool> loadCompanionSchool(HttpClient& client, int id);

// A school record as the back end sends it.
CompanionSchool companionSchoolFromJson(const QJsonObject& row);

}  // namespace brivel
