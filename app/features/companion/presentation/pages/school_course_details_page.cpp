/*
 * Turns one course and its enrolments into a page of cards, rebuilt as a whole on every render().
 * load() reads the course and then the enrolments into locals, stores them in the members and
 * calls render(), which puts together hero(), rules(), content() and enrollees(). Writes pass
 * through run(), which awaits the request, shows a toast and on success loads again, so no card is
 * patched by hand. The page can be destroyed during any await, so each coroutine that uses it
 * afterwards holds a QPointer to it and tests that before touching a member.
 */
#include "app/features/companion/presentation/pages/school_course_details_page.h"

#include "app/features/companion/presentation/pages/school_teaching_page.h"
#include "app/features/companion/presentation/widgets/school_teaching_sheets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

#include "app/core/design/app_text_styles.h"
#include "app/core/reserves/presentation/display/reservation_card.h"
#include "app/core/router/app_router.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/bidi.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_flow.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_page_states.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/data/companion_school_repository.h"
#include "app/features/companion/data/school_course_writes.h"
#include "app/features/companion/presentation/companion_reserve_completion.h"
#include "app/features/companion/presentation/widgets/companion_school_reserve_sheet.h"
#include "app/features/companion/presentation/widgets/school_course_sheets.h"
#include "app/features/companion/presentation/widgets/school_fill_bar.h"
#include "app/features/companion/presentation/widgets/venue_wizard_parts.h"

namespace brivel {
namespace {

// An absent date gives an empty string, which courseDetailsFacts() tests with isEmpty() instead of
// looking at the optional again.
QString jalaliDay(const std::optional<QDateTime>& at) { return at ? formatJalali(at->toString(Qt::ISODate)) : QString(); }

// Drops the decimals of a whole number and keeps one otherwise: 2.0 gives "2" and 1.5 gives "1.5".
// The test runs before rounding, so 2.97 gives "3.0".
QString trimmed(double n) { return n == std::floor(n) ? QString::number(qint64(n)) : QString::number(n, 'f', 1); }

// The label has the stretch, so it takes the spare width and pushes the value to the far edge.
// `strong` changes only the value's colour.
QWidget* detailRow(const QString& label, const QString& value, bool strong = false) {
  auto* box = new QWidget;
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 4, 0, 4);
  row->addWidget(new AppText(label, AppTextStyles::size13.c(AppColors::textMuted)), 1);
  row->addWidget(new AppText(value, AppTextStyles::size13.c(strong ? AppColors::brand : AppColors::textPrimary), 3));
  return box;
}

// The minimum height gives the tiles of one row in hero() a common floor, since a value may be one
// line or, as with a date range, two.
QWidget* fact(const QString& label, const QString& value) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(10, 8, 10, 8);
  column->addWidget(new AppText(label, AppTextStyles::size12.c(AppColors::textMuted), 1));
  column->addWidget(new AppText(value, AppTextStyles::size13.c(AppColors::textPrimary), 2));
  box->setMinimumHeight(76);
  return new AppCard(box);
}

}  // namespace

