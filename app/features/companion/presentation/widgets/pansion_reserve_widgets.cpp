/*
 * Carries a boarding reservation from the owner's decision to its full details, with the helpers
 * the boarding sheets share. PansionReserveActions sends approvals, rejections and cancels, and
 * tracks running ids in sets, so the approval bar only mirrors that state through busyChanged and
 * can be rebuilt midway. Each write goes through send, which reports the result by toast and then
 * has the owner reload in settle before the id is released. The details view starts as a spinner;
 * build loads the row, merges it with the list's data, maps it to display data and hands it to
 * show. Code after an await checks a QPointer before touching the object again.
 */
#include "app/features/companion/presentation/widgets/pansion_reserve_widgets.h"

#include <QHBoxLayout>
#include <QJsonValue>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/network/dio_client.h"
#include "app/core/platform/clock.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/reserves/domain/reserve_display_text.h"
#include "app/core/reserves/domain/reserve_kind.h"
#include "app/core/reserves/presentation/completion/reserve_completion_details.h"
#include "app/core/reserves/presentation/display/reserve_detail_body.h"
#include "app/core/reserves/presentation/display/reserve_reschedule_button.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/state_error.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_dialog_frame.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_text_dialog.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/data/companion_pansion_repository.h"
#include "app/features/companion/data/companion_reservation_picture_lookup.h"
#include "app/features/companion/data/companion_reservations_repository.h"

namespace brivel {
namespace {

// Gives an empty string for a missing value, for JSON null and for the literal text "null", so
// that word does not reach the screen.
QString pansionDetailText(const QJsonValue& value) {
  if (value.isNull() || value.isUndefined()) return {};
  const QString text = pansion_json::textForm(value).trimmed();
  return text == QLatin1String("null") ? QString() : text;
}

// Accepts a JSON number or a number written as text, so 12.5 and " 12.5 " both give 12.5. Text
// that does not parse counts as 0, which callers cannot tell from a real zero.
double pansionDetailNumber(const QJsonValue& value) {
  if (value.isDouble()) return value.toDouble();
  bool ok = false;
  const double parsed = pansion_json::textForm(value).trimmed().toDouble(&ok);
  return ok ? parsed : 0;
}

std::optional<QString> pansionPictureOf(const QJsonValue& value) {
  // An empty path ends as none rather than as a file URL with no file behind it.
  const QString path = pansion_json::text(pansion_json::asMap(value), {"url", "path", "filePath"});
  if (path.isEmpty()) return std::nullopt;
  return DioClient::fileUrl(path);
}

QString pansionJalaliRange(const QString& from, const QString& to) {
  return joinFilled({formatJalali(from), formatJalali(to)}, QStringLiteral(" تا "));
}

}  // namespace

// Shows the user the message of a StateError and replaces every other exception with the fallback.
// The pointer must not be null, since rethrowing a null exception_ptr is undefined; send calls
// this only after a failure.
QString pansionFailureText(std::exception_ptr error, const QString& fallback) {
  try {
    std::rethrow_exception(error);
  } catch (const StateError& e) {
    return e.message();
  } catch (...) {
  }
  return fallback;
}

QScrollArea* makePansionSheetScroll(QWidget* parent, const QString& name) {
  auto* scroll = new QScrollArea(parent);
  scroll->setObjectName(name);
  // The body follows the width of the viewport, which is why the horizontal bar can stay off.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  return scroll;
}

void setPansionSheetBody(QScrollArea* scroll, QWidget* body) {
  body->setAutoFillBackground(false);
  // The old body may hold the button whose press led here: it goes on the next turn.
  if (QWidget* old = scroll->takeWidget()) {
    old->hide();
    old->deleteLater();
  }
  scroll->setWidget(body);
}

void addPansionSheetNotice(QVBoxLayout* list, AppIcon icon, AdaptiveColor color, const QString& text, const QString& textName,
                           std::function<void()> retry) {
  list->addWidget(new AppIconBox(icon, 40, color), 0, Qt::AlignHCenter);
  auto* line = new AppText(text, AppTextStyles::size13.c(AppColors::textSecondary), 0);
  line->setObjectName(textName);
  list->addWidget(line, 0, Qt::AlignHCenter);
  // An empty callback means there is nothing to retry, so the notice ends with its text.
  if (!retry) return;
  auto* button = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::primary, AppButtonSize::small);
  button->setObjectName(textName + QStringLiteral("Retry"));
  // The button is also the context of the connection, so the callback goes away with it.
  QObject::connect(button, &AppButton::pressed, button, std::move(retry));
  list->addWidget(button, 0, Qt::AlignHCenter);
}

