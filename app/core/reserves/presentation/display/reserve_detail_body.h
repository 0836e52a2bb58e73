// Everything known about one service reserve, from one ReserveDetailData, as a column of boxes:
// package pictures, the pet header, the service box, the owner, the location, one file section
// per pet (with its earlier records), the invoice, the clinical box, the notes and the caller's
// extra views.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/reserves/domain/companion_reservation_pet.h"
#include "app/core/reserves/domain/operator_pet_record.h"
#include "app/core/reserves/domain/reserve_completion_records.h"
#include "app/core/reserves/presentation/display/reserve_sheet_parts.h"

namespace brivel {

class AppText;
class AppSpinner;
class HttpClient;

// The service box: the service, each package with its picture and price, then `rows`.
class ReserveServiceCard : public QWidget {
  Q_OBJECT
 public:
  ReserveServiceCard(QString serviceName, std::optional<QString> serviceImageUrl, QList<ReservePackageInfo> packages,
                     QList<QWidget*> rows, QWidget* parent = nullptr);
};

// A pet's facts: in full ("اطلاعات کامل …", with "ثبت نشده" where a fact is missing) unless the
// pet is sparse, then only what is known ("مشخصات …").
class ReservePetFileSection : public QWidget {
  Q_OBJECT
 public:
  ReservePetFileSection(const CompanionReservationPet& pet, bool medical, int petCount, QWidget* parent = nullptr);

  bool isFull() const { return full_; }
  QString title() const { return title_; }

 private:
  bool full_;
  QString title_;
};

// A pet's earlier clinical records, newest first, at most ten. Bound to one user pet: a new id
// loads again, and an answer for an id it no longer shows is dropped.
class PetRecordsList : public QWidget {
  Q_OBJECT
 public:
  enum class State { loading, denied, failed, empty, shown };
  static inline const QString kDenied =
      QStringLiteral("سرور دسترسی این پنل به سوابق و نسخه\u200cهای ثبت\u200cشده\u200cی پت را نداد؛ از پشتیبانی بخواهید دسترسی را فعال کند.");
  static inline const QString kFailed = QStringLiteral("دریافت سوابق این پت انجام نشد.");
  static inline const QString kEmpty = QStringLiteral("سابقه\u200cای برای این پت ثبت نشده است.");
  static constexpr int kShown = 10;

  // `client` (default: DioClient's) must outlive the list.
  explicit PetRecordsList(qint64 userPetId, HttpClient* client = nullptr, QWidget* parent = nullptr);

  void setUserPetId(qint64 userPetId);
  qint64 userPetId() const { return userPetId_; }
  State state() const { return state_; }
  // The titles of the records on screen, in order.
  QStringList shownTitles() const;
  QString messageText() const;

 Q_SIGNALS:
  void stateChanged();

 private:
  void load();
  void show(State state, QList<OperatorPetRecord> records = {});

  HttpClient& client_;
  qint64 userPetId_;
  int generation_ = 0;
  State state_ = State::loading;
  QList<OperatorPetRecord> records_;
  QWidget* content_ = nullptr;
};

using ReserveRecordsBuilder = std::function<QWidget*(const CompanionReservationPet&)>;

class ReserveDetailBody : public QWidget {
  Q_OBJECT
 public:
  ReserveDetailBody(ReserveDetailData data, ReserveRecordsBuilder recordsBuilder = {}, QWidget* clinicalRecords = nullptr,
                    QList<QWidget*> extra = {}, QWidget* parent = nullptr);

  const ReserveDetailData& data() const { return data_; }
  // The boxes in order (for tests and the test page).
  QList<QWidget*> boxes() const { return boxes_; }

 private:
  void add(QWidget* box);

  ReserveDetailData data_;
  QList<QWidget*> boxes_;
};

// The boarding panel's and the centre's records view: a PetRecordsList for the pet's id.
ReserveRecordsBuilder petRecordsBuilder(HttpClient* client = nullptr);

}  // namespace brivel
