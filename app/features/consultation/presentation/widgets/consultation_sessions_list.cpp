/*
 * Shows consultation sessions as cards in two groups, running and waiting to start, and carries
 * out the actions on them. Loads fill sessions_, and rebuild() draws everything again from that
 * list and from loading_, error_, starting_, completing_ and assigning_, so a change to any of
 * these shows after the next rebuild(). start(), complete() and assign() share one path: ask the
 * user, mark the row as busy, call the repository, report, clear the mark and load silently. The
 * list may be destroyed while they wait, so they check a QPointer after an await before touching
 * it. The assign sheet hands its choice back to assign() through the overlay.
 */
#include "app/features/consultation/presentation/widgets/consultation_sessions_list.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/network/dio_client.h"
#include "app/core/platform/app_lifecycle.h"
#include "app/core/platform/clock.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/reserves/domain/reserve_display_text.h"
#include "app/core/reserves/presentation/display/reserve_network_image.h"
#include "app/core/reserves/presentation/display/reserve_sheet_parts.h"
#include "app/core/router/app_router.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_section_header.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/consultation/data/companion_consultation_repository.h"
#include "app/features/consultation/presentation/widgets/consultation_customer_sheet.h"
#include "app/features/consultation/presentation/widgets/consultation_widgets.h"

namespace brivel {

namespace {

const QString kRoomPrefix = QStringLiteral("/companion/consultation/room/");

// Sorts by id, smallest first, so that a card keeps its place between polls whatever order the
// rows arrive in.
QList<ConsultationSessionRow> byAge(QList<ConsultationSessionRow> rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  return rows;
}

// The default for deps_.push. The arguments are taken by value so that the coroutine owns them
// while it is suspended.
QCoro::Task<void> pushWithRouter(QString location, QVariant extra) { co_await AppRouter::router().push(location, extra); }

AppText* sessionLine(const QString& text, AppTextStyle style, QWidget* parent, int lines = 1) {
  auto* label = new AppText(text, style, lines, parent);
  return label;
}

}  // namespace

ConsultationSessionsList::ConsultationSessionsList(std::optional<QString> title, bool hideWhenEmpty, bool onlyEnterable, QWidget* parent,
                                                   ConsultationSessionsListDeps deps)
    : QWidget(parent),
      title_(std::move(title)),
      hideWhenEmpty_(hideWhenEmpty),
      onlyEnterable_(onlyEnterable),
      deps_(std::move(deps)),
      clock_(deps_.clock ? *deps_.clock : Clock::system()),
      column_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("consultationSessionsList"));
  setLayoutDirection(Qt::RightToLeft);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(AppSpacing::md);
  // Both functions get a default here, so later code calls them without checking for an empty
  // function.
  if (!deps_.push) deps_.push = pushWithRouter;
  if (!deps_.isTrainer) deps_.isTrainer = [] { return false; };
  // Reads deps_ and not the parameter, which has already been moved from.
  TimerSource& timers = deps_.timers ? *deps_.timers : TimerSource::system();
  poll_ = timers.createTimer(this);
  connect(poll_, &Timer::timeout, this, [this] { load(true); });
  AppLifecycle& lifecycle = AppLifecycle::instance();
  connect(&lifecycle, &AppLifecycle::resumed, this, [this] {
    // The repeating timer first fires after a full interval, so the return to the foreground loads
    // at once and then restarts the polling.
    load(true);
    startPolling();
  });
  connect(&lifecycle, &AppLifecycle::suspended, this, [this] { stopPolling(); });
  // Drawn before the first load so that the loading state is on screen while the answer is
  // awaited.
  rebuild();
  // Not silent, so a failure of this first load is shown.
  load(false);
  // If the list is created in the background, polling waits for the resumed signal.
  if (lifecycle.isActive()) startPolling();
}

ConsultationSessionsList::~ConsultationSessionsList() = default;

