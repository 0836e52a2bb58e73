/*
 * Builds three sheets for running a course: planning its days, scoring pets' skills and showing
 * one pet's report. Each keeps its state in members and rebuilds its whole body from them in
 * render(), which every change calls; a keeper carries keyboard focus across the rebuild. Requests
 * run as coroutines that set a busy flag, draw, await, and check that the sheet still exists
 * before touching members. The schedule and progress sheets close themselves with true after a
 * successful save. The openers at the end wrap a sheet in a frame and wait on the overlay host.
 */
#include "app/features/companion/presentation/widgets/school_teaching_sheets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimeZone>
#include <QVBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/motion/focus_ring.h"
#include "app/core/platform/clock.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/presentation/widgets/app_jalali_date_picker.h"
#include "app/core/presentation/widgets/app_time_picker.h"
#include "app/core/reserves/presentation/display/reserve_sheet_parts.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/bidi.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/jalali.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_flow.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/data/school_teaching_repository.h"

namespace brivel {

// Empties a sheet's body before a rebuild. Widgets are deleted later, not here, because a rebuild
// is often started by a signal from one of these very buttons, which must outlive its own handler.
void clearTeachingSheet(QVBoxLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    // Hidden at once: a nested event loop may not delete it before the next paint.
    if (item->widget()) {
      // Until the deferred deletion the old widgets are still children of the sheet under the same
      // object names. The mark lets the focus lookup tell them from the new ones.
      item->widget()->setProperty("teachingDiscarded", true);
      item->widget()->hide();
      item->widget()->deleteLater();
    }
    if (item->layout()) delete item->layout();
    delete item;
  }
}

namespace {

// Has to stay the same text as the property set in clearTeachingSheet(), or discarded controls
// count as current.
constexpr char kDiscarded[] = "teachingDiscarded";

// Not part of what an earlier render built (that waits for its deletion).
bool current(QWidget* w, QWidget* sheet) {
  // The mark sits on the top widget of a discarded part, so a button deep inside a card is
  // recognised through its parents.
  for (; w && w != sheet; w = w->parentWidget())
    if (w->property(kDiscarded).toBool()) return false;
  return w == sheet;
}

// The sheet's live descendants with this object name, in findChildren order. The focus keeper
// relies on that order to find the same control again by position.
QList<QWidget*> shownNamed(QWidget* sheet, const QString& name) {
  QList<QWidget*> shown;
  for (QWidget* w : sheet->findChildren<QWidget*>(name))
    if (current(w, sheet)) shown.append(w);
  return shown;
}

}  // namespace

// Create it at the top of render(), before the body is cleared: the constructor notes which named
// control has focus, and the destructor looks for its successor when render() returns. Focus
// outside the sheet, or on a control without an object name, is not tracked.
TeachingFocusKeeper::TeachingFocusKeeper(QWidget* sheet) : sheet_(sheet) {
  QWidget* focused = QApplication::focusWidget();
  if (!focused || !sheet->isAncestorOf(focused) || focused->objectName().isEmpty()) return;
  name_ = focused->objectName();
  index_ = int(shownNamed(sheet, name_).indexOf(focused));
}

TeachingFocusKeeper::~TeachingFocusKeeper() {
  if (index_ < 0) return;
  const QList<QWidget*> now = shownNamed(sheet_, name_);
  // The control may have no successor. After removing day 0 of three, focus goes to the new day
  // 0's remove button; after removing the last day, its name is gone and focus is left alone.
  if (index_ >= now.size()) return;
  // Queued behind the layout's own showing of the new controls: a hidden one takes no focus.
  QPointer<QWidget> target(now[index_]);
  // The target is also the context object, so the queued call is dropped if the control is deleted
  // first.
  QMetaObject::invokeMethod(
      target, [target] {
        if (target) target->setFocus(Qt::TabFocusReason);
      },
      Qt::QueuedConnection);
}

// Lays the views in one row; the view at position stretchAt takes the spare width and the others
// keep their own.
QWidget* teachingLine(std::initializer_list<QWidget*> views, int stretchAt) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  int i = 0;
  for (QWidget* v : views) layout->addWidget(v, i++ == stretchAt ? 1 : 0);
  return row;
}

// Null views are skipped, so a caller can pass an optional line directly, as the attendance rows
// do with their note.
QWidget* teachingStack(std::initializer_list<QWidget*> views) {
  auto* box = new QWidget;
  auto* stack = new QVBoxLayout(box);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);
  for (QWidget* v : views)
    if (v) stack->addWidget(v);
  return box;
}

