// The invoice section of the completion form and, read-only, of the completed reserve's details:
// the chosen or stored file with its preview, picking, viewing, replacing, dropping or deleting
// it, the unit of the printed amounts, the automatic reading with its retry countdown, the manual
// entry, and the review of the read rows. All state lives in the draft; the panel keeps only an
// error text, two activity flags and the countdown.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/reserves/presentation/completion/reserve_invoice_review.h"

class QVBoxLayout;

namespace brivel {

class Clock;
class CompletionSection;
class FileChooser;
class Timer;
class TimerSource;

struct ReserveInvoicePanelArgs {
  ReserveInvoiceDraft* draft = nullptr;  // owned by the creator; must outlive the panel or be deleted first
  bool readOnly = false;
  std::function<void(bool)> onBusyChanged;  // told after every change whether the draft analyses or saves
  InvoiceApply onApply;
  ReserveCatalog catalog;
  // The reserve's own packages, whose names its invoice rows show; may fill in later.
  ReserveCatalog reserved;
  const Clock* clock = nullptr;         // the system clock when null
  TimerSource* timers = nullptr;        // the system timers when null
  FileChooser* chooser = nullptr;       // FileChooser::instance() when null
};

class ReserveInvoicePanel : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kTooLarge = QStringLiteral("حداکثر حجم فایل ۸ مگابایت است.");
  static inline const QString kRunFallback = QStringLiteral("انجام نشد؛ پیش\u200cنویس حفظ شده و ورود دستی در دسترس است.");

  explicit ReserveInvoicePanel(ReserveInvoicePanelArgs args, QWidget* parent = nullptr);
  ~ReserveInvoicePanel() override;

  // The parent form is busy (submitting or picking packages): every control is disabled.
  void setBusy(bool busy);
  void setRemovedPackageIds(QSet<qint64> ids);

  bool isLoading() const { return loading_; }
  bool isPicking() const { return picking_; }
  bool isBlocked() const;
  const std::optional<QString>& error() const { return error_; }
  // Whole seconds until analysis may be asked again; 0 or less when it may.
  int countdown() const;
  bool countdownRunning() const;

 private:
  QCoro::Task<void> load();
  QCoro::Task<void> run(std::function<QCoro::Task<void>()> action);
  QCoro::Task<void> pick();
  QCoro::Task<void> removeStored();
  void onDraftChanged();
  void refresh();
  void startCountdown();
  QWidget* fileArea(QWidget* parent);
  QWidget* editingControls(QWidget* parent);
  const QImage& preview();

  ReserveInvoicePanelArgs args_;
  QPointer<ReserveInvoiceDraft> draft_;
  bool busy_ = false;
  QSet<qint64> removedPackageIds_;
  std::optional<QString> error_;
  bool loading_ = true;
  bool picking_ = false;
  // An analysis just brought a review: it is scrolled into view once drawn.
  bool revealReview_ = false;
  QPointer<Timer> timer_;
  CompletionSection* section_;
  QPointer<QWidget> content_;
  QSet<QString> openDetails_;
  QByteArray previewBytes_;
  QImage preview_;
};

}  // namespace brivel
