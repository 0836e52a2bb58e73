// A centre's accepted species and their per-size rates: the card of one species (shared with the
// centre wizard), the rate dialog that asks a row's size and prices, and the sheet that changes a
// saved centre's rows on the server at once, one action at a time per species.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/reserves/domain/companion_lookup_option.h"
#include "app/features/companion/domain/companion_pansion_data.h"
#include "app/features/companion/domain/pansion_species_rates.h"

class QVBoxLayout;

namespace brivel {

class AppTextField;
class CompanionPansionRepository;
class PansionCentreWrites;

struct PansionPetRatesCardArgs {
  CompanionLookupOption pet{0, QString()};
  QList<PansionPetItem> rows;
  bool showNight = true;
  bool showHour = false;
  bool busy = false;
  std::function<void()> onToggle;
  std::function<void(const PansionPetItem* row)> onEdit;  // null: a new row
  std::function<void(const PansionPetItem& row)> onDelete;
};

class PansionPetRatesCard : public QWidget {
  Q_OBJECT
 public:
  explicit PansionPetRatesCard(PansionPetRatesCardArgs args, QWidget* parent = nullptr);
  const PansionPetRatesCardArgs& args() const { return args_; }

 private:
  PansionPetRatesCardArgs args_;
};

// The dialog's content; "ذخیره" with a valid size puts the rate into `out` and closes it.
class PansionRateDialog : public QWidget {
  Q_OBJECT
 public:
  PansionRateDialog(QString speciesTitle, QStringList sizes, bool showNight, bool showHour, const PansionPetItem* initial,
                    std::shared_ptr<std::optional<PansionPetRate>> out = {}, QWidget* parent = nullptr);
  const std::optional<QString>& size() const { return size_; }
  void choose(const QString& size);
  // The rate to save, or none (and the warning shows) without a valid size.
  std::optional<PansionPetRate> submit();

 private:
  void refresh();

  QStringList sizes_;
  bool showNight_, showHour_;
  std::shared_ptr<std::optional<PansionPetRate>> out_;
  std::optional<QString> size_;
  bool error_ = false;
  QWidget* chips_ = nullptr;
  QWidget* warning_ = nullptr;
  AppTextField* night_ = nullptr;
  AppTextField* hour_ = nullptr;
};

// None when the owner cancels or no size is left to choose (then no dialog opens).
QCoro::Task<std::optional<PansionPetRate>> showPansionPetRateDialog(QWidget* context, bool showHour, bool showNight, QString speciesTitle,
                                                                    QList<PansionPetItem> rows, std::optional<PansionPetItem> initial);

// Opens the rate dialog for the sheet and the wizard; tests give their own answer.
using PansionRateAsk = std::function<QCoro::Task<std::optional<PansionPetRate>>(QWidget* context, bool showHour, bool showNight, QString speciesTitle,
                                                                                QList<PansionPetItem> rows, std::optional<PansionPetItem> initial)>;

class PansionPetsSheet : public QWidget {
  Q_OBJECT
 public:
  PansionPetsSheet(PansionItem centre, std::shared_ptr<CompanionPansionRepository> repository, std::shared_ptr<PansionCentreWrites> writes,
                   PansionRateAsk ask = {}, QWidget* parent = nullptr);

  QCoro::Task<void> load();
  QCoro::Task<void> togglePet(CompanionLookupOption species);
  QCoro::Task<void> editRate(CompanionLookupOption species, std::optional<PansionPetItem> row);
  QCoro::Task<void> deleteRow(CompanionLookupOption species, PansionPetItem row);

  bool loading() const { return loading_; }
  const QList<CompanionLookupOption>& species() const { return species_; }
  const QList<PansionPetItem>& rows() const { return rows_; }
  bool isBusy(int speciesId) const { return busy_.contains(speciesId); }

 private:
  // Marks the species busy while `action` runs, toasts its failure, then reloads the rows.
  QCoro::Task<void> run(int speciesId, std::function<QCoro::Task<void>()> action);
  // Applies only when no newer reload started meanwhile.
  QCoro::Task<void> reload();
  void render();

  PansionItem centre_;
  std::shared_ptr<CompanionPansionRepository> repository_;
  std::shared_ptr<PansionCentreWrites> writes_;
  PansionRateAsk ask_;
  bool loading_ = true;
  QList<CompanionLookupOption> species_;
  QList<PansionPetItem> rows_;
  QSet<int> busy_;
  quint64 reloads_ = 0;
  // The reload whose rows are shown.
  quint64 appliedReload_ = 0;
  QVBoxLayout* list_;
};

QCoro::Task<void> showPansionPetsSheet(QWidget* context, PansionItem centre);

}  // namespace brivel
