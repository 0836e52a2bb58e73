/*
 * Reads the common fields of a profile row, and moves a session from one profile to the next.
 */
#include "app/core/setup/profile_session.h"

#include "app/core/network/dio_client.h"
#include "app/core/utils/json_read.h"

namespace brivel {

namespace {

// A picture comes as a stored path or as an object holding one.
std::optional<QString> pictureOf(const QJsonValue& value) {
  if (value.isObject()) return DioClient::fileUrl(jsonText(value.toObject(), {"url", "path", "filePath"}));
  return DioClient::fileUrl(jsonText(value));
}

}  // namespace

ProviderProfileBasics ProviderProfileBasics::fromJson(const QJsonObject& row) {
  ProviderProfileBasics out;
  out.id = int(jsonInteger(row, {"id", "Id"}).value_or(0));
  out.name = jsonText(row, {"name", "title"});
  // "icon" is tried only when "picture" gives no URL.
  out.pictureUrl = pictureOf(row.value(QStringLiteral("picture")));
  if (!out.pictureUrl) out.pictureUrl = pictureOf(row.value(QStringLiteral("icon")));
  out.approved = jsonBool(row, {"approved"}).value_or(false);
  out.activationValue = jsonText(row, {"activationValue"});
  return out;
}

void ProfileSession::reset() {
  profileToOpen_.reset();
  clearPanelState();
  // State is cleared and the generation moved before the signal, so a slot that reads the session
  // sees the finished reset.
  ++generation_;
  Q_EMIT changed();
}

// Listeners hear changed() twice: first from reset() with no profile to open, then with the new id
// in place.
void ProfileSession::open(int profileId) {
  reset();
  profileToOpen_ = profileId;
  Q_EMIT changed();
}

}  // namespace brivel
