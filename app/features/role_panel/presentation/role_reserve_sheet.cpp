/*
 * Decides which actions, rows and amounts a reserve's detail sheet shows, and runs those actions.
 * The sheet draws the reserve it was opened with, then loads a fresh copy and redraws. reserve_
 * drives the header and the actions, while most details come from info(). An action calls begin(),
 * asks the user, sends its request, reads the reserve again and calls end(); busy_ keeps a second
 * one out in between. Every redraw builds a new workspace, carrying over only the scroll position
 * and the stored completion's widget. A flag shared with showRoleReserveSheet records whether the
 * host has to reload, however the sheet is closed.
 */
#include "app/features/role_panel/presentation/role_reserve_sheet.h"

#include <QDesktopServices>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/network/api_failure.h"
#include "app/core/platform/clock.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/presentation/widgets/app_jalali_date_picker.h"
#include "app/core/presentation/widgets/app_time_picker.h"
#include "app/core/reserves/presentation/completion/reserve_complete_sheet.h"
#include "app/core/reserves/presentation/completion/reserve_completion_details.h"
#include "app/core/reserves/presentation/completion/reserve_completion_keys.h"
#include "app/core/reserves/presentation/display/reservation_card.h"
#include "app/core/reserves/presentation/display/reserve_client_pet_sections.h"
#include "app/core/reserves/presentation/display/reserve_detail_cards.h"
#include "app/core/reserves/presentation/display/reserve_packages_section.h"
#include "app/core/reserves/presentation/display/reserve_workspace.h"
#include "app/core/reserves/presentation/completion/venue_service_images.h"
#include "app/core/router/app_router.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/state_error.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_detail_header.h"
#include "app/core/widgets/app_detail_row.h"
#include "app/core/widgets/app_detail_section.h"
#include "app/core/widgets/app_money_tile.h"
#include "app/core/widgets/app_notice.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/role_panel/data/role_panel_session.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/domain/role_texts.h"
#include "app/features/role_panel/presentation/role_dialogs.h"
#include "app/features/role_panel/presentation/role_reserve_card.h"