// Reads nothing but the course and touches no widget. hero() and rules() each call it on course_,
// so a text or rule changed here reaches both cards without further work.
CourseDetailsFacts courseDetailsFacts(const CompanionSchoolCourse& c) {
  CourseDetailsFacts f;
  f.price = formatAmount(c.price) + QStringLiteral(" تومان");
  if (c.courseType == SchoolCourseType::video) {
    // Only active videos count here, while the card built by content() lists and counts the
    // inactive ones too. A video course also leaves `date` empty, and hero() then omits the date
    // tile.
    int active = 0;
    for (const SchoolVideo& v : c.videos) active += v.active ? 1 : 0;
    f.contentLabel = QStringLiteral("محتوا");
    f.content = QString::number(active) + QStringLiteral(" ویدیو");
  } else {
    const QString first = jalaliDay(c.firstSessionDate), last = jalaliDay(c.lastSessionDate);
    if (!first.isEmpty()) {
      // The formatted texts are compared and not the date-times, so two ends that print alike give
      // a single date instead of a range. A last date without a first one is ignored altogether.
      if (!last.isEmpty() && last != first) {
        f.dateLabel = QStringLiteral("شروع تا پایان");
        f.date = first + QStringLiteral("\nتا ") + last;
      } else {
        f.dateLabel = QStringLiteral("تاریخ");
        f.date = first;
      }
    }
    f.contentLabel = QStringLiteral("جلسه\u200cها");
    // A count of 0 or less falls to the single-session text below along with 1.
    if (c.sessionCount > 1) {
      f.content = QString::number(c.sessionCount) + QStringLiteral(" جلسه\u200cی ") + QString::number(c.sessionDurationMinutes) + QStringLiteral(" دقیقه\u200cای");
      // The weekly pace needs stored sessions and a positive rate. With 8 sessions of 90 minutes
      // at 1.5 a week, the first line carries 8 and 90 and the second carries 1.5.
      if (!c.sessions.isEmpty() && c.sessionsPerWeek > 0) f.content += QStringLiteral("\n") + trimmed(c.sessionsPerWeek) + QStringLiteral(" جلسه در هفته");
    } else {
      f.content = QStringLiteral("تک\u200cجلسه\u200cی ") + QString::number(c.sessionDurationMinutes) + QStringLiteral(" دقیقه\u200cای");
    }
  }
  // Clamping makes the switch total: a mode of -1 reads as 0 and a mode of 7 as 2, so `default`
  // stands for exactly 2. The editor's fill() clamps the same way, and the two must stay alike.
  switch (std::clamp<qint64>(c.lateEnrollmentMode, 0, 2)) {
    case 0: f.lateEnrolment = QStringLiteral("بعد از شروع دوره بسته است"); break;
    case 1: f.lateEnrolment = QStringLiteral("بعد از شروع باز است، با قیمت کامل"); break;
    default: f.lateEnrolment = QStringLiteral("بعد از شروع باز است، با قیمت جلسه\u200cهای باقی\u200cمانده"); break;
  }
  // Left unset when the price for enrolling now equals the full price, and rules() then has no
  // such row. The remaining sessions are tested for presence, not for value, so a count of 0 is
  // still written out.
  if (c.enrollPrice && *c.enrollPrice != c.price) {
    QString now = formatAmount(*c.enrollPrice) + QStringLiteral(" تومان");
    if (c.remainingSessions) now += QStringLiteral(" • ") + QString::number(*c.remainingSessions) + QStringLiteral(" جلسه\u200cی باقی");
    f.enrollNow = now;
  }
  // 24 hours and 50 percent stand in when the course carries no rule of its own. The editor's
  // fill() uses the same two numbers, so both pages state the same terms.
  f.refund = QStringLiteral("لغو تا ") + QString::number(c.fullRefundHoursBeforeStart.value_or(24)) + QStringLiteral(" ساعت قبل از شروع");
  f.lateCancel = QString::number(c.lateCancelRefundPercent.value_or(50)) + QStringLiteral("٪ برمی\u200cگردد؛ بعد از شروع لغو ممکن نیست");
  QStringList pets;
  for (const SchoolCoursePet& p : c.acceptedPets) pets.append(p.label());
  // The single pet on the course is used only when the list of accepted pets is empty. With
  // neither, the course is open to all pets, and the text says so.
  if (pets.isEmpty() && !c.petName.isEmpty()) pets.append(c.petBreedName.isEmpty() ? c.petName : c.petName + QStringLiteral(" • ") + c.petBreedName);
  f.pets = pets.isEmpty() ? QStringLiteral("همه\u200cی پت\u200cها") : pets.join(QStringLiteral("، "));
  if (c.unlimitedCapacity) {
    f.capacity = QStringLiteral("ظرفیت نامحدود");
    f.capacityEnd = QStringLiteral("بدون سقف");
  } else {
    // The taken places are derived, not stored: a capacity of 20 with 5 remaining gives 15, hence
    // "15 of 20", a fill of 0.75 and 5 free places.
    const qint64 used = c.capacity - c.remainingCapacity;
    f.capacity = QString::number(used) + QStringLiteral(" از ") + QString::number(c.capacity) + QStringLiteral(" پت");
    // A negative remainder counts as full too. With a capacity of 20 and -1 remaining, the text
    // reads 21 of 20 and the clamp below holds the bar at 1.0.
    f.full = c.remainingCapacity <= 0;
    f.capacityEnd = f.full ? QStringLiteral("ظرفیت تکمیل است") : QString::number(c.remainingCapacity) + QStringLiteral(" جای خالی");
    f.showBar = true;
    // A capacity below 1 is answered first because the division would otherwise be by zero.
    f.fill = c.capacity < 1 ? 0 : std::clamp(double(used) / double(c.capacity), 0.0, 1.0);
  }
  // Any other level, 0 included, leaves the chip unset, and hero() shows no level badge.
  if (c.level == 1) f.levelChip = QStringLiteral("مقدماتی");
  if (c.level == 2) f.levelChip = QStringLiteral("متوسط");
  if (c.level == 3) f.levelChip = QStringLiteral("پیشرفته");
  return f;
}

