// What a completion recorded: a collapsible block on reserve sheets that, once opened, reads the
// completed reserve's rows and shows them with the stored invoice, and the summary of the final
// amount, what was received at the venue and the customer's debt.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "app/core/reserves/domain/reserve_completion_records.h"
#include "app/core/reserves/presentation/completion/provider_reserve_completion.h"

class QVBoxLayout;

namespace brivel {

class AppButton;
class ReserveCompletionRepository;
class ReserveInvoiceDraft;

class ReserveCompletionDetails : public QWidget {
  Q_OBJECT
 public:
  ReserveCompletionDetails(ReserveKind kind, qint64 reserveId, ReserveCompletionEnvironment environment = {}, QWidget* parent = nullptr);
  ~ReserveCompletionDetails() override;

  // Another reserve: a new draft, the rows read again (at once while expanded).
  void setReserve(ReserveKind kind, qint64 reserveId);
  void setExpanded(bool expanded);
  bool isExpanded() const { return expanded_; }
  // How many times the rows were asked for.
  int rowRequests() const { return rowRequests_; }
  bool rowsLoaded() const { return snapshot_.has_value(); }
  ReserveInvoiceDraft* draft() const { return draft_.get(); }

 private:
  void resetDraft();
  QCoro::Task<void> loadRows(int generation);
  void refresh();
  // Puts a fresh rows view where the old one was; the invoice panel stays.
  void replaceRows();
  QWidget* rowsView(QWidget* parent);

  ReserveKind kind_;
  qint64 reserveId_;
  ReserveCompletionEnvironment environment_;
  std::shared_ptr<ReserveCompletionRepository> api_;  // shared with the requests it starts
  std::unique_ptr<ReserveInvoiceDraft> draft_;
  bool expanded_ = false;
  bool requested_ = false;
  int generation_ = 0;
  int rowRequests_ = 0;
  std::optional<ReserveCompletionSnapshot> snapshot_;
  // The reserve's packages as loaded, for the names its invoice rows show.
  std::shared_ptr<QList<ReserveCompletionPackage>> reserved_ = std::make_shared<QList<ReserveCompletionPackage>>();
  std::optional<QString> error_;
  AppButton* toggle_ = nullptr;
  QVBoxLayout* bodyLayout_ = nullptr;
  QPointer<QWidget> body_;  // the rows and the one invoice panel of this reserve
};

struct ReserveCompletionSummaryArgs {
  double finalAmount = 0;
  double receivedAtVenue = 0;
  double debtAmount = 0;
  bool debtOpen = false;
  QString detail;
};

class ReserveCompletionSummary : public QWidget {
  Q_OBJECT
 public:
  explicit ReserveCompletionSummary(ReserveCompletionSummaryArgs args, QWidget* parent = nullptr);
};

}  // namespace brivel
