// The sheet in which the seller describes a discount: scope and target, group, percent, an
// optional last day and whether it is on. Since a discount cannot be changed, saving an existing
// one re-creates it (the page creates the new one and deletes the old). The sheet checks the
// values and hands a draft to the page; it closes when the page answers nothing and shows the
// page's message otherwise, keeping every field as entered.
#pragma once

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/features/marketing/data/discount_repository.h"

namespace brivel {

class AppButton;
class AppChoiceChip;
class AppHint;
class AppPickerField;
class AppSwitch;
class AppText;
class AppTextField;
class Clock;

using DiscountSubmit = std::function<QCoro::Task<std::optional<QString>>(DiscountDraft)>;

class DiscountFormSheet : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kPercentInvalid = QStringLiteral("درصد تخفیف باید عدد صحیح بین ۱ تا ۹۹ باشد.");
  static inline const QString kListFailed = QStringLiteral("دریافت فهرست انتخاب انجام نشد؛ دوباره تلاش کنید.");
  static constexpr int kMaxDays = 730;

  DiscountFormSheet(std::optional<Discount> discount, QList<DiscountGroup> groups, std::shared_ptr<DiscountRepository> repository,
                    DiscountSubmit submit, const Clock* clock = nullptr, QWidget* parent = nullptr);

  bool isEdit() const { return discount_.has_value(); }
  DiscountScope scope() const { return scope_; }
  const std::optional<DiscountGroup>& group() const { return group_; }
  const std::optional<DiscountTarget>& target() const { return target_; }
  const std::optional<DiscountSku>& variety() const { return variety_; }
  const std::optional<QDate>& lastActiveDay() const { return lastDay_; }
  bool active() const { return active_; }
  bool busy() const { return busy_; }
  const std::optional<QString>& message() const { return message_; }
  AppTextField* percentField() const { return percent_; }
  AppPickerField* targetField() const { return targetField_; }
  AppPickerField* groupField() const { return groupField_; }

  void setScope(DiscountScope scope);
  void setActive(bool active);
  void setGroup(std::optional<DiscountGroup> group);
  void setLastActiveDay(std::optional<QDate> day);
  // The first failing check's message; none when the values can be saved.
  std::optional<QString> validate() const;
  // The draft the values describe (after validate passed).
  DiscountDraft draft() const;
  std::optional<qint64> selectedTargetId() const;

  QCoro::Task<void> pickGroup();
  QCoro::Task<void> pickTarget();
  QCoro::Task<void> pickDate();
  QCoro::Task<void> submit();

 private:
  QCoro::Task<DiscountTargets> targets();
  void refresh();
  void buildTargetField();
  QDate today() const;

  std::optional<Discount> discount_;
  QList<DiscountGroup> groups_;
  std::shared_ptr<DiscountRepository> repository_;
  DiscountSubmit submit_;
  const Clock* clock_;

  DiscountScope scope_ = DiscountScope::store;
  std::optional<DiscountGroup> group_;
  std::optional<DiscountTarget> target_;
  std::optional<DiscountTarget> varietyProduct_;
  std::optional<DiscountSku> variety_;
  std::optional<QDate> lastDay_;
  bool active_ = true;
  bool busy_ = false;
  std::optional<QString> message_;
  std::optional<DiscountTargets> targets_;
  bool loadingTargets_ = false;

  QList<QPair<DiscountScope, AppChoiceChip*>> chips_;
  QWidget* targetHost_ = nullptr;
  AppPickerField* targetField_ = nullptr;
  AppPickerField* groupField_ = nullptr;
  AppTextField* percent_ = nullptr;
  AppPickerField* dateField_ = nullptr;
  AppButton* clearDate_ = nullptr;
  AppText* activeNote_ = nullptr;
  AppSwitch* switch_ = nullptr;
  AppHint* messageHint_ = nullptr;
  AppButton* save_ = nullptr;
};

}  // namespace brivel