CompanionConsultationRepository& ConsultationSessionsList::repository() {
  // Created on first use and then shared by all loads and actions of this list. Coroutines copy
  // the shared_ptr instead of holding this reference, since the list may go away before their call
  // ends.
  if (!repository_)
    repository_ = std::make_shared<CompanionConsultationRepository>(deps_.http ? *deps_.http : DioClient::instance().httpClient(),
                                                                    ConsultationOwner{}, clock_);
  return *repository_;
}

bool ConsultationSessionsList::polling() const { return poll_->isActive(); }
void ConsultationSessionsList::startPolling() { poll_->startRepeating(kPollInterval); }
void ConsultationSessionsList::stopPolling() { poll_->stop(); }

QCoro::Task<void> ConsultationSessionsList::reload(bool silent) { return load(silent); }

// A silent load, used by the poll and after actions, does not replace good rows with an error. A
// load that is not silent reports its failure even when rows are present.
QCoro::Task<void> ConsultationSessionsList::load(bool silent) {
  QPointer<ConsultationSessionsList> self(this);
  // Called for its effect: it makes sure that repository_ is set before the next line copies it.
  repository();
  const std::shared_ptr<CompanionConsultationRepository> repo = repository_;
  // Each load outdates the ones before it. If a poll is number 4 and an action then starts number
  // 5, answer 4 is dropped even when it arrives first, so rows read before the action cannot
  // overwrite the newer state.
  const quint64 generation = ++generation_;
  std::optional<QList<ConsultationSessionRow>> rows;
  std::exception_ptr failed;
  try {
    rows = co_await repo->loadSessions();
  } catch (...) {
    failed = std::current_exception();
  }
  if (!self || generation != self->generation_) co_return;  // gone, or a newer load was asked
  loading_ = false;
  if (rows) {
    sessions_ = *rows;
    // A successful load of either kind clears an error that an earlier one left.
    error_.reset();
  } else if (!silent || sessions_.isEmpty()) {
    // With no rows to keep, a silent failure is shown too; otherwise the list would claim to be
    // empty.
    error_ = consultationFailureText(failed);
  }
  // Also needed after a failed load: the remaining times on the cards are computed while they are
  // built and have no timer of their own.
  rebuild();
}

QList<ConsultationSessionRow> ConsultationSessionsList::runningGroup() const {
  QList<ConsultationSessionRow> out;
  for (const auto& r : sessions_)
    if (r.status == ConsultationStatus::active && (!onlyEnterable_ || r.canEnter)) out.append(r);
  return byAge(out);
}

QList<ConsultationSessionRow> ConsultationSessionsList::waitingGroup() const {
  QList<ConsultationSessionRow> out;
  for (const auto& r : sessions_)
    if (r.status == ConsultationStatus::paid) out.append(r);
  return byAge(out);
}

QString ConsultationSessionsList::groupTitle(const QString& title, qsizetype count) {
  return title + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
}

QString ConsultationSessionsList::remainingLine(std::optional<std::chrono::milliseconds> remaining) {
  if (!remaining) return {};
  const qint64 seconds = remaining->count() / 1000;
  // Rounds up to whole minutes: 61 s gives (61 + 59) / 60 = 2, and 1 s gives 1. Zero minutes
  // therefore means that less than one full second is left, which is worded as finished. An
  // unknown time gives an empty string, and the card then omits the line.
  const qint64 minutes = (seconds + 59) / 60;
  if (minutes == 0) return QStringLiteral("زمان جلسه تمام شده است.");
  return QStringLiteral("حدود ") + QString::number(minutes) + QStringLiteral(" دقیقه باقی مانده است.");
}

QString ConsultationSessionsList::deadlineText(std::optional<std::chrono::milliseconds> left) {
  if (!left) return QStringLiteral("—");
  // Rounds down, unlike remainingLine(), so that the deadline is not overstated. 5430000 ms are 90
  // whole minutes, shown as 1 hour and 30 minutes; 45 minutes are shown without an hour part.
  const qint64 totalMinutes = left->count() / 60000;
  const qint64 hours = totalMinutes / 60;
  const qint64 minutes = totalMinutes % 60;
  if (hours < 1) return QString::number(minutes) + QStringLiteral(" دقیقه دیگر");
  return QString::number(hours) + QStringLiteral(" ساعت و ") + QString::number(minutes) + QStringLiteral(" دقیقه دیگر");
}

