// The customer and pet file sheet: who the customer is, each pet's details, its special disease
// and medicine warnings and its clinical history (records, clinic visits, past consultations),
// adding a record to a pet's file and, for a phone consultation, dialling the customer.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include <memory>
#include <optional>

#include "app/features/consultation/domain/companion_consultation_data.h"

class QVBoxLayout;

namespace brivel {

class AppButton;
class AppTextField;
class HttpClient;

struct ConsultationCustomerSheetArgs {
  QString customerName;
  QString customerMobile;
  std::optional<QString> customerPictureUrl;
  bool showMedicalFile = true;   // false for a trainer
  bool allowOutsideCall = false; // a phone consultation
  QList<CompanionReservationPet> pets;
  qint64 purchaseId = 0;         // 0: no profiles are loaded
  bool hasSelectedPets = false;
  HttpClient* http = nullptr;    // DioClient's
};

// The sheet's content ("consultationCustomerSheet").
class ConsultationCustomerSheet : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kTitle = QStringLiteral("اطلاعات مشتری و پرونده پت");
  static inline const QString kNoPets = QStringLiteral("مشتری هنوز پتی ثبت نکرده است.");
  static inline const QString kRecordUnknown =
      QStringLiteral("معلوم نشد سابقه ثبت شد یا نه؛ پیش از تلاش دوباره، پرونده از سرور بررسی می\u200cشود.");

  explicit ConsultationCustomerSheet(ConsultationCustomerSheetArgs args, QWidget* parent = nullptr);
  ~ConsultationCustomerSheet() override;

  // The pets shown: the loaded profiles' when there are any, else the caller's.
  QList<CompanionReservationPet> shownPets() const;
  bool profilesLoaded() const { return profiles_.has_value(); }
  int addedRecords(qint64 petId) const { return added_.value(petId); }
  QCoro::Task<void> reloadProfiles() { return loadProfiles(); }

 Q_SIGNALS:
  void changed();

 private:
  // After a lost answer the outcome of a record's save is settled by reading the pet's file again
  // (the profiles, or the pet's records without a purchase) before saying failed or sending again.
  struct UncertainRecord {
    qint64 petId = 0;
    QString text;
    std::optional<int> before;  // records of that text before the attempt, when known
  };
  QCoro::Task<void> loadProfiles();
  QCoro::Task<void> addRecord(CompanionReservationPet pet);
  QCoro::Task<void> saveRecord(qint64 petId, QString title, QString description);
  // How many records of `text` the pet's file holds now; none when it could not be read.
  QCoro::Task<std::optional<int>> countRecords(qint64 petId, QString text);
  void rebuild();
  QWidget* customerSection(QWidget* parent);
  QWidget* petsArea(QWidget* parent);

  ConsultationCustomerSheetArgs args_;
  std::optional<QList<ConsultationPetProfile>> profiles_;
  QHash<qint64, int> added_;
  std::optional<UncertainRecord> uncertain_;
  quint64 generation_ = 0;
  QVBoxLayout* column_;
  QWidget* content_ = nullptr;
};

// The add-record sheet's content ("consultationRecordSheet"). It stays open while its save runs
// (the typed text is kept when the save fails) and closes with true once it succeeded.
class ConsultationRecordSheet : public QWidget {
  Q_OBJECT
 public:
  using Save = std::function<QCoro::Task<void>(QString title, QString description)>;
  // Failures are toasted on `toastContext` (the sheet that opened this one).
  ConsultationRecordSheet(QString petName, Save save, QWidget* toastContext, QWidget* parent = nullptr);

  AppTextField* titleField() const { return title_; }
  AppTextField* descriptionField() const { return description_; }
  AppButton* submitButton() const { return submit_; }
  bool saving() const { return saving_; }
  QCoro::Task<void> submit();

 private:
  Save save_;
  QPointer<QWidget> toastContext_;
  AppTextField* title_;
  AppTextField* description_;
  AppButton* submit_;
  bool saving_ = false;
};

// Shows the sheet on the window's overlay and completes when it closes.
QCoro::Task<void> showConsultationCustomerSheet(QWidget* context, ConsultationCustomerSheetArgs args);

// The pet's history, newest first: a block per entry (kind badge, date, title, subtitle, note).
class ConsultationTimelineList : public QWidget {
  Q_OBJECT
 public:
  explicit ConsultationTimelineList(const QList<ConsultationTimelineItem>& items, QWidget* parent = nullptr);
};

}  // namespace brivel
