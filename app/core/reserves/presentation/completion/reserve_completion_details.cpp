/*
 * Shows, read-only, what was recorded when a reserve was completed: a folding block with the
 * package rows, the amounts and the invoice panel, and a separate plain summary of the amounts and
 * the debt. The block fetches its rows on the first expansion for a reserve, then draws them from
 * the stored snapshot together with the invoice draft's financials. Both the end of a load and the
 * draft's change signal lead to replaceRows, which swaps the rows and leaves the panel beside them
 * alone. Switching to another reserve renews the draft and makes answers still under way stale.
 * The panel borrows the draft, so the body must be deleted before the draft is.
 */
#include "app/core/reserves/presentation/completion/reserve_completion_details.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QJsonValue>
#include <QProgressBar>
#include <QVBoxLayout>

#include <exception>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/reserves/data/reserve_completion_repository.h"
#include "app/core/reserves/data/reserve_invoice_draft.h"
#include "app/core/reserves/presentation/completion/reserve_invoice_panel.h"
#include "app/core/reserves/presentation/completion/reserve_invoice_review.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_detail_row.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_money_tile.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {
namespace {

QString detailsToman(double amount) { return formatAmount(amount) + QStringLiteral(" تومان"); }

}  // namespace

ReserveCompletionDetails::ReserveCompletionDetails(ReserveKind kind, qint64 reserveId, ReserveCompletionEnvironment environment,
                                                   QWidget* parent)
    : QWidget(parent), kind_(kind), reserveId_(reserveId), environment_(std::move(environment)) {
  setObjectName(QStringLiteral("reserveCompletionDetails"));
  // One repository serves the row requests here and each draft that resetDraft creates. The
  // environment's client is preferred, with the shared DioClient as the fallback.
  api_ = std::make_shared<ReserveCompletionRepository>(environment_.client ? *environment_.client : DioClient::instance().httpClient(),
                                                       environment_.clock);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::md);
  toggle_ = new AppButton(QStringLiteral("پکیج\u200cها و فاکتور ثبت\u200cشده"), AppButtonVariant::tertiary, AppButtonSize::medium, content);
  toggle_->setObjectName(QStringLiteral("completionDetailsToggle"));
  toggle_->setExpand(true);
  connect(toggle_, &AppButton::pressed, this, [this] { setExpanded(!expanded_); });
  column->addWidget(toggle_);
  bodyLayout_ = new QVBoxLayout;
  column->addLayout(bodyLayout_);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  AppCardArgs card;
  card.shadow = false;
  outer->addWidget(new AppCard(content, card, this));
  // The draft has to exist before refresh, which may build a panel around it. The rows are not
  // requested here; that is left to setExpanded and setReserve.
  resetDraft();
  refresh();
}

// Left to Qt, the body would be deleted in the QWidget base destructor, after the members of this
// class, draft_ among them, are already gone. Hence the deletion by hand.
ReserveCompletionDetails::~ReserveCompletionDetails() {
  // The panel inside goes first: it still listens to the draft.
  delete body_;
  if (draft_) draft_->dispose();
}

// Relies on kind_ and reserveId_ being set already, since the new draft is built from them. The
// body goes first because its panel holds a plain pointer to the old draft.
void ReserveCompletionDetails::resetDraft() {
  delete body_;
  if (draft_) {
    // Cut before dispose, so that a change signalled during it cannot reach replaceRows.
    disconnect(draft_.get(), nullptr, this, nullptr);
    draft_->dispose();
  }
  // Asked anew for each draft, so a scope that changed in the meantime applies from the next
  // reserve on.
  const ReserveDraftScope scope = environment_.scope ? environment_.scope() : ReserveDraftScope::process();
  draft_ = std::make_unique<ReserveInvoiceDraft>(api_, kind_, reserveId_, scope, environment_.clock);
  connect(draft_.get(), &ReserveInvoiceDraft::changed, this, &ReserveCompletionDetails::replaceRows);
}

void ReserveCompletionDetails::replaceRows() {
  if (!body_) return;
  // findChildren returns a finished list, so the fresh view added below under the same name is not
  // visited in this pass.
  for (QWidget* rows : body_->findChildren<QWidget*>(QStringLiteral("completionDetailsRows"), Qt::FindDirectChildrenOnly)) {
    if (rows->isHidden()) continue;  // already replaced, waiting to be deleted
    QWidget* fresh = rowsView(body_);
    // The new view takes the old one's place in the layout, which keeps the rows above the invoice
    // panel.
    delete body_->layout()->replaceWidget(rows, fresh);  // the old item is ours to delete
    rows->hide();
    rows->deleteLater();
  }
}

