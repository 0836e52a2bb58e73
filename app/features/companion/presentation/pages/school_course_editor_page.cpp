/*
 * Edits a course as a five-step wizard whose form lives in plain members. showStep() rebuilds the
 * visible step from those members, and goTo() validates each step it passes on the way forward.
 * Passing step 2 stores the course through saveCourse(), which adopts the returned id and calls
 * reload(), so the content and review steps work on course_ as stored. Sessions, videos and the
 * active flag are written by requests of their own, each followed by reload(). Coroutines that use
 * the page after an await hold a QPointer to it and test that first.
 */
#include "app/features/companion/presentation/pages/school_course_editor_page.h"

#include "app/features/companion/presentation/pages/school_teaching_page.h"
#include "app/features/companion/presentation/widgets/school_teaching_sheets.h"
#include "app/features/companion/presentation/widgets/school_attendance_sheet.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "app/core/design/app_text_styles.h"
#include "app/core/motion/pressable.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/platform/clock.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/reserves/presentation/display/reservation_card.h"
#include "app/core/router/app_router.h"
#include "app/core/router/leave_guard.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/bidi.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/input_formatters.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_flow.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_page_states.h"
#include "app/core/widgets/app_picker.h"
#include "app/core/widgets/app_picker_field.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/app_wizard.h"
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

// The label function handed to both the pet picker and the breed picker.
QString editorOptionName(const SchoolOption& o) { return o.name; }

// Equal stretch gives both fields half of the row, whatever the length of their labels.
QWidget* editorPair(QWidget* a, QWidget* b) {
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(12);
  h->addWidget(a, 1);
  h->addWidget(b, 1);
  return row;
}

QWidget* editorLine(const QString& label, const QString& value) {
  auto* box = new QWidget;
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 4, 0, 4);
  row->addWidget(new AppText(label, AppTextStyles::size13.c(AppColors::textMuted)), 1);
  row->addWidget(new AppText(value, AppTextStyles::size13.c(AppColors::textPrimary), 2));
  return box;
}

// A list row: the leading icon, the title over its subtitle, then the trailing views; a tap on the
// texts runs `onTap` (keyboard too, through Pressable).
QWidget* editorTile(AppIcon icon, const QString& title, const QString& subtitle, QList<QWidget*> trailing, std::function<void()> onTap) {
  auto* texts = new QWidget;
  auto* column = new QVBoxLayout(texts);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  column->addWidget(new AppText(title, AppTextStyles::size13.c(AppColors::textPrimary), 1));
  column->addWidget(new AppText(subtitle, AppTextStyles::size12.c(AppColors::textMuted), 1));
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(10);
  h->addWidget(new AppIconBox(icon, 36, AppColors::brand));
  // Only the texts are pressable. The trailing buttons sit outside, so a tap on delete doesn't
  // also open the row's editor.
  h->addWidget(new Pressable(texts, std::move(onTap)), 1);
  for (QWidget* w : trailing) h->addWidget(w);
  return row;
}

QString editorDayText(const QDateTime& at) { return persianWeekdayOf(at) + QLatin1Char(' ') + formatJalali(at.toString(Qt::ISODate)); }

}  // namespace

// Seams the caller left empty get their defaults before load() starts. A course id of 0 means a
// new course: load() then skips the course itself, and the first save brings the id.
CompanionSchoolCoursePage::CompanionSchoolCoursePage(qint64 courseId, qint64 schoolId, std::shared_ptr<CompanionSchoolRepository> schools,
                                                     std::shared_ptr<SchoolCourseWrites> writes, SchoolCourseEditorSeams seams, QWidget* parent)
    : QWidget(parent),
      courseId_(courseId),
      schoolId_(schoolId),
      schools_(std::move(schools)),
      writes_(std::move(writes)),
      seams_(std::move(seams)),
      states_(new AppPageStates(AppPageStates::Loading::skeleton, this)) {
  setObjectName(QStringLiteral("schoolCourseEditor"));
  // Copied so that the exit closure needs no pointer to the page.
  const qint64 school = schoolId_;
  if (!seams_.exit)
    seams_.exit = [school] {
      AppRouter& router = AppRouter::router();
      // When this page was opened directly there is nothing to pop, so leaving goes to the
      // school's detail page instead.
      if (router.canPop())
        router.pop();
      else
        router.go(QStringLiteral("/school/detail/") + QString::number(school));
    };
  if (!seams_.confirm)
    seams_.confirm = [](QWidget* context, QString title) -> QCoro::Task<bool> {
      const ConfirmArgs ask{title, QStringLiteral("این مورد حذف شود؟"), QStringLiteral("حذف"), true};
      co_return co_await confirmAppAction(context, ask);
    };
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(states_);
  // The baseline for a new course is the form's default values. Without it an untouched form would
  // differ from an empty saved_ and leaving would ask for confirmation. For a stored course,
  // fill() replaces it.
  saved_ = snapshot();
  QPointer<CompanionSchoolCoursePage> guarded(this);
  // The guard answers false once the page is gone, so a late call neither reads members nor blocks
  // leaving.
  guardUnsavedInput(this, [guarded] { return guarded && guarded->hasUnsavedInput(); });
  load();
}

// Leaving ends an upload still running.
CompanionSchoolCoursePage::~CompanionSchoolCoursePage() {
  if (videoSheet_) OverlayHost::dismiss(videoSheet_);
}

// Only id 1 is a video course. Every other id, including one that fill() kept because it is
// neither of the two offered, is treated as in person by the form.
SchoolCourseType CompanionSchoolCoursePage::selectedType() const { return typeId_ == 1 ? SchoolCourseType::video : SchoolCourseType::inPerson; }

// The fourth label follows the chosen kind, which is why showStep() sets the labels again each
// time.
QStringList CompanionSchoolCoursePage::labels() const {
  return {QStringLiteral("نوع دوره"), QStringLiteral("مشخصات"), QStringLiteral("قیمت و ظرفیت"),
          selectedType() == SchoolCourseType::video ? QStringLiteral("ویدیوها") : QStringLiteral("جلسات"), QStringLiteral("بازبینی")};
}

// One string for all the form's fields, compared as a whole by hasUnsavedInput(). The separator is
// a control character, so "ab" and "c" can't look like "a" and "bc". An empty option counts as 0.
// A field newly added to draft() belongs here too, or leaving won't notice its change.
QString CompanionSchoolCoursePage::snapshot() const {
  return QStringList{QString::number(typeId_), name_, description_, price_, capacity_, sessionCount_, sessionMinutes_, refundHours_, refundPercent_,
                     QString::number(unlimited_), QString::number(level_), QString::number(prerequisite_.value_or(0)), QString::number(lateMode_),
                     QString::number(certificate_), QString::number(pet_ ? pet_->id : 0), QString::number(breed_ ? breed_->id : 0)}
      .join(QChar(0x1f));
}

// During a load the members are about to be replaced by stored values, so a difference then says
// nothing about the user.
bool CompanionSchoolCoursePage::hasUnsavedInput() const { return !loading_ && snapshot() != saved_; }

// Hands the raw texts over, not parsed numbers, so courseEditorProblem() can judge what was really
// typed. draft() in contrast replaces unreadable text with defaults, so it has to come after that
// check.
CourseEditorFields CompanionSchoolCoursePage::fields() const {
  CourseEditorFields f;
  f.name = name_;
  f.price = price_;
  f.unlimited = unlimited_;
  f.capacity = capacity_;
  f.sessionCount = sessionCount_;
  f.sessionMinutes = sessionMinutes_;
  f.refundHours = refundHours_;
  f.refundPercent = refundPercent_;
  f.video = selectedType() == SchoolCourseType::video;
  f.course = course_;
  return f;
}

