// The card at the top of "/delivery" that turns the store's express shipping on or off. Turning
// it on needs the store's position and a confirmation; turning it off needs neither. Each
// toggle reads the store again just before it writes, so a change made elsewhere since the
// card's first read is not overwritten.
#pragma once

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/features/store/domain/store_model.h"

namespace brivel {

class AppButton;
class AppSwitch;
class HttpClient;
class StoreRepository;

struct ExpressShippingSeams {
  // Null: the application's client.
  HttpClient* client = nullptr;
  // Asks before turning express on; the confirmation dialog by default.
  std::function<QCoro::Task<bool>(QWidget*)> confirm;
  // Goes to a location (the application's router by default).
  std::function<void(const QString&)> go;
};

class ExpressShippingCard : public QWidget {
  Q_OBJECT
 public:
  explicit ExpressShippingCard(ExpressShippingSeams seams = {}, QWidget* parent = nullptr);
  ~ExpressShippingCard() override;

  QCoro::Task<void> load();
  QCoro::Task<void> toggle(bool value);

  bool enabledShown() const { return enabled_; }
  bool saving() const { return saving_; }
  bool failed() const { return failed_; }
  bool loaded() const { return store_.has_value(); }
  AppSwitch* switchControl() const { return switch_; }
  AppButton* retryButton() const { return retry_; }

 private:
  void sync();

  ExpressShippingSeams seams_;
  std::unique_ptr<StoreRepository> repository_;
  std::optional<StoreModel> store_;
  bool enabled_ = false;
  bool saving_ = false;
  bool failed_ = false;
  AppSwitch* switch_ = nullptr;
  AppButton* retry_ = nullptr;
};

}  // namespace brivel