// The side margin of a sheet, chosen by the width of its window and not of the sheet itself: 1024
// gets the wide margin, 1023 the narrow one. A null sheet gets the narrow one too.
int pansionSheetSide(const QWidget* sheet) {
  constexpr int kWideWindow = 1024;
  return sheet && sheet->window() && sheet->window()->width() >= kWideWindow ? AppSpacing::xl : AppSpacing::sm;
}

void addPansionSheetSpinner(QVBoxLayout* list) { list->addWidget(new AppSpinner(28, 3, AppColors::brand), 0, Qt::AlignHCenter); }

// Each call makes a new repository over the shared HTTP client.
std::shared_ptr<CompanionPansionRepository> makePansionRepository() {
  return std::make_shared<CompanionPansionRepository>(DioClient::instance().httpClient());
}

// The texts are given by position: title, message, field label, error for a missing reason, submit
// label. Both dialogs promise a refund of the whole amount paid, so the wording has to follow what
// the server does.
const PansionReasonDialog PansionReasonDialog::reject{
    QStringLiteral("رد رزرو"), QStringLiteral("با رد رزرو، کل مبلغ پرداخت\u200cشده به کیف پول کاربر برمیگردد."), QStringLiteral("دلیل رد"),
    QStringLiteral("دلیل رد رزرو را وارد کنید."), QStringLiteral("رد رزرو")};
const PansionReasonDialog PansionReasonDialog::cancel{
    QStringLiteral("لغو رزرو"), QStringLiteral("با لغو رزرو، کل مبلغ پرداخت\u200cشده به کیف پول مشتری برمیگردد و این کار برگشت ندارد."),
    QStringLiteral("دلیل لغو"), QStringLiteral("دلیل لغو رزرو را وارد کنید."), QStringLiteral("لغو رزرو")};

// Asks for a reason in a dialog marked destructive, prefilled with initial. The request itself
// runs in submit while the dialog is open, and the bool it returns tells the dialog whether the
// write succeeded.
QCoro::Task<std::optional<QString>> askPansionReason(QWidget* context, PansionReasonDialog dialog, QString initial,
                                                      std::function<QCoro::Task<bool>(QString reason)> submit) {
  TextDialogArgs args;
  args.title = dialog.title;
  args.message = dialog.message;
  args.fieldLabel = dialog.fieldLabel;
  args.requiredError = dialog.requiredError;
  args.confirmLabel = dialog.submitLabel;
  args.destructive = true;
  args.initial = initial;
  args.name = QStringLiteral("pansionReason");
  // The task gets a name before it is awaited, as the request in approve does, so that no
  // temporary holding the callbacks sits inside the co_await expression.
  QCoro::Task<std::optional<QString>> asked = askAppText(context, std::move(args), std::move(submit));
  co_return co_await std::move(asked);
}

// Only success, pending and danger have a fixed colour; neutral and progress take the one the
// caller passes. Leaving out a default label lets the compiler warn when a new kind is added.
AdaptiveColor pansionStatusColor(CompanionStatusKind kind, AdaptiveColor other) {
  switch (kind) {
    case CompanionStatusKind::success: return AppColors::success;
    case CompanionStatusKind::pending: return AppColors::warning;
    case CompanionStatusKind::danger: return AppColors::danger;
    case CompanionStatusKind::neutral:
    case CompanionStatusKind::progress: break;
  }
  return other;
}

