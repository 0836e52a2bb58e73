// The one discount-codes page of every venue kind: the centres of the signed-in user (a picker
// with two or more), the codes of the chosen centre as cards with their switch and delete, and
// the create sheet. Loads are numbered and only the newest applies, so the answer of a centre
// left meanwhile never shows; a code with a request under way takes no second one.
#pragma once

#include <QCoroTask>
#include <QDate>
#include <QObject>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/network/settled_write.h"
#include "app/core/widgets/app_toast.h"
#include "app/features/rebates/data/venue_rebate_repository.h"

class QVBoxLayout;

namespace brivel {

class AppButton;
class AppChoiceChip;
class AppHint;
class AppIconButton;
class AppPage;
class AppPickerField;
class AppSwitch;
class AppText;
class AppTextField;
class Clock;
class HttpClient;

struct RebateCenter {
  qint64 id = 0;
  QString name;
};

using RebateCentresLoader = std::function<QCoro::Task<QList<RebateCenter>>()>;

// Persian digits with grouping, as the cards write amounts and percents.
QString rebateFa(double value);

class VenueRebatesModel : public QObject {
  Q_OBJECT
 public:
  VenueRebatesModel(RebateTarget target, RebateCentresLoader loader, HttpClient& client, QObject* parent = nullptr);

  RebateTarget target() const { return target_; }
  const QList<RebateCenter>& centres() const { return centres_; }
  const std::optional<RebateCenter>& selected() const { return selected_; }
  // None while loading.
  const std::optional<QList<VenueRebate>>& codes() const { return codes_; }
  const QList<RebateScopeOption>& options() const { return options_; }
  const std::optional<QString>& error() const { return error_; }
  bool isBusy(qint64 id) const { return busy_.contains(id); }

  QCoro::Task<void> init();
  QCoro::Task<void> load();
  // Another centre: its codes are read afresh.
  QCoro::Task<void> selectCentre(RebateCenter centre);
  // One request per code at a time, then a reload; a failure is told by toast.
  QCoro::Task<void> setActive(VenueRebate code, bool active);
  QCoro::Task<void> remove(VenueRebate code);
  // For the create sheet: throws the failure to show there.
  QCoro::Task<void> create(VenueRebateDraft draft);

  QString scopeLabel(const VenueRebate& code) const;

 Q_SIGNALS:
  void changed();
  void toast(const QString& text, ToastType type);

 private:
  QCoro::Task<void> run(qint64 id, std::function<QCoro::Task<void>()> request);

  RebateTarget target_;
  RebateCentresLoader loader_;
  // Shared with running requests, so a page closed meanwhile leaves none dangling.
  std::shared_ptr<VenueRebateRepository> repo_;
  std::shared_ptr<WriteDoubts> doubts_ = std::make_shared<WriteDoubts>();
  QList<RebateCenter> centres_;
  std::optional<RebateCenter> selected_;
  std::optional<QList<VenueRebate>> codes_;
  QList<RebateScopeOption> options_{RebateScopeOption::wholeCentreOption()};
  std::optional<QString> error_;
  QSet<qint64> busy_;
  int loads_ = 0;
};

class VenueRebateCard : public QWidget {
  Q_OBJECT
 public:
  VenueRebateCard(const VenueRebate& code, const QString& scopeLabel, bool busy, QWidget* parent = nullptr);

  AppSwitch* activeSwitch() const { return switch_; }
  AppIconButton* deleteButton() const { return delete_; }
  AppIconButton* copyButton() const { return copy_; }

 Q_SIGNALS:
  void switched(bool active);
  void deleteRequested();

 private:
  AppSwitch* switch_ = nullptr;
  AppIconButton* delete_ = nullptr;
  AppIconButton* copy_ = nullptr;
};

class VenueRebateCreateSheet : public QWidget {
  Q_OBJECT
 public:
  using Submit = std::function<QCoro::Task<void>(VenueRebateDraft draft)>;
  static inline const QString kSymbols = QStringLiteral("abcdefghjkmnpqrstuvwxyz23456789");

  VenueRebateCreateSheet(QList<RebateScopeOption> options, Submit submit, const Clock* clock = nullptr, QWidget* parent = nullptr);

  // Shown over `context` in its frame; true once a code was made.
  static QCoro::Task<bool> show(QWidget* context, QString centreName, QList<RebateScopeOption> options, Submit submit, const Clock* clock = nullptr);
  static QString generateCode();

  AppTextField* nameField() const { return name_; }
  AppTextField* codeField() const { return code_; }
  AppTextField* amountField() const { return amount_; }
  AppText* amountLabel() const { return amountLabel_; }
  AppTextField* minimumField() const { return minimum_; }
  AppTextField* totalField() const { return total_; }
  AppTextField* perUserField() const { return perUser_; }
  AppButton* submitButton() const { return submitButton_; }
  AppButton* startButton() const { return startButton_; }
  AppButton* endButton() const { return endButton_; }
  QList<AppChoiceChip*> scopeChips() const { return scopeChips_; }
  const std::optional<QString>& error() const { return error_; }
  bool isSaving() const { return saving_; }
  bool isPriceRebate() const { return priceRebate_; }
  int scopeIndex() const { return scope_; }
  QDate start() const { return start_; }
  QDate end() const { return end_; }
  QDate today() const;

  void setPriceRebate(bool price);
  void chooseScope(int index);
  void generate();
  // What a picked date does: a start moves the end along when the end lay before it.
  void pickedStart(QDate day);
  void pickedEnd(QDate day);
  VenueRebateDraft draft() const;
  QCoro::Task<void> pickDate(bool start);
  QCoro::Task<void> submit();

 Q_SIGNALS:
  // The frame's close button follows it: disabled while saving.
  void savingChanged(bool saving);

 private:
  void refresh();

  QList<RebateScopeOption> options_;
  Submit submit_;
  const Clock* clock_;
  int scope_ = 0;
  bool priceRebate_ = false;
  QDate start_;
  QDate end_;
  bool saving_ = false;
  std::optional<QString> error_;
  QList<AppChoiceChip*> scopeChips_;
  AppChoiceChip* percentChip_ = nullptr;
  AppChoiceChip* fixedChip_ = nullptr;
  AppTextField* name_ = nullptr;
  AppTextField* code_ = nullptr;
  AppText* amountLabel_ = nullptr;
  AppTextField* amount_ = nullptr;
  AppTextField* minimum_ = nullptr;
  AppTextField* total_ = nullptr;
  AppTextField* perUser_ = nullptr;
  AppButton* startButton_ = nullptr;
  AppButton* endButton_ = nullptr;
  AppHint* errorHint_ = nullptr;
  AppButton* submitButton_ = nullptr;
};

class VenueRebatesPage : public QWidget {
  Q_OBJECT
 public:
  // `client` null: the application's; `clock` null: the machine's.
  VenueRebatesPage(RebateTarget target, RebateCentresLoader loader, HttpClient* client = nullptr, const Clock* clock = nullptr,
                   QWidget* parent = nullptr);

  VenueRebatesModel* model() const { return model_; }
  AppPage* list() const { return page_; }

  QCoro::Task<void> pickCentre();
  QCoro::Task<bool> openCreate();
  QCoro::Task<void> confirmDelete(VenueRebate code);

 private:
  void render();

  VenueRebatesModel* model_;
  const Clock* clock_;
  AppPage* page_;
};

}  // namespace brivel