// Repeating the current reserve changes nothing and keeps the loaded rows and the panel. Otherwise
// the old state is cleared before a new load starts.
void ReserveCompletionDetails::setReserve(ReserveKind kind, qint64 reserveId) {
  if (kind == kind_ && reserveId == reserveId_) return;
  kind_ = kind;
  reserveId_ = reserveId;
  // Outdates a load still running: one started with generation 4 finds 5 here when it returns and
  // drops its answer.
  ++generation_;
  snapshot_.reset();
  // Emptied in place, not replaced, because the invoice panel is given this same list.
  reserved_->clear();
  error_.reset();
  requested_ = false;
  resetDraft();
  if (expanded_) {
    requested_ = true;
    loadRows(generation_);
  }
  refresh();
}

// Opening, closing and opening again makes one request, as requested_ stays set after the first,
// even when that load failed. setReserve clears it.
void ReserveCompletionDetails::setExpanded(bool expanded) {
  if (expanded == expanded_) return;
  expanded_ = expanded;
  if (expanded_ && !requested_) {
    requested_ = true;
    loadRows(generation_);
  }
  refresh();
}

// Callers drop the returned task; the coroutine starts at once and runs on without them. A failure
// is therefore caught and kept as text for rowsView instead of leaving through the task.
QCoro::Task<void> ReserveCompletionDetails::loadRows(int generation) {
  QPointer<ReserveCompletionDetails> self(this);
  ++rowRequests_;
  std::optional<ReserveCompletionSnapshot> snapshot;
  std::exception_ptr failure;
  try {
    snapshot = co_await api_->loadItems(kind_, reserveId_);
  } catch (...) {
    failure = std::current_exception();
  }
  // The widget may have been destroyed during the await, so self is tested before any member is
  // read. Being placed after the catch, the check discards stale failures as well as stale
  // answers.
  if (!self || generation != generation_) co_return;
  snapshot_ = snapshot;
  if (snapshot) *reserved_ = snapshot->items();
  if (failure) error_ = errorText(failure);
  replaceRows();
}

// Draws one of three states: the error if there is one, a busy bar while no snapshot has arrived,
// otherwise the recorded rows. It changes no state, so replaceRows can call it as often as needed.
QWidget* ReserveCompletionDetails::rowsView(QWidget* parent) {
  auto* view = new QWidget(parent);
  view->setObjectName(QStringLiteral("completionDetailsRows"));
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::xs);
  if (error_) {
    column->addWidget(new AppHint(*error_, AppHintTone::warning, view));
    return view;
  }
  if (!snapshot_) {
    auto* bar = new QProgressBar(view);
    // An equal minimum and maximum of 0 makes Qt show a busy indicator without a percentage.
    bar->setRange(0, 0);
    bar->setFixedHeight(3);
    bar->setTextVisible(false);
    column->addWidget(bar);
    return view;
  }
  const bool staySchool = isStaySchool(kind_);
  column->addWidget(new AppText(staySchool ? QStringLiteral("خدمات اضافهٔ رزرو") : QStringLiteral("پکیج\u200cهای رزرو"),
                                AppTextStyles::size14.c(AppColors::textPrimary), 1, view));
  std::vector<std::pair<qint64, QList<ReserveInvoiceSuggestion>>> invoiceRows;
  // Stays empty until the draft has financials; the packages are then listed without invoice
  // lines.
  if (draft_ && draft_->hasFinancials() && draft_->financials()) invoiceRows = draft_->financials()->rowsByPackage();
  for (const ReserveCompletionPackage& row : snapshot_->items()) {
    column->addWidget(new AppDetailRow({.label = row.name, .value = detailsToman(double(row.price))}, view));
    for (const auto& [id, rows] : invoiceRows) {
      // Invoice lines go directly under the package with the same id. Lines whose id matches no
      // recorded package are not shown in this list.
      if (id != row.id) continue;
      for (const ReserveInvoiceSuggestion& invoiceRow : rows) {
        const InvoiceRowAmount amount = invoiceRowAmount(invoiceRow);
        column->addWidget(new AppDetailRow({.label = invoiceRowLinkLabel(invoiceRow, amount), .value = invoiceAmountText(amount.amount)}, view));
      }
    }
  }
  if (snapshot_->items().isEmpty()) {
    auto* none = new AppText(QStringLiteral("خدمت اضافه\u200cای ثبت نشده است."), AppTextStyles::size13.c(AppColors::textSecondary), 1, view);
    none->setObjectName(QStringLiteral("completionDetailsNone"));
    column->addWidget(none);
  }
  const QJsonObject& data = snapshot_->data();
  const QJsonValue finalAmount = data.value(QStringLiteral("finalAmount"));
  // A missing or null amount gives no row, rather than a misleading zero.
  if (finalAmount.isDouble())
    column->addWidget(new AppDetailRow({.label = QStringLiteral("مبلغ نهایی ثبت\u200cشده"), .value = detailsToman(finalAmount.toDouble()), .emphasized = true}, view));
  // Here a missing part does count as zero: with a finalAmount of 500000 and no debtAmount, the
  // debt row shows 0.
  if (staySchool && !finalAmount.isNull() && !finalAmount.isUndefined()) {
    column->addWidget(new AppDetailRow(
        {.label = QStringLiteral("دریافتی در محل"), .value = detailsToman(data.value(QStringLiteral("receivedAtVenue")).toDouble(0))}, view));
    column->addWidget(new AppDetailRow({.label = QStringLiteral("بدهی مشتری"), .value = detailsToman(data.value(QStringLiteral("debtAmount")).toDouble(0))}, view));
  }
  return view;
}