namespace brivel {

namespace {

// In seconds, as Qt expects: 3.5 hours × 3600 = 12600. The offset is fixed, with no daylight
// saving.
constexpr int kTehranOffset = 12600;
const QString kToman = QStringLiteral("تومان");

QString when(const std::optional<QDateTime>& at) { return at ? formatJalaliDateTime(*at) : QStringLiteral("—"); }

bool isBoarding(const RoleReserve& r) { return r.boarding.has_value(); }

// Both role tests are false without a descriptor, so such a reserve gets the general wording.
bool isGroomer(const RoleReserve& r) { return r.descriptor && r.descriptor->role == RolePanelRole::groomer; }
bool isClinic(const RoleReserve& r) { return r.descriptor && r.descriptor->role == RolePanelRole::clinic; }

// The summary's delivery text.
QString deliveryText(const RoleReserve& r) {
  // For a groomer the stored mode is not looked at: home service is tested first and wins over a
  // requested pickup.
  if (isGroomer(r)) {
    if (r.isHomeService) return QStringLiteral("در محل مشتری");
    return r.pickupRequested ? QStringLiteral("آرایشگاه با دریافت و تحویل پت") : QStringLiteral("مراجعه به آرایشگاه");
  }
  switch (r.mode) {
    case kModeOnline: return QStringLiteral("آنلاین");
    case kModeAtHome: return QStringLiteral("در محل مشتری");
    case kModeInPerson: return isBoarding(r) ? QStringLiteral("پانسیون آموزشی در مرکز") : QStringLiteral("مراجعه به مرکز");
    default: break;
  }
  return QStringLiteral("مشخص نشده");
}

// The "محل" row.
QString placeText(const RoleReserve& r) {
  // Follows the same order of cases as deliveryText, but adds the address when the service is at
  // the customer's place.
  if (isGroomer(r)) {
    if (r.isHomeService) return QStringLiteral("سرویس در منزل: ") + r.addressValue;
    return r.pickupRequested ? QStringLiteral("آرایشگاه (با دریافت و تحویل حیوان)") : QStringLiteral("آرایشگاه");
  }
  switch (r.mode) {
    case kModeOnline: return QStringLiteral("آنلاین (چت و تماس)");
    case kModeAtHome: return QStringLiteral("در محل مشتری: ") + r.addressValue;
    case kModeInPerson: return isClinic(r) ? QStringLiteral("در مرکز (نزد شما)") : QStringLiteral("پانسیون آموزشی نزد شما");
    default: break;
  }
  return QStringLiteral("—");
}

std::optional<QString> pictureOf(const VenueServiceImages& images, const RoleReserveItem& item) {
  return images.of(item.imageUrl, item.packageId, item.serviceId);
}

// Returns the widget so that it can be named inside a larger expression. shows() looks sections up
// by these names.
QWidget* named(QWidget* w, const char* name) {
  w->setObjectName(QLatin1String(name));
  return w;
}

// The second widget may be null, as the share tile is for an operator; the first then has the line
// to itself.
QWidget* row(QWidget* a, QWidget* b = nullptr) {
  auto* holder = new QWidget;
  auto* line = new QHBoxLayout(holder);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(12);
  line->addWidget(a);
  if (b) line->addWidget(b);
  return holder;
}

}  // namespace

// --- rules ---------------------------------------------------------------------------------------

QList<RoleSheetAction> roleSheetActions(const RoleReserve& r, const QDateTime& now, bool asOperator, bool prescription) {
  // The order of these lines is the order of the buttons. build() and actionLabels() both use this
  // list, so a rule changed here reaches both.
  QList<RoleSheetAction> out;
  const bool chat = r.descriptor && r.descriptor->chat && r.mode == kModeOnline && r.status > 0 && !r.isCancel;
  // Approve and reject share one condition but are added apart, which keeps the destructive
  // actions at the end.
  if (r.canDecide()) out << RoleSheetAction::approve;
  if (r.canComplete(now)) out << RoleSheetAction::complete;
  if (chat) out << RoleSheetAction::chat;
  // A call needs everything that chat needs, and on top of it the time window checked by
  // canJoinCall.
  if (chat && r.canJoinCall(now)) out << RoleSheetAction::call;
  // `prescription` only says whether the host supplied a handler for it; without one the action
  // would have nothing to open.
  if (prescription && !asOperator && r.status > 0 && !r.isCancel) out << RoleSheetAction::prescription;
  if (!asOperator && r.status == 1 && !r.isCancel && !r.completedAt) out << RoleSheetAction::assign;
  if (r.canReschedule()) out << RoleSheetAction::reschedule;
  if (r.canDecide()) out << RoleSheetAction::reject;
  // Offered for the approved state only; a reserve still waiting for an answer is turned down
  // through reject.
  if (!asOperator && r.state() == RoleReserveState::approved) out << RoleSheetAction::cancel;
  return out;
}

QString roleSheetActionLabel(RoleSheetAction action, const RoleReserve& r) {
  switch (action) {
    case RoleSheetAction::approve: return QStringLiteral("تأیید رزرو");
    case RoleSheetAction::complete: return QStringLiteral("خدمت انجام شد؛ تکمیل");
    case RoleSheetAction::chat: return QStringLiteral("گفتگو با مشتری");
    case RoleSheetAction::call: return QStringLiteral("ورود به تماس");
    case RoleSheetAction::prescription: return QStringLiteral("نسخه‌ی پزشک");
    case RoleSheetAction::assign: return r.assigneeUserId < 1 ? QStringLiteral("سپردن به پرسنل") : QStringLiteral("تغییر پرسنل مسئول");
    case RoleSheetAction::reschedule: return QStringLiteral("تغییر زمان نوبت");
    case RoleSheetAction::reject: return QStringLiteral("رد رزرو");
    case RoleSheetAction::cancel: return QStringLiteral("لغو رزرو");
  }
  // Reached only by a value outside the enum, since every action has its case above.
  return {};
}

QList<QPair<QString, QString>> roleSheetRows(const RoleReserve& r) {
  QList<QPair<QString, QString>> rows;
  const bool stay = isBoarding(r);
  // A stay shows its two handover times, and its length and daily price only when they are above
  // zero; any other reserve has a single time.
  if (stay) {
    rows.append({QStringLiteral("تحویل دادن پت"), when(r.doDate)});
    rows.append({QStringLiteral("تحویل گرفتن پت"), when(r.endDate)});
    if (r.boarding->stayDays > 0) rows.append({QStringLiteral("مدت اقامت"), faNumber(double(r.boarding->stayDays)) + QStringLiteral(" روز")});
    if (r.boarding->dailyPrice > 0) rows.append({QStringLiteral("پانسیون روزانه"), faNumber(r.boarding->dailyPrice) + QStringLiteral(" تومان")});
  } else {
    rows.append({QStringLiteral("زمان"), when(r.doDate)});
  }
  // Needs both: a count without a stored original time adds no row.
  if (r.rescheduleCount > 0 && r.originalDoDate) rows.append({QStringLiteral("زمان اولیه"), when(r.originalDoDate)});
  rows.append({QStringLiteral("حیوان"), r.petName.isEmpty() ? QStringLiteral("—") : r.petName});
  rows.append({QStringLiteral("محل"), placeText(r)});
  if (!r.assigneeName.isEmpty()) rows.append({QStringLiteral("مسئول"), r.assigneeName});
  // A stay's note is left out because build() shows it in a notice of its own.
  if (!r.bookerNote.isEmpty() && !stay) rows.append({QStringLiteral("یادداشت مشتری"), r.bookerNote});
  // build() recognises this row by its label and turns the number into a link, so a new wording
  // has to be changed in both places.
  if (!r.bookerMobile.isEmpty()) rows.append({QStringLiteral("تماس"), r.bookerMobile});
  return rows;
}

// Empty optional: the reserve is not closed and gets no notice. Empty list: it is closed without a
// stated reason, and build() still shows the notice with the state's label.
std::optional<QStringList> roleClosureLines(const RoleReserve& r) {
  const RoleReserveState s = r.state();
  if (s != RoleReserveState::rejected && s != RoleReserveState::expired && s != RoleReserveState::cancelled) return std::nullopt;
  QStringList lines;
  for (const QString& text : {r.ownerDecisionReason, r.cancelDetail}) {
    if (text.trimmed().isEmpty()) continue;
    const QString shown = faServerText(text);
    // Compared after conversion, so two raw texts that come out the same are listed once.
    if (!lines.contains(shown)) lines << shown;
  }
  return lines;
}

// Example: active items of 30 and 45 minutes give 75. A stay gives 0, since its length is counted
// in days.
int roleTotalMinutes(const RoleReserve& r) {
  if (isBoarding(r)) return 0;
  qint64 total = 0;
  for (const RoleReserveItem& item : r.activeItems()) total += item.durationMinutes;
  return int(total);
}

// True when the role has linked trips, the visit is in person and the shown reserve carries no
// trip. build() reads the trip from reserve_, so without adopting the detail its section would not
// appear. The id test keeps another reserve's data out.
bool adoptDetailWhenTripMissing(const RoleReserve& shown, const RoleReserve& detail) {
  return shown.descriptor && shown.descriptor->linkedTrip && shown.mode == kModeInPerson && !shown.linkedTrip && detail.id == shown.id;
}

ProviderReserveCompletionArgs roleCompletionArgs(const RoleReserve& fresh, qint64 profileId) {
  ProviderReserveCompletionArgs args;
  // A reserve without a descriptor falls back to the clinic kind.
  args.kind = fresh.descriptor ? fresh.descriptor->reserveKind : ReserveKind::clinic;
  args.onlineAmount = fresh.onlineAmount;
  args.basePrice = fresh.price;
  args.reserveId = fresh.id;
  // Ids below 1 count as missing; the signed-in profile then stands in as the venue.
  args.venueId = fresh.ownerId >= 1 ? fresh.ownerId : profileId;
  // Keeps each size once, in order of first appearance: small, large, small becomes small, large.
  QSet<QString> seen;
  for (const CompanionReservationPet& pet : fresh.pets)
    if (!pet.size.isEmpty() && !seen.contains(pet.size)) {
      seen.insert(pet.size);
      args.petSizes << pet.size;
    }
  if (isGroomer(fresh)) {
    // Where the service happens, whatever the pickup says.
    args.mode = fresh.isHomeService ? kModeAtHome : kModeInPerson;
  } else {
    args.mode = fresh.mode;
  }
  // Only a stay with a daily price passes on boarding data. The base price travels apart from the
  // daily one, together with the number of days.
  if (fresh.boarding && fresh.boarding->dailyPrice > 0)
    args.boarding = ReserveBoardingStay{fresh.basePrice(), fresh.boarding->dailyPrice, int(fresh.boarding->stayDays)};
  return args;
}

// --- the sheet -----------------------------------------------------------------------------------

RoleReserveSheet::RoleReserveSheet(RolePanelSession& session, RoleReserve reserve, std::shared_ptr<RoleRepository> repository,
                                   RoleReserveSheetDeps deps, std::shared_ptr<bool> changed, QWidget* parent)
    : QWidget(parent),
      session_(session),
      reserve_(std::move(reserve)),
      repository_(repository ? std::move(repository) : session.repository()),
      deps_(std::move(deps)),
      changed_(changed ? std::move(changed) : std::make_shared<bool>(false)) {
  setObjectName(QStringLiteral("roleReserveSheet"));
  // The layout has to exist before redraw(), which puts the workspace into it.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Draws at once from the given reserve, so the sheet is filled while start() waits for the
  // server.
  redraw();
  start();
}

RoleReserveSheet::~RoleReserveSheet() = default;

bool RoleReserveSheet::asOperator() const { return repository_ && repository_->asOperator(); }

const Clock& RoleReserveSheet::clock() const { return deps_.clock ? *deps_.clock : Clock::system(); }

// Worked out from the rule at the present time, not read from the drawn buttons.
QStringList RoleReserveSheet::actionLabels() const {
  QStringList labels;
  for (RoleSheetAction a : roleSheetActions(reserve_, clock().now(), asOperator(), bool(deps_.prescription)))
    labels << roleSheetActionLabel(a, reserve_);
  return labels;
}

bool RoleReserveSheet::shows(const QString& objectName) const { return findChild<QWidget*>(objectName) != nullptr; }

void RoleReserveSheet::toast(const QString& text, int type) { showAppToast(this, text, ToastType(type)); }

QCoro::Task<void> RoleReserveSheet::start() {
  QPointer<RoleReserveSheet> self(this);
  // Runs beside the reserve's own loading; whichever finishes first redraws the sheet.
  loadImages();
  const std::shared_ptr<RoleRepository> repo = repository_;
  const qint64 id = reserve_.id;
  try {
    RoleReserve fresh = co_await repo->loadReserve(id);
    // An answer that arrives during an action is dropped, so it cannot replace the reserve that
    // the action is working with.
    if (self && !self->busy_) {
      // Copied before the move on the next line. In other cases reserve_ stays as opened and only
      // detail_ takes the fuller data.
      if (adoptDetailWhenTripMissing(self->reserve_, fresh)) self->reserve_ = fresh;
      self->detail_ = std::move(fresh);
      self->redraw();
    }
  } catch (...) {
    // The sheet keeps the reserve it was opened with.
  }
}

QCoro::Task<void> RoleReserveSheet::loadImages() {
  QPointer<RoleReserveSheet> self(this);
  // The session is guarded as well as the sheet, because redraw() reads the pictures from it.
  QPointer<RolePanelSession> session(&session_);
  co_await session_.ensureServiceImages();
  if (self && session) self->redraw();
}

// The gate of every action. A caller that gets true has to reach end() while the sheet lives, or
// the buttons stay dead; the redraw rebuilds them without handlers.
bool RoleReserveSheet::begin() {
  if (busy_) return false;
  busy_ = true;
  redraw();
  return true;
}

// busy_ is cleared before the redraw, since build() attaches the press handlers only when it is
// false.
void RoleReserveSheet::end() {
  busy_ = false;
  redraw();
  Q_EMIT actionEnded();
}

// Replaces both copies of the reserve but does not redraw; that is left to end(). A failed read is
// swallowed, keeps the old data and returns false.
QCoro::Task<bool> RoleReserveSheet::refresh() {
  QPointer<RoleReserveSheet> self(this);
  const std::shared_ptr<RoleRepository> repo = repository_;
  const qint64 id = reserve_.id;
  std::optional<RoleReserve> fresh;
  try {
    fresh = co_await repo->loadReserve(id);
  } catch (...) {
  }
  if (!self || !fresh) co_return false;
  self->reserve_ = *fresh;
  self->detail_ = std::move(fresh);
  co_return true;
}

// Sends one prepared action and closes it off with end(), so the caller must have passed begin()
// first. With needsPending the reserve is read before the send, and the action is dropped if it
// can no longer be decided.
QCoro::Task<void> RoleReserveSheet::run(std::function<QCoro::Task<void>()> action, QString success, bool needsPending) {
  QPointer<RoleReserveSheet> self(this);
  const std::shared_ptr<RoleRepository> repo = repository_;
  // The same flag that showRoleReserveSheet returns, so what is set here reaches the host.
  const std::shared_ptr<bool> changed = changed_;
  const qint64 id = reserve_.id;
  std::exception_ptr failure;
  bool sent = false;
  bool outdated = false;
  try {
    if (needsPending) {
      RoleReserve fresh = co_await repo->loadReserve(id);
      // Nothing is sent, but the host is told to reload: its list was built on a state the server
      // has since left.
      if (!fresh.canDecide()) {
        outdated = true;
        *changed = true;
        if (self) {
          // Copied first and moved second; end() then draws the new state and its actions.
          self->reserve_ = fresh;
          self->detail_ = std::move(fresh);
        }
      }
    }
    if (!outdated) {
      co_await action();
      sent = true;
    }
  } catch (...) {
    // Stored instead of handled here because the failure path awaits another read, and C++ does
    // not allow co_await inside a handler.
    failure = std::current_exception();
  }
  if (outdated) {
    if (self) self->toast(kOutdated, int(ToastType::warning));
  } else if (sent) {
    // Stored: the flag and the toast hold even when the re-read fails.
    *changed = true;
    if (self) self->toast(success, int(ToastType::success));
    co_await refresh();
  } else {
    if (self) self->toast(roleErrorText(failure, kActionFailed), int(ToastType::error));
    // The server's state after a failure, which a lost answer may have changed.
    const bool read = co_await refresh();
    if (read) *changed = true;
  }
  if (self) self->end();
}

// These wrappers start a coroutine and return at its first wait. actionEnded, emitted by end(),
// marks the finish.
void RoleReserveSheet::approve() { decideFlow(true); }
void RoleReserveSheet::reject() { decideFlow(false); }
void RoleReserveSheet::cancel() { cancelFlow(); }
void RoleReserveSheet::reschedule() { rescheduleFlow(); }
void RoleReserveSheet::assign() { assignFlow(); }
void RoleReserveSheet::complete() { completeFlow(); }

QCoro::Task<void> RoleReserveSheet::decideFlow(bool approve) {
  // A press while another action is running is ignored without a message.
  if (!begin()) co_return;
  QPointer<RoleReserveSheet> self(this);
  // A snapshot, so the question, the id and the request all speak of the same reserve even if
  // reserve_ is replaced meanwhile.
  const RoleReserve r = reserve_;
  const std::shared_ptr<RoleRepository> repo = repository_;
  std::optional<QString> reason;
  if (approve) {
    const QString message = QStringLiteral("با تأیید، نوبت ") + when(r.doDate) + QStringLiteral(" برای ") + r.bookerName + QStringLiteral(" قطعی می‌شود.");
    const bool confirmed = co_await confirmRoleAction(this, QStringLiteral("تأیید رزرو"), message, QStringLiteral("تأیید رزرو"));
    if (!self) co_return;
    // Stepping back still has to pass through end(), which brings the buttons back.
    if (!confirmed) {
    end();
    co_return;
  }
  } else {
    reason = co_await askRoleText(this, QStringLiteral("رد رزرو"), QStringLiteral("مثلاً: در این ساعت ظرفیت نداریم"), QStringLiteral("رد رزرو"),
                                  QStringLiteral("دلیل رد برای مشتری فرستاده می‌شود و کل مبلغ پرداختی او به کیف پولش برمی‌گردد."));
    if (!self) co_return;
    if (!reason) {
    end();
    co_return;
  }
  }
  const qint64 id = r.id;
  // Holds its own copies of all it needs. `reason` is dereferenced only for a rejection, where it
  // was checked above.
  std::function<QCoro::Task<void>()> action = [repo, id, approve, reason]() -> QCoro::Task<void> {
    if (approve) return repo->approve(id);
    return repo->reject(id, *reason);
  };
  const QString success = approve ? QStringLiteral("رزرو تأیید شد.") : QStringLiteral("رزرو رد شد و مبلغ به مشتری برگشت.");
  // True asks for the re-read before sending: the reserve may have expired or been cancelled while
  // the dialog was open.
  co_await run(std::move(action), success, true);
}

// Like decideFlow, but without the pending check, as cancelling is offered for a reserve that is
// already approved.
QCoro::Task<void> RoleReserveSheet::cancelFlow() {
  if (!begin()) co_return;
  QPointer<RoleReserveSheet> self(this);
  const std::shared_ptr<RoleRepository> repo = repository_;
  const qint64 id = reserve_.id;
  const std::optional<QString> reason =
      co_await askRoleText(this, QStringLiteral("لغو رزرو"), QStringLiteral("مثلاً: متخصص در این روز در دسترس نیست"), QStringLiteral("لغو رزرو"),
                           QStringLiteral("دلیل لغو برای مشتری فرستاده می‌شود و مبلغ پرداختی او به کیف پولش برمی‌گردد."));
  if (!self) co_return;
  if (!reason) {
    end();
    co_return;
  }
  std::function<QCoro::Task<void>()> action = [repo, id, text = *reason]() -> QCoro::Task<void> { return repo->cancel(id, text); };
  co_await run(std::move(action), QStringLiteral("رزرو لغو شد و مبلغ به مشتری برگشت."), false);
}

QCoro::Task<void> RoleReserveSheet::rescheduleFlow() {
  if (!begin()) co_return;
  QPointer<RoleReserveSheet> self(this);
  const RoleReserve r = reserve_;
  const std::shared_ptr<RoleRepository> repo = repository_;
  // Converted before the date is taken, as the day can differ: 21:00 UTC is 00:30 of the next day
  // in Tehran.
  const QDateTime now = clock().now().toOffsetFromUtc(kTehranOffset);
  // A reserve without a time starts the pickers from the present moment.
  const QDateTime start = r.doDate ? r.doDate->toOffsetFromUtc(kTehranOffset) : now;
  JalaliDatePickerArgs days;
  days.firstDate = now.date();
  days.lastDate = now.addDays(120).date();
  // An appointment already past opens on today, because days before firstDate are out of range.
  days.initialDate = start < now ? now.date() : start.date();
  days.clock = deps_.clock;
  const std::optional<QDate> day = co_await showAppJalaliDatePicker(this, QStringLiteral("روز جدید نوبت"), days);
  if (!self) co_return;
  if (!day) {
    end();
    co_return;
  }
  // Drops seconds and below: 10:30:45 is offered as 10:30.
  const QTime initialTime(start.time().hour(), start.time().minute());
  const std::optional<QTime> time = co_await showAppTimePicker(this, QStringLiteral("ساعت جدید نوبت"), initialTime);
  if (!self) co_return;
  if (!time) {
    end();
    co_return;
  }
  // The picked day and hour are read as Tehran time, whatever the device's zone: 10:00 becomes
  // 06:30 UTC.
  const QDateTime next(*day, QTime(time->hour(), time->minute()), Qt::OffsetFromUTC, kTehranOffset);
  // The clock is read again because time has passed in the dialogs, and an earlier hour of today
  // can be picked. Equal to now is refused too. Opening hours and free capacity are not checked
  // here; the confirmation text only names them.
  if (next <= self->clock().now()) {
    self->toast(kFuture, int(ToastType::warning));
    {
    end();
    co_return;
  }
  }
  const QString last = QStringLiteral("با تغییر زمان، مشتری تا قبل از شروع نوبت می‌تواند با برگشت کامل مبلغ لغو کند.");
  const QString message =
      isBoarding(r) ? QStringLiteral("تحویل دادن پت به ") + formatJalaliDateTime(next) +
                          QStringLiteral(" منتقل می‌شود و کل اقامت با همان تعداد روز جابه‌جا می‌شود؛ مبلغ تغییر نمی‌کند. تحویل دادن و تحویل گرفتن باید در ساعت کاری باشند و پانسیون در بازه‌ی جدید جا داشته باشد.\n\n") + last
                    : QStringLiteral("نوبت به ") + formatJalaliDateTime(next) +
                          QStringLiteral(" منتقل می‌شود و مشتری پیامک می‌گیرد. زمان جدید باید در ساعت کاری و دارای ظرفیت باشد.\n\n") + last;
  const bool confirmed = co_await confirmRoleAction(this, QStringLiteral("تغییر زمان"), message, QStringLiteral("تغییر زمان نوبت"));
  if (!self) co_return;
  if (!confirmed) {
    end();
    co_return;
  }
  const qint64 id = r.id;
  // Captures the finished instant, so the request carries exactly the time shown in the
  // confirmation.
  std::function<QCoro::Task<void>()> action = [repo, id, next]() -> QCoro::Task<void> { return repo->reschedule(id, next); };
  co_await run(std::move(action), QStringLiteral("زمان نوبت تغییر کرد."), false);
}

// Does not go through run(): assignRoleReserve shows its own messages and handles its own
// failures, leaving only the flag, the re-read and end() to do.
QCoro::Task<void> RoleReserveSheet::assignFlow() {
  if (!begin()) co_return;
  QPointer<RoleReserveSheet> self(this);
  const std::shared_ptr<bool> changed = changed_;
  // True also after a failed send, so it means "read again" and not "assigned".
  const bool stored = co_await assignRoleReserve(this, session_, reserve_);
  // The sheet was closed during the request; the flag still tells the host to reload.
  if (!self) {
    if (stored) *changed = true;
    co_return;
  }
  if (stored) {
    *changed = true;
    co_await refresh();
    // The re-read is another wait during which the sheet can go, so it is tested once more before
    // end().
    if (!self) co_return;
  }
  end();
}

// Reads the reserve first and opens the form from that fresh copy, so amounts and pets are not
// taken from an old list entry.
QCoro::Task<void> RoleReserveSheet::completeFlow() {
  if (!begin()) co_return;
  QPointer<RoleReserveSheet> self(this);
  const std::shared_ptr<RoleRepository> repo = repository_;
  const std::shared_ptr<bool> changed = changed_;
  const qint64 id = reserve_.id;
  // Serves only as the fallback venue id in roleCompletionArgs; 0 when no profile is loaded.
  const qint64 profileId = session_.profile() ? session_.profile()->id : 0;
  const ReserveCompletionEnvironment environment = deps_.completion;
  std::exception_ptr failure;
  bool completed = false;
  try {
    const RoleReserve fresh = co_await repo->loadReserve(id);
    if (!self) co_return;
    // Thrown to reach the catch below, which shows the message and ends the action like any other
    // failure.
    if (!fresh.canComplete(self->clock().now())) throw StateError(kNotCompletable);
    if (repo->asOperator()) {
      // One form per reserve in the process, also against the owner's flow.
      ReserveCompletionKeyHold key(ReserveCompletionKeys::keyOf(fresh.descriptor->reserveKind, fresh.id));
      // The key is taken while another form for this reserve is open. Once held, it moves into the
      // sheet, which keeps the reserve claimed.
      if (!key.held()) throw StateError(kCompletionOpen);
      ReserveCompleteSheetArgs args;
      const qint64 freshId = fresh.id;
      // The operator's form submits through this repository; the owner's branch uses the
      // completion environment instead.
      args.onSubmit = [repo, freshId](ReserveCompleteInput input) -> QCoro::Task<void> { return repo->complete(freshId, std::move(input)); };
      args.onlinePaid = fresh.onlineAmount;
      args.total = fresh.price;
      // An input comes back only when the form was submitted; a dismissed one leaves `completed`
      // false.
      const std::optional<ReserveCompleteInput> input = co_await showReserveCompleteSheet(self, std::move(args), std::move(key));
      completed = input.has_value();
    } else {
      ProviderReserveCompletionArgs args = roleCompletionArgs(fresh, profileId);
      completed = co_await showProviderReserveCompletion(self, std::move(args), environment);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // A dismissed form sets neither `completed` nor `failure`, so it shows no toast.
  if (completed) {
    *changed = true;
    co_await refresh();
    if (self) self->toast(QStringLiteral("خدمت تکمیل شد."), int(ToastType::success));
  } else if (failure && self) {
    self->toast(errorText(failure), int(ToastType::error));
  }
  if (self) self->end();
}

// Handles the actions that leave the sheet; it closes first and navigates afterwards.
void RoleReserveSheet::go(RoleSheetAction action) {
  if (busy_) return;
  const RolePanelDescriptor& d = *reserve_.descriptor;
  QString location;
  if (action == RoleSheetAction::chat) location = roleChatPath(d, reserve_);
  if (action == RoleSheetAction::call) location = roleCallPath(d, reserve_);
  if (action == RoleSheetAction::prescription) {
    // The handler and the reserve are copied before close(), as the members may be gone after it.
    const auto open = deps_.prescription;
    const RoleReserve r = reserve_;
    close();
    if (open) open(r);
    return;
  }
  // Actions without a page of their own end here, with the sheet still open.
  if (location.isEmpty()) return;
  // Copied before close() for the same reason as the prescription handler.
  const auto push = deps_.push;
  close();
  if (push)
    push(location);
  else
    AppRouter::router().push(location);
}

// Hands the flag to the overlay as the result of the sheet.
void RoleReserveSheet::close() { OverlayHost::close(this, *changed_); }

void RoleReserveSheet::redraw() {
  int scrolled = 0;
  // Read from the old workspace before it is replaced; otherwise each redraw would jump to the
  // top.
  if (workspace_ && workspace_->scrollArea()) scrolled = workspace_->scrollArea()->verticalScrollBar()->value();
  // The stored completion keeps its state while the completion time stays the same.
  const QString key = info().completedAt ? info().completedAt->toString(Qt::ISODate) : QString();
  // A different completion time means different stored data, so the widget is dropped and build()
  // makes a new one. Two empty keys count as equal and keep it.
  if (completionDetails_ && key != completionKey_) {
    completionDetails_->deleteLater();
    completionDetails_ = nullptr;
  }
  // Taken out of the old workspace first, or it would be deleted along with it; build() puts it
  // into the new one.
  if (completionDetails_) completionDetails_->setParent(nullptr);
  completionKey_ = key;
  QWidget* next = build();
  // The old one leaves at once, so a press queued on its buttons finds nothing to run.
  if (workspace_) {
    layout()->removeWidget(workspace_);
    workspace_->hide();
    // Deleted later because a redraw can start inside a press on one of its own buttons: approve()
    // calls begin(), which redraws.
    workspace_->deleteLater();
  }
  // Relies on build() returning a ReserveWorkspace.
  workspace_ = static_cast<ReserveWorkspace*>(next);
  layout()->addWidget(next);
  // Waits one turn of the event loop, as the new scroll area has no range before it is laid out
  // and would clamp the value. The workspace is the timer's context, so another redraw that
  // deletes it cancels the call.
  if (scrolled > 0 && workspace_->scrollArea())
    QTimer::singleShot(0, workspace_, [scroll = QPointer<QScrollArea>(workspace_->scrollArea()), scrolled] {
      if (scroll) scroll->verticalScrollBar()->setValue(scrolled);
    });
  Q_EMIT redrawn();
}

QWidget* RoleReserveSheet::build() {
  // Two views of the same reserve: `r` decides the header, deadline, closure and actions, `i`
  // fills in most of the details. Take care which one a new field is read from.
  const RoleReserve& r = reserve_;
  const RoleReserve& i = info();
  const bool op = asOperator();
  const bool stay = isBoarding(i);
  const VenueServiceImages& images = session_.venueImages();
  QPointer<RoleReserveSheet> self(this);
  ReserveWorkspaceArgs args;

  args.header = new AppDetailHeader(AppDetailHeaderArgs{
      .icon = AppIcon::calendar,
      .title = r.bookerName,
      .subtitle = r.reserveCode.isEmpty() ? QStringLiteral("رزرو #") + faNumber(double(r.id)) : r.reserveCode,
      .status = reserveStateLabel(r.state()),
      .color = reserveStateColor(r.state()),
      .onClose = [self] {
        if (self) self->close();
      }});
  args.header->setObjectName(QStringLiteral("roleSheetHeader"));
  // A missing start gives an invalid date, and a missing end repeats the start.
  const QDateTime start = i.doDate.value_or(QDateTime());
  // The last amount is what remains to be paid at the venue before completion, and the debt left
  // over after it.
  args.summary = ReserveDashboardSummary::reservation(stay, start, i.endDate.value_or(start), deliveryText(i), i.bookerName, i.paymentPrice,
                                                      i.petName, i.completedAt ? i.debtAmount : i.payAtVenue);

  // The appointment.
  QList<QWidget*> rows;
  for (const auto& [label, value] : roleSheetRows(i)) {
    AppDetailRowArgs rowArgs{.label = label, .value = value};
    // The phone row shows a button in place of plain text; it is found by the label set in
    // roleSheetRows.
    if (label == QStringLiteral("تماس")) {
      auto* link = new AppButton(value, AppButtonVariant::tertiary);
      link->setObjectName(QStringLiteral("roleSheetCall"));
      // The link is its own context and holds the number by value, so a later redraw does not
      // affect it.
      QObject::connect(link, &AppButton::pressed, link, [mobile = value] { QDesktopServices::openUrl(QUrl(QStringLiteral("tel:") + mobile)); });
      rowArgs.valueView = link;
    }
    rows << new AppDetailRow(std::move(rowArgs));
  }
  args.appointment << named(new AppDetailSection(AppDetailSectionArgs{.icon = AppIcon::clock,
                                                                      .title = stay ? QStringLiteral("پانسیون آموزشی") : QStringLiteral("نوبت"),
                                                                      .rows = rows}),
                            "roleSheetAppointment");
  QList<ReservePackageInfo> heroes;
  QList<ReservePackageLine> lines;
  for (const RoleReserveItem& item : i.activeItems()) {
    const std::optional<QString> picture = pictureOf(images, item);
    // An item without a package is titled by its service.
    heroes << ReservePackageInfo{item.packageName.isEmpty() ? item.serviceName : item.packageName, QString(), item.packagePrice, picture};
  }
  for (const RoleReserveItem& item : r.activeItems())
    lines << ReservePackageLine{item.packageName, item.serviceName, item.packagePrice, stay ? 0 : int(item.durationMinutes), pictureOf(images, item)};
  args.appointment << new ReservePackageHero(heroes, r.serviceNames(), std::nullopt);
  // A passed deadline still has a value, so the notice stays and says that it has expired.
  if (r.remaining(clock().now())) {
    TimerSource& timers = deps_.timers ? *deps_.timers : TimerSource::system();
    args.appointment << named(new RoleDeadlineNotice(r, clock(), timers), "roleSheetDeadline");
  }
  if (const std::optional<QStringList> closure = roleClosureLines(r))
    args.appointment << named(new AppNotice(AppIcon::alert, AppColors::danger, reserveStateLabel(r.state()), *closure), "roleSheetClosure");
  args.appointment << named(new ReservePackagesSection(AppIcon::box, lines, roleTotalMinutes(r)), "roleSheetPackages");
  // The counterpart of the row that roleSheetRows leaves out for a stay.
  if (stay && !r.bookerNote.isEmpty())
    args.appointment << named(new AppNotice(AppIcon::clipboard, AppColors::warning, QStringLiteral("توضیحات صاحب پت"), {r.bookerNote}), "roleSheetOwnerNote");

  // The people.
  ReserveClientPetArgs people;
  people.ownerName = r.bookerName;
  people.phone = r.bookerMobile;
  people.email = i.bookerEmail;
  people.ownerPictureUrl = i.bookerPictureUrl;
  // The list is tested first because first() on an empty QList is not allowed.
  if (!i.pets.isEmpty()) people.pet = i.pets.first();
  people.pets = i.pets;
  people.petName = r.petName;
  people.userPetId = i.userPetId;
  args.people << new ReserveClientPetSections(people, deps_.petClient);

  // The money.
  const bool storedCompletion = !op && r.status > 0 && !r.isCancel;
  // Shown to the owner for a reserve that is paid and not cancelled. The widget is made once and
  // reused by later redraws, which keeps what it has loaded.
  if (storedCompletion) {
    if (!completionDetails_) completionDetails_ = new ReserveCompletionDetails(r.descriptor->reserveKind, r.id, deps_.completion);
    completionDetails_->setObjectName(QStringLiteral("roleSheetCompletionDetails"));
    args.billing << completionDetails_;
  } else if (completionDetails_) {
    // The reserve no longer qualifies, for example after a cancellation, so the kept widget goes.
    completionDetails_->deleteLater();
    completionDetails_ = nullptr;
  }
  // The online amount is a fallback: paymentPrice 0 with onlineAmount 200000 shows 200000.
  args.billing << row(new AppMoneyTile(QStringLiteral("کل خدمت"), faNumber(i.price), AppColors::info, kToman),
                      new AppMoneyTile(QStringLiteral("پرداخت در بریول"), faNumber(i.paymentPrice > 0 ? i.paymentPrice : i.onlineAmount), AppColors::success,
                                       kToman));
  auto* atVenue = new AppMoneyTile(QStringLiteral("پرداخت در مرکز شما"), faNumber(i.payAtVenue), AppColors::warning, kToman);
  // Stays null for an operator, who does not see the provider's share. Until the commission is
  // calculated, the tile holds a text in place of a number.
  QWidget* share = nullptr;
  if (!op)
    share = named(i.commissionCalculated ? new AppMoneyTile(QStringLiteral("سهم کل شما از خدمت"), faNumber(i.finalProviderShare), AppColors::violet, kToman)
                                         : new AppMoneyTile(QStringLiteral("سهم کل شما از خدمت"), QStringLiteral("پس از تکمیل"), AppColors::violet),
                  "roleSheetShare");
  args.billing << row(atVenue, share);
  args.billing << new AppText(QStringLiteral("مبلغ «پرداخت در مرکز شما» را خودتان از مشتری می‌گیرید و در حساب بریول ثبت نمی‌شود."),
                              AppTextStyles::size12.c(AppColors::textMuted));
  // The full breakdown, with the shares and the settlement, is for the owner only.
  if (!op) {
    ReservePaymentArgs pay;
    pay.servicePrice = i.price;
    pay.discount = i.rebatePrice;
    pay.walletAmount = i.walletPrice;
    pay.paidOnline = r.status > 0;
    // Must follow the same fallback as the tile above, or the two would show different amounts.
    pay.onlinePaid = i.paymentPrice > 0 ? i.paymentPrice : i.onlineAmount;
    pay.remainingAtVenue = i.payAtVenue;
    pay.registeredAt = i.createDate;
    pay.paidAt = i.paidDate;
    pay.sharesReady = i.commissionCalculated;
    pay.providerShare = i.finalProviderShare;
    pay.platformShare = i.finalSiteShare;
    pay.transferRemaining = i.settlementBalance;
    pay.settled = i.permitted;
    args.billing << named(new ReservePaymentSection(pay), "roleSheetPayment");
  }
  if (i.completedAt && i.finalAmount)
    args.billing << named(new ReserveCompletionSummary(ReserveCompletionSummaryArgs{*i.finalAmount, i.receivedAtVenue, i.debtAmount, i.debtOpen(), i.completeDetail}),
                          "roleSheetCompletionSummary");
  if (r.linkedTrip) {
    const LinkedTrip& t = *r.linkedTrip;
    // First the driver's name, then the driver's status, then a fixed text saying that no driver
    // has accepted yet.
    const QString driver = !t.driverName.isEmpty() ? t.driverName : !t.driverStatusLabel.isEmpty() ? t.driverStatusLabel : QStringLiteral("هنوز راننده‌ای نپذیرفته");
    QList<QWidget*> tripRows{
        new AppDetailRow(AppDetailRowArgs{.label = QStringLiteral("وضعیت سفر"), .value = t.tripStatusLabel.isEmpty() ? QStringLiteral("—") : t.tripStatusLabel}),
        new AppDetailRow(AppDetailRowArgs{.label = QStringLiteral("راننده"), .value = driver}),
        new AppDetailRow(AppDetailRowArgs{.label = QStringLiteral("هزینه‌ی سفر"),
                                          .value = faNumber(t.price) + QStringLiteral(" تومان · ") +
                                                   (t.isPaid ? QStringLiteral("پرداخت‌شده") : QStringLiteral("پرداخت‌نشده"))}),
        new AppText(QStringLiteral("هزینه‌ی سفر جدا از پرداخت رزرو است و در مبلغ‌های بالا نیامده."), AppTextStyles::size12.c(AppColors::textMuted))};
    args.billing << named(new AppDetailSection(AppDetailSectionArgs{.icon = AppIcon::car, .title = QStringLiteral("پتولان متصل"), .rows = tripRows}),
                          "roleSheetTrip");
  }

  // The actions.
  for (RoleSheetAction a : roleSheetActions(r, clock().now(), op, bool(deps_.prescription))) {
    ReserveQuickAction q;
    q.label = roleSheetActionLabel(a, r);
    switch (a) {
      // While busy, the spinner shows on approve and complete whichever action is running.
      case RoleSheetAction::approve: q.icon = AppIcon::check; q.primary = true; q.loading = busy_; break;
      case RoleSheetAction::complete: q.icon = AppIcon::clipboard; q.primary = true; q.loading = busy_; break;
      case RoleSheetAction::chat: q.icon = AppIcon::chat; break;
      case RoleSheetAction::call: q.icon = AppIcon::phone; break;
      case RoleSheetAction::prescription: q.icon = AppIcon::notePad; break;
      case RoleSheetAction::assign: q.icon = AppIcon::userCheck; break;
      case RoleSheetAction::reschedule: q.icon = AppIcon::calendar; break;
      case RoleSheetAction::reject: q.icon = AppIcon::close; q.destructive = true; break;
      case RoleSheetAction::cancel: q.icon = AppIcon::minusCircle; q.destructive = true; break;
    }
    // Without a handler a button does nothing, which is how a redraw from begin() blocks the
    // actions.
    if (!busy_)
      q.onPressed = [self, a] {
        if (!self) return;
        switch (a) {
          case RoleSheetAction::approve: self->approve(); break;
          case RoleSheetAction::complete: self->complete(); break;
          case RoleSheetAction::assign: self->assign(); break;
          case RoleSheetAction::reschedule: self->reschedule(); break;
          case RoleSheetAction::reject: self->reject(); break;
          case RoleSheetAction::cancel: self->cancel(); break;
          // Chat, call and prescription end up here; they leave the sheet without going through
          // begin().
          default: self->go(a); break;
        }
      };
    args.actions << q;
  }
  return new ReserveWorkspace(std::move(args));
}

QCoro::Task<bool> showRoleReserveSheet(QWidget* context, RolePanelSession& session, RoleReserve reserve, std::shared_ptr<RoleRepository> repository,
                                       RoleReserveSheetDeps deps) {
  if (!context) co_return false;
  // Shared by the sheet, its running flows and this coroutine, so it can still be read once the
  // sheet is gone.
  const auto changed = std::make_shared<bool>(false);
  QPointer<RolePanelSession> s(&session);
  std::function<QWidget*()> builder = [s, reserve, repository, deps, changed]() -> QWidget* {
    return new RoleReserveSheet(*s, reserve, repository, deps, changed);
  };
  co_await showReserveWorkspace(context, std::move(builder));
  // However it closed: a dismissal after an approval still tells the host to reload.
  co_return *changed;
}

}  // namespace brivel