// Reads the deadline as Tehran wall clock time. An empty or unreadable one gives no line at all. A
// deadline equal to now still counts as open; one that has passed changes the wording but does not
// stop the owner from answering.
std::optional<QString> pansionDeadlineLine(const QString& deadline, const QDateTime& now) {
  const QDateTime at = parseTehranWallClock(deadline);
  if (!at.isValid()) return std::nullopt;
  const QString shown = formatJalaliDateTime(at);
  if (at < now)
    return QStringLiteral("مهلت پاسخ (") + shown +
           QStringLiteral(") گذشته است؛ تا وقتی رزرو منقضی نشده، هنوز می\u200cتوانید پاسخ دهید.");
  return QStringLiteral("مهلت پاسخ: ") + shown;
}

// --- Decisions and cancels --------------------------------------------------------------------

PansionReserveActions::PansionReserveActions(QWidget* owner, std::shared_ptr<CompanionPansionRepository> repository, Changed onChanged)
    : QObject(owner), owner_(owner), repository_(std::move(repository)), onChanged_(std::move(onChanged)) {}

// Sends at once, without a dialog. A second press while the id is in deciding_ does nothing. The
// task ends only after the owner has reloaded, because it passes true for awaitReload.
QCoro::Task<void> PansionReserveActions::approve(PansionReserveItem item) {
  if (deciding_.contains(item.id)) co_return;
  // The request holds its own reference to the repository, so the call can finish even if this
  // object is destroyed meanwhile.
  std::shared_ptr<CompanionPansionRepository> repository = repository_;
  const qint64 id = item.id;
  // Named before the await: g++ 12 destroys a capturing lambda temporary of a co_await twice.
  std::function<QCoro::Task<void>()> request = [repository, id] { return repository->approvePansionReserve(id); };
  co_await send(id, &PansionReserveActions::deciding_, std::move(request), QStringLiteral("رزرو تأیید شد."), QStringLiteral("ثبت تصمیم انجام نشد."), true);
}

// Shares deciding_ with approve, so one decision at a time runs for a reservation. asking_ also
// blocks a second reason dialog for the same id.
QCoro::Task<void> PansionReserveActions::reject(PansionReserveItem item) {
  if (deciding_.contains(item.id) || asking_.contains(item.id)) co_return;
  Request request = [](std::shared_ptr<CompanionPansionRepository> repository, qint64 id, QString reason) {
    return repository->rejectPansionReserve(id, reason);
  };
  co_await askAndSend(std::move(item), PansionReasonDialog::reject, &PansionReserveActions::deciding_, std::move(request),
                      QStringLiteral("رزرو رد شد و مبلغ به کیف پول کاربر برگشت."), QStringLiteral("ثبت تصمیم انجام نشد."));
}

// Works like reject but tracks the id in cancelling_ and returns whether the reservation was
// cancelled. It is false when the user closes the dialog without a successful write, or when a
// cancel or a reason dialog is already under way.
QCoro::Task<bool> PansionReserveActions::cancel(PansionReserveItem item) {
  if (cancelling_.contains(item.id) || asking_.contains(item.id)) co_return false;
  Request request = [](std::shared_ptr<CompanionPansionRepository> repository, qint64 id, QString reason) {
    return repository->cancelPansionReserve(id, reason);
  };
  const bool done = co_await askAndSend(std::move(item), PansionReasonDialog::cancel, &PansionReserveActions::cancelling_, std::move(request),
                                        QStringLiteral("رزرو لغو شد و مبلغ به کیف پول مشتری برگشت."),
                                        QStringLiteral("لغو رزرو انجام نشد. دوباره امتحان کنید یا با پشتیبانی تماس بگیرید."));
  co_return done;
}