// Fills in the default navigation, shows the skeleton and starts the first load. The task from
// load() is dropped on purpose: a QCoro task starts at once and runs on without its handle.
SchoolCourseDetailsPage::SchoolCourseDetailsPage(qint64 courseId, qint64 schoolId, std::shared_ptr<CompanionSchoolRepository> schools,
                                                 std::shared_ptr<SchoolCourseWrites> writes, SchoolCourseDetailsSeams seams, QWidget* parent)
    : QWidget(parent),
      courseId_(courseId),
      schoolId_(schoolId),
      schools_(std::move(schools)),
      writes_(std::move(writes)),
      seams_(std::move(seams)),
      states_(new AppPageStates(AppPageStates::Loading::skeleton, this)) {
  setObjectName(QStringLiteral("schoolCourseDetails"));
  // The location is taken by value, so it lives in the coroutine's frame for as long as the pushed
  // page is open. The lambda captures nothing, so the frame doesn't depend on the closure.
  if (!seams_.push)
    seams_.push = [](QString location) -> QCoro::Task<void> { co_await AppRouter::router().push(location); };
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(states_);
  // The skeleton is requested here and not in load(), because load() also serves refreshes and
  // reloads after a write, which leave the present cards in place.
  states_->showLoading(AppPageStates::Loading::skeleton);
  load();
}

// Both requests write to locals, and members change only after the last await. A failed course
// request ends the load with an error, while failed enrolments still let the course be drawn.
QCoro::Task<void> SchoolCourseDetailsPage::load() {
  QPointer<SchoolCourseDetailsPage> self(this);
  // The second request starts after the first await, when the page may already be gone. These
  // copies keep the repositories alive and spare both requests from reading members.
  std::shared_ptr<CompanionSchoolRepository> schools = schools_;
  std::shared_ptr<SchoolCourseWrites> writes = writes_;
  const qint64 id = courseId_;
  // Each call takes a number. If two loads take 5 and 6, the answer of 5 finds loads_ at 6 and is
  // dropped, whichever arrives last.
  const quint64 load = ++loads_;
  std::optional<CompanionSchoolCourse> course;
  // The error is held until after the staleness check, so the failure of an outdated load is
  // dropped like its data would be.
  std::exception_ptr failure;
  try {
    course = co_await schools->loadCourse(id);
  } catch (...) {
    failure = std::current_exception();
  }
  SchoolCourseReserves reserves;
  std::exception_ptr reservesFailure;
  if (course) {
    try {
      reserves = co_await writes->loadCourseReserves(id);
    } catch (...) {
      reservesFailure = std::current_exception();
    }
  }
  // The newest load wins.
  if (!self || load != self->loads_) co_return;
  // loading_ starts true and nothing here sets it again, so loading() tells whether a first answer
  // has come, not whether a refresh is running.
  loading_ = false;
  if (failure) {
    // course_ is left alone. After a failed refresh render() draws the previous course again, and
    // this text appears only when no course was ever loaded.
    loadError_ = schoolErrorText(failure, QStringLiteral("دریافت دوره انجام نشد."));
    render();
    co_return;
  }
  course_ = course;
  // When the enrolments failed, this list is empty and replaces the earlier one. enrolmentError_
  // is what lets enrollees() tell that case from a course nobody has joined.
  enrolments_ = reserves.items;
  hiddenUnpaid_ = reserves.hiddenUnpaid;
  enrolmentError_ = reservesFailure ? std::optional<QString>(schoolErrorText(reservesFailure, QStringLiteral("دریافت ثبت\u200cنام\u200cها انجام نشد."))) : std::nullopt;
  loadError_.reset();
  render();
}