AppCard* teachingCard(QList<QWidget*> parts, QString name) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  for (QWidget* p : parts) column->addWidget(p);
  auto* c = new AppCard(box, AppCardArgs{});
  c->setObjectName(std::move(name));
  return c;
}

QVBoxLayout* teachingSheetBody(QWidget* sheet, const QString& name) {
  sheet->setObjectName(name);
  sheet->setLayoutDirection(Qt::RightToLeft);
  auto* body = new QVBoxLayout(sheet);
  body->setContentsMargins(16, 8, 16, 16);
  body->setSpacing(10);
  return body;
}

// Adds the spinner or the error, never both: an error ends the loading look. The object names are
// built from the given name, so "schoolReport" yields schoolReportLoading and schoolReportError.
void teachingSheetHead(QVBoxLayout* body, bool loading, const std::optional<QString>& error, const QString& name) {
  if (loading && !error) {
    auto* spinner = new AppSpinner(28, 3, AppColors::brand);
    spinner->setObjectName(name + QStringLiteral("Loading"));
    body->addWidget(spinner, 0, Qt::AlignHCenter);
  }
  if (error) {
    auto* hint = new AppHint(*error, AppHintTone::error);
    hint->setObjectName(name + QStringLiteral("Error"));
    body->addWidget(hint);
  }
}

namespace {

// Falls back to a general word for a pet without a name, so titles are not blank.
QString sheetPet(const QString& name) { return name.isEmpty() ? QStringLiteral("پت") : name; }

AppText* sheetTitle(const QString& text) { return new AppText(text, AppTextStyles::size14.c(AppColors::textPrimary)); }

const QString kTimeTitle = QStringLiteral("ساعت");

}  // namespace

// --- stars ---

SchoolStars::SchoolStars(int value, bool tappable, QWidget* parent)
    : AppStarRating(value, AppStarRatingStyle{.size = 26}, parent), tappable_(tappable) {
  // Read-only stars take no focus, pointer cursor or focus ring, so they are not offered as a
  // control.
  if (!tappable_) return;
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  FocusRing::attach(this, 4);
}

// Turns a click position into a star from 1 to 5, counted from the start side. In a row 138 wide,
// x = 60 left to right gives 60 / 28 = 2, so star 3; x = 10 right to left gives 128 / 28 = 4, so
// star 5.
int SchoolStars::starAt(int x) const {
  const int fromStart = layoutDirection() == Qt::RightToLeft ? width() - x : x;
  // The 26 repeats the star size given to the base class in the constructor; change both together
  // or clicks land on the wrong star.
  const int step = 26 + 2;
  return std::clamp(fromStart / step + 1, 1, 5);
}

// Digits 1 to 5 pick a star directly and the left and right arrows move by one; other keys go to
// the base class. The widget does not change its own rating: it emits picked, and the sheet stores
// the score and draws new stars.
void SchoolStars::keyPressEvent(QKeyEvent* event) {
  if (!tappable_) return AppStarRating::keyPressEvent(event);
  // Persian digits typed on a local keyboard are converted first, so they work like Latin ones.
  const QString typed = toLatinDigits(event->text());
  if (typed.size() == 1 && typed[0] >= QLatin1Char('1') && typed[0] <= QLatin1Char('5')) {
    event->accept();
    Q_EMIT picked(typed[0].unicode() - '0');
    return;
  }
  // The stars run from the start side: in a right-to-left row the left arrow adds one.
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  int step = 0;
  if (event->key() == Qt::Key_Left) step = rtl ? 1 : -1;
  if (event->key() == Qt::Key_Right) step = rtl ? -1 : 1;
  if (step == 0) return AppStarRating::keyPressEvent(event);
  event->accept();
  // The ends hold: at 5 a step up stays 5, and from an unscored 0 a step down gives 1, since
  // picked carries values from 1 to 5.
  Q_EMIT picked(std::clamp(rating() + step, 1, 5));
}

void SchoolStars::mousePressEvent(QMouseEvent* event) {
  if (!tappable_) return AppStarRating::mousePressEvent(event);
  event->accept();
  Q_EMIT picked(starAt(int(event->position().x())));
}

// --- the schedule sheet ---

SchoolScheduleSheet::SchoolScheduleSheet(CompanionSchoolCourse course, HttpClient& client, const Clock* clock, QWidget* parent)
    : QWidget(parent), course_(std::move(course)), client_(client), clock_(clock ? clock : &Clock::system()), body_(teachingSheetBody(this, QStringLiteral("schoolScheduleSheet"))) {
  // Held sessions are counted once: the clock passing a start while the sheet is open moves nothing.
  opening_ = schoolScheduleOpening(course_, clock_->now().toOffsetFromUtc(kTehranOffsetSeconds));
  // The editable list starts from the opening's days, while opening_ itself stays as it was, with
  // the number of days still needed.
  days_ = opening_.days;
  render();
}