SchoolCourseDraft CompanionSchoolCoursePage::draft() const {
  SchoolCourseDraft d;
  d.id = courseId_;
  // Falls back to the school on the course when the page was opened without one.
  d.schoolId = schoolId_ > 0 ? schoolId_ : (course_ ? course_->schoolId : 0);
  d.level = level_;
  d.prerequisiteCourseId = prerequisite_;
  d.lateEnrollmentMode = lateMode_;
  d.fullRefundHoursBeforeStart = schoolWhole(refundHours_);
  d.lateCancelRefundPercent = schoolWhole(refundPercent_);
  d.certificateEnabled = certificate_;
  // The form doesn't edit this flag. The review step's switch writes it separately, so a save
  // passes on the stored value, and a new course starts out active.
  d.active = course_ ? course_->active : true;
  d.name = name_;
  d.description = description_;
  d.courseTypeId = typeId_;
  // Text that gives no number becomes a price of 0, one session and 60 minutes.
  d.price = schoolWhole(price_).value_or(0);
  d.sessionCount = schoolPositive(sessionCount_).value_or(1);
  d.sessionDurationMinutes = schoolPositive(sessionMinutes_).value_or(60);
  // With unlimited places the capacity stays unset, although capacity_ still holds its text for
  // when the switch is turned back.
  if (!unlimited_) d.capacity = schoolPositive(capacity_);
  if (pet_) d.petId = pet_->id;
  if (breed_) d.petBreedId = breed_->id;
  return d;
}

// Copies a stored course into every form field and makes it the new baseline. Text that was typed
// but not saved is overwritten, so whatever calls reload() accepts that.
void CompanionSchoolCoursePage::fill(const CompanionSchoolCourse& c) {
  course_ = c;
  name_ = c.name;
  description_ = c.description;
  // price_ holds formatted text as the price field shows it, and draft() turns it back into a
  // number with schoolWhole().
  price_ = formatAmount(c.price);
  sessionCount_ = QString::number(c.sessionCount);
  sessionMinutes_ = QString::number(c.sessionDurationMinutes);
  level_ = c.level;
  prerequisite_ = c.prerequisiteCourseId;
  lateMode_ = std::clamp<qint64>(c.lateEnrollmentMode, 0, 2);
  certificate_ = c.certificateEnabled;
  refundHours_ = QString::number(c.fullRefundHoursBeforeStart.value_or(24));
  refundPercent_ = QString::number(c.lateCancelRefundPercent.value_or(50));
  unlimited_ = c.unlimitedCapacity;
  // An unlimited course offers 10 as a starting capacity, so turning the switch off doesn't leave
  // the field without a number.
  capacity_ = c.unlimitedCapacity ? QStringLiteral("10") : QString::number(c.capacity);
  // Another type than these two stays as it came until the user picks one.
  typeId_ = c.courseTypeId > 0 ? c.courseTypeId : 3;
  // Cleared first, so a pet or breed that is no longer set on the course doesn't linger from the
  // previous fill.
  pet_.reset();
  breed_.reset();
  if (c.petId) pet_ = SchoolOption{*c.petId, c.petName};
  if (c.petBreedId) breed_ = SchoolOption{*c.petBreedId, c.petBreedName};
  // Has to come last: a snapshot taken before some field was assigned would make the form look
  // edited at once.
  saved_ = snapshot();
}