// Takes the action by value, so the closure and the shared_ptr it captured stay in this frame
// until the request ends. busy_ remains set through the reload, which keeps the enrolment switch
// from acting until the fresh course is drawn. A failed action skips the reload.
QCoro::Task<void> SchoolCourseDetailsPage::run(std::function<QCoro::Task<void>()> action, QString success) {
  QPointer<SchoolCourseDetailsPage> self(this);
  busy_ = true;
  std::exception_ptr failure;
  try {
    co_await action();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    showAppToast(this, schoolErrorText(failure), ToastType::error);
  } else {
    showAppToast(this, success, ToastType::success);
    co_await load();
    if (!self) co_return;
  }
  busy_ = false;
}

QCoro::Task<void> SchoolCourseDetailsPage::setActive(bool active) {
  if (busy_ || !course_) co_return;
  std::shared_ptr<CompanionSchoolRepository> schools = schools_;
  const qint64 id = courseId_;
  // A plain lambda that returns the repository's task and is not itself a coroutine, so no
  // coroutine frame refers back to the closure.
  std::function<QCoro::Task<void>()> work1 = [schools, id, active]() { return schools->setCourseActive(id, active); };
  const QString done = active ? QStringLiteral("دوره فعال شد.") : QStringLiteral("دوره غیرفعال شد.");
  co_await run(std::move(work1), done);
}

// The enrolment comes by value because the reload inside run() replaces enrolments_, the list it
// was taken from.
QCoro::Task<void> SchoolCourseDetailsPage::start(CompanionSchoolReserve reserve) {
  // One start per enrolment at a time, whatever else is busy.
  if (starting_.contains(reserve.id)) co_return;
  QPointer<SchoolCourseDetailsPage> self(this);
  starting_.insert(reserve.id);
  std::shared_ptr<CompanionSchoolRepository> schools = schools_;
  const qint64 id = reserve.id;
  std::function<QCoro::Task<void>()> work2 = [schools, id]() { return schools->startReserve(id); };
  co_await run(std::move(work2), QStringLiteral("شروع دوره برای این ثبت\u200cنام ثبت شد."));
  // Reached after a failure as well, so the same enrolment can be started again.
  if (self) self->starting_.remove(id);
}

QCoro::Task<void> SchoolCourseDetailsPage::edit() {
  QPointer<SchoolCourseDetailsPage> self(this);
  // Prefers the school the page was opened with, then the one on the course, and 0 when neither is
  // known. Course 12 of school 3 gives "/school/courses/12?schoolId=3".
  const qint64 school = schoolId_ >= 1 ? schoolId_ : (course_ ? course_->schoolId : 0);
  const QString location = QStringLiteral("/school/courses/%1?schoolId=%2").arg(courseId_).arg(school);
  // The copy keeps the callable alive in this frame if the page is destroyed while the editor is
  // open.
  std::function<QCoro::Task<void>(QString)> push = seams_.push;
  co_await push(location);
  // The push doesn't report whether anything was saved, so the course is read again each time.
  if (self) co_await self->load();
}

