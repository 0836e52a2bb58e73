// The client of the seller's store profile: reads the signed-in seller's store (keeping the
// object as read, so an update sends back every scalar the app does not model), writes it, and
// uploads its logo and banner to the file host. Each page builds its own instance; an update
// follows a read on the same instance.
//
// The update is sent at most once per outcome: when its answer is lost (no answer, or a 5xx) the
// store is read back, and holding what was sent counts as saved; a read-back that fails too
// leaves the outcome unknown, and the next update reads before it sends.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>

#include "app/features/auth/data/auth_api.h"
#include "app/features/store/domain/store_model.h"

namespace brivel {

class HttpClient;

class StoreRepository {
 public:
  static inline const QString kStorePath = QStringLiteral("/api/Seller/Store");
  static inline const QString kNoStore = QStringLiteral("شناسه فروشگاه برای این حساب کاربری یافت نشد.");
  static inline const QString kSaveFallback = QStringLiteral("ذخیره\u200cی تنظیمات فروشگاه انجام نشد.");
  static inline const QString kOutcomeUnknown =
      QStringLiteral("پاسخ سرور نرسید و معلوم نیست مشخصات فروشگاه ذخیره شد یا نه. اتصال را بررسی کنید و دوباره ذخیره کنید؛ پیش از ارسال دوباره، آنچه در سرور است بررسی می‌شود.");

  // `fileHost` empty: the application's file host.
  explicit StoreRepository(HttpClient& client, QUrl fileHost = {});

  QCoro::Task<int> getCurrentStoreId();
  // The store with its logo and banner as file addresses; replaces the map of the last read. A
  // refused read fails with the server's first message.
  QCoro::Task<StoreModel> getStore();
  // Completes once the server holds the update.
  QCoro::Task<void> updateStore(StoreModel store, std::optional<int> maxPreparationMinutes = std::nullopt,
                                std::optional<bool> expressShippingEnabled = std::nullopt);
  // The new picture's id.
  QCoro::Task<int> uploadImage(QByteArray bytes, QString fileName);

  bool expressShippingEnabled() const;
  std::optional<int> maxPreparationMinutes() const;
  const QJsonObject& rawMap() const { return raw_; }
  // An earlier update's outcome is still unknown.
  bool outcomeUnknown() const { return uncertain_.has_value(); }

  // The PUT's body for `store` over the last read's map.
  QJsonObject updatePayload(const StoreModel& store, std::optional<int> maxPreparationMinutes, std::optional<bool> expressShippingEnabled) const;
  // Whether a store as read holds every edited value of `payload`.
  static bool holds(const QJsonObject& read, const QJsonObject& payload);
  // ApiException with the first message (or "عملیات ناموفق بود.") when "isSuccess" is false.
  static void throwIfFailed(const QJsonValue& body);

 private:
  QCoro::Task<QJsonObject> readStoreMap(int id);
  QCoro::Task<std::optional<QString>> pictureUrlOf(QJsonObject map, QString valueKey, QString idKey);
  // Reads the store and tells whether it holds `payload`; throws when the read fails.
  QCoro::Task<bool> storeHolds(QJsonObject payload);

  HttpClient& client_;
  AuthApi authApi_;
  QUrl fileHost_;
  QJsonObject raw_;
  // The body of the update whose outcome is unknown.
  std::optional<QJsonObject> uncertain_;
};

}  // namespace brivel

namespace brivel {

// What the store's pages say about a failed read or upload: an ApiFailure's or ApiException's
// message; a transport error's reading with "ارتباط با سرور انجام نشد." as fallback; else
// errorText.
QString storeFailureText(std::exception_ptr error);

}  // namespace brivel