// Reads the species, the school's courses and, for a stored course, the course with its enrolments
// and breeds, one after the other into locals. Only the course and its enrolments are essential;
// if either fails, the error view replaces the wizard.
QCoro::Task<void> CompanionSchoolCoursePage::load() {
  QPointer<CompanionSchoolCoursePage> self(this);
  std::shared_ptr<CompanionSchoolRepository> schools = schools_;
  std::shared_ptr<SchoolCourseWrites> writes = writes_;
  const qint64 id = courseId_, school = schoolId_;
  loading_ = true;
  render();
  QList<SchoolOption> species;
  QList<CompanionSchoolCourse> courses;
  // A failure here is let go: species_ stays empty and detailsStep() merely disables the pet
  // picker.
  try {
    species = co_await writes->pets();
  } catch (...) {
  }
  // Likewise optional. Without the list others_ is empty and the prerequisite picker is disabled.
  try {
    courses = co_await schools->loadCourses(school);
  } catch (...) {
  }
  std::optional<CompanionSchoolCourse> course;
  QList<CompanionSchoolReserve> enrolments;
  QList<SchoolOption> breeds;
  std::exception_ptr failure;
  if (id > 0) {
    try {
      course = co_await schools->loadCourse(id);
      const SchoolReservesResult reserves = co_await schools->loadReserves(std::nullopt, id);
      enrolments = reserves.items;
      if (course->petId) {
        // An inner try, so that a failed breed list costs only the breed picker and doesn't reach
        // the outer handler, which would discard the whole load.
        try {
          breeds = co_await schools->breeds(*course->petId);
        } catch (...) {
        }
      }
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (!self) co_return;
  loading_ = false;
  species_ = species;
  breeds_ = breeds;
  // The course itself is left out, so it can't be picked as its own prerequisite.
  others_.clear();
  for (const CompanionSchoolCourse& c : courses)
    if (c.id != id) others_.append(c);
  if (failure) {
    // Without the course nothing is saved over it.
    loadFailed_ = true;
    states_->showError(failure, [self] {
      if (self) self->load();
    });
    co_return;
  }
  loadFailed_ = false;
  enrolments_ = enrolments;
  if (course) fill(*course);
  error_.reset();
  render();
}

// Refreshes after a write without going back to the skeleton. Both reads finish before a member
// changes, so a failure leaves the page as it was. It throws to the caller, which knows whether
// that is worth reporting: saveCourse() and editSchedule() tell the user, while action() lets it
// pass because its write already succeeded.
QCoro::Task<void> CompanionSchoolCoursePage::reload() {
  QPointer<CompanionSchoolCoursePage> self(this);
  std::shared_ptr<CompanionSchoolRepository> schools = schools_;
  const qint64 id = courseId_;
  const CompanionSchoolCourse course = co_await schools->loadCourse(id);
  const SchoolReservesResult reserves = co_await schools->loadReserves(std::nullopt, id);
  if (!self) co_return;
  enrolments_ = reserves.items;
  fill(course);
  // showStep() and not render(): the wizard and the current step stay, and only the body is
  // rebuilt.
  showStep();
}

// Chooses between the skeleton, the error view that load() has put up, and the wizard. The wizard
// is created once after each load, and later calls only change its step.
void CompanionSchoolCoursePage::render() {
  if (loading_) {
    states_->showLoading(AppPageStates::Loading::skeleton);
    // The skeleton takes the wizard's place, so the pointer is cleared and the next render()
    // builds and connects a new one.
    wizard_ = nullptr;
    return;
  }
  if (loadFailed_) return;
  if (!wizard_) {
    wizard_ = new AppWizard(labels());
    wizard_->setObjectName(QStringLiteral("schoolCourseWizard"));
    wizard_->setStepTapsEnabled(true);
    QPointer<CompanionSchoolCoursePage> self(this);
    // The three handlers ignore the wizard while busy_, so a second press can't start another save
    // or leave the step in the middle of one.
    connect(wizard_, &AppWizard::nextRequested, this, [self] {
      if (self && !self->busy_) self->next();
    });
    connect(wizard_, &AppWizard::backRequested, this, [self] {
      if (self && !self->busy_) self->back();
    });
    connect(wizard_, &AppWizard::stepTapped, this, [self](int index) {
      if (self && !self->busy_) self->goTo(index);
    });
    states_->showContent(wizard_);
  }
  showStep();
}

// Builds a new body from the members each time. The old widgets go, so typed text survives only
// because each field's change handler has already stored it in a member.
void CompanionSchoolCoursePage::showStep() {
  if (!wizard_) return;
  QWidget* body = nullptr;
  switch (step_) {
    case 0: body = typeStep(); break;
    case 1: body = detailsStep(); break;
    case 2: body = priceStep(); break;
    case 3: body = contentStep(); break;
    default: body = reviewStep(); break;
  }
  wizard_->setSteps(labels());
  std::optional<QString> label;
  // Step 2 is the one that stores the course, so its button says so: create for a course without
  // an id, save for a stored one.
  if (step_ == 2) label = courseId_ == 0 ? QStringLiteral("ساخت دوره و ادامه") : QStringLiteral("ذخیره و ادامه");
  if (step_ == 4) label = QStringLiteral("پایان");
  if (step_ != 2 && step_ != 4) label = QStringLiteral("ادامه");
  wizard_->setNextLabel(label);
  wizard_->setBusy(busy_);
  wizard_->setError(error_.value_or(QString()));
  wizard_->setStep(step_, body);
}

// Changes the form alone. The new kind reaches the server with the save on leaving step 2.
void CompanionSchoolCoursePage::selectType(SchoolCourseType type) {
  typeId_ = schoolCourseTypeId(type);
  showStep();
}

void CompanionSchoolCoursePage::setUnlimited(bool v) {
  unlimited_ = v;
  // The step is rebuilt because the capacity field is enabled or disabled by this flag. On other
  // steps nothing shows it.
  if (step_ == 2) showStep();
}

// Serves both the next button and taps on the step bar. Going forward, every step passed is
// checked and the course is saved on the way past step 2. Going back, the loop doesn't run, so
// nothing is checked or saved. From step 1 to 3 it checks 1, checks 2, saves, and only then shows
// 3.
QCoro::Task<void> CompanionSchoolCoursePage::goTo(int target) {
  if (busy_ || loadFailed_) co_return;
  QPointer<CompanionSchoolCoursePage> self(this);
  target = std::clamp(target, 0, 4);
  // Takes the focus away while the field still exists, since the step change replaces the body it
  // belongs to.
  if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  for (int i = step_; i < target; ++i) {
    // fields() is read anew on each pass, because a save between two passes refills the form from
    // the stored course.
    if (const std::optional<QString> problem = courseEditorProblem(i, fields())) {
      // Stops at the step that has the problem, even when the tap was on a later one, so the
      // message appears beside the fields it concerns.
      step_ = i;
      error_ = problem;
      showStep();
      co_return;
    }
    if (i == 2) {
      const bool saved = co_await saveCourse();
      if (!self) co_return;
      if (!saved) {
        // saveCourse() has set error_ already. Moving to step 2 shows it at the step whose save
        // failed, also when the jump began earlier.
        step_ = 2;
        showStep();
        co_return;
      }
    }
  }
  step_ = target;
  error_.reset();
  showStep();
}

QCoro::Task<void> CompanionSchoolCoursePage::next() {
  QPointer<CompanionSchoolCoursePage> self(this);
  // The last step has nothing left to save. It reports whether the course takes enrolments and
  // leaves.
  if (step_ >= 4) {
    const bool active = !course_ || course_->active;
    showAppToast(this, active ? QStringLiteral("دوره آماده\u200cی ثبت\u200cنام است.") : QStringLiteral("دوره ذخیره شد ولی غیرفعال است."), ToastType::success);
    // Copied into this frame, so the callable outlives the page if leaving destroys it.
    std::function<void()> exit = seams_.exit;
    exit();
    co_return;
  }
  co_await goTo(step_ + 1);
}

// Goes back without checking or saving; what was typed stays in the members. On the first step it
// leaves the page.
void CompanionSchoolCoursePage::back() {
  if (step_ == 0) {
    seams_.exit();
    return;
  }
  --step_;
  error_.reset();
  showStep();
}

// Returns true only when the course was both stored and read again. A failure of either kind ends
// up in error_ and keeps goTo() from moving on.
QCoro::Task<bool> CompanionSchoolCoursePage::saveCourse() {
  if (busy_) co_return false;
  QPointer<CompanionSchoolCoursePage> self(this);
  std::shared_ptr<SchoolCourseWrites> writes = writes_;
  busy_ = true;
  error_.reset();
  // Redraws at once, so the fields and the wizard appear blocked while the request runs.
  showStep();
  const SchoolCourseDraft d = draft();
  std::exception_ptr failure;
  qint64 id = 0;
  try {
    id = co_await writes->saveCourse(d);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return false;
  if (!failure) {
    // Stored: the next save updates, whatever the read below does.
    courseId_ = id;
    // The baseline moves before the read: if reload() fails, the input is stored all the same and
    // leaving shouldn't ask about it.
    saved_ = snapshot();
    try {
      co_await reload();
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self) co_return false;
  }
  // reload() has drawn the step while busy_ was still set. On failure it is redrawn below, on
  // success by goTo().
  busy_ = false;
  if (failure) {
    error_ = schoolErrorText(failure);
    showStep();
    co_return false;
  }
  co_return true;
}

// Runs one write on the course's contents, shows the outcome and refreshes. It leaves busy_ alone,
// so setActive() sets the flag itself. The closure is held by value and so lives until the request
// ends.
QCoro::Task<void> CompanionSchoolCoursePage::action(std::function<QCoro::Task<void>()> run, QString success) {
  QPointer<CompanionSchoolCoursePage> self(this);
  std::exception_ptr failure;
  try {
    co_await run();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    showAppToast(this, schoolErrorText(failure), ToastType::error);
    co_return;
  }
  showAppToast(this, success, ToastType::success);
  // The write has succeeded and the user was told, so a failed refresh is swallowed and the
  // earlier list stays on screen.
  try {
    co_await reload();
  } catch (...) {
  }
}

QCoro::Task<void> CompanionSchoolCoursePage::editSchedule() {
  if (!course_ || !seams_.teaching) co_return;
  QPointer<CompanionSchoolCoursePage> self(this);
  // A copy, because course_ can be replaced while the sheet is open.
  const CompanionSchoolCourse course = *course_;
  const bool saved = co_await showSchoolScheduleSheet(this, course, *seams_.teaching, seams_.clock);
  if (!self || !saved) co_return;
  std::exception_ptr failure;
  // The sheet has already saved the schedule. A failed read is reported here because the list
  // still shows the old days.
  try {
    co_await reload();
  } catch (...) {
    failure = std::current_exception();
  }
  if (self && failure) showAppToast(this, schoolErrorText(failure), ToastType::error);
}

// Without a session the sheet adds one, otherwise it edits the given one. The sheet only returns
// the entered record; storing it is done here through action().
QCoro::Task<void> CompanionSchoolCoursePage::editSession(std::optional<SchoolSession> session) {
  if (!course_) co_return;
  QPointer<CompanionSchoolCoursePage> self(this);
  SessionSheetArgs args;
  args.session = session;
  args.courseId = courseId_;
  args.defaultMinutes = int(schoolPositive(sessionMinutes_).value_or(60));
  // The session being edited is kept out of the list of others, so it isn't held against itself.
  // For a new session all stored ones are passed.
  for (const SchoolSession& s : course_->sessions)
    if (!session || s.id != session->id) args.others.append(s);
  args.cap = int(schoolPositive(sessionCount_).value_or(1));
  args.clock = seams_.clock;
  OverlayHost* host = OverlayHost::of(this);
  if (!host) co_return;
  SheetArgs sheet;
  sheet.heightFraction = 0.82;
  sheet.maxWidth = 760;
  const OverlayResult result = co_await host->showSheet(new SchoolSessionSheet(args), sheet);
  // A sheet closed without saving gives no result. The type check also stops any other payload
  // before it is read as a session.
  if (!self || !result || !result->canConvert<SchoolSession>()) co_return;
  const SchoolSession saved = result->value<SchoolSession>();
  std::shared_ptr<SchoolCourseWrites> writes = writes_;
  std::function<QCoro::Task<void>()> work1 = [writes, saved]() { return writes->saveSession(saved); };
  co_await action(std::move(work1), QStringLiteral("جلسه ذخیره شد."));
}

// Opens the sheet for a new or stored video and saves the record it returns. It doesn't go through
// action(), because it has to know whether the save succeeded before it gives up pendingVideo_.
QCoro::Task<void> CompanionSchoolCoursePage::editVideo(std::optional<SchoolVideo> video) {
  if (!course_) co_return;
  QPointer<CompanionSchoolCoursePage> self(this);
  // A record whose save failed is offered again, its file already uploaded.
  if (!video && pendingVideo_) video = pendingVideo_;
  VideoSheetArgs args;
  args.video = video;
  args.courseId = courseId_;
  int highest = 0;
  for (const SchoolVideo& v : course_->videos) {
    highest = std::max(highest, v.sortOrder);
    // A stored video may keep its own position, so that one isn't listed as taken. A record with
    // id 0 isn't stored yet, and every stored position counts as taken for it.
    if (!video || v.id != video->id || video->id == 0) args.usedOrders.insert(v.sortOrder);
  }
  // One past the highest position: 1, 2 and 5 give 6, and an empty list gives 1. Gaps are not
  // filled.
  args.nextOrder = highest + 1;
  args.writes = writes_;
  args.pickFile = seams_.pickFile;
  OverlayHost* host = OverlayHost::of(this);
  if (!host) co_return;
  SheetArgs sheet;
  // The sheet may be uploading a file, which a stray dismissal would cut off.
  sheet.dismissible = false;
  sheet.heightFraction = 0.82;
  sheet.maxWidth = 760;
  auto* content = new SchoolVideoSheet(args);
  // Remembered so the destructor can close the sheet when the page goes away first.
  videoSheet_ = content;
  const OverlayResult result = co_await host->showSheet(content, sheet);
  if (!self || !result || !result->canConvert<SchoolVideo>()) co_return;
  const SchoolVideo saved = result->value<SchoolVideo>();
  std::shared_ptr<SchoolCourseWrites> writes = writes_;
  // Only a record that isn't stored yet is kept for another try. It is set before the save, so the
  // early return on failure leaves it in place for the next press of the add button.
  pendingVideo_ = saved.id == 0 ? std::optional<SchoolVideo>(saved) : std::nullopt;
  std::exception_ptr failure;
  try {
    co_await writes->saveVideo(saved);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    showAppToast(this, schoolErrorText(failure), ToastType::error);
    co_return;
  }
  pendingVideo_.reset();
  showAppToast(this, QStringLiteral("ویدیو ذخیره شد."), ToastType::success);
  try {
    co_await reload();
  } catch (...) {
  }
}

QCoro::Task<void> CompanionSchoolCoursePage::deleteSession(qint64 id) {
  QPointer<CompanionSchoolCoursePage> self(this);
  // Copied so that the callable stays alive if the page is destroyed while the question is open.
  std::function<QCoro::Task<bool>(QWidget*, QString)> confirm = seams_.confirm;
  const bool yes = co_await confirm(this, QStringLiteral("حذف جلسه"));
  if (!self || !yes) co_return;
  std::shared_ptr<SchoolCourseWrites> writes = writes_;
  // The id is taken into the closure by value, so the request doesn't read the page.
  const qint64 course = courseId_;
  std::function<QCoro::Task<void>()> work2 = [writes, course, id]() { return writes->deleteSession(course, id); };
  co_await action(std::move(work2), QStringLiteral("حذف شد."));
}

// Follows the same path as deleteSession(): confirm, delete, then toast and refresh through
// action().
QCoro::Task<void> CompanionSchoolCoursePage::deleteVideo(qint64 id) {
  QPointer<CompanionSchoolCoursePage> self(this);
  std::function<QCoro::Task<bool>(QWidget*, QString)> confirm = seams_.confirm;
  const bool yes = co_await confirm(this, QStringLiteral("حذف ویدیو"));
  if (!self || !yes) co_return;
  std::shared_ptr<SchoolCourseWrites> writes = writes_;
  const qint64 course = courseId_;
  std::function<QCoro::Task<void>()> work3 = [writes, course, id]() { return writes->deleteVideo(course, id); };
  co_await action(std::move(work3), QStringLiteral("حذف شد."));
}

QCoro::Task<void> CompanionSchoolCoursePage::setActive(bool active) {
  if (busy_ || !course_) co_return;
  QPointer<CompanionSchoolCoursePage> self(this);
  // Set here because action() doesn't do it. It blocks the wizard's buttons and a second toggle
  // until the refresh is over.
  busy_ = true;
  std::shared_ptr<CompanionSchoolRepository> schools = schools_;
  const qint64 id = courseId_;
  std::function<QCoro::Task<void>()> work4 = [schools, id, active]() { return schools->setCourseActive(id, active); };
  const QString done = active ? QStringLiteral("دوره فعال شد.") : QStringLiteral("دوره غیرفعال شد.");
  co_await action(std::move(work4), done);
  if (!self) co_return;
  busy_ = false;
  // Draws the review again with busy_ cleared. The switch is rebuilt from course_, so after a
  // failed request it returns to the stored state.
  showStep();
}

QCoro::Task<void> CompanionSchoolCoursePage::startReserve(CompanionSchoolReserve reserve) {
  // One start per enrolment at a time.
  if (starting_.contains(reserve.id)) co_return;
  QPointer<CompanionSchoolCoursePage> self(this);
  // Noted before the first await, so a second press on the same enrolment finds it. Other
  // enrolments can be started meanwhile.
  starting_.insert(reserve.id);
  std::shared_ptr<CompanionSchoolRepository> schools = schools_;
  const qint64 id = reserve.id;
  std::function<QCoro::Task<void>()> work5 = [schools, id]() { return schools->startReserve(id); };
  co_await action(std::move(work5), QStringLiteral("شروع دوره برای این ثبت\u200cنام ثبت شد."));
  // Removed after success and failure alike, which allows another try.
  if (self) self->starting_.remove(id);
}

QCoro::Task<void> CompanionSchoolCoursePage::editPets() {
  if (!course_) co_return;
  QPointer<CompanionSchoolCoursePage> self(this);
  OverlayHost* host = OverlayHost::of(this);
  if (!host) co_return;
  SheetArgs sheet;
  sheet.transparentBackdrop = true;
  co_await host->showSheet(new SchoolCoursePetsSheet(*course_, schools_, writes_), sheet);
  if (!self) co_return;
  // The sheet's result isn't examined, so the course is read again however it was closed.
  try {
    co_await reload();
  } catch (...) {
  }
}

QCoro::Task<void> CompanionSchoolCoursePage::pickPet() {
  QPointer<CompanionSchoolCoursePage> self(this);
    if (!self) co_return;
    QList<SchoolOption> options = self->species_;
    // Reverses a copy, so species_ keeps the order it was loaded in.
    std::reverse(options.begin(), options.end());
    const std::optional<SchoolOption> current = self->pet_;
    const std::optional<PickerResult<SchoolOption>> picked =
        co_await showAppPicker<SchoolOption>(self, options, editorOptionName, QStringLiteral("حیوان هدف دوره"), current, QString(), true);
    // No result means the picker was closed and nothing changes. A result with an empty value
    // means the choice was cleared, and the course is open to all animals again.
    if (!self || !picked) co_return;
    self->pet_ = picked->value;
    // Breeds belong to one animal, so the chosen breed and the list go as soon as an animal is
    // picked, even the same one.
    self->breed_.reset();
    self->breeds_.clear();
    // Drawn before the request, so the new animal shows at once, with the breed picker disabled
    // while its list is empty.
    self->showStep();
    if (!self->pet_) co_return;
    std::shared_ptr<CompanionSchoolRepository> schools = self->schools_;
    const qint64 id = self->pet_->id;
    QList<SchoolOption> breeds;
    bool failed = false;
    try {
      breeds = co_await schools->breeds(id);
    } catch (...) {
      failed = true;
    }
    // Another animal may have been picked during the request. Its answer would then offer breeds
    // of the wrong animal, so it is dropped.
    if (!self || !self->pet_ || self->pet_->id != id) co_return;
    if (failed) showAppToast(self, QStringLiteral("فهرست نژادها دریافت نشد."), ToastType::error);
    // After a failure this list is empty, and the breed picker simply stays disabled.
    self->breeds_ = breeds;
    self->showStep();
  }

QCoro::Task<void> CompanionSchoolCoursePage::pickBreed() {
  QPointer<CompanionSchoolCoursePage> self(this);
      if (!self) co_return;
      const QList<SchoolOption> options = self->breeds_;
      const std::optional<SchoolOption> current = self->breed_;
      const std::optional<PickerResult<SchoolOption>> picked =
          co_await showAppPicker<SchoolOption>(self, options, editorOptionName, QStringLiteral("نژاد هدف دوره"), current, QString(), true);
      // As in pickPet(), no result keeps the breed and an empty value clears it.
      if (!self || !picked) co_return;
      self->breed_ = picked->value;
      self->showStep();
    }

QCoro::Task<void> CompanionSchoolCoursePage::pickPrerequisite() {
  QPointer<CompanionSchoolCoursePage> self(this);
    if (!self) co_return;
    const QList<CompanionSchoolCourse> options = self->others_;
    // The picker marks a whole course as current, while the form keeps only its id. It stays empty
    // when the stored prerequisite isn't among the loaded courses.
    std::optional<CompanionSchoolCourse> current;
    for (const CompanionSchoolCourse& c : options)
      if (self->prerequisite_ && c.id == *self->prerequisite_) current = c;
    const std::function<QString(const CompanionSchoolCourse&)> label = [](const CompanionSchoolCourse& c) { return c.name; };
    const std::optional<PickerResult<CompanionSchoolCourse>> picked =
        co_await showAppPicker<CompanionSchoolCourse>(self, options, label, QStringLiteral("دوره\u200cی پیش\u200cنیاز"), current, QString(), true);
    if (!self || !picked) co_return;
    // Only the id is kept; priceStep() looks the name up again.
    self->prerequisite_ = picked->value ? std::optional<qint64>(picked->value->id) : std::nullopt;
    self->showStep();
  }

// --- Steps -------------------------------------------------------------------------------------

QWidget* CompanionSchoolCoursePage::typeStep() {
  QList<QWidget*> parts{wizardTitle(QStringLiteral("دوره چطور برگزار می\u200cشود؟"),
                                    QStringLiteral("نوع دوره مشخص می\u200cکند در ادامه جلسه تعریف کنید یا ویدیو بارگذاری کنید."))};
  for (const SchoolCourseType type : {SchoolCourseType::inPerson, SchoolCourseType::video}) {
    // Compares the raw id and not selectedType(), so a course of another kind shows neither button
    // as chosen until the user picks one.
    const bool chosen = typeId_ == schoolCourseTypeId(type);
    const QString line = type == SchoolCourseType::inPerson ? QStringLiteral("کلاس در محل مدرسه، در تاریخ و ساعت\u200cهای مشخص")
                                                            : QStringLiteral("ویدیوهای ضبط\u200cشده که کاربر پس از ثبت\u200cنام می\u200cبیند");
    auto* card = new AppButton(schoolCourseTypeLabel(type) + QStringLiteral(" — ") + line,
                               chosen ? AppButtonVariant::primary : AppButtonVariant::secondary, AppButtonSize::large);
    card->setIcon(chosen ? AppIcon::check : (type == SchoolCourseType::video ? AppIcon::video : AppIcon::users));
    card->setObjectName(QStringLiteral("schoolCourseType%1").arg(schoolCourseTypeId(type)));
    connect(card, &AppButton::pressed, this, [this, type] { selectType(type); });
    parts.append(card);
  }
  // Shown only while the form's kind differs from the stored one. Once saved, the two agree and
  // the hint is gone.
  if (course_ && course_->courseTypeId != typeId_)
    parts.append(new AppHint(QStringLiteral("با تغییر نوع، جلسات و ویدیوهای قبلی حذف نمی\u200cشوند ولی فقط بخش مربوط به نوع جدید نمایش داده می\u200cشود."), AppHintTone::warning));
  return wizardColumn({wizardCard(parts)});
}

QWidget* CompanionSchoolCoursePage::detailsStep() {
  QPointer<CompanionSchoolCoursePage> self(this);
  AppTextFieldArgs nameArgs;
  nameArgs.label = QStringLiteral("نام دوره");
  auto* name = new AppTextField(nameArgs);
  name->setObjectName(QStringLiteral("schoolCourseName"));
  name->setText(name_);
  name->setEnabled(!busy_);
  // Connected after setText(), so filling the field doesn't count as typing.
  connect(name, &AppTextField::changed, this, [this](const QString& t) { name_ = t; });
  AppTextFieldArgs descriptionArgs;
  descriptionArgs.label = QStringLiteral("توضیحات دوره");
  descriptionArgs.hint = QStringLiteral("سرفصل\u200cها، پیش\u200cنیازها و آنچه کاربر یاد می\u200cگیرد");
  descriptionArgs.maxLines = 4;
  auto* description = new AppTextField(descriptionArgs);
  description->setObjectName(QStringLiteral("schoolCourseDescription"));
  description->setText(description_);
  description->setEnabled(!busy_);
  connect(description, &AppTextField::changed, this, [this](const QString& t) { description_ = t; });
  AppPickerFieldArgs petArgs;
  petArgs.label = QStringLiteral("مخصوص کدام حیوان؟ (اختیاری)");
  petArgs.placeholder = QStringLiteral("همه\u200cی حیوانات");
  petArgs.value = pet_ ? pet_->name : QString();
  petArgs.enabled = !species_.isEmpty() && !busy_;
  auto* pet = new AppPickerField(petArgs);
  pet->setObjectName(QStringLiteral("schoolCoursePet"));
  connect(pet, &AppPickerField::tapped, this, [self] {
    if (self) self->pickPet();
  });
  QList<QWidget*> parts{wizardTitle(QStringLiteral("دوره را معرفی کنید"), QStringLiteral("نام و توضیح دوره در فهرست دوره\u200cها به کاربر نشان داده می\u200cشود.")), name,
                        description, pet};
  // A breed makes sense only within an animal, so the picker appears once one is chosen. It is
  // disabled until its list has arrived.
  if (pet_) {
    AppPickerFieldArgs breedArgs;
    breedArgs.label = QStringLiteral("نژاد (اختیاری)");
    breedArgs.placeholder = QStringLiteral("همه\u200cی نژادها");
    breedArgs.value = breed_ ? breed_->name : QString();
    breedArgs.enabled = !breeds_.isEmpty() && !busy_;
    auto* breed = new AppPickerField(breedArgs);
    breed->setObjectName(QStringLiteral("schoolCourseBreed"));
    connect(breed, &AppPickerField::tapped, this, [self] {
    if (self) self->pickBreed();
  });
    parts.append(breed);
  }
  parts.append(new AppText(QStringLiteral("اگر حیوان یا نژاد را انتخاب کنید، فقط صاحبان همان پت می\u200cتوانند ثبت\u200cنام کنند."), AppTextStyles::size12.c(AppColors::textMuted), 2));
  return wizardColumn({wizardCard(parts)});
}

QWidget* CompanionSchoolCoursePage::priceStep() {
  const bool video = selectedType() == SchoolCourseType::video;
  auto* price = schoolDigitsField(QStringLiteral("قیمت هر پت (تومان)"), 12, price_, true);
  price->setObjectName(QStringLiteral("schoolCoursePrice"));
  price->setEnabled(!busy_);
  auto* capacity = schoolDigitsField(QStringLiteral("ظرفیت (تعداد پت)"), 5, capacity_);
  capacity->setObjectName(QStringLiteral("schoolCourseCapacity"));
  // Turned off for unlimited places, with the typed number still visible.
  capacity->setEnabled(!busy_ && !unlimited_);
  auto* income = new AppText(QString(), AppTextStyles::size13.c(AppColors::success), 2);
  income->setObjectName(QStringLiteral("schoolCourseIncome"));
  // Changes just this label. Rebuilding the step on each keystroke would replace the very field
  // being typed in. It shows only for a positive price and a positive, limited capacity: 500000
  // with 20 places gives 10000000.
  const auto refreshIncome = [this, income] {
    const qint64 p = schoolWhole(price_).value_or(0);
    const std::optional<qint64> c = schoolPositive(capacity_);
    const bool shown = p > 0 && !unlimited_ && c;
    income->setVisible(shown);
    if (shown) income->setText(formatAmount(double(p) * double(*c)) + QStringLiteral(" تومان — درآمد این دوره اگر ظرفیت پر شود (پیش از سهم بریول)"));
  };
  connect(price, &AppTextField::changed, this, [this, refreshIncome](const QString& t) {
    price_ = t;
    refreshIncome();
  });
  connect(capacity, &AppTextField::changed, this, [this, refreshIncome](const QString& t) {
    capacity_ = t;
    refreshIncome();
  });
  // Run once by hand, because the handlers fire only on a change and the label would otherwise
  // start out wrong for stored values.
  refreshIncome();
  auto* unlimited = new AppSwitchTile(QStringLiteral("ظرفیت نامحدود"), unlimited_, QStringLiteral("تعداد ثبت\u200cنام محدود نمی\u200cشود"),
                                      QStringLiteral("حداکثر تعداد پت همان ظرفیت بالاست"));
  unlimited->setObjectName(QStringLiteral("schoolCourseUnlimited"));
  connect(unlimited, &AppSwitchTile::changed, this, [this](bool v) {
    if (!busy_) setUnlimited(v);
  });
  // For a video course the same two members hold the number of parts and the length of each; only
  // the labels differ.
  auto* count = schoolDigitsField(video ? QStringLiteral("تعداد قسمت\u200cها") : QStringLiteral("تعداد جلسات"), 4, sessionCount_);
  count->setObjectName(QStringLiteral("schoolCourseCount"));
  count->setEnabled(!busy_);
  connect(count, &AppTextField::changed, this, [this](const QString& t) { sessionCount_ = t; });
  auto* minutes = schoolDigitsField(video ? QStringLiteral("مدت هر قسمت (دقیقه)") : QStringLiteral("مدت هر جلسه (دقیقه)"), 4, sessionMinutes_);
  minutes->setObjectName(QStringLiteral("schoolCourseMinutes"));
  minutes->setEnabled(!busy_);
  connect(minutes, &AppTextField::changed, this, [this](const QString& t) { sessionMinutes_ = t; });
  QList<QWidget*> priceParts{wizardTitle(QStringLiteral("قیمت و ظرفیت"), QStringLiteral("هر ثبت\u200cنام برای یک پت است؛ ظرفیت یعنی حداکثر تعداد پت.")),
                             editorPair(price, capacity), unlimited, editorPair(count, minutes)};
  if (!video) priceParts.append(new AppHint(QStringLiteral("فقط تعداد را وارد کنید؛ زمان جلسات با توافق شما و مشتری است."), AppHintTone::info));
  priceParts.append(income);

  // The settings card: level, prerequisite, late enrolment, refunds, certificate.
  auto* levels = new AppFlow(8);
  // The position in this list is the stored level, so the order must not change. 1 to 3 match the
  // chips of the read view, and 0 is a course without a level.
  const QStringList levelNames{QStringLiteral("نامشخص"), QStringLiteral("مقدماتی"), QStringLiteral("متوسط"), QStringLiteral("پیشرفته")};
  for (int i = 0; i < levelNames.size(); ++i) {
    auto* chip = new AppChoiceChip(levelNames[i], level_ == i);
    chip->setObjectName(QStringLiteral("schoolCourseLevel%1").arg(i));
    connect(chip, &AppChoiceChip::tapped, this, [this, i] {
      level_ = i;
      showStep();
    });
    levels->add(chip);
  }
  QString prerequisiteName;
  for (const CompanionSchoolCourse& c : others_)
    if (prerequisite_ && c.id == *prerequisite_) prerequisiteName = c.name;
  // When the prerequisite isn't in the loaded list, for example because that request failed, the
  // name stored with the course is shown.
  if (prerequisite_ && prerequisiteName.isEmpty() && course_) prerequisiteName = course_->prerequisiteCourseName;
  AppPickerFieldArgs prerequisiteArgs;
  prerequisiteArgs.label = QStringLiteral("پیش\u200cنیاز");
  prerequisiteArgs.placeholder = QStringLiteral("بدون پیش\u200cنیاز");
  prerequisiteArgs.value = prerequisiteName;
  prerequisiteArgs.enabled = !others_.isEmpty() && !busy_;
  auto* prerequisite = new AppPickerField(prerequisiteArgs);
  prerequisite->setObjectName(QStringLiteral("schoolCoursePrerequisite"));
  QPointer<CompanionSchoolCoursePage> self(this);
  connect(prerequisite, &AppPickerField::tapped, this, [self] {
    if (self) self->pickPrerequisite();
  });
  auto* late = new AppFlow(8);
  // Here too the position is the stored mode: 0 closed, 1 open at full price, 2 open at the price
  // of the remaining sessions. fill() and the read view rely on the same numbers.
  const QStringList lateNames{QStringLiteral("بسته"), QStringLiteral("باز با قیمت کامل"), QStringLiteral("باز با قیمت جلسه\u200cهای باقی\u200cمانده")};
  for (int i = 0; i < lateNames.size(); ++i) {
    auto* chip = new AppChoiceChip(lateNames[i], lateMode_ == i);
    chip->setObjectName(QStringLiteral("schoolCourseLate%1").arg(i));
    connect(chip, &AppChoiceChip::tapped, this, [this, i] {
      lateMode_ = i;
      showStep();
    });
    late->add(chip);
  }
  auto* hours = schoolDigitsField(QStringLiteral("بازگشت کامل تا (ساعت قبل)"), 3, refundHours_);
  hours->setObjectName(QStringLiteral("schoolCourseRefundHours"));
  connect(hours, &AppTextField::changed, this, [this](const QString& t) { refundHours_ = t; });
  auto* percent = schoolDigitsField(QStringLiteral("بازگشت لغو دیرتر (٪)"), 3, refundPercent_);
  percent->setObjectName(QStringLiteral("schoolCourseRefundPercent"));
  connect(percent, &AppTextField::changed, this, [this](const QString& t) { refundPercent_ = t; });
  auto* certificate = new AppSwitchTile(QStringLiteral("گواهی پایان دوره"), certificate_, QStringLiteral("صادر می\u200cشود"), QStringLiteral("صادر نمی\u200cشود"));
  certificate->setObjectName(QStringLiteral("schoolCourseCertificate"));
  // Updates this one tile instead of rebuilding the step, as nothing else depends on the
  // certificate.
  connect(certificate, &AppSwitchTile::changed, this, [this, certificate](bool v) {
    certificate_ = v;
    certificate->setValue(v);
  });
  return wizardColumn({wizardCard(priceParts),
                       wizardCard({wizardTitle(QStringLiteral("تنظیمات دوره"), QString()), wizardSub(QStringLiteral("سطح دوره")), levels, prerequisite,
                                   wizardSub(QStringLiteral("ثبت\u200cنام بعد از جلسه\u200cی اول")), late, editorPair(hours, percent), certificate})});
}

// Sessions and videos are attached to a stored course, and the save on leaving step 2 provides it.
// The hint covers the case that none is there.
QWidget* CompanionSchoolCoursePage::contentStep() {
  if (!course_) return wizardColumn({new AppHint(QStringLiteral("ابتدا دوره ذخیره شود."), AppHintTone::warning)});
  return wizardColumn({selectedType() == SchoolCourseType::video ? videosCard() : sessionsCard()});
}

// Lists the stored sessions with their actions. The kind is taken from the stored course, not from
// the form; the two agree after a save.
QWidget* CompanionSchoolCoursePage::sessionsCard() {
  QPointer<CompanionSchoolCoursePage> self(this);
  const CompanionSchoolCourse& c = *course_;
  const bool inPerson = c.courseType == SchoolCourseType::inPerson;
  // In-person times are agreed with each customer, so without sessions there is only a note and no
  // add button. Sessions that such a course already has are still listed and can be edited.
  if (inPerson && c.sessions.isEmpty())
    return wizardCard({wizardTitle(QStringLiteral("جلسه\u200cهای دوره"), QStringLiteral("این دوره ") + QString::number(c.sessionCount) + QStringLiteral(" جلسه دارد.")),
                       new AppHint(QStringLiteral("زمان جلسات با توافق شما و مشتری تعیین می\u200cشود."), AppHintTone::info)});
  QList<QWidget*> parts{wizardTitle(QStringLiteral("جلسه\u200cهای دوره"), QStringLiteral("هر جلسه یک تاریخ و بازه\u200cی ساعت دارد؛ ۱۰ دقیقه قبل از شروع به کاربران یادآوری می\u200cرسد."))};
  int active = 0;
  for (const SchoolSession& s : c.sessions) active += s.active ? 1 : 0;
  // Inactive sessions don't count towards the planned number: 8 planned with 7 stored, one of them
  // inactive, leaves 6 and the hint appears.
  if (!inPerson && active < c.sessionCount)
    parts.append(new AppHint(QStringLiteral("برای این دوره ") + QString::number(c.sessionCount) + QStringLiteral(" جلسه تعریف کرده\u200cاید و ") + QString::number(active) +
                                 QStringLiteral(" جلسه\u200cی فعال ثبت شده است."),
                             AppHintTone::warning));
  if (c.sessions.isEmpty()) parts.append(new AppText(QStringLiteral("هنوز جلسه\u200cای ثبت نشده است."), AppTextStyles::size13.c(AppColors::textMuted)));
  for (const SchoolSession& s : c.sessions) {
    QString subtitle = s.startTime + QStringLiteral(" تا ") + s.endTime;
    if (!s.meetingUrl.trimmed().isEmpty()) subtitle += QStringLiteral(" • لینک ثبت شده");
    QList<QWidget*> trailing;
    if (!s.active) trailing.append(new StatusBadge(QStringLiteral("غیرفعال"), AppColors::textMuted));
    // Attendance needs the teaching client and a session that has been stored, which a positive id
    // shows.
    if (seams_.teaching && s.id > 0) {
      auto* attendance = new AppIconButton(AppIcon::userCheck, QStringLiteral("حضور و غیاب"));
      attendance->setObjectName(QStringLiteral("schoolCourseSessionAttendance_%1").arg(s.id));
      // The session is captured by value, since a reload replaces the list this loop runs over.
      connect(attendance, &AppIconButton::pressed, this, [self, s] {
        if (self && self->course_) showSchoolAttendanceSheet(self, *self->course_, s, *self->seams_.teaching);
      });
      trailing.append(attendance);
    }
    auto* remove = new AppIconButton(AppIcon::trash, QStringLiteral("حذف جلسه"));
    remove->setObjectName(QStringLiteral("schoolCourseSessionDelete_%1").arg(s.id));
    const qint64 id = s.id;
    connect(remove, &AppIconButton::pressed, this, [self, id] {
      if (self) self->deleteSession(id);
    });
    trailing.append(remove);
    QWidget* row = editorTile(AppIcon::calendar, editorDayText(s.sessionDate), subtitle, trailing, [self, s] {
      if (self) self->editSession(s);
    });
    row->setObjectName(QStringLiteral("schoolCourseSession_%1").arg(s.id));
    parts.append(row);
  }
  // The schedule sheet needs the teaching client, and in-person courses have no fixed days to set.
  if (!inPerson && seams_.teaching) {
    auto* schedule = new AppButton(QStringLiteral("تعیین روزهای دوره"), AppButtonVariant::primary);
    schedule->setIcon(AppIcon::calendar);
    schedule->setObjectName(QStringLiteral("schoolCourseSchedule"));
    connect(schedule, &AppButton::pressed, this, [self] {
      if (self) self->editSchedule();
    });
    parts.append(schedule);
  }
  auto* add = new AppButton(QStringLiteral("افزودن جلسه"), AppButtonVariant::secondary);
  add->setIcon(AppIcon::plus);
  add->setObjectName(QStringLiteral("schoolCourseAddSession"));
  connect(add, &AppButton::pressed, this, [self] {
    if (self) self->editSession();
  });
  parts.append(add);
  return wizardCard(parts);
}

// Lists active and inactive videos in the order received. Rows carry the same pair of actions as
// in sessionsCard(): a tap on the texts edits, the trailing button deletes.
QWidget* CompanionSchoolCoursePage::videosCard() {
  QPointer<CompanionSchoolCoursePage> self(this);
  const CompanionSchoolCourse& c = *course_;
  QList<QWidget*> parts{wizardTitle(QStringLiteral("ویدیوهای دوره"), QStringLiteral("ویدیوها به ترتیب نمایش داده می\u200cشوند. هر ویدیو mp4، webm یا mov تا ۸۰ مگابایت است."))};
  if (c.videos.isEmpty()) parts.append(new AppText(QStringLiteral("هنوز ویدیویی اضافه نشده است."), AppTextStyles::size13.c(AppColors::textMuted)));
  for (const SchoolVideo& v : c.videos) {
    QList<QWidget*> trailing;
    if (!v.active) trailing.append(new StatusBadge(QStringLiteral("غیرفعال"), AppColors::textMuted));
    auto* remove = new AppIconButton(AppIcon::trash, QStringLiteral("حذف ویدیو"));
    remove->setObjectName(QStringLiteral("schoolCourseVideoDelete_%1").arg(v.id));
    const qint64 id = v.id;
    connect(remove, &AppIconButton::pressed, this, [self, id] {
      if (self) self->deleteVideo(id);
    });
    trailing.append(remove);
    // The number is the stored position and not the row count, so it can have gaps after a
    // deletion.
    QWidget* row = editorTile(AppIcon::video, QString::number(v.sortOrder) + QStringLiteral(". ") + v.name, schoolVideoLengthText(v.durationSeconds), trailing, [self, v] {
      if (self) self->editVideo(v);
    });
    row->setObjectName(QStringLiteral("schoolCourseVideo_%1").arg(v.id));
    parts.append(row);
  }
  auto* add = new AppButton(QStringLiteral("افزودن ویدیو"), AppButtonVariant::secondary);
  add->setIcon(AppIcon::plus);
  add->setObjectName(QStringLiteral("schoolCourseAddVideo"));
  // Called without a video, which makes editVideo() offer a record whose save failed earlier
  // before it starts an empty one.
  connect(add, &AppButton::pressed, this, [self] {
    if (self) self->editVideo();
  });
  parts.append(add);
  return wizardCard(parts);
}

// Shows course_, the course as stored, and not the form, so the user reviews what was really
// saved. The enrolments below come from the same reload().
QWidget* CompanionSchoolCoursePage::reviewStep() {
  if (!course_) return wizardColumn({new AppHint(QStringLiteral("دوره هنوز ذخیره نشده است."), AppHintTone::warning)});
  QPointer<CompanionSchoolCoursePage> self(this);
  const CompanionSchoolCourse& c = *course_;
  int activeVideos = 0;
  for (const SchoolVideo& v : c.videos) activeVideos += v.active ? 1 : 0;
  QList<QWidget*> summary{wizardTitle(c.name, schoolCourseTypeLabel(c.courseType)),
                          editorLine(QStringLiteral("قیمت هر پت"), formatAmount(c.price) + QStringLiteral(" تومان")),
                          c.courseType == SchoolCourseType::video ? editorLine(QStringLiteral("ویدیوهای فعال"), formatPersianNumber(activeVideos))
                                                                  : editorLine(QStringLiteral("تعداد جلسات"), formatPersianNumber(double(c.sessionCount)))};
  if (c.unlimitedCapacity) {
    summary.append(editorLine(QStringLiteral("ظرفیت"), QStringLiteral("نامحدود")));
  } else {
    const qint64 used = c.capacity - c.remainingCapacity;
    summary.append(editorLine(QStringLiteral("ظرفیت"), formatPersianNumber(double(used)) + QStringLiteral(" از ") + formatPersianNumber(double(c.capacity)) + QStringLiteral(" پت")));
    // A capacity below 1 gives an empty bar instead of a division by zero. With 8 places and 2
    // remaining, 6 / 8 fills it to 0.75.
    auto* bar = new SchoolFillBar(c.capacity < 1 ? 0 : double(used) / double(c.capacity), c.remainingCapacity <= 0 ? AppColors::danger : AppColors::brand);
    bar->setObjectName(QStringLiteral("schoolCourseReviewBar"));
    summary.append(bar);
  }
  QStringList pets;
  for (const SchoolCoursePet& p : c.acceptedPets) pets.append(p.label());
  auto* petsRow = new QWidget;
  auto* ph = new QHBoxLayout(petsRow);
  ph->setContentsMargins(0, 0, 0, 0);
  ph->addWidget(new AppText(QStringLiteral("پت\u200cهای مورد پذیرش: ") + (pets.isEmpty() ? QStringLiteral("همه\u200cی پت\u200cها") : pets.join(QStringLiteral("، "))),
                            AppTextStyles::size13.c(AppColors::textPrimary), 3),
                1);
  auto* editPets = new AppButton(QStringLiteral("ویرایش"), AppButtonVariant::tertiary, AppButtonSize::small);
  editPets->setObjectName(QStringLiteral("schoolCourseEditPets"));
  connect(editPets, &AppButton::pressed, this, [self] {
    if (self) self->editPets();
  });
  ph->addWidget(editPets);
  summary.append(petsRow);
  auto* active = new AppSwitchTile(QStringLiteral("پذیرش ثبت\u200cنام"), c.active, QStringLiteral("کاربران می\u200cتوانند در این دوره ثبت\u200cنام کنند"),
                                   QStringLiteral("دوره غیرفعال است و ثبت\u200cنام نمی\u200cپذیرد"));
  active->setObjectName(QStringLiteral("schoolCourseActive"));
  // The switch writes at once through setActive() and doesn't wait for the finish button, which
  // saves nothing.
  connect(active, &AppSwitchTile::changed, this, [self](bool v) {
    if (self) self->setActive(v);
  });
  summary.append(active);
  QList<QWidget*> list{wizardTitle(QStringLiteral("ثبت\u200cنام\u200cهای این دوره (") + formatPersianNumber(double(enrolments_.size())) + QStringLiteral(")"), QString())};
  if (enrolments_.isEmpty()) list.append(new AppText(QStringLiteral("هنوز کسی ثبت\u200cنام نکرده است"), AppTextStyles::size13.c(AppColors::textMuted)));
  std::function<QCoro::Task<void>(CompanionSchoolReserve)> start = [self](CompanionSchoolReserve r) -> QCoro::Task<void> {
    if (self) co_await self->startReserve(r);
  };
  std::function<QCoro::Task<void>()> completed = [self]() -> QCoro::Task<void> {
    if (!self) co_return;
    // reload() can throw. Catching it here lets the confirmation below appear even when the list
    // couldn't be refreshed.
    try {
      co_await self->reload();
    } catch (...) {
    }
    if (self) showAppToast(self, QStringLiteral("ثبت‌نام «کامل شده» ثبت شد."), ToastType::success);
  };
  // Left empty without a teaching client, like the button below, which is then not created at all.
  std::function<void(CompanionSchoolReserve)> report;
  if (seams_.teaching) {
    report = [self](CompanionSchoolReserve r) {
      if (self && self->course_) showSchoolReportSheet(self, *self->course_, r, *self->seams_.teaching);
    };
    auto* teaching = new AppButton(QStringLiteral("مدرس‌ها، لیست انتظار، مهارت‌ها و نظرها"), AppButtonVariant::secondary, AppButtonSize::medium);
    teaching->setIcon(AppIcon::school);
    teaching->setObjectName(QStringLiteral("schoolCourseTeaching"));
    connect(teaching, &AppButton::pressed, this, [self] {
      if (self && self->course_) SchoolTeachingPage::open(self, *self->course_, *self->seams_.teaching);
    });
    summary.append(teaching);
  }
  for (const CompanionSchoolReserve& r : enrolments_)
    list.append(schoolCourseReserveCard(this, r, c.courseType == SchoolCourseType::inPerson, schools_, start, completed, report));
  return wizardColumn({wizardCard(summary), wizardCard(list)});
}

}  // namespace brivel
