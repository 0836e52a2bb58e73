// The card at the top of the seller's home that lists what a new store still lacks before it can
// sell: a confirmed profile, an active delivery method, a first product and a bank card. It stays
// hidden while any of its reads runs, and for good once all four steps are known done. A read
// that fails leaves its step open (and uncounted): a step nobody could check is not done.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

namespace brivel {

class HttpClient;
class Preferences;

enum class SetupStepState { loading, done, open, failed };

struct SellerSetupChecklistSeams {
  // Null: the application's client and preferences.
  HttpClient* client = nullptr;
  Preferences* preferences = nullptr;
  // The router of the page by default.
  std::function<void(QString location)> go;
  std::function<QCoro::Task<QVariant>(QString location)> push;
};

class SellerSetupChecklist : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSteps = 4;
  static inline const QString kTitle = QStringLiteral("فروشگاهتان را آماده فروش کنید");

  explicit SellerSetupChecklist(qint64 productCount, SellerSetupChecklistSeams seams = {}, QWidget* parent = nullptr);

  // The four steps in order: profile, delivery, first product, bank card.
  QList<SetupStepState> steps() const;
  int doneCount() const;
  // Shows anything at all: every read answered and some step not done.
  bool showsCard() const;
  // "n از 4".
  QString countText() const;
  // The action of step `index` (as a tap on its open row runs it).
  QCoro::Task<void> runStep(int index);
  void setProductCount(qint64 count);

  QCoro::Task<void> loadProfile();
  // Asks how to add the first product and goes there; nothing for a sheet closed without answer.
  QCoro::Task<void> addFirstProduct();

 Q_SIGNALS:
  void rendered();

 private:
  QCoro::Task<void> loadDelivery();
  QCoro::Task<void> loadBankCards();
  void set(SetupStepState& slot, SetupStepState value);
  void render();
  HttpClient& client() const;

  SellerSetupChecklistSeams seams_;
  qint64 productCount_;
  SetupStepState profile_ = SetupStepState::loading;
  SetupStepState delivery_ = SetupStepState::loading;
  SetupStepState bankCard_ = SetupStepState::loading;
  quint64 profileGeneration_ = 0;
  QWidget* card_ = nullptr;
};

}  // namespace brivel