// Asks for a date and hands it to addDate(). The limit is checked first so that the picker does
// not open for a day that could not be added.
QCoro::Task<void> SchoolScheduleSheet::addDay() {
  if (saving_) co_return;
  if (days_.size() >= opening_.need) {
    showAppToast(this, QStringLiteral("تعداد روزها به سقف جلسه\u200cهای دوره رسیده است."), ToastType::warning);
    co_return;
  }
  QPointer<SchoolScheduleSheet> self(this);
  const QDate today = tehranToday(*clock_);
  JalaliDatePickerArgs args;
  args.firstDate = today;
  // The picker opens on tomorrow, though today can be chosen, and it reaches 730 days ahead.
  args.initialDate = today.addDays(1);
  args.lastDate = today.addDays(730);
  args.clock = clock_;
  const std::optional<QDate> picked = co_await showAppJalaliDatePicker(this, QStringLiteral("روز جلسه"), args);
  if (!self || !picked) co_return;
  addDate(*picked);
}

// Adds a day if there is room and the date is not in the list yet. The limit is checked again here
// because the list can differ from what it was before the picker opened.
void SchoolScheduleSheet::addDate(QDate date) {
  if (days_.size() >= opening_.need) {
    showAppToast(this, QStringLiteral("تعداد روزها به سقف جلسه\u200cهای دوره رسیده است."), ToastType::warning);
    return;
  }
  for (const SchoolScheduleDay& d : days_)
    if (d.date == date) {
      showAppToast(this, QStringLiteral("این روز قبلاً انتخاب شده است."), ToastType::warning);
      return;
    }
  days_.append(schoolNewScheduleDay(days_, date, int(course_.sessionDurationMinutes)));
  // Keeps the list in date order whatever order the days were picked in. The first entry is
  // therefore the earliest day, the one sameTimes() copies from.
  std::stable_sort(days_.begin(), days_.end(), [](const SchoolScheduleDay& a, const SchoolScheduleDay& b) { return a.date < b.date; });
  error_.reset();
  render();
}

// Lets the user choose one end of a day's time. The index is good only until the first await, so
// the day's date is remembered instead; if that day has been removed meanwhile, the choice is
// dropped.
QCoro::Task<void> SchoolScheduleSheet::pickTime(int index, bool isStart) {
  if (saving_ || index < 0 || index >= days_.size()) co_return;
  QPointer<SchoolScheduleSheet> self(this);
  const SchoolClockTime at = isStart ? days_[index].start : days_[index].end;
  const QDate date = days_[index].date;
  // QTime accepts hours 0 to 23, so an hour of 24 or more is wrapped: 24:30 is offered as 0:30.
  const std::optional<QTime> chosen = co_await showAppTimePicker(this, kTimeTitle, QTime(at.hour % 24, at.minute));
  if (!self || !chosen) co_return;
  // The list may have changed while the picker was up: find the day again by its date.
  for (int i = 0; i < days_.size(); ++i)
    if (days_[i].date == date) {
      setTime(i, isStart, {chosen->hour(), chosen->minute()});
      co_return;
    }
}

// A new start also moves the end by the course's session length: with 90 minutes, a start of 17:00
// sets the end to 18:30. A new end is stored as given and leaves the start alone; if it makes the
// day invalid, render() shows the problem under that day.
void SchoolScheduleSheet::setTime(int index, bool isStart, SchoolClockTime time) {
  if (index < 0 || index >= days_.size()) return;
  if (isStart) {
    days_[index].start = time;
    days_[index].end = schoolTimePlus(time, int(course_.sessionDurationMinutes));
  } else {
    days_[index].end = time;
  }
  render();
}

// Copies the first day's start and end to the others, so a schedule with equal hours is set once.
// With fewer than two days there is nothing to copy.
void SchoolScheduleSheet::sameTimes() {
  if (saving_ || days_.size() < 2) return;
  for (int i = 1; i < days_.size(); ++i) {
    days_[i].start = days_[0].start;
    days_[i].end = days_[0].end;
  }
  render();
}

// The index comes from a button made by the last render. Each change to the list renders again,
// which keeps the buttons and the list in step.
void SchoolScheduleSheet::removeDay(int index) {
  if (saving_ || index < 0 || index >= days_.size()) return;
  days_.removeAt(index);
  render();
}