// Opens the reason dialog and sends from inside it. The running argument is a pointer to the
// member set to use, deciding_ or cancelling_, which lets both flows share this code. The id stays
// in asking_ until the dialog is closed, and busyChanged is emitted on both changes.
QCoro::Task<bool> PansionReserveActions::askAndSend(PansionReserveItem item, PansionReasonDialog dialog, QSet<qint64> PansionReserveActions::*running,
                                                    Request request, QString successText, QString fallback) {
  QPointer<PansionReserveActions> self(this);
  const qint64 id = item.id;
  std::shared_ptr<CompanionPansionRepository> repository = repository_;
  asking_.insert(id);
  Q_EMIT busyChanged(id);
  // Shared with the submit callback, which may be copied and may run several times: the first try
  // can fail and leave false, the second succeed and set true. The final value is what the caller
  // gets.
  auto sent = std::make_shared<bool>(false);
  // The write runs from the dialog; a failed one leaves the dialog open with the reason in it,
  // and a reason whose write failed comes back when the dialog is opened again.
  std::function<QCoro::Task<bool>(QString)> submit = [self, id, running, repository, request, successText, fallback,
                                                       sent](QString reason) -> QCoro::Task<bool> {
    // The callback can run after the actions object is gone or while a write for this id is still
    // running. Both count as not sent.
    if (!self || (self->*running).contains(id)) co_return false;
    std::function<QCoro::Task<void>()> sending = [repository, request, id, reason] { return request(repository, id, reason); };
    // Passes false for awaitReload, so the dialog learns the result as soon as the write ends and
    // does not stay open during the reload.
    const bool done = co_await self->send(id, running, std::move(sending), successText, fallback, false);
    // Drafts are kept per reservation id. A reason that failed for id 7 is offered again for 7 and
    // not for 8, and is dropped once a write succeeds.
    if (self && !done) self->drafts_.insert(id, reason);
    if (self && done) self->drafts_.remove(id);
    *sent = done;
    co_return done;
  };
  const QString initial = drafts_.value(id);
  co_await askPansionReason(owner_, dialog, initial, submit);
  // Even when the object has gone during the dialog, the caller still gets the true result of the
  // write.
  if (!self) co_return *sent;
  asking_.remove(id);
  Q_EMIT busyChanged(id);
  co_return *sent;
}

// Runs one write and returns whether it succeeded. The id enters the running set before the
// request starts and leaves it in settle, so every path that uses this set sees it as busy in
// between.
QCoro::Task<bool> PansionReserveActions::send(qint64 id, QSet<qint64> PansionReserveActions::*running, std::function<QCoro::Task<void>()> request,
                                              QString successText, QString fallback, bool awaitReload) {
  QPointer<PansionReserveActions> self(this);
  (this->*running).insert(id);
  Q_EMIT busyChanged(id);
  // The exception is stored and handled below because a catch block may not contain co_await. A
  // null pointer here means success.
  std::exception_ptr failure;
  try {
    co_await request();
  } catch (...) {
    failure = std::current_exception();
  }
  // With the object gone there is no set to clean and no owner to show a toast on, but the outcome
  // is still reported.
  if (!self) co_return !failure;
  if (QWidget* owner = owner_)
    showAppToast(owner, failure ? pansionFailureText(failure, fallback) : successText, failure ? ToastType::error : ToastType::success);
  // The toast and the reload come whatever became of the card that asked: the owner shows what
  // the server now holds, after a failure too.
  if (awaitReload)
    co_await settle(id, running);
  else
    settle(id, running);
  co_return !failure;
}