void ReserveCompletionDetails::refresh() {
  toggle_->setTrailing(expanded_ ? AppIcon::chevronDown : endChevron(Qt::RightToLeft));
  if (!expanded_) {
    if (body_) body_->hide();
    return;
  }
  // One invoice panel per reserve while the block lives: it reads the metadata once.
  if (body_) {
    body_->show();
    return;
  }
  // The toggle's parent is the content widget whose layout holds bodyLayout_, so the body is
  // created under its final parent.
  auto* body = new QWidget(toggle_->parentWidget());
  body_ = body;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::md);
  column->addWidget(rowsView(body));
  ReserveInvoicePanelArgs panel{.draft = draft_.get(), .readOnly = true, .reserved = reserved_, .clock = environment_.clock, .timers = environment_.timers,
                                .chooser = environment_.chooser};
  auto* invoice = new ReserveInvoicePanel(panel, body);
  invoice->setObjectName(QStringLiteral("invoice-") + reserveKindName(kind_) + QLatin1Char('-') + QString::number(reserveId_));
  column->addWidget(invoice);
  bodyLayout_->addWidget(body);
}

// Works from its arguments alone and loads nothing. A debt of 200000 gives a warning while
// debtOpen is set and a success hint once it is not; a debt of 0 gives no hint.
ReserveCompletionSummary::ReserveCompletionSummary(ReserveCompletionSummaryArgs args, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("reserveCompletionSummary"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::sm);
  auto* tiles = new QHBoxLayout;
  tiles->setSpacing(AppSpacing::sm);
  tiles->addWidget(new AppMoneyTile(QStringLiteral("مبلغ نهایی ثبت\u200cشده"), formatAmount(args.finalAmount), AppColors::brand, QStringLiteral("تومان"), true, this));
  tiles->addWidget(new AppMoneyTile(QStringLiteral("دریافتی در محل"), formatAmount(args.receivedAtVenue), AppColors::success, QStringLiteral("تومان"), true, this));
  column->addLayout(tiles);
  if (args.debtAmount > 0) {
    auto* hint = args.debtOpen
                     ? new AppHint(QStringLiteral("بدهی مشتری ") + formatAmount(args.debtAmount) +
                                       QStringLiteral(" تومان هنوز باز است؛ بریول از کیف پول او کسر می\u200cکند و اگر مشتری مستقیم به شما پرداخت کرد می\u200cتوانید بدهی را بسته کنید."),
                                   AppHintTone::warning, this)
                     : new AppHint(QStringLiteral("بدهی مشتری (") + formatAmount(args.debtAmount) + QStringLiteral(" تومان) پرداخت شد."),
                                   AppHintTone::success, this);
    hint->setObjectName(QStringLiteral("completionSummaryDebt"));
    column->addWidget(hint);
  }
  // A detail made of blanks alone counts as empty and adds no line.
  if (const QString note = args.detail.trimmed(); !note.isEmpty())
    column->addWidget(new AppText(note, AppTextStyles::size11.c(AppColors::textMuted), 0, this));
}

}  // namespace brivel