void SchoolCourseDetailsPage::render() {
  QPointer<SchoolCourseDetailsPage> self(this);
  if (!course_) {
    auto* retry = new AppButton(QStringLiteral("تلاش دوباره"));
    retry->setObjectName(QStringLiteral("schoolCourseDetailsRetry"));
    connect(retry, &AppButton::pressed, this, [self] {
      if (self) self->load();
    });
    states_->showEmpty(new AppEmptyState(AppIcon::alert, loadError_.value_or(QStringLiteral("دوره پیدا نشد.")), std::nullopt, retry));
    return;
  }
  auto* active = new AppSwitchTile(QStringLiteral("پذیرش ثبت\u200cنام"), course_->active, QStringLiteral("کاربران می\u200cتوانند در این دوره ثبت\u200cنام کنند"),
                                   QStringLiteral("دوره غیرفعال است و ثبت\u200cنام نمی\u200cپذیرد"));
  active->setObjectName(QStringLiteral("schoolCourseDetailsActive"));
  // Taps that arrive while a write or its reload is running are ignored.
  connect(active, &AppSwitchTile::changed, this, [self](bool v) {
    if (self && !self->busy_) self->setActive(v);
  });
  auto* twoUp = new QWidget;
  // The width is read once, while building. The two cards move between side by side and stacked at
  // the next render, not during a resize.
  auto* two = new QBoxLayout(width() >= 720 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, twoUp);
  two->setContentsMargins(0, 0, 0, 0);
  two->setSpacing(12);
  two->addWidget(rules(), 1, Qt::AlignTop);
  two->addWidget(content(), 1, Qt::AlignTop);
  AppPageArgs args;
  args.maxWidth = 880;
  args.onRefresh = [self]() -> QCoro::Task<void> {
    if (self) co_await self->load();
  };
  QList<QWidget*> parts{hero()};
  // The client is a raw pointer that this page uses but never deletes, so its owner has to keep it
  // alive for as long as the page can be pressed.
  if (seams_.teaching) {
    auto* teaching = new AppButton(QStringLiteral("مدرس‌ها، انتظار، مهارت‌ها و نظرها"), AppButtonVariant::secondary, AppButtonSize::medium);
    teaching->setIcon(AppIcon::school);
    teaching->setObjectName(QStringLiteral("schoolCourseDetailsTeaching"));
    connect(teaching, &AppButton::pressed, this, [self] {
      if (self && self->course_) SchoolTeachingPage::open(self, *self->course_, *self->seams_.teaching);
    });
    parts.append(teaching);
  }
  parts.append({new AppCard(active), twoUp, enrollees()});
  states_->showContent(new AppPage(parts, args));
}