// Lets the owner reload first and releases the id only afterwards. The other order would enable
// the buttons again over the old status, and a second decision could be sent.
QCoro::Task<void> PansionReserveActions::settle(qint64 id, QSet<qint64> PansionReserveActions::*running) {
  QPointer<PansionReserveActions> self(this);
  // Copied into this coroutine so that the callable outlives its own await even if the object, and
  // onChanged_ with it, is destroyed meanwhile.
  Changed onChanged = onChanged_;
  if (onChanged) co_await onChanged();
  if (!self) co_return;
  (this->*running).remove(id);
  Q_EMIT busyChanged(id);
}

// --- Decision bar ----------------------------------------------------------------------------

PansionOwnerApprovalBar::PansionOwnerApprovalBar(PansionReserveItem item, PansionReserveActions* actions, const Clock* clock, QWidget* parent)
    : QWidget(parent), item_(std::move(item)), actions_(actions) {
  setObjectName(QStringLiteral("pansionApprovalBar"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::sm);
  // Worked out once: the bar does not count down.
  deadline_ = pansionDeadlineLine(item_.ownerApprovalDeadline, (clock ? *clock : Clock::system()).now());
  if (deadline_) {
    auto* line = new AppText(*deadline_, AppTextStyles::size12.c(AppColors::warning), 0, this);
    line->setObjectName(QStringLiteral("pansionApprovalDeadline"));
    column->addWidget(line);
  }
  auto* row = new QHBoxLayout;
  row->setSpacing(AppSpacing::sm);
  approve_ = new AppButton(QStringLiteral("تأیید رزرو"), AppButtonVariant::primary, AppButtonSize::small, this);
  approve_->setObjectName(QStringLiteral("pansionApprove"));
  reject_ = new AppButton(QStringLiteral("رد رزرو"), AppButtonVariant::destructiveSecondary, AppButtonSize::small, this);
  reject_->setObjectName(QStringLiteral("pansionReject"));
  row->addWidget(approve_, 1);
  row->addWidget(reject_, 1);
  column->addLayout(row);
  connect(approve_, &AppButton::pressed, this, [this] { approve(); });
  connect(reject_, &AppButton::pressed, this, [this] { reject(); });
  // Several bars can share one actions object, so each reacts only to its own reservation id.
  if (actions_)
    connect(actions_, &PansionReserveActions::busyChanged, this, [this](qint64 id) {
      if (id == item_.id) showBusy();
    });
  // A bar built while its decision is still running starts out busy instead of offering the
  // buttons again.
  showBusy();
}

// Without an actions object the bar is never busy, and its buttons do nothing when pressed.
bool PansionOwnerApprovalBar::isBusy() const { return actions_ && actions_->isDeciding(item_.id); }

// Both buttons are disabled during any decision, but the loading sign appears on approve alone,
// also when the running decision is a rejection.
void PansionOwnerApprovalBar::showBusy() {
  const bool busy = isBusy();
  approve_->setLoading(busy);
  approve_->setEnabled(!busy);
  reject_->setEnabled(!busy);
}

QCoro::Task<void> PansionOwnerApprovalBar::approve() {
  // The page's or sheet's actions run the decision: the bar may be rebuilt before it ends.
  if (QPointer<PansionReserveActions> actions = actions_) co_await actions->approve(item_);
}

QCoro::Task<void> PansionOwnerApprovalBar::reject() {
  if (QPointer<PansionReserveActions> actions = actions_) co_await actions->reject(item_);
}

// --- Details ---------------------------------------------------------------------------------

QJsonObject pansionMergedRow(const PansionReserveItem& item, const QJsonObject& detail) {
  QJsonObject merged = item.raw;
  for (auto it = detail.begin(); it != detail.end(); ++it) merged.insert(it.key(), it.value());
  return merged;
}

// A pet built from the list row alone, used when the detail has no pet object or it cannot be
// read.
CompanionReservationPet pansionFallbackPet(const PansionReserveItem& item) {
  CompanionReservationPet pet;
  pet.id = item.petId;
  pet.name = item.petName;
  pet.breedName = item.petBreed;
  return pet;
}

// Maps the reservation to what the shared detail body shows. Fields the list already parsed come
// from item; the rest is read from the merged row. It makes no requests, so the pet must be
// resolved beforehand.
ReserveDetailData pansionReserveDetailData(const PansionReserveItem& item, const QJsonObject& merged, const CompanionReservationPet& pet) {
  using pansion_json::asMap;
  QJsonObject booker = asMap(merged.value(QLatin1StringView("booker")));
  // The person who booked may be under either key; "user" is read only when "booker" has nothing
  // in it.
  if (booker.isEmpty()) booker = asMap(merged.value(QLatin1StringView("user")));
  const QJsonObject centre = asMap(merged.value(QLatin1StringView("pansion")));

  ReserveDetailData data;
  data.code = item.reserveCode.isEmpty() ? QString::number(item.id) : item.reserveCode;
  data.mode = CompanionReservationMode::center;
  data.statusLabel = item.statusTitle;
  data.statusColor = pansionStatusColor(item.statusKind, AppColors::info);
  data.serviceName = item.pansionName.isEmpty() ? QStringLiteral("پانسیون مرکز") : item.pansionName;
  data.serviceImageUrl = pansionPictureOf(centre.value(QLatin1StringView("picture")));

  const QString dayCare = pansionDetailText(merged.value(QLatin1StringView("schoolCreateDate")));
  // A day care visit has a single date, which takes the place of the from and to range.
  data.dateText = dayCare.isEmpty() ? pansionJalaliRange(item.fromDate, item.toDate) : formatJalali(dayCare);
  // Counts are cut to whole numbers: 2.9 shows 2 nights, while 0.5 becomes 0 and yields an empty
  // part.
  const double nights = std::trunc(pansionDetailNumber(merged.value(QLatin1StringView("dayCount"))));
  const double hours = std::trunc(pansionDetailNumber(merged.value(QLatin1StringView("hourCount"))));
  data.timeText = joinFilled({joinFilled({item.startTime, item.endTime}, QStringLiteral(" تا ")),
                              nights > 0 ? QString::number(qint64(nights)) + QStringLiteral(" شب") : QString(),
                              hours > 0 ? QString::number(qint64(hours)) + QStringLiteral(" ساعت") : QString()},
                             QStringLiteral(" · "));

  const double paid = item.paymentPrice + item.walletPrice;
  const QJsonValue finalValue = merged.value(QLatin1StringView("finalAmount"));
  // The server's final amount wins whenever it is a JSON number, even 0. Otherwise it is price
  // less discount, held at zero: 500 less 120 gives 380, and 500 less 700 gives 0.
  const double finalAmount = finalValue.isDouble() ? finalValue.toDouble() : std::max(0.0, item.price - item.discount);
  data.paidAmount = paid;
  data.finalAmount = finalAmount;
  data.financeStatus = item.statusTitle;
  data.ownerName = item.customerName;
  data.ownerPhone = item.customerMobile;
  data.ownerEmail = pansionDetailText(booker.value(QLatin1StringView("email")));
  data.ownerPictureUrl = pansionPictureOf(booker.value(QLatin1StringView("picture")));
  data.pets = {pet};
  data.medical = false;

  auto money = [](double amount) { return formatMoney(amount); };
  data.invoiceRows = {{QStringLiteral("مبلغ رزرو"), money(item.price)},
                      {QStringLiteral("تخفیف"), money(item.discount)},
                      {QStringLiteral("پرداخت آنلاین"), money(item.paymentPrice)},
                      {QStringLiteral("پرداخت کیف پول"), money(item.walletPrice)},
                      {QStringLiteral("مبلغ نهایی"), money(finalAmount), true},
                      {QStringLiteral("جمع پرداختی"), money(paid)}};
  // The shares are listed only once the commission has been calculated; until then one row says
  // they come after completion.
  if (pansion_json::asBool(merged.value(QLatin1StringView("commissionCalculated")))) {
    data.invoiceRows.append({QStringLiteral("سهم مرکز"), money(pansionDetailNumber(merged.value(QLatin1StringView("finalProviderShare")))), true});
    data.invoiceRows.append({QStringLiteral("سهم نهایی بریول"), money(pansionDetailNumber(merged.value(QLatin1StringView("finalSiteShare"))))});
    data.invoiceRows.append({QStringLiteral("ماندهٔ انتقال از بریول"), money(pansionDetailNumber(merged.value(QLatin1StringView("settlementBalance"))))});
  } else {
    data.invoiceRows.append({QStringLiteral("سهم نهایی خدمت"), QStringLiteral("پس از تکمیل محاسبه می\u200cشود")});
  }
  const QJsonObject trip = asMap(merged.value(QLatin1StringView("petVolanTrip")));
  if (!trip.isEmpty()) {
    data.invoiceRows.append({QStringLiteral("هزینه سفر پتولان"),
                             money(pansionDetailNumber(trip.value(QLatin1StringView("price")))) + QStringLiteral(" · ") +
                                 (pansion_json::asBool(trip.value(QLatin1StringView("isPaid"))) ? QStringLiteral("پرداخت\u200cشده") : QStringLiteral("پرداخت\u200cنشده"))});
  }
  // A missing or unreadable total reads as 0 and adds no row.
  if (const double total = pansionDetailNumber(merged.value(QLatin1StringView("totalPrice"))); total > 0)
    data.invoiceRows.append({QStringLiteral("جمع رزرو و سفر"), money(total), true});

  QString userNote;
  // The first key with a value that is not null ends the search, even if its text is blank. An
  // empty bookerDetail therefore hides a filled description.
  for (const char* key : {"bookerDetail", "userDescription", "description"}) {
    const QJsonValue value = merged.value(QLatin1StringView(key));
    if (value.isNull() || value.isUndefined()) continue;
    userNote = pansionDetailText(value);
    break;
  }
  data.noteRows = {{QStringLiteral("توضیح کاربر"), userNote},
                   {QStringLiteral("علت لغو"), item.cancelDetail.value_or(QString())},
                   {QStringLiteral("دلیل تصمیم مرکز"), item.ownerDecisionReason}};
  if (!trip.isEmpty()) {
    const QString driver = pansionDetailText(trip.value(QLatin1StringView("driverName")));
    data.noteRows.append({QStringLiteral("سفر پتولان"),
                          joinFilled({pansionDetailText(trip.value(QLatin1StringView("tripStatusLabel"))),
                                      driver.isEmpty() ? QString() : QStringLiteral("راننده: ") + driver,
                                      pansionDetailText(trip.value(QLatin1StringView("driverStatusLabel")))},
                                     QStringLiteral(" · "))});
  }
  data.callLabel = QStringLiteral("پیوستن به تماس");
  return data;
}

PansionReserveDetailsView::PansionReserveDetailsView(PansionReserveItem item, std::shared_ptr<CompanionPansionRepository> repository, QWidget* parent)
    : QWidget(parent), item_(std::move(item)), repository_(std::move(repository)) {
  setObjectName(QStringLiteral("pansionReserveDetails"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::lg);
  // Stands in for the body until show clears the column. The constructor requests nothing; the
  // caller starts build.
  auto* spinner = new AppSpinner(28, 3, AppColors::brand, this);
  spinner->setObjectName(QStringLiteral("pansionReserveDetailsLoading"));
  column->addWidget(spinner, 0, Qt::AlignHCenter);
}

// Loads the raw reservation, resolves the pet and calls show. The item and the repository are
// copied into the coroutine first, as the view can be closed during either wait.
QCoro::Task<void> PansionReserveDetailsView::build() {
  QPointer<PansionReserveDetailsView> self(this);
  std::shared_ptr<CompanionPansionRepository> repository = repository_;
  const PansionReserveItem item = item_;
  const QJsonObject detail = co_await repository->loadPansionReserveRaw(item.id);
  if (!self) co_return;
  const QJsonObject merged = pansionMergedRow(item, detail);
  const QJsonObject petObject = pansion_json::asMap(merged.value(QLatin1StringView("userPet")));
  CompanionReservationPet pet = pansionFallbackPet(item);
  if (!petObject.isEmpty()) {
    // readPet takes the lookup by reference, so it is held here until the read ends.
    auto pictures = std::make_shared<CompanionReservationPictureLookup>(DioClient::instance().httpClient());
    try {
      pet = co_await CompanionReservationsRepository::readPet(petObject, *pictures);
    } catch (...) {
      // A pet that cannot be read does not keep the reservation from being shown; its id, name and
      // breed from the list are used.
      pet = pansionFallbackPet(item);
    }
    if (!self) co_return;
  }
  show(pansionReserveDetailData(item, merged, pet));
}

void PansionReserveDetailsView::show(ReserveDetailData data) {
  // The data is kept for later reads before the original is moved into the body below.
  data_ = data;
  auto* column = static_cast<QVBoxLayout*>(layout());
  // Empties the column, first of all of the spinner. Deleting a layout item does not delete its
  // widget, so the widget is hidden and released separately.
  while (QLayoutItem* old = column->takeAt(0)) {
    if (QWidget* gone = old->widget()) {
      gone->hide();
      gone->deleteLater();
    }
    delete old;
  }
  auto* body = new ReserveDetailBody(std::move(data), petRecordsBuilder(), nullptr, {}, this);
  column->addWidget(body);
  column->addWidget(new ReserveCompletionDetails(ReserveKind::pansion, item_.id, {}, this));
  // A completed or cancelled reservation offers no rescheduling.
  if (!item_.isComplete() && !item_.isCancel) {
    ReserveRescheduleArgs args;
    args.kind = ReserveKind::pansion;
    args.reserveId = item_.id;
    args.daycare = item_.isDaycare();
    // The callback may run after the view has closed, so it holds a weak pointer. Closing the
    // overlay with true passes a result on to whoever opened it.
    QPointer<PansionReserveDetailsView> self(this);
    args.onChanged = [self] {
      if (self) OverlayHost::close(self, true);
    };
    auto* reschedule = new ReserveRescheduleButton(std::move(args), this);
    reschedule->setObjectName(QStringLiteral("pansionReserveReschedule"));
    column->addWidget(reschedule);
  }
  // Set before the signal, so that a slot which checks it already sees the view as built.
  built_ = true;
  Q_EMIT built();
}

QCoro::Task<void> showPansionReserveDetails(QWidget* context, PansionReserveItem item, std::shared_ptr<CompanionPansionRepository> repository) {
  OverlayHost* host = context ? OverlayHost::of(context) : nullptr;
  // Leaves before any widget is created, since without a host nothing would take ownership of
  // them.
  if (!host) co_return;
  auto* view = new PansionReserveDetailsView(item, std::move(repository));
  ReserveSheetFrameArgs args;
  args.title = QStringLiteral("رزرو پانسیون #") + QString::number(item.id);
  if (!item.pansionName.isEmpty()) args.subtitle = item.pansionName;
  args.status = item.statusTitle;
  args.color = pansionStatusColor(item.statusKind, AppColors::info);
  args.icon = AppIcon::bed;
  args.child = view;
  auto* frame = new ReserveSheetFrame(args);
  frame->setObjectName(QStringLiteral("pansionReserveDetailsSheet"));
  // Started without waiting, so the sheet opens with the spinner while the request runs.
  view->build();
  // The body arrives after the sheet opens: it takes its full height from the start.
  SheetArgs sheet = ReserveSheetFrame::sheetArgs();
  sheet.heightFraction = sheet.maxHeightFraction;
  // Ends when the sheet is closed, not when the details have loaded.
  co_await host->showSheet(frame, sheet);
}

}  // namespace brivel