QString ConsultationSessionsList::subtitleOf(const ConsultationSessionRow& row, bool titleIsPackage) {
  QString out;
  // When the package name is the card's title, the customer's name moves down here so that it is
  // still shown.
  if (titleIsPackage) out += row.customerName + QStringLiteral(" • ");
  out += consultationChannelLabel(row.channel) + QStringLiteral(" • ") + consultationDurationLabel(row.durationMinutes);
  if (!row.companionName.isEmpty()) out += QStringLiteral(" • ") + row.companionName;
  return out;
}

// --- Layout --------------------------------------------------------------------------------------

void ConsultationSessionsList::rebuild() {
  if (content_) {
    // Out of the tree at once (a press inside it may still be on the stack, so not deleted yet).
    content_->hide();
    // Without a parent the old content is also out of the layout, and lookups by object name below
    // this widget find the new cards alone.
    content_->setParent(nullptr);
    content_->deleteLater();
    content_ = nullptr;
  }
  const QList<ConsultationSessionRow> running = runningGroup();
  const QList<ConsultationSessionRow> waiting = waitingGroup();
  // Judged from the groups and not from sessions_: rows with another status, or filtered out by
  // onlyEnterable_, leave the list empty as well.
  const bool empty = running.isEmpty() && waiting.isEmpty();
  // With hideWhenEmpty_ the widget stays hidden through the first load and whenever there are no
  // cards, even if error_ is set.
  setVisible(!(hideWhenEmpty_ && (loading_ || empty)));
  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::md);
  if (loading_) {
    if (!hideWhenEmpty_) column->addWidget(new AppSpinner(28, 2.4, AppColors::brand, content_), 0, Qt::AlignHCenter);
  } else if (!(hideWhenEmpty_ && empty)) {
    if (title_ && !empty) column->addWidget(new AppSectionHeader(*title_, {}, {}, content_));
    // An error may stand above cards: a failed reload that was not silent keeps the earlier rows.
    if (error_) {
      auto* hint = new AppHint(*error_, AppHintTone::error, content_);
      hint->setObjectName(QStringLiteral("sessionsError"));
      column->addWidget(hint);
    }
    // The empty text needs a load without an error; after a failure it is not known whether there
    // are sessions.
    if (empty && !error_) {
      auto* none = sessionLine(kEmpty, AppTextStyles::size13.c(AppColors::textMuted), content_, 0);
      none->setObjectName(QStringLiteral("sessionsEmpty"));
      none->setAlignment(Qt::AlignHCenter);
      column->addWidget(none);
    }
    if (!running.isEmpty()) {
      column->addWidget(groupHeader(QStringLiteral("جلسه\u200cهای فعال"), running.size(), content_));
      for (const auto& r : running) column->addWidget(sessionCard(r, content_));
    }
    if (!waiting.isEmpty()) {
      column->addWidget(groupHeader(QStringLiteral("منتظر شروع"), waiting.size(), content_));
      for (const auto& r : waiting) column->addWidget(sessionCard(r, content_));
    }
  }
  column_->addWidget(content_);
  // Emitted last, when the new content is in place, and after every rebuild, including those that
  // change nothing visible.
  Q_EMIT changed();
}

QWidget* ConsultationSessionsList::groupHeader(const QString& title, qsizetype count, QWidget* parent) {
  auto* label = sessionLine(groupTitle(title, count), AppTextStyles::size14.c(AppColors::textPrimary), parent);
  label->setObjectName(QStringLiteral("sessionsGroupTitle"));
  return label;
}