// The reference to course_ serves only while the card is being built. The button's lambda captures
// the guarded page instead, since a later load() replaces course_.
QWidget* SchoolCourseDetailsPage::hero() {
  QPointer<SchoolCourseDetailsPage> self(this);
  const CompanionSchoolCourse& c = *course_;
  const CourseDetailsFacts f = courseDetailsFacts(c);
  const AppIcon icon = c.courseType == SchoolCourseType::video ? AppIcon::video : c.courseType == SchoolCourseType::inPerson ? AppIcon::users : AppIcon::document;
  auto* chips = new AppFlow(8);
  chips->add(new StatusBadge(schoolCourseTypeLabel(c.courseType), AppColors::brand));
  chips->add(new StatusBadge(c.active ? QStringLiteral("فعال") : QStringLiteral("غیرفعال"), c.active ? AppColors::success : AppColors::textMuted));
  if (f.levelChip) chips->add(new StatusBadge(*f.levelChip, AppColors::violet));
  if (c.certificateEnabled) chips->add(new StatusBadge(QStringLiteral("با گواهی"), AppColors::success));
  // The rating appears only once there is a vote, so an average over none is never shown. An
  // average of 4.62 from 12 votes reads "4.6 (12)".
  if (c.rateCount > 0) chips->add(new StatusBadge(QString::number(c.rateAvg, 'f', 1) + QStringLiteral(" (") + QString::number(c.rateCount) + QStringLiteral(")"), AppColors::warning));
  // Two or three tiles, depending on the date, share the row equally through the same stretch.
  QList<QWidget*> facts{fact(QStringLiteral("قیمت هر پت"), f.price)};
  if (!f.date.isEmpty()) facts.append(fact(f.dateLabel, f.date));
  facts.append(fact(f.contentLabel, f.content));
  auto* grid = new QWidget;
  auto* g = new QHBoxLayout(grid);
  g->setContentsMargins(0, 0, 0, 0);
  g->setSpacing(8);
  for (QWidget* w : facts) g->addWidget(w, 1);
  auto* capacityRow = new QWidget;
  auto* cr = new QHBoxLayout(capacityRow);
  cr->setContentsMargins(0, 0, 0, 0);
  auto* used = new AppText(f.capacity, AppTextStyles::size13.c(AppColors::textPrimary));
  used->setObjectName(QStringLiteral("schoolCourseDetailsCapacity"));
  cr->addWidget(used, 1);
  auto* end = new AppText(f.capacityEnd, AppTextStyles::size12.c(c.unlimitedCapacity ? AppColors::textMuted : f.full ? AppColors::danger : AppColors::success));
  end->setObjectName(QStringLiteral("schoolCourseDetailsCapacityEnd"));
  cr->addWidget(end);
  QList<QWidget*> parts{new AppIconBox(icon, 44, AppColors::brand), chips, wizardTitle(c.name, c.schoolName)};
  if (!c.description.trimmed().isEmpty()) parts.append(new AppText(c.description.trimmed(), AppTextStyles::size13.c(AppColors::textSecondary), 4));
  parts << grid << capacityRow;
  if (f.showBar) {
    auto* bar = new SchoolFillBar(f.fill, f.full ? AppColors::danger : AppColors::brand, 8);
    bar->setObjectName(QStringLiteral("schoolCourseDetailsBar"));
    parts.append(bar);
  }
  auto* edit = new AppButton(QStringLiteral("ویرایش دوره"));
  edit->setIcon(AppIcon::edit);
  edit->setObjectName(QStringLiteral("schoolCourseDetailsEdit"));
  connect(edit, &AppButton::pressed, this, [self] {
    if (self) self->edit();
  });
  parts.append(edit);
  return wizardCard(parts);
}

// Rows for which the course has nothing to say are left out: the prerequisite without a name, and
// the price for enrolling now when it equals the full one.
QWidget* SchoolCourseDetailsPage::rules() {
  const CourseDetailsFacts f = courseDetailsFacts(*course_);
  QList<QWidget*> parts{wizardTitle(QStringLiteral("شرایط ثبت\u200cنام"), QString()), detailRow(QStringLiteral("پت\u200cهای مورد پذیرش"), f.pets)};
  if (!course_->prerequisiteCourseName.isEmpty()) parts.append(detailRow(QStringLiteral("پیش\u200cنیاز"), course_->prerequisiteCourseName));
  parts.append(detailRow(QStringLiteral("ثبت\u200cنام دیرهنگام"), f.lateEnrolment));
  if (f.enrollNow) parts.append(detailRow(QStringLiteral("قیمت ثبت\u200cنام الان"), *f.enrollNow, true));
  parts.append(detailRow(QStringLiteral("بازگشت کامل وجه"), f.refund));
  parts.append(detailRow(QStringLiteral("لغو دیرتر"), f.lateCancel));
  return wizardCard(parts);
}

