/*
 * Builds the card of one reserve, the answer-time notice inside it, and the coroutines that
 * approve, reject or assign. A button press copies what the flow needs out of the card and hands
 * it to RoleReserveRuns, which runs one flow at a time per reserve id. The flow asks the user,
 * talks to the repository and toasts; its boolean result decides whether onChanged is called.
 * Cards follow along through busyChanged and read the state back with busy(). Apart from the busy
 * state, the service picture and the ticking notice, a card keeps what it was built with, so new
 * reserve data needs a new card.
 */
#include "app/features/role_panel/presentation/role_reserve_card.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/platform/clock.h"
#include "app/core/reserves/presentation/completion/venue_service_thumb.h"
#include "app/core/reserves/presentation/display/reserve_detail_cards.h"
#include "app/core/reserves/presentation/display/staff_pieces.h"
#include "app/core/router/app_router.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_flow.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_info_chip.h"
#include "app/core/widgets/app_money_tile.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/role_panel/data/role_panel_session.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/domain/role_reserve_list.h"
#include "app/features/role_panel/domain/role_texts.h"
#include "app/features/role_panel/presentation/role_dialogs.h"

namespace brivel {

namespace {

// Shown when the re-read in decideRoleReserve finds that the reserve can no longer be decided;
// nothing has been sent in that case.
const QString kChanged = QStringLiteral("وضعیت این رزرو عوض شده است (مثلاً مهلت پاسخ تمام شد یا لغو شد).");
const QString kNoStaff = QStringLiteral("پرسنل فعالی در تیم شما نیست؛ اول از بخش «پرسنل» دعوت کنید.");

// A flow can outlast the page it started on, so the guarded pointer is tested at the moment of
// showing and a message without a page is dropped.
void toast(const QPointer<QWidget>& view, const QString& text, ToastType type) {
  if (view) showAppToast(view, text, type);
}

// "yyyy-MM-dd" of the Tehran wall clock the date is held at, as formatJalali reads it.
QString jalaliOf(const std::optional<QDateTime>& at) { return at ? toPersianDigits(formatJalali(at->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")))) : QString(); }

// Start and end of a stay, joined by an arrow. A missing end date repeats the start, and the day
// count is added only from one day up: stayDays 3 appends "(۳ روز)", 0 appends nothing.
QString stayText(const RoleReserve& r) {
  QString text = jalaliOf(r.doDate) + QStringLiteral(" ← ") + jalaliOf(r.endDate ? r.endDate : r.doDate);
  if (r.boarding && r.boarding->stayDays >= 1) text += QStringLiteral(" (") + faNumber(double(r.boarding->stayDays)) + QStringLiteral(" روز)");
  return text;
}

// The switch has no default, so a compiler that checks enum switches can point here when a role is
// added. The groomer leaves by break and shares the final return.
AppIcon roleIcon(const RolePanelDescriptor& d) {
  switch (d.role) {
    case RolePanelRole::clinic: return AppIcon::stethoscope;
    case RolePanelRole::coach: return AppIcon::school;
    case RolePanelRole::groomer: break;
  }
  return AppIcon::scissors;
}

}  // namespace

// --- runs ------------------------------------------------------------------------------------

RoleReserveRuns::RoleReserveRuns(QWidget* context) : QObject(context), context_(context) {}

// A call for an id that is already running is dropped whole: neither its flow nor its `then` is
// ever called.
void RoleReserveRuns::run(qint64 id, std::function<QCoro::Task<bool>(QWidget*)> flow, std::function<void(bool)> then) {
  if (running_.contains(id)) return;
  // The returned task is not kept. A QCoro task starts at once and goes on by itself, so the id is
  // already in running_ when this call returns and a second press finds it there.
  runTask(id, std::move(flow), std::move(then));
}

// The callables are taken by value, so they live in the coroutine frame and outlast the caller and
// the card that passed them.
QCoro::Task<void> RoleReserveRuns::runTask(qint64 id, std::function<QCoro::Task<bool>(QWidget*)> flow, std::function<void(bool)> then) {
  QPointer<RoleReserveRuns> self(this);
  running_.insert(id);
  // Sent before the flow begins, so the buttons are already blocked while its dialog is open.
  Q_EMIT busyChanged(id);
  // The guarded pointer turns into null here when the page is gone; both flows in this file test
  // for that before they show anything.
  QCoro::Task<bool> running = flow(context_);
  const bool result = co_await std::move(running);
  // With the list gone there is no set to clean and nobody to reload, so `then` is skipped as
  // well.
  if (!self) co_return;
  // Must come before the signal: the cards answer busyChanged by asking busy(id), and would stay
  // blocked if the id were still in the set.
  self->running_.remove(id);
  Q_EMIT self->busyChanged(id);
  // Runs last because the callback may rebuild the whole list; no member is read after it.
  if (then) then(result);
}

// --- flows -----------------------------------------------------------------------------------

QCoro::Task<bool> decideRoleReserve(QWidget* context, RolePanelSession& session, RoleReserve reserve, bool approve, std::shared_ptr<RoleRepository> repository) {
  // Guards the toasts at the end. The view is not tested again after the dialog, so a decision the
  // user has confirmed is still sent when the page closes meanwhile.
  QPointer<QWidget> view(context);
  // Resolved before the first await: the shared pointer keeps the repository alive, and `session`
  // is not read again in this coroutine.
  const std::shared_ptr<RoleRepository> repo = repository ? repository : session.repository();
  if (!view) co_return false;
  // Stays empty for an approval. It is dereferenced only on the reject path, which goes on only
  // once a text was given.
  std::optional<QString> reason;
  if (approve) {
    const QString when = reserve.doDate ? formatJalaliDateTime(*reserve.doDate) : QStringLiteral("—");
    const QString message = QStringLiteral("با تأیید، نوبت ") + when + QStringLiteral(" برای ") + reserve.bookerName + QStringLiteral(" قطعی می‌شود.");
    const bool confirmed = co_await confirmRoleAction(context, QStringLiteral("تأیید رزرو"), message, QStringLiteral("تأیید رزرو"));
    // Nothing has reached the server yet, so false tells the caller that no reload is needed.
    if (!confirmed) co_return false;
  } else {
    reason = co_await askRoleText(context, QStringLiteral("رد رزرو"), QStringLiteral("مثلاً: در این ساعت ظرفیت نداریم"), QStringLiteral("رد رزرو"),
                                  QStringLiteral("دلیل رد برای مشتری فرستاده می‌شود و کل مبلغ پرداختی او به کیف پولش برمی‌گردد."));
    if (!reason) co_return false;
  }
  // What the server holds decides: a reserve no longer waiting is left alone.
  bool changed = false;
  // Keeping the exception lets the single chain below choose among failure, changed and success.
  std::exception_ptr failure;
  try {
    const RoleReserve fresh = co_await repo->loadReserve(reserve.id);
    // Example: the answer time runs out while the dialog is open. The card's copy still looks
    // decidable, the fresh one does not, and only the warning follows.
    if (!fresh.canDecide()) {
      changed = true;
    } else if (approve) {
      co_await repo->approve(reserve.id);
    } else {
      co_await repo->reject(reserve.id, *reason);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // Failure has to be tested first: when loadReserve throws, `changed` is still false and the
  // chain would otherwise end in the success text.
  if (failure)
    toast(view, roleErrorText(failure, QStringLiteral("اقدام انجام نشد؛ دوباره تلاش کنید.")), ToastType::error);
  else if (changed)
    toast(view, kChanged, ToastType::warning);
  else
    toast(view, approve ? QStringLiteral("رزرو تأیید شد.") : QStringLiteral("رزرو رد شد و مبلغ به مشتری برگشت."), ToastType::success);
  // True also after a failure or a changed reserve, because in both cases the list may be showing
  // an outdated state.
  co_return true;
}

QCoro::Task<bool> assignRoleReserve(QWidget* context, RolePanelSession& session, RoleReserve reserve) {
  QPointer<QWidget> view(context);
  // Without a profile there is no owner id to load the team for, so the flow ends before any
  // request.
  if (!view || !session.profile()) co_return false;
  // The id and the repository are copied out before the first await; the session is not read after
  // them.
  const qint64 ownerId = session.profile()->id;
  // The owner's paths, also for a card shown with an operator's repository.
  const std::shared_ptr<RoleRepository> repo = session.repository();
  QList<RoleStaff> staff;
  std::exception_ptr failure;
  try {
    staff = co_await repo->loadStaff(ownerId);
  } catch (...) {
    failure = std::current_exception();
  }
  // No page is left to show the picker on, and nothing was changed, so no reload is asked for.
  if (!view) co_return false;
  // Only a read has failed here, so unlike a failed assignment below this returns false.
  if (failure) {
    toast(view, roleErrorText(failure, QStringLiteral("دریافت پرسنل انجام نشد؛ دوباره تلاش کنید.")), ToastType::error);
    co_return false;
  }
  QList<StaffAssignee> options;
  // Ids start at 1: a reserve with assigneeUserId below 1 counts as unassigned on the card, so a
  // member without such an id cannot be offered. A member whose name is blank is listed by mobile
  // number.
  for (const RoleStaff& member : staff)
    if (member.active && member.userAccept == true && member.userId >= 1)
      options.append({member.fullName.trimmed().isEmpty() ? member.mobile : member.fullName, member.userId});
  // Tested after the filter: a team of three whose invitations are all unanswered ends here just
  // like an empty team.
  if (options.isEmpty()) {
    toast(view, kNoStaff, ToastType::warning);
    co_return false;
  }
  // Two levels of "nothing": an empty result means the picker was dismissed, while a choice with
  // an empty userId means that the present assignee is to be removed.
  const std::optional<AssigneeChoice> choice = co_await pickAssignee(view, options, reserve.assigneeUserId);
  if (!choice || !view) co_return false;
  const std::optional<qint64> chosen = choice->userId;
  // `failure` can be reused without a reset, since a failed team read has already returned above.
  try {
    co_await repo->assign(reserve.id, chosen);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure)
    toast(view, roleErrorText(failure, QStringLiteral("سپردن به پرسنل انجام نشد؛ دوباره تلاش کنید.")), ToastType::error);
  else
    toast(view, chosen ? QStringLiteral("رزرو به پرسنل سپرده شد؛ به او اعلان می‌رسد.") : QStringLiteral("پرسنل از رزرو برداشته شد."), ToastType::success);
  // True for a failed send too: the answer may have been lost after the server stored the choice.
  co_return true;
}

// --- deadline notice -------------------------------------------------------------------------

RoleDeadlineNotice::RoleDeadlineNotice(RoleReserve reserve, const Clock& clock, TimerSource& timers, QWidget* parent)
    : QWidget(parent), reserve_(std::move(reserve)), clock_(clock) {
  // The reserve is a copy, so the deadline stays the one given here; the clock is held by
  // reference and must outlive the notice.
  setObjectName(QStringLiteral("roleDeadlineNotice"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  const RolePanelDescriptor* d = reserve_.descriptor;
  // An empty value means that there is no deadline at all; zero or less means that it has passed.
  const std::optional<std::chrono::seconds> left = reserve_.remaining(clock_.now());
  if (!left) {
    // Hidden explicitly, so that a parent shown later does not show it and the layout gives it no
    // space. No timer is made, and the text getters return empty strings.
    hide();
    return;
  }
  // A reserve without a descriptor also gets the static hint. This branch creates neither frame_
  // nor a timer, and refresh() must not run for it, because refresh() uses frame_ unchecked.
  if (!d || !d->liveDeadlineBanner) {
    // A static hint: the time left when the card was built. A deadline already passed is said so,
    // not shown as "less than a minute" still to go.
    expired_ = left->count() <= 0;
    // The hint turns red only at expiry: with ten minutes left it is still in the warning tone,
    // where the live banner would already be red.
    danger_ = expired_;
    const AdaptiveColor tone = expired_ ? AppColors::danger : AppColors::warning;
    auto* hint = new TintedFrame(TintedFrameStyle{tone, 0.08, tone, 0.35, AppRadius::sm});
    auto* row = new QHBoxLayout(hint);
    row->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
    row->setSpacing(AppSpacing::sm);
    row->addWidget(new AppIconBox(AppIcon::clock, 28, tone), 0, Qt::AlignTop);
    const QString text = expired_ ? QStringLiteral("مهلت پاسخ تمام شد؛ رزرو لغو و پول مشتری برمی‌گردد.")
                                  : QStringLiteral("تا ") + remainingText(*left) + QStringLiteral(" دیگر فرصت پاسخ دارید؛ بعد از آن رزرو لغو و پول مشتری برمی‌گردد.");
    // Only message_ is set in this branch, so message() answers while title() and countdown() stay
    // empty.
    message_ = new AppText(text, AppTextStyles::size12.c(tone), 3);
    message_->setObjectName(QStringLiteral("roleDeadlineHint"));
    row->addWidget(message_, 1);
    outer->addWidget(hint);
    return;
  }
  // Kept as a member because each refresh restyles it to match the time left.
  frame_ = new TintedFrame(TintedFrameStyle{AppColors::warning, 0.08, AppColors::warning, 0.35, AppRadius::sm});
  auto* row = new QHBoxLayout(frame_);
  row->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
  row->setSpacing(AppSpacing::sm);
  row->addWidget(new AppIconBox(AppIcon::clock, 28), 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  // The three texts start empty; refresh() is the one place that fills them.
  title_ = new AppText(QString(), AppTextStyles::size13);
  message_ = new AppText(QString(), AppTextStyles::size11, 2);
  texts->addWidget(title_);
  texts->addWidget(message_);
  row->addLayout(texts, 1);
  countdown_ = new AppText(QString(), AppTextStyles::size16);
  countdown_->setObjectName(QStringLiteral("roleDeadlineCountdown"));
  row->addWidget(countdown_, 0, Qt::AlignVCenter);
  outer->addWidget(frame_);
  // Called once by hand, as the first tick comes a second later and the banner would be blank
  // until then.
  refresh();
  timer_ = timers.createTimer(this);
  connect(timer_, &Timer::timeout, this, &RoleDeadlineNotice::refresh);
  timer_->startRepeating(std::chrono::seconds(1));
}

QString RoleDeadlineNotice::title() const { return title_ ? title_->text() : QString(); }
QString RoleDeadlineNotice::message() const { return message_ ? message_->text() : QString(); }
QString RoleDeadlineNotice::countdown() const { return countdown_ ? countdown_->text() : QString(); }

// Computes everything from the clock instead of counting down, so a late or skipped tick corrects
// itself with the next one.
void RoleDeadlineNotice::refresh() {
  // Zero stands in for a missing deadline and therefore reads as expired; the constructor has
  // already returned for a reserve without one.
  const std::chrono::seconds left = reserve_.remaining(clock_.now()).value_or(std::chrono::seconds(0));
  urgent_ = reserve_.canDecide() && reserve_.mode == kModeOnline;
  expired_ = left.count() <= 0;
  // Example: 900 seconds left is exactly fifteen minutes and still a warning; 899 is danger.
  danger_ = expired_ || left < std::chrono::minutes(15);
  const AdaptiveColor tone = danger_ ? AppColors::danger : AppColors::warning;
  // The cast relies on the constructor having stored a TintedFrame here. Urgency only strengthens
  // the fill and the border (0.14 and 0.7 against 0.08 and 0.35); the colour follows danger_
  // alone.
  static_cast<TintedFrame*>(frame_)->setFrameStyle(TintedFrameStyle{tone, urgent_ ? 0.14 : 0.08, tone, urgent_ ? 0.7 : 0.35, AppRadius::sm});
  // The icon box is not kept as a member. It is the only one inside the frame, so a search by type
  // finds it.
  if (auto* icon = frame_->findChild<AppIconBox*>()) icon->setColor(tone);
  title_->setTextStyle(AppTextStyles::size13.c(AppColors::textPrimary));
  title_->setText(urgent_ ? QStringLiteral("مشاوره‌ی آنلاین؛ سریع پاسخ دهید") : QStringLiteral("مهلت پاسخ شما"));
  message_->setTextStyle(AppTextStyles::size11.c(AppColors::textSecondary));
  message_->setText(expired_ ? QStringLiteral("مهلت تمام شد؛ رزرو لغو و پول مشتری برمی‌گردد.") : QStringLiteral("بعد از این مهلت رزرو لغو و پول مشتری برمی‌گردد."));
  countdown_->setTextStyle(AppTextStyles::size16.c(tone));
  // An expired deadline prints fixed zeros, so a negative duration never reaches roleCountdown.
  countdown_->setText(expired_ ? QStringLiteral("۰۰:۰۰") : roleCountdown(left));
}

// --- card ------------------------------------------------------------------------------------

RoleReserveCard::RoleReserveCard(RoleReserveCardArgs args, QWidget* parent) : QWidget(parent), args_(std::move(args)) {
  setObjectName(QStringLiteral("roleReserveCard_%1").arg(args_.reserve.id));
  setLayoutDirection(Qt::RightToLeft);
  // The assertion is active in debug builds only, and the pointer is dereferenced right after it:
  // callers have to pass a session.
  Q_ASSERT(args_.session);
  RolePanelSession& session = *args_.session;
  const RolePanelDescriptor& d = session.descriptor();
  // Refers to the stored copy, because `args` has been moved from by now.
  const RoleReserve& r = args_.reserve;
  const Clock& clock = args_.clock ? *args_.clock : Clock::system();
  TimerSource& timers = args_.timers ? *args_.timers : TimerSource::system();
  // One instant for the whole construction. Whether the notice and the call button exist is
  // decided with it and not looked at again.
  const QDateTime now = clock.now();
  // With the list's runs, a flow survives this card. With its own, the runs are a child of the
  // card and its dialogs' context, so the callback is dropped when the card goes.
  runs_ = args_.runs ? args_.runs : new RoleReserveRuns(this);
  // Not awaited: the thumbnail starts with whatever pictures are there, and the connection to
  // `changed` further down swaps it when more arrive.
  session.ensureServiceImages();

  const RoleReserveState state = r.state();
  const AdaptiveColor stateColor = reserveStateColor(state);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // Header band.
  auto* header = new TintedFrame(TintedFrameStyle{stateColor, 0.1, stateColor, 0, AppRadius::md, 0});
  header->setObjectName(QStringLiteral("roleReserveHeader"));
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
  headerRow->setSpacing(AppSpacing::sm);
  headerRow->addWidget(new AppIconBox(AppIcon::clock, 32, stateColor), 0, Qt::AlignVCenter);
  auto* when = new QVBoxLayout;
  when->setSpacing(0);
  when->addWidget(new AppText(r.doDate ? reserveClock(*r.doDate) : QStringLiteral("—"), AppTextStyles::size14.c(AppColors::textPrimary)));
  if (r.boarding)
    subtitle_ = QStringLiteral("پانسیون آموزشی · ") + stayText(r);
  else if (r.doDate)
    subtitle_ = persianWeekdayOf(*r.doDate) + QLatin1Char(' ') + jalaliOf(r.doDate);
  auto* subtitle = new AppText(subtitle_, AppTextStyles::size12.c(AppColors::textSecondary), 2);
  subtitle->setObjectName(QStringLiteral("roleReserveSubtitle"));
  when->addWidget(subtitle);
  headerRow->addLayout(when, 1);
  headerRow->addWidget(new StatusBadge(reserveStateLabel(state), stateColor), 0, Qt::AlignVCenter);
  column->addWidget(header);

  auto* body = new QWidget;
  auto* bodyColumn = new QVBoxLayout(body);
  bodyColumn->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
  bodyColumn->setSpacing(AppSpacing::md);
  column->addWidget(body);

  // Booker.
  auto* booker = new QHBoxLayout;
  booker->setSpacing(AppSpacing::sm);
  booker->addWidget(new ReserveBookerAvatar(r.bookerName, r.bookerPictureUrl, 40), 0, Qt::AlignVCenter);
  auto* names = new QVBoxLayout;
  names->setSpacing(0);
  names->addWidget(new AppText(r.bookerName, AppTextStyles::size14.c(AppColors::textPrimary), 1));
  // Example: reserve 42 with a blank code shows "#42".
  const QString code = r.reserveCode.trimmed().isEmpty() ? QStringLiteral("#") + QString::number(r.id) : r.reserveCode;
  auto* codeText = new AppText(QStringLiteral("رزرو ") + code, AppTextStyles::size12.c(AppColors::textMuted), 1);
  codeText->setObjectName(QStringLiteral("roleReserveCode"));
  names->addWidget(codeText);
  booker->addLayout(names, 1);
  bodyColumn->addLayout(booker);

  // Service box.
  const QString services = r.serviceNames();
  const AdaptiveColor tint = AppColors::tintFor(services);
  auto* service = new TintedFrame(TintedFrameStyle{tint, 0.07, tint, 0.3, AppRadius::md});
  auto* serviceRow = new QHBoxLayout(service);
  serviceRow->setContentsMargins(AppSpacing::sm, AppSpacing::sm, AppSpacing::sm, AppSpacing::sm);
  serviceRow->setSpacing(AppSpacing::sm);
  thumb_ = new VenueServiceThumb(imageUrl(), roleIcon(d), tint, 56);
  serviceRow->addWidget(thumb_, 0, Qt::AlignTop);
  auto* serviceTexts = new QVBoxLayout;
  serviceTexts->setSpacing(0);
  serviceTexts->addWidget(new AppText(services, AppTextStyles::size13.c(AppColors::textPrimary), 2));
  if (!r.packageNames().isEmpty()) serviceTexts->addWidget(new AppText(r.packageNames(), AppTextStyles::size12.c(AppColors::textSecondary), 2));
  serviceRow->addLayout(serviceTexts, 1);
  bodyColumn->addWidget(service);
  // The pictures arrive after the first cards: the thumbnail follows them.
  QPointer<RoleReserveCard> self(this);
  // The card is the receiver, so Qt drops the connection together with it; the captured layout
  // belongs to the card's own widgets.
  connect(&session.venueImages(), &VenueServiceImages::changed, this, [self, serviceRow, tint, icon = roleIcon(d)] {
    if (!self) return;
    auto* next = new VenueServiceThumb(self->imageUrl(), icon, tint, 56);
    // replaceWidget hands back the old layout item, which the caller has to delete. The old
    // thumbnail itself is not deleted by that and needs the next line.
    delete serviceRow->replaceWidget(self->thumb_, next);
    self->thumb_->deleteLater();
    // The next change has to replace this widget, not the one just discarded.
    self->thumb_ = next;
  });

  // Chips, wrapping on narrow widths.
  struct Chip {
    bool shown;
    AppIcon icon;
    QString text;
    AdaptiveColor color;
  };
  // The order of appending is the order on screen and in chipTexts(). Each text is built even when
  // `shown` is false, so texts that read the boarding data guard themselves.
  QList<Chip> chips;
  chips.append({!r.boarding && r.durationMinutes > 0, AppIcon::clock, faNumber(double(r.durationMinutes)) + QStringLiteral(" دقیقه"), AppColors::violet});
  chips.append({r.boarding && r.boarding->stayDays > 0, AppIcon::calendar,
                r.boarding ? faNumber(double(r.boarding->stayDays)) + QStringLiteral(" روز اقامت") : QString(), AppColors::violet});
  if (d.pickupFlag) {
    // The groomer's place: the card does not tell the pickup apart.
    chips.append({true, AppIcon::mapPin, r.isHomeService ? QStringLiteral("در محل شما (سرویس در منزل)") : QStringLiteral("در آرایشگاه"), AppColors::success});
  } else if (const RoleMode* mode = r.roleMode()) {
    // Any mode other than online or at home takes the store icon and the success colour.
    const AppIcon icon = mode->key == RoleModeKey::online ? AppIcon::video : mode->key == RoleModeKey::atHome ? AppIcon::home : AppIcon::store;
    const AdaptiveColor color = mode->key == RoleModeKey::online ? AppColors::violet : mode->key == RoleModeKey::atHome ? AppColors::info : AppColors::success;
    chips.append({true, icon, mode->chip, color});
  }
  chips.append({!r.bookerMobile.isEmpty(), AppIcon::phone, r.bookerMobile, AppColors::info});
  chips.append({!r.petName.isEmpty(), AppIcon::heart, r.petName, AppColors::orange});
  chips.append({!r.assigneeName.isEmpty(), AppIcon::userCheck, QStringLiteral("مسئول: ") + r.assigneeName, AppColors::pink});
  auto* chipRow = new AppFlow(AppSpacing::sm);
  chipRow->setObjectName(QStringLiteral("roleReserveChips"));
  for (const Chip& chip : chips) {
    // Also catches text made only of spaces, which passes the isEmpty tests above.
    if (!chip.shown || chip.text.trimmed().isEmpty()) continue;
    chips_ << chip.text;
    chipRow->add(new AppInfoChip(chip.icon, chip.text, chip.color));
  }
  // The row has no parent until it is added to the layout, so an unused one has to be deleted
  // here.
  if (chips_.isEmpty())
    delete chipRow;
  else
    bodyColumn->addWidget(chipRow);

  // Money.
  if (r.price > 0) {
    auto* money = new QHBoxLayout;
    money->setSpacing(AppSpacing::sm);
    money->addWidget(new AppMoneyTile(QStringLiteral("مبلغ کل (تومان)"), faNumber(r.price), AppColors::brand));
    money->addWidget(new AppMoneyTile(QStringLiteral("در بریول"), faNumber(r.onlineAmount), AppColors::success));
    money->addWidget(new AppMoneyTile(QStringLiteral("در مرکز شما"), faNumber(r.payAtVenue), r.payAtVenue > 0 ? AppColors::warning : AppColors::textMuted));
    // Written out by hand beside the tiles: a tile added or renamed above needs the same change
    // here for moneyLabels().
    money_ << QStringLiteral("مبلغ کل (تومان)") << QStringLiteral("در بریول") << QStringLiteral("در مرکز شما");
    bodyColumn->addLayout(money);
  }

  // Tests that a deadline exists, not that time is left, so a passed one still gets its notice.
  if (r.remaining(now)) {
    notice_ = new RoleDeadlineNotice(r, clock, timers);
    bodyColumn->addWidget(notice_);
  }

  // Also records the button, which is what actionLabels() and button() search; a button made
  // without this helper would be missing from both.
  const auto addButton = [this](const QString& label, AppButtonVariant variant, AppButtonSize size, std::optional<AppIcon> icon) {
    auto* button = new AppButton(label, variant, size);
    button->setIcon(icon);
    button->setExpand(true);
    buttons_.append(button);
    return button;
  };
  if (r.canDecide()) {
    auto* row = new QHBoxLayout;
    row->setSpacing(AppSpacing::sm);
    approve_ = addButton(QStringLiteral("تأیید رزرو"), AppButtonVariant::primary, AppButtonSize::medium, AppIcon::check);
    reject_ = addButton(QStringLiteral("رد"), AppButtonVariant::destructiveSecondary, AppButtonSize::medium, std::nullopt);
    connect(approve_, &AppButton::pressed, this, [this] { decide(true); });
    connect(reject_, &AppButton::pressed, this, [this] { decide(false); });
    row->addWidget(approve_, 2);
    row->addWidget(reject_, 1);
    bodyColumn->addLayout(row);
  }
  // The same conditions as the chat action in roleSheetActions; change them together, or card and
  // sheet will offer different things.
  if (d.chat && r.mode == kModeOnline && r.status > 0 && !r.isCancel) {
    auto* row = new QHBoxLayout;
    row->setSpacing(AppSpacing::sm);
    const auto go = [this](const QString& location) {
      if (args_.push)
        args_.push(location);
      else
        AppRouter::router().push(location);
    };
    auto* chat = addButton(QStringLiteral("گفتگو با مشتری"), AppButtonVariant::secondary, AppButtonSize::small, AppIcon::chat);
    // The path is worked out now and captured as text, so the press does not read the reserve
    // again.
    connect(chat, &AppButton::pressed, this, [go, path = roleChatPath(d, r)] { go(path); });
    row->addWidget(chat, 1);
    if (r.canJoinCall(now)) {
      auto* call = addButton(QStringLiteral("ورود به تماس"), AppButtonVariant::primary, AppButtonSize::small, AppIcon::phone);
      connect(call, &AppButton::pressed, this, [go, path = roleCallPath(d, r)] { go(path); });
      row->addWidget(call, 1);
    }
    bodyColumn->addLayout(row);
  }
  // An empty repository means the session's own, which counts as the owner's. An operator gets no
  // assign button.
  if ((!args_.repository || !args_.repository->asOperator()) && r.status == 1 && !r.isCancel && !r.completedAt) {
    assign_ = addButton(r.assigneeUserId < 1 ? QStringLiteral("سپردن به پرسنل") : QStringLiteral("تغییر پرسنل مسئول"), AppButtonVariant::secondary,
                        AppButtonSize::small, AppIcon::user);
    // Undoes the stretch set by addButton, so the button keeps its natural width at the leading
    // edge.
    assign_->setExpand(false);
    connect(assign_, &AppButton::pressed, this, &RoleReserveCard::assign);
    bodyColumn->addWidget(assign_, 0, Qt::AlignLeading);
  }

  AppCardArgs cardArgs;
  cardArgs.style.padding = QMargins(0, 0, 0, 0);
  cardArgs.borderColor = stateColor.withOpacity(0.4);
  cardArgs.tappable = bool(args_.onTap);
  auto* card = new AppCard(content, cardArgs);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(card);
  if (args_.onTap) connect(card, &AppCard::tapped, this, [this] { args_.onTap(args_.reserve); });
  // The signal carries the ids of the entire list, so each card reacts only to its own.
  connect(runs_, &RoleReserveRuns::busyChanged, this, [this](qint64 id) {
    if (id == args_.reserve.id) showBusy();
  });
  // Comes after the buttons exist, and picks up a flow that was started from an earlier card of
  // the same reserve.
  showBusy();
}

bool RoleReserveCard::busy() const { return runs_->busy(args_.reserve.id); }

QStringList RoleReserveCard::actionLabels() const {
  QStringList out;
  for (AppButton* b : buttons_) out << b->label();
  return out;
}

AppButton* RoleReserveCard::button(const QString& label) const {
  for (AppButton* b : buttons_)
    if (b->label() == label) return b;
  return nullptr;
}

// The spinner sits on the approve button whichever flow is running; the others are only disabled.
// Chat and call stay usable, since they only navigate. A button the reserve's state did not call
// for is null.
void RoleReserveCard::showBusy() {
  const bool running = busy();
  if (approve_) {
    approve_->setLoading(running);
    approve_->setEnabled(!running);
  }
  if (reject_) reject_->setEnabled(!running);
  if (assign_) assign_->setEnabled(!running);
}

// The first active item that has a picture wins; empty when none has one.
std::optional<QString> RoleReserveCard::imageUrl() const {
  const VenueServiceImages& images = args_.session->venueImages();
  for (const RoleReserveItem& item : args_.reserve.activeItems())
    if (std::optional<QString> url = images.of(item.imageUrl, item.packageId, item.serviceId)) return url;
  return std::nullopt;
}

// Copies everything into the lambdas and captures no `this`, because the card may be rebuilt while
// the request runs. The session is captured as a bare pointer and must outlive the flow.
void RoleReserveCard::decide(bool approve) {
  RolePanelSession* session = args_.session;
  const RoleReserve reserve = args_.reserve;
  const std::shared_ptr<RoleRepository> repository = args_.repository;
  const std::function<void()> changed = args_.onChanged;
  runs_->run(
      reserve.id,
      [session, reserve, approve, repository](QWidget* context) { return decideRoleReserve(context, *session, reserve, approve, repository); },
      [changed](bool reload) {
        if (reload && changed) changed();
      });
}

// The card's repository is left out on purpose of the call: assignRoleReserve goes through the
// session's.
void RoleReserveCard::assign() {
  RolePanelSession* session = args_.session;
  const RoleReserve reserve = args_.reserve;
  const std::function<void()> changed = args_.onChanged;
  runs_->run(
      reserve.id, [session, reserve](QWidget* context) { return assignRoleReserve(context, *session, reserve); },
      [changed](bool reload) {
        if (reload && changed) changed();
      });
}

}  // namespace brivel