QWidget* ConsultationSessionsList::sessionCard(const ConsultationSessionRow& row, QWidget* parent) {
  auto* card = new AppCard(nullptr, {}, parent);
  card->setObjectName(QStringLiteral("sessionCard-%1").arg(row.id));
  auto* body = new QWidget(card->face());
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::sm);
  // A widget can hold one layout, so an existing layout of the face is used and a new one is made
  // just when there is none.
  if (auto* faceLayout = card->face()->layout()) faceLayout->addWidget(body);
  else (new QVBoxLayout(card->face()))->addWidget(body);

  const bool running = row.status == ConsultationStatus::active;
  const bool titleIsPackage = !row.packageName.isEmpty();
  auto* header = new QHBoxLayout();
  header->setSpacing(AppSpacing::md);
  header->addWidget(new ConsultationIconTile(consultationChannelIcon(row.channel), consultationChannelAccent(row.channel), 44, body));
  auto* titles = new QVBoxLayout();
  titles->setSpacing(AppSpacing::xxs);
  auto* title = sessionLine(titleIsPackage ? row.packageName : row.customerName, AppTextStyles::size14.c(AppColors::textPrimary), body);
  title->setObjectName(QStringLiteral("sessionTitle"));
  auto* subtitle = sessionLine(subtitleOf(row, titleIsPackage), AppTextStyles::size12.c(AppColors::textSecondary), body, 2);
  subtitle->setObjectName(QStringLiteral("sessionSubtitle"));
  titles->addWidget(title);
  titles->addWidget(subtitle);
  header->addLayout(titles, 1);
  auto* badge = new StatusBadge(consultationStatusLabel(row.status), running ? AppColors::success : AppColors::orange, {}, body);
  badge->setObjectName(QStringLiteral("sessionStatus"));
  header->addWidget(badge, 0, Qt::AlignTop);
  column->addLayout(header);

  if (!row.customerMobile.isEmpty()) {
    auto* mobile = sessionLine(row.customerMobile, AppTextStyles::size13.c(AppColors::textSecondary), body);
    mobile->setObjectName(QStringLiteral("sessionMobile"));
    // The number reads left to right inside the right-to-left list; the right alignment below
    // keeps it on the side where the other lines begin.
    mobile->setLayoutDirection(Qt::LeftToRight);
    mobile->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    column->addWidget(mobile);
  }
  if (!row.pets.isEmpty()) {
    QStringList names;
    for (const auto& p : row.pets) names << p.name;
    auto* petsRow = new QHBoxLayout();
    petsRow->setSpacing(AppSpacing::sm);
    auto* pets = sessionLine((row.hasSelectedPets ? QStringLiteral("برای") : QStringLiteral("پت\u200cهای مشتری")) + QStringLiteral(": ") +
                                 names.join(QStringLiteral("، ")),
                             AppTextStyles::size13.c(AppColors::textPrimary), body, 2);
    pets->setObjectName(QStringLiteral("sessionPets"));
    petsRow->addWidget(pets, 1);
    // Without a selection the line lists the customer's pets under another label, and this badge
    // tells the agent that none of them was picked for the session.
    if (!row.hasSelectedPets) {
      auto* unknown = new StatusBadge(QStringLiteral("پت مشخص نشده"), AppColors::orange, {}, body);
      unknown->setObjectName(QStringLiteral("sessionPetsUnknown"));
      petsRow->addWidget(unknown);
    }
    column->addLayout(petsRow);
  }
  if (!row.agentName.isEmpty()) {
    auto* agent = sessionLine((running ? QStringLiteral("شروع\u200cکننده: ") : QStringLiteral("تخصیص\u200cیافته به: ")) + row.agentName,
                              AppTextStyles::size12.c(AppColors::textSecondary), body);
    agent->setObjectName(QStringLiteral("sessionAgent"));
    column->addWidget(agent);
  }
  auto* petFile = new AppButton(QStringLiteral("پرونده پت"), AppButtonVariant::secondary, AppButtonSize::medium, body);
  petFile->setObjectName(QStringLiteral("sessionPetFile"));
  petFile->setIcon(AppIcon::folder);
  petFile->setExpand(true);
  // The row is captured by value, here and in the other buttons, because the reference points into
  // a list local to rebuild().
  connect(petFile, &AppButton::pressed, this, [this, row] { showPetFile(row); });
  column->addWidget(petFile);

  auto hint = [&](const QString& text, AppHintTone tone) {
    auto* h = new AppHint(text, tone, body);
    h->setObjectName(QStringLiteral("sessionHint"));
    column->addWidget(h);
  };
  if (running) {
    // Computed once per build, so the text moves on with each poll or action and not every second.
    const QString left = remainingLine(row.remaining(clock_));
    if (!left.isEmpty()) {
      auto* line = sessionLine(left, AppTextStyles::size13.c(AppColors::textPrimary), body);
      line->setObjectName(QStringLiteral("sessionRemaining"));
      column->addWidget(line);
    }
    if (!row.canEnter) {
      hint(QStringLiteral("این جلسه را نماینده\u200cی دیگری شروع کرده و فقط او یا مالک کلینیک می\u200cتواند وارد شود."), AppHintTone::info);
    } else {
      auto* enter = new AppButton(QStringLiteral("ورود / بازگشت به جلسه"), AppButtonVariant::primary, AppButtonSize::medium, body);
      enter->setObjectName(QStringLiteral("sessionEnter"));
      enter->setExpand(true);
      // The local button is also called enter and hides the method, hence this-> in the call.
      connect(enter, &AppButton::pressed, this, [this, row] { this->enter(row); });
      auto* finish = new AppButton(QStringLiteral("تکمیل مشاوره"), AppButtonVariant::secondary, AppButtonSize::medium, body);
      finish->setObjectName(QStringLiteral("sessionComplete"));
      finish->setExpand(true);
      // The two lines ask different things. Any completion in progress disables this button on all
      // cards, while the loading state appears on the card whose id is stored. starting_ and
      // assigning_ work the same way for their own buttons.
      finish->setEnabled(!completing_);
      finish->setLoading(completing_ == row.id);
      connect(finish, &AppButton::pressed, this, [this, row] { complete(row); });
      column->addWidget(enter);
      column->addWidget(finish);
    }
  } else if (!row.canStart) {
    // The comparison with an optional is true for a known time of exactly zero. A missing value
    // compares unequal and so does not count as passed.
    const bool deadlinePassed = row.startRemaining(clock_) == std::chrono::milliseconds(0);
    const QString refund = QStringLiteral("مهلت شروع این مشاوره گذشته است؛ به\u200cزودی بازپرداخت می\u200cشود.");
    // The assignment hint needs both a named agent and a deadline that has not passed. Once the
    // time is zero, even an assigned row gets the refund text.
    if (!row.agentName.isEmpty() && !deadlinePassed)
      hint(QStringLiteral("این مشاوره به ") + row.agentName + QStringLiteral(" محول شده است و فقط او یا مالک کلینیک می\u200cتواند شروعش کند."),
           AppHintTone::info);
    else
      hint(refund, AppHintTone::warning);
  } else {
    if (row.startDeadline.isValid()) {
      auto* deadline = sessionLine(QStringLiteral("مهلت شروع: ") + deadlineText(row.startRemaining(clock_)),
                                   AppTextStyles::size13.c(AppColors::textPrimary), body);
      deadline->setObjectName(QStringLiteral("sessionDeadline"));
      column->addWidget(deadline);
    }
    auto* actions = new QHBoxLayout();
    actions->setSpacing(AppSpacing::sm);
    auto* startButton = new AppButton(QStringLiteral("شروع جلسه"), AppButtonVariant::primary, AppButtonSize::medium, body);
    startButton->setObjectName(QStringLiteral("sessionStart"));
    startButton->setExpand(true);
    startButton->setEnabled(!starting_);
    startButton->setLoading(starting_ == row.id);
    connect(startButton, &AppButton::pressed, this, [this, row] { start(row); });
    actions->addWidget(startButton, 1);
    if (row.canAssign) {
      auto* assignButton = new AppButton(QStringLiteral("تخصیص به نماینده"), AppButtonVariant::secondary, AppButtonSize::medium, body);
      assignButton->setObjectName(QStringLiteral("sessionAssign"));
      assignButton->setExpand(true);
      assignButton->setEnabled(!assigning_);
      assignButton->setLoading(assigning_ == row.id);
      connect(assignButton, &AppButton::pressed, this, [this, row] { assign(row); });
      actions->addWidget(assignButton, 1);
    }
    column->addLayout(actions);
  }
  return card;
}

