// Reads the seller shell's identity: the signed-in user's store id (else the client's), then the
// store's name, logo and approval. A failed user read fails; a failed store read gives a store
// named "فروشگاه من" that is not approved.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

#include "app/features/auth/data/auth_api.h"
#include "app/features/dashboard/domain/seller_shell_identity.h"

namespace brivel {

class HttpClient;

class SellerShellRepository {
 public:
  // `clientStoreId` gives the store id the client carries now (DioClient's by default).
  explicit SellerShellRepository(HttpClient& transport, std::function<std::optional<QString>()> clientStoreId = {});

  QCoro::Task<SellerShellIdentity> loadIdentity();

  // The identity of a store record as fetchStoreIdentity gives it (none: the read failed).
  static SellerShellIdentity identityOf(const std::optional<QJsonObject>& store);
  // "storeId" of the user, else the client's: a number's integer part, else a text's integer.
  static qint64 storeIdOf(const QJsonObject& user, const std::optional<QString>& clientStoreId);

 private:
  AuthApi authApi_;
  std::function<std::optional<QString>()> clientStoreId_;
};

}  // namespace brivel