QWidget* SchoolCourseDetailsPage::content() {
  const CompanionSchoolCourse& c = *course_;
  if (c.courseType == SchoolCourseType::video) {
    QList<QWidget*> parts{wizardTitle(QStringLiteral("ویدیوها (") + QString::number(c.videos.size()) + QStringLiteral(")"), QString())};
    if (c.videos.isEmpty()) parts.append(new AppText(QStringLiteral("هنوز ویدیویی اضافه نشده است."), AppTextStyles::size13.c(AppColors::textMuted)));
    for (const SchoolVideo& v : c.videos) {
      QStringList value;
      // Rounds up to whole minutes: 60 seconds give (60 + 59) / 60 = 1 and 61 seconds give 2. An
      // unknown length or one of 0 adds no text, so only the state remains.
      if (v.durationSeconds && *v.durationSeconds >= 1) value.append(QString::number((*v.durationSeconds + 59) / 60) + QStringLiteral(" دقیقه"));
      value.append(v.active ? QStringLiteral("فعال") : QStringLiteral("غیرفعال"));
      parts.append(detailRow(v.name.trimmed().isEmpty() ? QStringLiteral("ویدیو") : v.name.trimmed(), value.join(QStringLiteral(" • "))));
    }
    return wizardCard(parts);
  }
  // Without stored sessions the title carries the planned number alone; with 3 stored of 8 planned
  // it reads "3 of 8".
  const QString title = c.sessions.isEmpty() ? QStringLiteral("جلسه\u200cها (") + QString::number(c.sessionCount) + QStringLiteral(")")
                                             : QStringLiteral("جلسه\u200cها (") + QString::number(c.sessions.size()) + QStringLiteral(" از ") + QString::number(c.sessionCount) + QStringLiteral(")");
  QList<QWidget*> parts{wizardTitle(title, QString())};
  if (c.sessions.isEmpty())
    parts.append(new AppText(c.courseType == SchoolCourseType::inPerson ? QStringLiteral("زمان جلسات با توافق شما و مشتری تعیین می\u200cشود.")
                                                                        : QStringLiteral("هنوز روزهای دوره تعیین نشده است؛ از «ویرایش دوره» تعیین کنید."),
                             AppTextStyles::size13.c(AppColors::textMuted), 2));
  int n = 0;
  for (const SchoolSession& s : c.sessions) {
    // The number is the row's position in the list as received, and inactive sessions take a
    // number as well.
    ++n;
    QWidget* row = detailRow(QString::number(n) + QStringLiteral(". ") + persianWeekdayOf(s.sessionDate) + QLatin1Char(' ') + formatJalali(s.sessionDate.toString(Qt::ISODate)),
                             s.startTime + QStringLiteral(" تا ") + s.endTime + (s.active ? QString() : QStringLiteral(" • غیرفعال")));
    row->setEnabled(s.active);
    parts.append(row);
  }
  return wizardCard(parts);
}

QWidget* SchoolCourseDetailsPage::enrollees() {
  QPointer<SchoolCourseDetailsPage> self(this);
  QList<QWidget*> parts{wizardTitle(QStringLiteral("ثبت\u200cنام\u200cکننده\u200cها (") + QString::number(enrolments_.size()) + QStringLiteral(")"), QString())};
  if (enrolmentError_) parts.append(new AppHint(*enrolmentError_, AppHintTone::warning));
  if (hiddenUnpaid_ > 0)
    parts.append(new AppHint(QString::number(hiddenUnpaid_) + QStringLiteral(" ثبت\u200cنام هنوز پرداخت نشده و تا پرداخت در فهرست نمی\u200cآید."), AppHintTone::warning));
  // The empty state is held back after a failed request, as it would claim that nobody enrolled
  // when that isn't known.
  if (enrolments_.isEmpty() && !enrolmentError_)
    parts.append(new AppEmptyState(AppIcon::user, QStringLiteral("هنوز کسی ثبت\u200cنام نکرده است"), QStringLiteral("ثبت\u200cنام\u200cهای پرداخت\u200cشده\u200cی این دوره اینجا می\u200cآید.")));
  std::function<QCoro::Task<void>(CompanionSchoolReserve)> start = [self](CompanionSchoolReserve r) -> QCoro::Task<void> {
    if (self) co_await self->start(r);
  };
  std::function<QCoro::Task<void>()> completed = [self]() -> QCoro::Task<void> {
    if (self) co_await self->load();
  };
  // Stays an empty function without a teaching client, and the cards receive it in that form.
  std::function<void(CompanionSchoolReserve)> report;
  if (seams_.teaching)
    report = [self](CompanionSchoolReserve r) {
      if (self && self->course_) showSchoolReportSheet(self, *self->course_, r, *self->seams_.teaching);
    };
  for (const CompanionSchoolReserve& r : enrolments_)
    parts.append(schoolCourseReserveCard(this, r, course_->courseType == SchoolCourseType::inPerson, schools_, start, completed, report));
  return wizardCard(parts);
}

}  // namespace brivel