// --- Actions -------------------------------------------------------------------------------------

QCoro::Task<void> ConsultationSessionsList::start(ConsultationSessionRow row) {
  QPointer<ConsultationSessionsList> self(this);
  const ConfirmArgs ask{.title = QStringLiteral("شروع جلسه"),
                        .message = QStringLiteral("با شروع جلسه، زمان ") + QString::number(row.durationMinutes) +
                                   QStringLiteral(" دقیقه\u200cای مشاوره برای ") + row.customerName +
                                   QStringLiteral(" همین لحظه شروع می\u200cشود و متوقف نمی\u200cشود. شروع شود؟"),
                        .confirmLabel = QStringLiteral("شروع جلسه"),
                        .destructive = false};
  const bool yes = co_await confirmAppAction(this, ask);
  // starting_ is tested after the dialog and not before it, since another start may have begun
  // while the question was open.
  if (!yes || !self || starting_) co_return;
  starting_ = row.id;
  // Draws the busy state: start buttons disabled, this one loading.
  rebuild();
  // The comma expression creates the repository if needed and then copies the shared_ptr, which
  // keeps it alive across the awaits.
  const std::shared_ptr<CompanionConsultationRepository> repo = (repository(), repository_);
  // Copied now because deps_ belongs to the list, which may be destroyed during the await.
  const auto push = deps_.push;
  std::exception_ptr failed;
  try {
    const ConsultationWindow window = co_await repo->start(row.id);
    const QString room = kRoomPrefix + QString::number(row.id);
    const QVariant extra = QVariant::fromValue(window);
    // The room receives the window that the start call returned. If the list is gone by now the
    // session has started, but no room is opened from here.
    if (self) co_await push(room, extra);
  } catch (...) {
    // Errors of the start call and of the push both land here. The exception is stored so that the
    // check of self comes before the toast, which needs a living list.
    failed = std::current_exception();
  }
  if (!self) co_return;
  if (failed) showAppToast(this, consultationFailureText(failed), ToastType::error);
  // Cleared after the push has finished, so the start buttons stay disabled until then.
  starting_.reset();
  rebuild();
  load(true);
}

