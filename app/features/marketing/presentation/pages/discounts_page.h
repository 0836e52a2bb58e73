// "/discounts": the store's percentage discounts with an availability and a group filter; each
// card switches, deletes (after asking) or re-creates its discount, and the header adds one.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "app/features/marketing/presentation/cubit/discounts_cubit.h"
#include "app/features/marketing/presentation/pages/discount_form_sheet.h"

class QStackedLayout;

namespace brivel {

class AppButton;
class AppCard;
class AppIconView;
class AppText;
class DiscountFact;
class DiscountPercentTag;
class StatusBadge;
class AppCardGrid;
class AppChoiceChip;
class AppPage;
class AppSwitch;
class Clock;
class HttpClient;

struct DiscountsPageSeams {
  // Null: the application's client and clock.
  HttpClient* client = nullptr;
  const Clock* clock = nullptr;
};

// The days from `today` to the last active day, cut toward zero; none without one.
std::optional<qint64> discountDaysLeft(const Discount& discount, QDate today);
// Not expired, with a last day at most three days ahead (also today or past).
bool discountEndIsNear(const Discount& discount, const QDateTime& nowUtc, QDate today);
// The card's title: the scope's label (or "تخفیف"), then " · " and the target outside the store.
QString discountTitle(const Discount& discount);
QString discountDeleteQuestion(const Discount& discount);

class DiscountCard : public QWidget {
  Q_OBJECT
 public:
  DiscountCard(const Discount& discount, bool busy, const QDateTime& nowUtc, QDate today, QWidget* parent = nullptr);
  // Shows `discount` instead (a card reused for another row of the list).
  void fill(const Discount& discount, bool busy, const QDateTime& nowUtc, QDate today);
  const Discount& discount() const { return discount_; }
  AppSwitch* activeSwitch() const { return switch_; }
  AppButton* editButton() const { return edit_; }
  QWidget* deleteButton() const { return delete_; }
  bool endIsNear() const { return near_; }

 Q_SIGNALS:
  void toggled();
  void editPressed();
  void deletePressed();

 private:
  Discount discount_;
  bool near_ = false;
  DiscountPercentTag* tag_ = nullptr;
  AppIconView* scopeIcon_ = nullptr;
  AppText* title_ = nullptr;
  StatusBadge* badge_ = nullptr;
  DiscountFact* group_ = nullptr;
  DiscountFact* end_ = nullptr;
  AppCard* card_ = nullptr;
  AppSwitch* switch_ = nullptr;
  AppButton* edit_ = nullptr;
  QWidget* delete_ = nullptr;
};

class DiscountsPage : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kTourId = QStringLiteral("store.discounts");

  explicit DiscountsPage(DiscountsPageSeams seams = {}, QWidget* parent = nullptr);
  ~DiscountsPage() override;

  DiscountsCubit& cubit() const { return *cubit_; }
  QList<DiscountCard*> cards() const;
  // Opens the form for a new discount (none) or to re-create `discount`; ends when it closes.
  QCoro::Task<void> openEditor(std::optional<Discount> discount = std::nullopt);
  QCoro::Task<void> confirmDelete(Discount discount);
  DiscountFormSheet* formSheet() const { return sheet_; }

 Q_SIGNALS:
  void rendered();

 private:
  void render(const DiscountsState& state);
  QWidget* buildLoaded(const DiscountsState::Loaded& loaded);
  // Only the group filter changed on a shown list: the chips and the grid are updated in place.
  bool refilter(const DiscountsState::Loaded& loaded);
  void showMessages(const DiscountsState::Loaded& loaded);

  DiscountsPageSeams seams_;
  DiscountsCubit* cubit_ = nullptr;
  QStackedLayout* stack_ = nullptr;
  QPointer<QWidget> current_;
  // What the shown list was built from, while it shows cards.
  std::optional<DiscountsState::Loaded> shownList_;
  std::shared_ptr<QList<Discount>> visible_;
  QPointer<AppCardGrid> grid_;
  QPointer<AppPage> listPage_;
  QList<std::pair<std::optional<qint64>, QPointer<AppChoiceChip>>> groupChips_;
  QPointer<DiscountFormSheet> sheet_;
};

}  // namespace brivel
