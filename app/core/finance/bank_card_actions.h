// The bank cards of a finance page: the signed-in user's cards and the platform's banks, loaded
// when the page starts, and the four card actions the dashboard's card section and sheet call,
// each reporting in a toast through the page's overlay host. One object per page, its child:
//
//   cards_ = new BankCardActions(this);
//   cards_->follow(this, &dashboard_, &data_);   // loads, and keeps the shown dashboard's cards
//   ... on each render:
//   FinanceCallbacks callbacks;
//   callbacks.onRefresh = reload;
//   dashboard_ = cards_->dashboard(FinanceLabels::school, *data_, callbacks, content);
#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "app/core/finance/bank_card_service.h"
#include "app/core/finance/finance_data.h"
#include "app/core/finance/widgets/finance_card_sheet.h"

namespace brivel {

class FinanceDashboard;
struct FinanceCallbacks;

inline const QString kBankCardAddedText = QStringLiteral("کارت بانکی برای بررسی ثبت شد.");
inline const QString kBankCardUpdatedText = QStringLiteral("کارت بانکی بهروز شد و دوباره بررسی می\u200cشود.");
inline const QString kBankCardDeletedText = QStringLiteral("کارت بانکی حذف شد.");

// The sentence a finance page shows for a failure: the message of an ApiFailure or an
// ApiException as it is, errorText for anything else.
QString financeFailureText(std::exception_ptr error);

// One card action of a finance page: on success the success toast, then `reload`, and true;
// on failure the failure's sentence in an error toast, `reload` (the list shows what the server
// holds) and false. When `page` closed while the action ran the card is saved all the same: true,
// with no toast and nothing run after, so nobody is invited to save it a second time.
QCoro::Task<bool> runBankCardAction(QPointer<QWidget> page, QCoro::Task<void> action, QString successText,
                                    std::function<QCoro::Task<void>()> reload);

// A fresh copy of one card from `service`; on failure the failure's sentence in an error toast
// (while `page` is there) and nothing, so no edit sheet opens.
QCoro::Task<std::optional<FinanceBankCard>> loadBankCardOrToast(QPointer<QWidget> page, BankCardService& service, int id);

class BankCardActions : public QObject {
  Q_OBJECT
 public:
  // `page` is the parent and the toasts' context. Without `service`, one over DioClient::instance().
  explicit BankCardActions(QWidget* page, std::unique_ptr<BankCardService> service = nullptr);
  ~BankCardActions() override;

  BankCardService& bankCardService() { return *service_; }
  const QList<FinanceBankCard>& bankCards() const { return bankCards_; }
  const QList<FinanceBankOption>& bankOptions() const { return bankOptions_; }

  // Starts loadBankCards() without waiting for it; the page's own load runs alongside.
  void start();
  // Cards, then banks; a part that fails keeps its list. Only the newest of overlapping loads
  // applies, so an older answer never hides a card just added or brings back a deleted one.
  // Never fails and shows nothing.
  QCoro::Task<void> loadBankCards();

  // A fresh copy of one card; on failure an error toast and nothing (no edit sheet opens).
  QCoro::Task<std::optional<FinanceBankCard>> loadBankCard(int id);
  QCoro::Task<bool> addBankCard(FinanceCardFields fields);
  QCoro::Task<bool> updateBankCard(int id, FinanceCardFields fields);
  QCoro::Task<bool> deleteBankCard(int id);

  // `data` with this object's two lists, and without chart series or breakdown.
  FinanceData withBankCards(FinanceData data) const;
  // Sets the dashboard's four card callbacks to this object's actions (cardsBusy stays false).
  void wire(FinanceCallbacks& callbacks);

  // What every finance page with cards does: start() now, and after each change of the cards
  // the page's dashboard (`*dashboard`, while there) shows the page's figures (`*data`, once
  // loaded) with them. Both point into `page`, which ends the following when it goes.
  void follow(QObject* page, const QPointer<FinanceDashboard>* dashboard, const std::optional<FinanceData>* data);
  // A dashboard of `data` with the cards: the page's `callbacks` (its refresh, a settlement
  // callback where it has one) with the four card actions wired in.
  FinanceDashboard* dashboard(const FinanceLabels& labels, const FinanceData& data, FinanceCallbacks callbacks, QWidget* parent);

 Q_SIGNALS:
  // Both lists were replaced (one change for the two).
  void cardsChanged();

 private:
  QCoro::Task<bool> cardAction(QCoro::Task<void> action, QString successText);

  QPointer<QWidget> page_;
  std::unique_ptr<BankCardService> service_;
  QList<FinanceBankCard> bankCards_;
  QList<FinanceBankOption> bankOptions_;
  quint64 loadGeneration_ = 0;
};

}  // namespace brivel