QCoro::Task<void> ConsultationSessionsList::enter(ConsultationSessionRow row) {
  QPointer<ConsultationSessionsList> self(this);
  const auto push = deps_.push;
  const QString room = kRoomPrefix + QString::number(row.id);
  // An empty value marks the difference from start(): entering a running session has no fresh
  // window to hand over.
  const QVariant none;
  co_await push(room, none);
  // The state may have changed in the room, so the cards are refreshed afterwards.
  if (self) self->load(true);
}

QCoro::Task<void> ConsultationSessionsList::complete(ConsultationSessionRow row) {
  QPointer<ConsultationSessionsList> self(this);
  const QString name = row.customerName;
  const bool yes = co_await confirmCompleteConsultation(this, name);
  // A refusal, a destroyed list or a completion begun during the dialog ends the action with
  // nothing changed.
  if (!yes || !self || completing_) co_return;
  completing_ = row.id;
  rebuild();
  const std::shared_ptr<CompanionConsultationRepository> repo = (repository(), repository_);
  std::exception_ptr failed;
  try {
    co_await repo->complete(row.id);
  } catch (...) {
    failed = std::current_exception();
  }
  if (!self) co_return;
  if (failed)
    showAppToast(this, consultationFailureText(failed), ToastType::error);
  else
    showAppToast(this, QStringLiteral("مشاوره تکمیل شد."), ToastType::success);
  // Cleared on success and failure alike; otherwise all complete buttons would stay disabled.
  completing_.reset();
  rebuild();
  load(true);
}

