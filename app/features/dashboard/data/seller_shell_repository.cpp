/*
 * Works out which store the seller shell stands for and how it is shown. loadIdentity reads the
 * user, storeIdOf picks the id from that record or from the client, and identityOf turns the
 * store's record into a name, logo and approval. An id of 0 or less ends the chain before the
 * second request.
 */
#include "app/features/dashboard/data/seller_shell_repository.h"

#include <cmath>

#include "app/core/network/dio_client.h"
#include "app/core/utils/json_read.h"

namespace brivel {

SellerShellRepository::SellerShellRepository(HttpClient& transport, std::function<std::optional<QString>()> clientStoreId)
    : authApi_(transport), clientStoreId_(std::move(clientStoreId)) {
  // Asked again on each load, so a store id that changes later is picked up.
  if (!clientStoreId_) clientStoreId_ = [] { return DioClient::instance().storeId(); };
}

qint64 SellerShellRepository::storeIdOf(const QJsonObject& user, const std::optional<QString>& clientStoreId) {
  const QJsonValue value = user.value(QLatin1StringView("storeId"));
  if (value.isDouble()) {
    const double number = value.toDouble();
    // 12.9 gives 12. A non-finite number has no integer to cast to, so it counts as no id.
    return std::isfinite(number) ? qint64(std::trunc(number)) : 0;
  }
  QString text;
  // A storeId of another type, such as a bool, leaves the text empty instead of falling back on
  // the client's id.
  if (value.isUndefined() || value.isNull())
    text = clientStoreId.value_or(QString());
  else if (value.isString())
    text = value.toString();
  bool ok = false;
  const qint64 id = text.trimmed().toLongLong(&ok);
  return ok ? id : 0;
}

SellerShellIdentity SellerShellRepository::identityOf(const std::optional<QJsonObject>& store) {
  const QJsonObject map = store.value_or(QJsonObject());
  SellerShellIdentity identity;
  identity.name = jsonText(map.value(QLatin1StringView("name")));
  if (identity.name.isEmpty()) identity.name = QStringLiteral("فروشگاه من");
  const QJsonValue resolved = map.value(AuthApi::kResolvedImageUrl);
  if (resolved.isString()) identity.logoUrl = DioClient::fileUrl(resolved.toString());
  identity.approved = false;
  for (const char* key : {"approved", "approve", "isApproved"}) {
    // Only a JSON true approves; 1 or "true" does not.
    if (map.value(QLatin1StringView(key)) == QJsonValue(true)) {
      identity.approved = true;
      break;
    }
  }
  return identity;
}

QCoro::Task<SellerShellIdentity> SellerShellRepository::loadIdentity() {
  const QJsonObject user = co_await authApi_.fetchCurrentUser();
  const qint64 id = storeIdOf(user, clientStoreId_());
  if (id <= 0) co_return SellerShellIdentity::placeholder();
  const std::optional<QJsonObject> store = co_await authApi_.fetchStoreIdentity(id);
  co_return identityOf(store);
}

}  // namespace brivel
