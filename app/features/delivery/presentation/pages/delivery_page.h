// "/delivery": the store's delivery methods as cards under the express shipping card, a form
// sheet to add one, and deletion with a short undo window. Methods are never edited in place; a
// method with a wrong fare is deleted and added again.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/features/delivery/data/delivery_repository.h"
#include "app/features/delivery/presentation/widgets/express_shipping_card.h"

namespace brivel {

class AppButton;
class AppChoiceChip;
class AppText;
class AppTextField;
class HttpClient;
class TimerSource;

struct DeliveryPageSeams {
  // Null: the application's own.
  HttpClient* client = nullptr;
  TimerSource* timers = nullptr;
  ExpressShippingSeams express;
};

// The add form, shown as a sheet; `result()` holds the stored method once it closed with one.
class DeliveryForm : public QWidget {
  Q_OBJECT
 public:
  DeliveryForm(std::shared_ptr<DeliveryRepository> repository, QList<DeliveryType> types, QSet<qint64> usedTypeIds, QWidget* parent = nullptr);

  void select(const DeliveryType& type);
  void setAfterRent(bool afterRent);
  QCoro::Task<void> save();
  AppTextField* fareField() const { return fare_; }
  AppTextField* daysField() const { return days_; }
  const QString& error() const { return error_; }
  bool saving() const { return saving_; }
  const std::optional<DeliveryOption>& result() const { return result_; }
  // Told the stored method before the sheet closes.
  std::function<void(const DeliveryOption&)> onSaved;

 private:
  void rebuild();

  std::shared_ptr<DeliveryRepository> repository_;
  QList<DeliveryType> types_;
  QSet<qint64> used_;
  std::shared_ptr<WriteDoubts> doubts_ = std::make_shared<WriteDoubts>();
  qint64 selectedId_ = 0;
  QString selectedLabel_;
  bool afterRent_ = false;
  bool saving_ = false;
  QString error_;
  std::optional<DeliveryOption> result_;
  AppTextField* fare_ = nullptr;
  AppTextField* days_ = nullptr;
  QWidget* body_ = nullptr;
};

class DeliveryPage : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kTourId = QStringLiteral("store.delivery");

  explicit DeliveryPage(DeliveryPageSeams seams = {}, QWidget* parent = nullptr);

  QCoro::Task<void> load();
  QCoro::Task<void> retry();
  QCoro::Task<void> openEditor();
  // Takes the method off the list at once; the delete is sent when the undo bar closes without
  // its action, also after the page was left.
  void remove(const DeliveryOption& option);
  void undo(const DeliveryOption& option, int position);
  void deleteFailed(const DeliveryOption& option, int position, const QString& error);

  const std::optional<QList<DeliveryOption>>& methods() const { return methods_; }
  const std::optional<QString>& loadError() const { return error_; }
  QString titleOf(const DeliveryOption& option) const;
  QString labelOf(const DeliveryOption& option) const;
  std::shared_ptr<DeliveryRepository> repository() const { return repository_; }

 Q_SIGNALS:
  void rendered();

 private:
  void render();
  void restore(const DeliveryOption& option, int position);
  QWidget* card(const DeliveryOption& option);

  DeliveryPageSeams seams_;
  std::shared_ptr<DeliveryRepository> repository_;
  std::optional<QList<DeliveryOption>> methods_;
  std::optional<QString> error_;
  quint64 generation_ = 0;
  QHash<qint64, DeliveryType> types_;
  QWidget* header_ = nullptr;
  ExpressShippingCard* express_ = nullptr;
  QWidget* body_ = nullptr;
};

}  // namespace brivel