QCoro::Task<void> ConsultationSessionsList::assign(ConsultationSessionRow row) {
  QPointer<ConsultationSessionsList> self(this);
  OverlayHost* host = OverlayHost::of(this);
  // Without an overlay host there is nowhere to show the sheet, so the press has no effect.
  if (!host) co_return;
  ReserveSheetFrameArgs frame{.title = QStringLiteral("تخصیص مشاوره ") + row.customerName,
                              .child = new ConsultationAssignSheet(row),
                              .color = AppColors::brand,
                              .icon = AppIcon::userCheck};
  const SheetArgs sheet = ReserveSheetFrame::sheetArgs();
  const OverlayResult chosen = co_await host->showSheet(new ReserveSheetFrame(frame), sheet);
  // An empty result means that the sheet closed without a submitted choice, which differs from
  // choosing nobody.
  if (!chosen || !self || assigning_) co_return;
  const qint64 value = chosen->toLongLong();
  // kNobody is a marker used between the sheet and this method. It becomes nullopt here, so the
  // repository gets either a real user id or no value, which removes the assignment.
  const std::optional<qint64> target = value == ConsultationAssignSheet::kNobody ? std::nullopt : std::optional<qint64>(value);
  assigning_ = row.id;
  rebuild();
  const std::shared_ptr<CompanionConsultationRepository> repo = (repository(), repository_);
  std::exception_ptr failed;
  try {
    co_await repo->assign(row.id, target);
  } catch (...) {
    failed = std::current_exception();
  }
  if (!self) co_return;
  if (failed)
    showAppToast(this, consultationFailureText(failed), ToastType::error);
  else
    showAppToast(this, target ? QStringLiteral("مشاوره تخصیص داده شد.") : QStringLiteral("تخصیص برداشته شد."), ToastType::success);
  assigning_.reset();
  rebuild();
  load(true);
}

QCoro::Task<void> ConsultationSessionsList::showPetFile(ConsultationSessionRow row) {
  ConsultationCustomerSheetArgs args{.customerName = row.customerName,
                                     .customerMobile = row.customerMobile,
                                     .customerPictureUrl = row.customerPictureUrl,
                                     .showMedicalFile = !deps_.isTrainer(),
                                     .allowOutsideCall = row.channel == ConsultationChannel::phone,
                                     .pets = row.pets,
                                     .purchaseId = row.id,
                                     .hasSelectedPets = row.hasSelectedPets,
                                     .http = deps_.http};
  co_await showConsultationCustomerSheet(this, std::move(args));
}

// --- Assign sheet --------------------------------------------------------------------------------

namespace {

// One choice of the assign sheet: avatar, name, the current-assignment tag and the check circle.
class ConsultationAgentOption : public QWidget {
 public:
  ConsultationAgentOption(const QString& name, std::optional<QString> pictureUrl, bool nobody, bool current, std::function<void()> tap,
                          QWidget* parent)
      : QWidget(parent), tap_(std::move(tap)) {
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(56);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
    row->setSpacing(AppSpacing::md);
    if (nobody) {
      row->addWidget(new ConsultationIconTile(AppIcon::users, AppColors::textSecondary, 36, this));
    } else {
      // The initial and the tint both come from the name, so one agent gets the same fallback
      // avatar each time.
      ReserveImageFallback fallback{.initial = nameInitial(name), .tint = AppColors::tintFor(name)};
      row->addWidget(new ReserveNetworkImage(pictureUrl, 36, fallback, true, this));
    }
    // A person's name stays on one line; the fixed "nobody" label may take two, or a narrow sheet
    // beside its tag always cut it.
    auto* label = new AppText(name, AppTextStyles::size13.c(AppColors::textPrimary), nobody ? 2 : 1, this);
    row->addWidget(label, 1, Qt::AlignVCenter);
    if (current) {
      auto* tag = new StatusBadge(QStringLiteral("تخصیص فعلی"), AppColors::success, {}, this);
      tag->setObjectName(QStringLiteral("agentCurrent"));
      row->addWidget(tag);
    }
    check_ = new AppIconView(AppIcon::check, 20, AppColors::brand, this);
    row->addWidget(check_);
  }
  void setChosen(bool chosen) {
    chosen_ = chosen;
    // Kept in the layout either way, so the empty circle has its place.
    check_->setColor(chosen ? AppColors::brand : AdaptiveColor::fixed(0x00000000));
    // The icon repaints itself, but the frame, fill and empty circle are drawn by this widget and
    // need their own repaint.
    update();
  }
  bool chosen() const { return chosen_; }

