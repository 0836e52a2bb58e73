// "/operator/records": every pet with a reserve the operator may see, one card per pet (the
// details of its latest reserve, in the place of its first), with a search over the pet's name,
// the owner's name and mobile; a pet opens its medical file. The page holds no records itself.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include <qcorotask.h>

#include "app/features/operator/domain/operator_records.h"
#include "app/features/operator/presentation/widgets/operator_sheets.h"

namespace brivel {

class AppPage;
class AppSearchField;
class AppText;
class Clock;
class HttpClient;
class OperatorDashboardViewModel;
class OperatorRepository;

// One pet per user pet id above 0, in the order of each pet's first reserve, with the details
// of its last one.
QList<PetRecordsSheetArgs> operatorPetsOf(const QList<OperatorReserveItem>& reserves);
// By pet or owner name (any case) or the mobile as stored; a blank query keeps all.
QList<PetRecordsSheetArgs> filterOperatorPets(const QList<PetRecordsSheetArgs>& pets, const QString& query);

struct OperatorPetRecordsPageDeps {
  std::shared_ptr<OperatorRepository> repository;
  HttpClient* client = nullptr;  // DioClient's when null
  const Clock* clock = nullptr;  // the system's when null
};

class OperatorPetRecordsPage : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kNoPets = QStringLiteral("هنوز رزرو مجازی با پت برایتان ثبت نشده است");
  static inline const QString kNoMatch = QStringLiteral("پتی متناسب با جست\u200cوجو پیدا نشد");

  explicit OperatorPetRecordsPage(OperatorPetRecordsPageDeps deps = {}, QWidget* parent = nullptr);
  ~OperatorPetRecordsPage() override;

  bool isLoading() const { return loading_; }
  const std::optional<QString>& error() const { return error_; }
  const QList<PetRecordsSheetArgs>& pets() const { return pets_; }
  // The pets on screen, in order.
  QList<PetRecordsSheetArgs> shown() const;
  QCoro::Task<void> load();
  QCoro::Task<void> openPet(PetRecordsSheetArgs pet);

 private:
  void render();
  QWidget* petCard(const PetRecordsSheetArgs& pet);

  OperatorPetRecordsPageDeps deps_;
  OperatorDashboardViewModel* viewModel_;
  QList<PetRecordsSheetArgs> pets_;
  bool loading_ = true;
  std::optional<QString> error_;
  int generation_ = 0;
  AppText* subtitle_ = nullptr;
  AppSearchField* search_ = nullptr;
  QWidget* body_ = nullptr;
  class QVBoxLayout* bodyColumn_ = nullptr;
};

}  // namespace brivel