// Sends the whole list of days. Success closes the sheet with true; a failure keeps the sheet and
// its days and shows the error, so the user can try again.
QCoro::Task<void> SchoolScheduleSheet::save() {
  if (!canSave()) co_return;
  QPointer<SchoolScheduleSheet> self(this);
  // Set before render() so that the rebuilt buttons are already disabled while the request runs;
  // the editing methods check the same flag.
  saving_ = true;
  error_.reset();
  render();
  // Taken before the await, so the request carries the days as they stood when the save began.
  const QList<SchoolScheduleEntry> entries = schoolScheduleEntries(days_);
  auto repository = std::make_shared<SchoolTeachingRepository>(client_, clock_);
  std::exception_ptr failure;
  try {
    co_await repository->saveSchedule(course_.id, entries, &doubts_);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (!failure) {
    // The true is what showSchoolScheduleSheet() turns into its own result.
    OverlayHost::close(this, true);
    co_return;
  }
  saving_ = false;
  error_ = schoolTeachingError(failure);
  render();
}

// Rebuilds the sheet from days_, saving_ and error_. Button handlers capture a day's index, which
// is right because a changed list brings new buttons.
void SchoolScheduleSheet::render() {
  TeachingFocusKeeper keep(this);
  clearTeachingSheet(body_);
  QPointer<SchoolScheduleSheet> self(this);
  // Complete means exactly the needed number of days; the counter turns green just then.
  const bool complete = days_.size() == opening_.need;
  auto* counter = new AppText(schoolScheduleCounter(opening_.locked, int(days_.size()), opening_.need),
                              AppTextStyles::size13.c(complete ? AppColors::success : AppColors::textPrimary), 0);
  counter->setObjectName(QStringLiteral("schoolScheduleCounter"));
  body_->addWidget(counter);
  body_->addWidget(new AppText(QStringLiteral("ذخیره\u200cی دوباره، همه\u200cی جلسه\u200cهای آینده را با همین فهرست جایگزین می\u200cکند. جلسه\u200cهای گذشته یا حضورخورده دست نمی\u200cخورند."),
                               AppTextStyles::size11.c(AppColors::textMuted), 0));
  for (int i = 0; i < days_.size(); ++i) {
    const SchoolScheduleDay& day = days_[i];
    // The weekday is asked of a date and time, so the day is given as its midnight at Tehran's
    // fixed offset, which keeps the calendar date unchanged on a device in another zone.
    const QDateTime at(day.date, QTime(0, 0), QTimeZone(kTehranOffsetSeconds));
    auto* name = new AppText(persianWeekdayOf(at) + QLatin1Char(' ') + jalaliDateText(day.date), AppTextStyles::size13.c(AppColors::textPrimary));
    auto* from = new AppButton(QStringLiteral("از ") + schoolTimeText(day.start), AppButtonVariant::tertiary, AppButtonSize::small);
    from->setObjectName(QStringLiteral("schoolScheduleStart_%1").arg(i));
    from->setEnabled(!saving_);
    connect(from, &AppButton::pressed, this, [self, i] {
      if (self) self->pickTime(i, true);
    });
    auto* to = new AppButton(QStringLiteral("تا ") + schoolTimeText(day.end), AppButtonVariant::tertiary, AppButtonSize::small);
    to->setObjectName(QStringLiteral("schoolScheduleEnd_%1").arg(i));
    to->setEnabled(!saving_);
    connect(to, &AppButton::pressed, this, [self, i] {
      if (self) self->pickTime(i, false);
    });
    auto* remove = new AppIconButton(AppIcon::close, QStringLiteral("حذف روز"));
    remove->setObjectName(QStringLiteral("schoolScheduleRemove_%1").arg(i));
    remove->setEnabled(!saving_);
    connect(remove, &AppIconButton::pressed, this, [self, i] {
      if (self) self->removeDay(i);
    });
    QList<QWidget*> parts{teachingLine({name, from, to, remove})};
    // The problem is written inside the day's own card, so with several days it is plain which one
    // to correct.
    if (schoolDayProblem(day)) {
      auto* problem = new AppText(kSchoolEndBeforeStart, AppTextStyles::size11.c(AppColors::danger), 0);
      problem->setObjectName(QStringLiteral("schoolScheduleDayProblem"));
      parts.append(problem);
    }
    body_->addWidget(teachingCard(parts, QStringLiteral("schoolScheduleDay")));
  }
  auto* add = new AppButton(QStringLiteral("افزودن روز"), AppButtonVariant::secondary, AppButtonSize::medium);
  add->setIcon(AppIcon::plus);
  add->setObjectName(QStringLiteral("schoolScheduleAdd"));
  add->setEnabled(!saving_);
  connect(add, &AppButton::pressed, this, [self] {
    if (self) self->addDay();
  });
  QList<QWidget*> buttons{add};
  // The same condition as in sameTimes(), so the button is not shown when it would do nothing.
  if (days_.size() >= 2) {
    auto* same = new AppButton(QStringLiteral("همه\u200cی روزها همین ساعت"), AppButtonVariant::secondary, AppButtonSize::medium);
    same->setObjectName(QStringLiteral("schoolScheduleSame"));
    same->setEnabled(!saving_);
    connect(same, &AppButton::pressed, this, [self] {
      if (self) self->sameTimes();
    });
    buttons.append(same);
  }
  auto* row = new QWidget;
  auto* rowLayout = new QHBoxLayout(row);
  rowLayout->setContentsMargins(0, 0, 0, 0);
  for (QWidget* b : buttons) rowLayout->addWidget(b);
  rowLayout->addStretch(1);
  body_->addWidget(row);
  // Passed false for loading because this sheet has nothing to fetch; the call just adds the last
  // save's error, right above the save button.
  teachingSheetHead(body_, false, error_, QStringLiteral("schoolSchedule"));
  auto* save = new AppButton(QStringLiteral("ذخیره\u200cی روزها"), AppButtonVariant::primary, AppButtonSize::medium);
  save->setObjectName(QStringLiteral("schoolScheduleSave"));
  save->setLoading(saving_);
  save->setEnabled(canSave());
  connect(save, &AppButton::pressed, this, [self] {
    if (self) self->save();
  });
  body_->addWidget(save);
}

// --- the progress sheet ---

SchoolProgressSheet::SchoolProgressSheet(CompanionSchoolCourse course, std::optional<SchoolSession> session, QList<SchoolRosterEntry> entries, HttpClient& client,
                                         QWidget* parent)
    : QWidget(parent), course_(std::move(course)), session_(std::move(session)), entries_(std::move(entries)), client_(client), body_(teachingSheetBody(this, QStringLiteral("schoolProgressSheet"))) {
  // Drawn once before loading so that the spinner is visible. The load runs on by itself after the
  // constructor returns and draws again when it ends.
  render();
  load();
}

// Reads the course's skills through teachingRead(), which also reports whether the sheet has gone;
// in that case no member may be touched. The repository is captured by the reading function, so it
// lasts as long as the request.
QCoro::Task<void> SchoolProgressSheet::load() {
  auto repository = std::make_shared<SchoolTeachingRepository>(client_);
  const qint64 courseId = course_.id;
  std::function<QCoro::Task<QList<SchoolSkill>>()> read = [repository, courseId] { return repository->skills(courseId); };
  TeachingRead<QList<SchoolSkill>> got = co_await teachingRead(this, std::move(read));
  if (got.gone) co_return;
  error_ = got.error;
  // Replaced only by a successful answer; after a failure skills_ stays unset and render() shows
  // the error without the scoring cards.
  if (got.value) skills_ = std::move(got.value);
  render();
}

// Stores a pick in book_ under the pet's reserve and the skill, then redraws. Nothing is sent
// until save().
void SchoolProgressSheet::score(qint64 reserveId, qint64 skillId, int stars) {
  if (saving_) return;
  book_.set(reserveId, skillId, std::clamp(stars, 1, 5));
  render();
}

// Sends one request per pet, one after another, and stops at the first failure. With three pets
// and a failure on the second, the first is in saved_, so the next try sends the second and the
// third.
QCoro::Task<void> SchoolProgressSheet::save() {
  if (saving_) co_return;
  QPointer<SchoolProgressSheet> self(this);
  saving_ = true;
  error_.reset();
  render();
  const std::optional<qint64> sessionId = session_ ? std::optional<qint64>(session_->id) : std::nullopt;
  std::exception_ptr failure;
  for (const SchoolRosterEntry& entry : entries_) {
    const QList<SchoolScoreItem> items = book_.items(entry.reserveId);
    // A pet this sheet saved already would get a second history entry per skill.
    if (items.isEmpty() || saved_.contains(entry.reserveId)) continue;
    auto repository = std::make_shared<SchoolTeachingRepository>(client_);
    try {
      co_await repository->saveProgress(entry.reserveId, items, sessionId, &doubts_);
    } catch (...) {
      failure = std::current_exception();
    }
    // Must come straight after the await: the loop walks entries_, a member, so even its next step
    // would read a deleted sheet.
    if (!self) co_return;
    if (failure) break;
    // Noted only once the request has succeeded, so a failed pet is sent again on the next try.
    saved_.insert(entry.reserveId);
  }
  if (!failure) {
    showAppToast(this, QStringLiteral("نمره\u200cها ثبت شد."), ToastType::success);
    OverlayHost::close(this, true);
    co_return;
  }
  saving_ = false;
  // The picks stay in book_, so the redraw after a failure still shows them.
  error_ = schoolTeachingError(failure);
  render();
}

// Shows a spinner, an error, a hint that no skills are defined, or one card per pet with a row of
// stars per skill. The head is called twice: the spinner goes on top and the error at the bottom,
// close to the save button.
void SchoolProgressSheet::render() {
  TeachingFocusKeeper keep(this);
  clearTeachingSheet(body_);
  QPointer<SchoolProgressSheet> self(this);
  teachingSheetHead(body_, !skills_ && !error_, std::nullopt, QStringLiteral("schoolProgress"));
  if (skills_ && skills_->isEmpty())
    body_->addWidget(new AppHint(QStringLiteral("اول در «مدرس\u200cها و آموزش» برای این دوره مهارت تعریف کنید."), AppHintTone::info));
  if (skills_ && !skills_->isEmpty()) {
    for (const SchoolRosterEntry& entry : entries_) {
      QList<QWidget*> parts{sheetTitle(sheetPet(entry.petName))};
      for (const SchoolSkill& skill : *skills_) {
        // The value comes from book_, so picks survive every rebuild. During a save the stars are
        // made read-only.
        auto* stars = new SchoolStars(book_.score(entry.reserveId, skill.id), !saving_);
        stars->setObjectName(QStringLiteral("schoolProgressStars_%1_%2").arg(entry.reserveId).arg(skill.id));
        // The ids are copied for the handler, because the loop's references do not outlive this
        // method.
        const qint64 reserveId = entry.reserveId;
        const qint64 skillId = skill.id;
        connect(stars, &SchoolStars::picked, this, [self, reserveId, skillId](int n) {
          if (self) self->score(reserveId, skillId, n);
        });
        parts.append(teachingLine({new AppText(skill.name, AppTextStyles::size13.c(AppColors::textSecondary)), stars}));
      }
      body_->addWidget(teachingCard(parts, QStringLiteral("schoolProgressPet")));
    }
  }
  teachingSheetHead(body_, false, error_, QStringLiteral("schoolProgress"));
  if (skills_ && !skills_->isEmpty()) {
    auto* save = new AppButton(QStringLiteral("ذخیره\u200cی نمره\u200cها"), AppButtonVariant::primary, AppButtonSize::medium);
    save->setObjectName(QStringLiteral("schoolProgressSave"));
    save->setLoading(saving_);
    save->setEnabled(!saving_);
    connect(save, &AppButton::pressed, this, [self] {
      if (self) self->save();
    });
    body_->addWidget(save);
  }
}

// --- the report sheet ---

QList<QString> schoolReportBadges(const SchoolReport& report) {
  // The order is tied to the colour list in SchoolReportSheet::render(), which is indexed by
  // position and has four entries; a fifth badge needs a fifth colour there. Without attendance
  // rows the session count is the single badge.
  QList<QString> badges{QStringLiteral("جلسه\u200cها ") + formatAmountFa(double(report.sessionCount))};
  if (report.attendance.isEmpty()) return badges;
  badges.append(QStringLiteral("حاضر ") + formatAmountFa(double(report.attended)));
  badges.append(QStringLiteral("غایب ") + formatAmountFa(double(report.absent)));
  if (report.attendancePercent) badges.append(QStringLiteral("حضور ") + formatAmountFa(*report.attendancePercent) + QStringLiteral("٪"));
  return badges;
}

SchoolReportSheet::SchoolReportSheet(CompanionSchoolCourse course, CompanionSchoolReserve reserve, HttpClient& client, QWidget* parent)
    : QWidget(parent), course_(std::move(course)), reserve_(std::move(reserve)), client_(client), body_(teachingSheetBody(this, QStringLiteral("schoolReportSheet"))) {
  render();
  load();
}

// Fetches the report, on opening and again after scoring or after asking for a certificate. A
// failed reload shows its error above the report that is already there.
QCoro::Task<void> SchoolReportSheet::load() {
  auto repository = std::make_shared<SchoolTeachingRepository>(client_);
  const qint64 reserveId = reserve_.id;
  std::function<QCoro::Task<SchoolReport>()> read = [repository, reserveId] { return repository->report(reserveId); };
  TeachingRead<SchoolReport> got = co_await teachingRead(this, std::move(read));
  if (got.gone) co_return;
  // What the server now holds replaces an earlier failure's text; a failure keeps the report shown.
  error_ = got.error;
  if (got.value) report_ = std::move(got.value);
  render();
}

// Asks for the certificate, then reloads the report whether or not the request succeeded. The
// sheet can disappear during either await, hence the two checks of self.
QCoro::Task<void> SchoolReportSheet::issue() {
  if (issuing_) co_return;
  QPointer<SchoolReportSheet> self(this);
  issuing_ = true;
  render();
  auto repository = std::make_shared<SchoolTeachingRepository>(client_);
  // The exception is kept and handled after the try block, since C++ does not allow co_await
  // inside a catch handler and the reload has to follow a failure too.
  std::exception_ptr failure;
  try {
    co_await repository->issueCertificate(reserve_.id, &doubts_);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  // Shown as a toast because load() overwrites error_ with its own outcome, which would wipe this
  // text.
  if (failure) showAppToast(this, schoolTeachingError(failure), ToastType::error);
  // After any answer the report says whether a certificate exists, so the button is offered
  // only when none does.
  co_await load();
  if (!self) co_return;
  // Cleared only after the reload: the draw inside load() still sees the flag, so the button
  // cannot be pressed between the two answers.
  issuing_ = false;
  render();
}

// Opens the progress sheet for this one pet by making a roster of a single entry, with no session
// because the scores are not tied to one. The report is reloaded after the sheet closes, however
// it was closed.
QCoro::Task<void> SchoolReportSheet::scoreSkills() {
  QPointer<SchoolReportSheet> self(this);
  SchoolRosterEntry entry;
  entry.reserveId = reserve_.id;
  entry.petName = reserve_.petName;
  entry.ownerFullName = reserve_.bookerName;
  const QList<SchoolRosterEntry> entries{entry};
  co_await showSchoolProgressSheet(this, course_, std::nullopt, entries, client_);
  if (self) co_await load();
}

void SchoolReportSheet::render() {
  TeachingFocusKeeper keep(this);
  clearTeachingSheet(body_);
  QPointer<SchoolReportSheet> self(this);
  // The spinner shows only on the first load; a later reload keeps the report in view.
  teachingSheetHead(body_, !report_, error_, QStringLiteral("schoolReport"));
  if (!report_) return;
  const SchoolReport& r = *report_;
  const QList<QString> badges = schoolReportBadges(r);
  const QList<AdaptiveColor> colours{AppColors::info, AppColors::success, AppColors::danger, AppColors::brand};
  auto* summary = new AppFlow(6);
  summary->setObjectName(QStringLiteral("schoolReportSummary"));
  for (int i = 0; i < badges.size(); ++i) summary->add(new StatusBadge(badges[i], colours[i]));
  body_->addWidget(teachingCard({summary}, QStringLiteral("schoolReportSummaryCard")));
  if (!r.attendance.isEmpty()) {
    QList<QWidget*> rows{sheetTitle(QStringLiteral("حضور و غیاب"))};
    for (const SchoolAttendanceRow& a : r.attendance) {
      // A row without a date gets a dash, and its start time is left out as well.
      const QString when = a.date ? jalaliDateText(a.date->date()) + QLatin1Char(' ') + a.start : QStringLiteral("—");
      AppText* note = a.note.isEmpty() ? nullptr : new AppText(a.note, AppTextStyles::size11.c(AppColors::textMuted), 1);
      QWidget* texts = teachingStack({new AppText(when, AppTextStyles::size13.c(AppColors::textPrimary)), note});
      // Attendance has three states, so the optional is tested before its value: no value is not
      // recorded, true is present and false is absent.
      StatusBadge* mark = !a.present ? new StatusBadge(QStringLiteral("ثبت نشده"), AppColors::textMuted)
                          : *a.present ? new StatusBadge(QStringLiteral("حاضر"), AppColors::success)
                                       : new StatusBadge(QStringLiteral("غایب"), AppColors::danger);
      rows.append(teachingLine({texts, mark}));
    }
    body_->addWidget(teachingCard(rows, QStringLiteral("schoolReportAttendance")));
  }
  QList<QWidget*> skills{sheetTitle(QStringLiteral("مهارت\u200cها"))};
  // The skills card is drawn even when empty, because it also holds the scoring button.
  if (r.skills.isEmpty()) skills.append(new AppText(QStringLiteral("هنوز نمره\u200cای ثبت نشده است."), AppTextStyles::size13.c(AppColors::textMuted)));
  for (const SchoolSkillRow& s : r.skills)
    skills.append(teachingLine({new AppText(s.name, AppTextStyles::size13.c(AppColors::textSecondary)), new SchoolStars(int(s.latest.value_or(0)), false)}));
  // Status 4 hides the scoring button; the other states keep it.
  if (r.statusId != 4) {
    auto* score = new AppButton(QStringLiteral("نمره\u200cدهی"), AppButtonVariant::secondary, AppButtonSize::small);
    score->setObjectName(QStringLiteral("schoolReportScore"));
    connect(score, &AppButton::pressed, this, [self] {
      if (self) self->scoreSkills();
    });
    skills.append(score);
  }
  body_->addWidget(teachingCard(skills, QStringLiteral("schoolReportSkills")));
  // An existing certificate takes the place of the button. Without one the button needs both
  // status 3 and a course that has certificates enabled; otherwise neither appears.
  if (r.certificate) {
    // Isolated: the code keeps its own digits and reads as written.
    auto* code = new AppText(QStringLiteral("کد ") + isolate(r.certificate->code), AppTextStyles::size13.c(AppColors::textSecondary));
    code->setLayoutDirection(Qt::LeftToRight);
    AppCardArgs tinted;
    tinted.borderColor = AppColors::success;
    auto* box = new QWidget;
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(new AppText(QStringLiteral("گواهی صادر شد"), AppTextStyles::size14.c(AppColors::success)));
    stack->addWidget(code);
    auto* certificate = new AppCard(box, tinted);
    certificate->setObjectName(QStringLiteral("schoolReportCertificate"));
    body_->addWidget(certificate);
  } else if (r.statusId == 3 && course_.certificateEnabled) {
    auto* issue = new AppButton(QStringLiteral("صدور گواهی"), AppButtonVariant::primary, AppButtonSize::medium);
    issue->setObjectName(QStringLiteral("schoolReportIssue"));
    issue->setLoading(issuing_);
    issue->setEnabled(!issuing_);
    connect(issue, &AppButton::pressed, this, [self] {
      if (self) self->issue();
    });
    body_->addWidget(issue);
  }
}

// --- openers ---

QCoro::Task<OverlayResult> presentTeachingSheet(QWidget* context, QWidget* sheet, QString title, QString subtitle, AppIcon icon) {
  OverlayHost* host = OverlayHost::of(context);
  if (!host) {
    delete sheet;
    co_return std::nullopt;
  }
  auto* frame = new ReserveSheetFrame(ReserveSheetFrameArgs{.title = std::move(title), .child = sheet, .subtitle = std::move(subtitle), .icon = icon});
  SheetArgs args = ReserveSheetFrame::sheetArgs();
  args.heightFraction = 0.85;
  QCoro::Task<OverlayResult> shown = host->showSheet(frame, args);
  co_return co_await std::move(shown);
}

QCoro::Task<bool> showSchoolScheduleSheet(QWidget* context, CompanionSchoolCourse course, HttpClient& client, const Clock* clock) {
  auto* sheet = new SchoolScheduleSheet(std::move(course), client, clock);
  const OverlayResult result = co_await presentTeachingSheet(context, sheet, QStringLiteral("تعیین روزهای دوره"), QString(), AppIcon::calendar);
  // An empty result, as when there is no host, counts as false, so true means the schedule was
  // saved.
  co_return result && result->toBool();
}

QCoro::Task<void> showSchoolProgressSheet(QWidget* context, CompanionSchoolCourse course, std::optional<SchoolSession> session, QList<SchoolRosterEntry> entries,
                                          HttpClient& client) {
  // Read before the session is moved into the sheet below; a moved-from value must not decide the
  // heading.
  const QString heading = session ? QStringLiteral("نمره\u200cدهی جلسه") : QStringLiteral("نمره\u200cدهی مهارت\u200cها");
  auto* sheet = new SchoolProgressSheet(std::move(course), std::move(session), std::move(entries), client);
  co_await presentTeachingSheet(context, sheet, heading, QString(), AppIcon::star);
}

QCoro::Task<void> showSchoolReportSheet(QWidget* context, CompanionSchoolCourse course, CompanionSchoolReserve reserve, HttpClient& client) {
  // The heading and the subtitle are taken first because the course and the reserve are moved into
  // the sheet. The subtitle uses the reserve's course name when the course itself has none.
  const QString heading = QStringLiteral("کارنامه\u200cی ") + sheetPet(reserve.petName);
  const QString subtitle = course.name.isEmpty() ? reserve.courseName : course.name;
  auto* sheet = new SchoolReportSheet(std::move(course), std::move(reserve), client);
  co_await presentTeachingSheet(context, sheet, heading, subtitle, AppIcon::document);
}

}  // namespace brivel