 protected:
  void mouseReleaseEvent(QMouseEvent*) override { tap_(); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = AppColors::brand;
    p.setPen(QPen(chosen_ ? accent : QColor(AppColors::border), chosen_ ? 1.4 : 1));
    p.setBrush(chosen_ ? atOpacity(accent, 0.08) : QColor(Qt::transparent));
    // The half-pixel inset centres the line on the outermost pixels, so a pen of width 1 is not
    // cut off at the edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppRadius::md, AppRadius::md);
    // The empty circle of an unchosen row; the check is drawn over it when chosen.
    if (!chosen_) {
      // check_ is a direct child, so its geometry is already in this widget's coordinates. A 20 by
      // 20 icon gives a circle 16 wide.
      const QRect c = check_->geometry();
      p.setPen(QPen(QColor(AppColors::outline), 1.4));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QRectF(c).adjusted(2, 2, -2, -2));
    }
  }

 private:
  std::function<void()> tap_;
  AppIconView* check_;
  bool chosen_ = false;
};

}  // namespace

// Builds one option per agent plus a last one for nobody. The submit button closes the sheet with
// the chosen id, which assign() then reads.
ConsultationAssignSheet::ConsultationAssignSheet(const ConsultationSessionRow& row, QWidget* parent) : QWidget(parent), row_(row) {
  setObjectName(QStringLiteral("consultationAssignSheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::sm);
  for (const ConsultationAgent& a : row.agents) {
    // The current agent is recognised by full name. Of two agents with the same name the first is
    // preselected, though both carry the current tag. With nobody assigned choice_ stays empty,
    // and the user has to pick before submitting.
    if (!choice_ && a.fullName == row.agentName && !row.agentName.isEmpty()) choice_ = a.userId;
    // The id is copied into the handler because the loop variable does not outlive the
    // constructor.
    auto* option = new ConsultationAgentOption(a.fullName, a.pictureUrl, false, a.fullName == row.agentName, [this, id = a.userId] { choose(id); }, this);
    option->setObjectName(QStringLiteral("agentOption-%1").arg(a.userId));
    options_.append({a.userId, option});
    column->addWidget(option);
  }
  auto* nobody = new ConsultationAgentOption(QStringLiteral("بدون تخصیص (همه\u200cی نمایندگان)"), std::nullopt, true, row.agentName.isEmpty(),
                                             [this] { choose(kNobody); }, this);
  nobody->setObjectName(QStringLiteral("agentOption-none"));
  options_.append({kNobody, nobody});
  column->addWidget(nobody);
  submit_ = new AppButton(QStringLiteral("ثبت تخصیص"), AppButtonVariant::primary, AppButtonSize::medium, this);
  submit_->setObjectName(QStringLiteral("assignSubmit"));
  submit_->setExpand(true);
  connect(submit_, &AppButton::pressed, this, [this] {
    // Closing with a value is what separates a submitted choice from a dismissed sheet; kNobody is
    // sent as a value as well.
    if (choice_) OverlayHost::close(this, QVariant::fromValue(*choice_));
  });
  column->addSpacing(AppSpacing::sm);
  column->addWidget(submit_);
  // Must come last, since it uses both the options and the submit button; it shows the
  // preselection and sets the button's first state.
  refresh();
}

void ConsultationAssignSheet::choose(qint64 userId) {
  // Nothing is sent yet: the choice can be changed until submit is pressed. kNobody counts as a
  // choice too and enables the button.
  choice_ = userId;
  refresh();
}

void ConsultationAssignSheet::refresh() {
  // The cast holds because the constructor puts nothing but ConsultationAgentOption widgets into
  // options_. An empty choice_ equals no id, so then every option is drawn as unchosen.
  for (const auto& [id, widget] : options_) static_cast<ConsultationAgentOption*>(widget)->setChosen(choice_ == id);
  submit_->setEnabled(choice_.has_value());
}

}  // namespace brivel
