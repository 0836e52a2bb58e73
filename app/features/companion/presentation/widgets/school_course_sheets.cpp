/*
 * Builds the reservation card of a school course and the three overlay sheets for editing the
 * course: a session wizard, a video wizard and a list of accepted pets. The wizards keep what the
 * user enters in members, rebuild the visible step from them in render(), and hand the finished
 * object over both as a signal and as the overlay's close value. The session wizard sends nothing
 * to the server, and the video wizard sends just the file, between its two steps. The pets sheet
 * writes each change at once and then reloads its list. Coroutines here can outlive their widget,
 * so they hold a QPointer to it and check it after a wait before using the widget again.
 */
#include "app/features/companion/presentation/widgets/school_course_sheets.h"

#include <QFileInfo>
#include <QTimeZone>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

#include "app/core/design/app_text_styles.h"
#include "app/core/network/api_failure.h"
#include "app/core/network/http/cancel_token.h"
#include "app/core/network/http/http_types.h"
#include "app/core/platform/clock.h"
#include "app/core/platform/file_chooser.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/reserves/presentation/display/reservation_card.h"
#include "app/features/companion/presentation/companion_reserve_completion.h"
#include "app/features/companion/presentation/widgets/companion_school_reserve_sheet.h"
#include "app/core/presentation/widgets/app_jalali_date_picker.h"
#include "app/core/presentation/widgets/app_time_picker.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/bidi.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/input_formatters.h"
#include "app/core/utils/state_error.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_flow.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_picker.h"
#include "app/core/widgets/app_picker_field.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/app_wizard.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/data/companion_school_repository.h"
#include "app/features/companion/data/school_course_writes.h"
#include "app/features/companion/domain/school_course_rules.h"
#include "app/features/companion/presentation/widgets/school_fill_bar.h"
#include "app/features/companion/presentation/widgets/venue_wizard_parts.h"

namespace brivel {
namespace {

// Current time at the fixed Tehran offset, read from the given clock, or from the system one when
// the pointer is null. Dates taken from it therefore do not follow the device's zone: at +03:30,
// 21:00 UTC is already 00:30 on the next day.
QDateTime sheetNow(const Clock* clock) { return (clock ? *clock : Clock::system()).now().toOffsetFromUtc(kTehranOffsetSeconds); }

// The label takes all the stretch, which pushes the value to the opposite edge of the row.
QWidget* sheetLine(const QString& label, const QString& value) {
  auto* box = new QWidget;
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 4, 0, 4);
  row->addWidget(new AppText(label, AppTextStyles::size13.c(AppColors::textMuted)), 1);
  row->addWidget(new AppText(value, AppTextStyles::size13.c(AppColors::textPrimary)));
  return box;
}

QString sheetOptionName(const SchoolOption& o) { return o.name; }

}  // namespace

// The formatter caps the length at maxDigits: amount fields get the amount formatter, others the
// plain Latin digits one. The result has no parent, so the caller must place it in a layout or
// parent it.
AppTextField* schoolDigitsField(const QString& label, int maxDigits, const QString& text, bool amount) {
  AppTextFieldArgs args;
  args.label = label;
  args.keyboardType = AppKeyboardType::number;
  if (amount)
    args.inputFormatters = {std::make_shared<AmountInputFormatter>(maxDigits)};
  else
    args.inputFormatters = {std::make_shared<LatinDigitsFormatter>(maxDigits)};
  // Digits run left to right even in the right-to-left sheets, while the right alignment keeps
  // them on the side where the Persian label starts.
  args.textDirection = Qt::LeftToRight;
  args.textAlign = Qt::AlignRight;
  auto* field = new AppTextField(args);
  field->setText(text);
  return field;
}

// Returns the bare card when report is empty, otherwise a row holding the card and a report
// button. Either way the widget has no parent yet. ownerWidget is only the context for dialogs and
// sheets; it does not own the result.
QWidget* schoolCourseReserveCard(QWidget* ownerWidget, CompanionSchoolReserve reserve, bool inPerson, std::shared_ptr<CompanionSchoolRepository> schools,
                                 std::function<QCoro::Task<void>(CompanionSchoolReserve)> start, std::function<QCoro::Task<void>()> completed,
                                 std::function<void(CompanionSchoolReserve)> report) {
  // The callbacks below are stored in the card and may run or resume after the owner is gone, so
  // they hold it weakly and test it first.
  QPointer<QWidget> owner(ownerWidget);
  std::function<void()> onStart;
  // onStart stays empty unless the reserve is paid, not cancelled and in person.
  if (reserve.status == SchoolReserveStatus::paid && !reserve.isCancel && inPerson)
    onStart = [owner, reserve, start] {
      if (!owner) return;
      // The coroutine lambda captures nothing and takes its state as parameters. Parameters are
      // copied into the coroutine frame, while captures would die with this temporary lambda at
      // the first suspension.
      [](QPointer<QWidget> context, CompanionSchoolReserve r, std::function<QCoro::Task<void>(CompanionSchoolReserve)> run) -> QCoro::Task<void> {
        const bool yes = co_await confirmSchoolStart(context);
        // The owner may have been destroyed while the confirmation was open, so it is tested again
        // before the start runs.
        if (context && yes) co_await run(r);
      }(owner, reserve, start);
    };
  // Tapping opens the reserve sheet. Completing from there runs completed only if the completion
  // reports success, and starting from there goes straight to start without the confirmation used
  // by the card's own button.
  std::function<void()> onTap = [owner, reserve, schools, start, completed] {
    if (!owner) return;
    [](QPointer<QWidget> context, CompanionSchoolReserve r, std::shared_ptr<CompanionSchoolRepository> repo,
       std::function<QCoro::Task<void>(CompanionSchoolReserve)> run, std::function<QCoro::Task<void>()> after) -> QCoro::Task<void> {
      SchoolReserveSheetArgs args;
      args.reserve = r;
      const qint64 id = r.id;
      // Captures the repository and the id rather than the card, so the sheet can fetch the
      // reserve afresh even if the card has been rebuilt meanwhile.
      args.reload = [repo, id]() { return repo->loadReserve(id); };
      std::function<QCoro::Task<void>()> onComplete = [context, r, after]() -> QCoro::Task<void> {
        if (!context) co_return;
        const bool done = co_await completeSchoolReserve(context, r);
        if (context && done) co_await after();
      };
      std::function<QCoro::Task<void>()> onStarted = [context, r, run]() -> QCoro::Task<void> {
        if (context) co_await run(r);
      };
      co_await showSchoolReserveSheet(context, std::move(args), std::move(onComplete), std::move(onStarted));
    }(owner, reserve, schools, start, completed);
  };
  auto* card = new ReservationCard(schoolReserveCardArgs(reserve, std::move(onTap), std::move(onStart)));
  card->setObjectName(QStringLiteral("schoolCourseReserve_%1").arg(reserve.id));
  if (!report) return card;
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->addWidget(card, 1);
  auto* open = new AppIconButton(AppIcon::document, QStringLiteral("کارنامه و گواهی"));
  open->setObjectName(QStringLiteral("schoolCourseReserveReport_%1").arg(reserve.id));
  // The row is the connection's context, so the handler and its copy of the reserve go away with
  // the row.
  QObject::connect(open, &AppIconButton::pressed, row, [report, reserve] { report(reserve); });
  line->addWidget(open, 0, Qt::AlignVCenter);
  return row;
}

// --- Session sheet ---------------------------------------------------------------------------

SchoolSessionSheet::SchoolSessionSheet(SessionSheetArgs args, QWidget* parent)
    : QWidget(parent), args_(std::move(args)), wizard_(new AppWizard({QStringLiteral("تاریخ"), QStringLiteral("ساعت"), QStringLiteral("تأیید")})) {
  setObjectName(QStringLiteral("schoolSessionSheet"));
  setLayoutDirection(Qt::RightToLeft);
  const QDateTime now = sheetNow(args_.clock);
  // Editing starts from the session's own values. A start that cannot be read becomes 1080
  // minutes, which is 18:00, and an unreadable end becomes the start plus the default length: 1080
  // + 90 = 1170, or 19:30.
  if (args_.session) {
    day_ = args_.session->sessionDate.date();
    start_ = schoolTimeMinutes(args_.session->startTime).value_or(18 * 60);
    end_ = schoolTimeMinutes(args_.session->endTime).value_or(start_ + args_.defaultMinutes);
    active_ = args_.session->active;
  } else {
    // A new session is proposed for tomorrow. The time has a fixed offset with no daylight saving
    // jumps, so adding 86400 seconds lands on the next date whatever the hour.
    day_ = now.addSecs(24 * 3600).date();
    end_ = start_ + args_.defaultMinutes;
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(wizard_);
  connect(wizard_, &AppWizard::nextRequested, this, &SchoolSessionSheet::next);
  connect(wizard_, &AppWizard::backRequested, this, &SchoolSessionSheet::back);
  render();
}

QDate SchoolSessionSheet::today() const { return sheetNow(args_.clock).date(); }
QString SchoolSessionSheet::startText() const { return schoolTimeText(start_); }
QString SchoolSessionSheet::endText() const { return schoolTimeText(end_); }
QString SchoolSessionSheet::dayLabel() const {
  // Noon leaves about twelve hours on either side before a zone conversion could move the label to
  // a neighbouring date. Midnight at a positive offset would already be the previous day in UTC.
  const QDateTime at(day_, QTime(12, 0), QTimeZone(kTehranOffsetSeconds));
  return persianWeekdayOf(at) + QLatin1Char(' ') + formatJalali(at.toString(Qt::ISODate));
}

// Builds the session from the current members without checking them; next() calls it only after
// the last step has passed its check. A new session carries id 0, an edited one keeps its id, and
// the date is midnight at the Tehran offset.
SchoolSession SchoolSessionSheet::result() const {
  SchoolSession s;
  s.id = args_.session ? args_.session->id : 0;
  s.schoolCourseId = args_.courseId;
  s.sessionDate = QDateTime(day_, QTime(0, 0), QTimeZone(kTehranOffsetSeconds));
  s.startTime = startText();
  s.endTime = endText();
  // The sheet has no link field: an edit keeps the link the session holds.
  if (args_.session) s.meetingUrl = args_.session->meetingUrl;
  s.active = active_;
  return s;
}

void SchoolSessionSheet::setDay(const QDate& day) {
  day_ = day;
  render();
}
// Choosing a start replaces the end, including one picked by hand, so the start has to be set
// before a custom end.
void SchoolSessionSheet::setStart(int minutes) {
  start_ = minutes;
  // Wraps past midnight: 1380 (23:00) plus 90 is 1470, which gives 30, or 00:30. The added 1440
  // keeps the result in 0 to 1439 even for a negative sum, because % keeps the sign in C++.
  end_ = ((minutes + args_.defaultMinutes) % 1440 + 1440) % 1440;
  render();
}
void SchoolSessionSheet::setEnd(int minutes) {
  end_ = minutes;
  render();
}
// Does not render, so a confirm step already on screen keeps showing its old switch value until
// the next render.
void SchoolSessionSheet::setActive(bool active) { active_ = active; }

// Checks the current step with sessionSheetProblem, which is given the step number along with all
// the values. A problem leaves the step and its body in place and only shows the text; otherwise
// the wizard advances, or finishes on the last step.
void SchoolSessionSheet::next() {
  SessionSheetInput in;
  in.original = args_.session;
  in.day = day_;
  in.start = start_;
  in.end = end_;
  in.others = args_.others;
  in.cap = args_.cap;
  // The date and the minutes come from a single reading, so they cannot fall on different sides of
  // midnight. 14:35 becomes 14 * 60 + 35 = 875.
  const QDateTime now = sheetNow(args_.clock);
  in.today = now.date();
  in.nowMinutes = now.time().hour() * 60 + now.time().minute();
  if (const std::optional<QString> problem = sessionSheetProblem(step_, in)) {
    error_ = *problem;
    wizard_->setError(error_);
    return;
  }
  if (step_ == 2) {
    // Signal and overlay get the same local copy, so a listener that changes the sheet cannot
    // alter what the overlay returns.
    const SchoolSession done = result();
    Q_EMIT finished(done);
    OverlayHost::close(this, QVariant::fromValue(done));
    return;
  }
  ++step_;
  error_.clear();
  render();
}

// Going back runs no checks and keeps the entered values. From the first step it ends the sheet:
// listeners get an empty result and the overlay is dismissed.
void SchoolSessionSheet::back() {
  if (step_ == 0) {
    Q_EMIT finished(std::nullopt);
    OverlayHost::dismiss(this);
    return;
  }
  --step_;
  error_.clear();
  render();
}

// Builds a new body on every call, so anything that must survive has to be in the members before
// this runs. The step number, the label and the error are read from the same state.
void SchoolSessionSheet::render() {
  QWidget* body = step_ == 0 ? dayStep() : step_ == 1 ? timeStep() : confirmStep();
  wizard_->setNextLabel(step_ == 2 ? QStringLiteral("ذخیره\u200cی جلسه") : QStringLiteral("ادامه"));
  wizard_->setError(error_);
  wizard_->setStep(step_, body);
}

QWidget* SchoolSessionSheet::dayStep() {
  QPointer<SchoolSessionSheet> self(this);
  AppPickerFieldArgs args;
  args.label = QStringLiteral("تاریخ");
  args.placeholder = QStringLiteral("انتخاب تاریخ");
  args.value = dayLabel();
  auto* field = new AppPickerField(args);
  field->setObjectName(QStringLiteral("schoolSessionDay"));
  connect(field, &AppPickerField::tapped, this, [self] {
    if (self) self->pickDay();
  });
  auto* chips = new AppFlow(8);
  const QDate base = today();
  // The shortcuts count from today, not from the chosen day: on the 10th they offer the 11th, 13th
  // and 17th. A new session starts on tomorrow, so its first chip shows as selected.
  for (const auto& [label, days] : {std::pair{QStringLiteral("فردا"), 1}, std::pair{QStringLiteral("۳ روز بعد"), 3}, std::pair{QStringLiteral("هفته\u200cی بعد"), 7}}) {
    const QDate target = base.addDays(days);
    auto* chip = new AppChoiceChip(label, day_ == target);
    chip->setObjectName(QStringLiteral("schoolSessionQuick%1").arg(days));
    connect(chip, &AppChoiceChip::tapped, this, [this, target] { setDay(target); });
    chips->add(chip);
  }
  return wizardColumn({wizardTitle(QStringLiteral("جلسه چه روزی برگزار می\u200cشود؟"), QString()), field, chips});
}

QWidget* SchoolSessionSheet::timeStep() {
  QPointer<SchoolSessionSheet> self(this);
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(12);
  // One pass builds the start field and one the end field; the tap handler captures the flag by
  // value, so each field opens the picker for its own time.
  for (const bool start : {true, false}) {
    AppPickerFieldArgs args;
    args.label = start ? QStringLiteral("شروع") : QStringLiteral("پایان");
    args.placeholder = QStringLiteral("--:--");
    args.value = start ? startText() : endText();
    auto* field = new AppPickerField(args);
    field->setObjectName(start ? QStringLiteral("schoolSessionStart") : QStringLiteral("schoolSessionEnd"));
    connect(field, &AppPickerField::tapped, this, [self, start] {
      if (self) self->pickTime(start);
    });
    h->addWidget(field, 1);
  }
  auto* note = new AppText(QStringLiteral("پایان به\u200cطور خودکار ") + QString::number(args_.defaultMinutes) + QStringLiteral(" دقیقه بعد از شروع پیشنهاد می\u200cشود."),
                           AppTextStyles::size12.c(AppColors::textMuted), 2);
  return wizardColumn({wizardTitle(QStringLiteral("چه ساعتی؟"), QString()), row, note});
}

QWidget* SchoolSessionSheet::confirmStep() {
  auto* state = new AppSwitchTile(QStringLiteral("وضعیت جلسه"), active_, QStringLiteral("فعال (به کاربران یادآوری می\u200cشود)"), QStringLiteral("غیرفعال"));
  state->setObjectName(QStringLiteral("schoolSessionActive"));
  // The value is stored and pushed back to the tile directly. A render would rebuild the whole
  // step just for the switch.
  connect(state, &AppSwitchTile::changed, this, [this, state](bool value) {
    active_ = value;
    state->setValue(value);
  });
  return wizardColumn({wizardCard({wizardTitle(QStringLiteral("تأیید جلسه"), QString()), sheetLine(QStringLiteral("روز"), dayLabel()),
                                   sheetLine(QStringLiteral("ساعت"), startText() + QStringLiteral(" تا ") + endText()), state})});
}

// The picker offers a year back and two years ahead of today, so it allows past days; whether the
// chosen day is accepted is decided later, in next(). Closing the picker without a choice changes
// nothing.
QCoro::Task<void> SchoolSessionSheet::pickDay() {
  QPointer<SchoolSessionSheet> self(this);
  const QDate now = today();
  JalaliDatePickerArgs args;
  args.firstDate = now.addDays(-365);
  args.lastDate = now.addDays(730);
  args.initialDate = day_;
  args.clock = args_.clock;
  const std::optional<QDate> picked = co_await showAppJalaliDatePicker(this, QStringLiteral("تاریخ جلسه"), args);
  if (self && picked) self->setDay(*picked);
}

QCoro::Task<void> SchoolSessionSheet::pickTime(bool start) {
  QPointer<SchoolSessionSheet> self(this);
  const int at = start ? start_ : end_;
  // The hour is wrapped because the end can go beyond 1439 when the constructor adds the default
  // length. 1500 gives 25 % 24 = 1 and minute 0, so 01:00; without the wrap QTime would be
  // invalid.
  const QTime initial(at / 60 % 24, at % 60);
  const QString title = start ? QStringLiteral("شروع") : QStringLiteral("پایان");
  const std::optional<QTime> picked = co_await showAppTimePicker(this, title, initial);
  if (!self || !picked) co_return;
  const int minutes = picked->hour() * 60 + picked->minute();
  // A picked start goes through setStart and so moves the end too, while a picked end leaves the
  // start alone.
  if (start)
    self->setStart(minutes);
  else
    self->setEnd(minutes);
}

// --- Video sheet -----------------------------------------------------------------------------

SchoolVideoSheet::SchoolVideoSheet(VideoSheetArgs args, QWidget* parent)
    : QWidget(parent), args_(std::move(args)), wizard_(new AppWizard({QStringLiteral("فایل ویدیو"), QStringLiteral("اطلاعات")})) {
  setObjectName(QStringLiteral("schoolVideoSheet"));
  setLayoutDirection(Qt::RightToLeft);
  // Used when the caller supplies no picker. It returns an empty string when nothing was chosen,
  // which chooseFile() ignores.
  if (!args_.pickFile)
    args_.pickFile = [](QWidget* parent) -> QCoro::Task<QString> {
      FileTypeGroup group{QStringLiteral("ویدیو"), {QStringLiteral("mp4"), QStringLiteral("webm"), QStringLiteral("mov")},
                          {QStringLiteral("video/mp4"), QStringLiteral("video/webm"), QStringLiteral("video/quicktime")}};
      const QStringList files = co_await FileChooser::instance().openFiles(parent, group, false);
      co_return files.isEmpty() ? QString() : files.first();
    };
  if (args_.video) {
    name_ = args_.video->name;
    order_ = QString::number(args_.video->sortOrder);
    minutes_ = schoolVideoMinutesText(args_.video->durationSeconds);
    active_ = args_.video->active;
    // A stored file id lets an edit pass the first step without uploading again. Ids of zero or
    // less count as no file.
    if (args_.video->fileId > 0) fileId_ = args_.video->fileId;
  } else {
    order_ = QString::number(args_.nextOrder);
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(wizard_);
  QPointer<SchoolVideoSheet> self(this);
  connect(wizard_, &AppWizard::nextRequested, this, [self] {
    if (self) self->next();
  });
  connect(wizard_, &AppWizard::backRequested, this, &SchoolVideoSheet::back);
  render();
}

// Gone while uploading (the editor left): the transfer stops with it, on the next turn, so the
// upload's continuation finds the sheet already gone rather than half-destroyed.
SchoolVideoSheet::~SchoolVideoSheet() {
  // cancel_ is set only while an upload runs, so closing an idle sheet schedules nothing. The
  // timer's lambda holds its own share of the token, which keeps it alive after this object is
  // gone.
  if (std::shared_ptr<CancelToken> cancel = cancel_) QTimer::singleShot(0, [cancel] { cancel->cancel(); });
}

void SchoolVideoSheet::setName(const QString& name) { name_ = name; }
void SchoolVideoSheet::setOrder(const QString& order) { order_ = order; }
void SchoolVideoSheet::setMinutes(const QString& minutes) { minutes_ = minutes; }
void SchoolVideoSheet::setActive(bool active) { active_ = active; }

// A full bar means the bytes are sent and the server's answer is awaited, so the text changes to
// registering. Rounding can show 100 earlier: 0.996 reads as 100 percent while still uploading.
QString SchoolVideoSheet::progressText() const {
  if (progress_ >= 1) return QStringLiteral("در حال ثبت…");
  return QStringLiteral("در حال آپلود ") + QString::number(qRound(progress_ * 100)) + QStringLiteral("٪");
}

// Ignores an empty path and any choice made during an upload. The name is proposed from the file
// only when the field is blank, so a typed name survives a change of file. An earlier fileId_
// stays until the new upload succeeds.
void SchoolVideoSheet::chooseFile(const QString& path) {
  if (path.isEmpty() || uploading_) return;
  file_ = path;
  error_.clear();
  if (name_.trimmed().isEmpty()) name_ = schoolVideoNameOf(path);
  render();
}

QCoro::Task<void> SchoolVideoSheet::pickVideo() {
  if (uploading_) co_return;
  QPointer<SchoolVideoSheet> self(this);
  // A local copy keeps the callable alive for the whole wait, even if the sheet and its args_ are
  // destroyed while the file dialog is open.
  std::function<QCoro::Task<QString>(QWidget*)> pick = args_.pickFile;
  const QString path = co_await pick(this);
  if (self) self->chooseFile(path);
}

// Only asks the transfer to stop. The state is reset in next(), when the upload ends there with a
// Cancel error.
void SchoolVideoSheet::cancelUpload() {
  if (cancel_) cancel_->cancel();
}

// The first step has three outcomes: no file at all is an error, a stored file alone moves
// straight on, and a newly chosen file is uploaded first. The second step checks the details and
// finishes.
QCoro::Task<void> SchoolVideoSheet::next() {
  if (uploading_) co_return;
  QPointer<SchoolVideoSheet> self(this);
  if (step_ == 0) {
    if (file_.isEmpty() && !fileId_) {
      error_ = QStringLiteral("یک فایل ویدیو انتخاب کنید.");
      render();
      co_return;
    }
    if (file_.isEmpty()) {
      step_ = 1;
      error_.clear();
      render();
      co_return;
    }
    // Set before the first suspension, so a second press returns at the top and cannot start a
    // parallel upload.
    uploading_ = true;
    progress_ = 0;
    error_.clear();
    cancel_ = std::make_shared<CancelToken>();
    std::shared_ptr<CancelToken> cancel = cancel_;
    render();
    std::shared_ptr<SchoolCourseWrites> writes = args_.writes;
    // Runs during the transfer, possibly after the sheet is gone, hence the weak pointer. It
    // updates the bar in place and does not render.
    std::function<void(double)> progress = [self](double p) {
      if (!self) return;
      self->progress_ = p;
      self->refreshProgress();
    };
    const QString path = file_;
    // The outcome is collected in locals, because no member may be touched until the check after
    // the try shows that the sheet still exists.
    std::optional<qint64> id;
    std::exception_ptr failure;
    bool cancelled = false;
    try {
      id = co_await writes->uploadVideo(path, std::move(progress), cancel);
    } catch (const HttpError& error) {
      // A cancel by the user is told apart from a real failure so that it returns to the file step
      // without an error message.
      cancelled = error.type() == HttpErrorType::Cancel;
      failure = std::current_exception();
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self) co_return;
    uploading_ = false;
    cancel_.reset();
    if (id) {
      // Clearing file_ marks the upload as done: going back and pressing next again finds only the
      // id and does not send the file twice. After a failure or a cancel file_ stays, so next
      // retries the same file.
      fileId_ = id;
      file_.clear();
      step_ = 1;
    } else if (!cancelled) {
      error_ = schoolErrorText(failure, kSchoolVideoFailed);
    }
    render();
    co_return;
  }
  if (name_.trimmed().isEmpty()) {
    error_ = QStringLiteral("نام ویدیو را وارد کنید.");
    render();
    co_return;
  }
  // An order that cannot be read falls back to nextOrder. The clash test makes no exception for
  // the video being edited, so usedOrders must leave out that video's own order or an unchanged
  // save would be refused.
  const int order = int(schoolWhole(order_).value_or(args_.nextOrder));
  if (args_.usedOrders.contains(order)) {
    error_ = QStringLiteral("ترتیب ") + QString::number(order) + QStringLiteral(" برای ویدیوی دیگری استفاده شده است.");
    render();
    co_return;
  }
  SchoolVideo video;
  video.id = args_.video ? args_.video->id : 0;
  video.schoolCourseId = args_.courseId;
  video.name = name_;
  video.fileId = fileId_.value_or(0);
  video.sortOrder = order;
  // The field is in minutes and the model in seconds, so 12 becomes 720. A blank field leaves
  // durationSeconds at the model's default.
  if (const std::optional<qint64> minutes = schoolWhole(minutes_)) video.durationSeconds = *minutes * 60;
  video.active = active_;
  Q_EMIT finished(video);
  OverlayHost::close(this, QVariant::fromValue(video));
}

// Ignored during an upload, which has its own cancel button. Returning to the file step keeps
// fileId_, so next can continue without another upload.
void SchoolVideoSheet::back() {
  if (uploading_) return;
  if (step_ == 0) {
    Q_EMIT finished(std::nullopt);
    OverlayHost::dismiss(this);
    return;
  }
  step_ = 0;
  error_.clear();
  render();
}

// Touches only the two progress widgets, as a render for each report would keep rebuilding the
// step and its cancel button. Both pointers are tested because these widgets are created only when
// fileStep() runs during an upload.
void SchoolVideoSheet::refreshProgress() {
  if (bar_) bar_->setFill(progress_);
  if (progressText_) progressText_->setText(progressText());
}

void SchoolVideoSheet::render() {
  QWidget* body = step_ == 0 ? fileStep() : detailsStep();
  // The upload wording appears only while a chosen file still waits to be sent; with just a stored
  // file id, next merely moves on.
  wizard_->setNextLabel(step_ == 1 ? QStringLiteral("ذخیره\u200cی ویدیو") : !file_.isEmpty() ? QStringLiteral("آپلود و ادامه") : QStringLiteral("ادامه"));
  wizard_->setBusy(uploading_);
  wizard_->setError(error_);
  wizard_->setStep(step_, body);
}

QWidget* SchoolVideoSheet::fileStep() {
  QPointer<SchoolVideoSheet> self(this);
  // A newly chosen file takes precedence over a stored one, matching next(), which uploads it and
  // replaces the id.
  const QString label = !file_.isEmpty() ? QFileInfo(file_).fileName()
                        : fileId_         ? QStringLiteral("فایل ویدیو ثبت شده است؛ برای جایگزینی فایل جدید انتخاب کنید")
                                          : QStringLiteral("انتخاب فایل ویدیو");
  auto* choose = new AppButton(label, AppButtonVariant::secondary, AppButtonSize::large);
  choose->setIcon(AppIcon::video);
  choose->setObjectName(QStringLiteral("schoolVideoFile"));
  choose->setEnabled(!uploading_);
  connect(choose, &AppButton::pressed, this, [self] {
    if (self) self->pickVideo();
  });
  QList<QWidget*> parts{wizardTitle(QStringLiteral("فایل ویدیو را انتخاب کنید"), QStringLiteral("mp4، webm یا mov تا ۸۰ مگابایت.")), choose};
  if (uploading_) {
    auto* bar = new SchoolFillBar(progress_, AppColors::brand, 6);
    bar->setObjectName(QStringLiteral("schoolVideoProgress"));
    bar_ = bar;
    auto* text = new AppText(progressText(), AppTextStyles::size12.c(AppColors::textSecondary));
    text->setObjectName(QStringLiteral("schoolVideoProgressText"));
    progressText_ = text;
    auto* stop = new AppButton(QStringLiteral("لغو آپلود"), AppButtonVariant::destructiveSecondary, AppButtonSize::small);
    stop->setObjectName(QStringLiteral("schoolVideoCancel"));
    connect(stop, &AppButton::pressed, this, [self] {
      if (self) self->cancelUpload();
    });
    parts << bar << text << stop;
  }
  return wizardColumn({wizardCard(parts)});
}

QWidget* SchoolVideoSheet::detailsStep() {
  AppTextFieldArgs nameArgs;
  nameArgs.label = QStringLiteral("نام ویدیو");
  auto* name = new AppTextField(nameArgs);
  name->setObjectName(QStringLiteral("schoolVideoName"));
  // Filled before the change handler is connected, so the initial text is not reported as an edit.
  // Typing only updates the member and never renders, which would replace the field under the
  // cursor.
  name->setText(name_);
  connect(name, &AppTextField::changed, this, [this](const QString& t) { name_ = t; });
  auto* order = schoolDigitsField(QStringLiteral("ترتیب نمایش"), 3, order_);
  order->setObjectName(QStringLiteral("schoolVideoOrder"));
  connect(order, &AppTextField::changed, this, [this](const QString& t) { order_ = t; });
  auto* minutes = schoolDigitsField(QStringLiteral("مدت (دقیقه، اختیاری)"), 4, minutes_);
  minutes->setObjectName(QStringLiteral("schoolVideoMinutes"));
  connect(minutes, &AppTextField::changed, this, [this](const QString& t) { minutes_ = t; });
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(12);
  h->addWidget(order, 1);
  h->addWidget(minutes, 1);
  auto* state = new AppSwitchTile(QStringLiteral("وضعیت ویدیو"), active_, QStringLiteral("فعال"), QStringLiteral("غیرفعال"));
  state->setObjectName(QStringLiteral("schoolVideoActive"));
  connect(state, &AppSwitchTile::changed, this, [this, state](bool value) {
    active_ = value;
    state->setValue(value);
  });
  return wizardColumn({wizardCard({wizardTitle(QStringLiteral("اطلاعات ویدیو"), QString()), name, row, state})});
}

// --- Course pets sheet -----------------------------------------------------------------------

SchoolCoursePetsSheet::SchoolCoursePetsSheet(CompanionSchoolCourse course, std::shared_ptr<CompanionSchoolRepository> schools,
                                             std::shared_ptr<SchoolCourseWrites> writes, Seams seams, QWidget* parent)
    : QWidget(parent), course_(std::move(course)), schools_(std::move(schools)), writes_(std::move(writes)), seams_(std::move(seams)), body_(new QWidget) {
  setObjectName(QStringLiteral("schoolCoursePetsSheet"));
  setLayoutDirection(Qt::RightToLeft);
  // The pets that came with the course are the starting list, and remain if the first load fails.
  pets_ = course_.acceptedPets;
  if (!seams_.pickSpecies)
    seams_.pickSpecies = [](QWidget* context, QList<SchoolOption> species) -> QCoro::Task<std::optional<SchoolOption>> {
      const std::optional<PickerResult<SchoolOption>> picked = co_await showAppPicker<SchoolOption>(context, species, sheetOptionName, QStringLiteral("انتخاب گونه"));
      if (!picked || !picked->value) co_return std::nullopt;
      co_return *picked->value;
    };
  // The result has two levels: an empty outer value means the picker was closed, while an empty
  // inner one means it was confirmed with no breed, standing for all breeds.
  if (!seams_.pickBreed)
    seams_.pickBreed = [](QWidget* context, QList<SchoolOption> breeds) -> QCoro::Task<std::optional<std::optional<SchoolOption>>> {
      const std::optional<PickerResult<SchoolOption>> picked =
          co_await showAppPicker<SchoolOption>(context, breeds, sheetOptionName, QStringLiteral("نژاد (اختیاری، خالی = همه\u200cی نژادها)"), std::nullopt, QString(), true);
      if (!picked) co_return std::nullopt;
      co_return std::optional<std::optional<SchoolOption>>(picked->value);
    };
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(12);
  auto* head = new QHBoxLayout;
  head->addWidget(new AppText(QStringLiteral("پت\u200cهای مورد پذیرش"), AppTextStyles::size16.c(AppColors::textPrimary)), 1);
  auto* close = new AppIconButton(AppIcon::close, QStringLiteral("بستن"));
  close->setObjectName(QStringLiteral("schoolCoursePetsClose"));
  connect(close, &AppIconButton::pressed, this, [this] { OverlayHost::dismiss(this); });
  head->addWidget(close);
  layout->addLayout(head);
  layout->addWidget(new AppHint(QStringLiteral("اگر هیچ پتی اضافه نکنید، این دوره برای همه\u200cی پت\u200cها باز است. با افزودن هر گونه (و در صورت نیاز نژاد)، فقط صاحبان همان پت\u200cها "
                                               "می\u200cتوانند ثبت\u200cنام کنند."),
                                AppHintTone::info));
  layout->addWidget(body_);
  // The constructor installs the layout on body_. This has to happen before render(), which uses
  // body_->layout() without a null check.
  new QVBoxLayout(body_);
  body_->layout()->setContentsMargins(0, 0, 0, 0);
  render();
  load();
}

// Repository failures are caught here, so add() and remove() can await this without handling them.
QCoro::Task<void> SchoolCoursePetsSheet::load() {
  QPointer<SchoolCoursePetsSheet> self(this);
  std::shared_ptr<CompanionSchoolRepository> schools = schools_;
  // Numbers this request. If loads 4 and 5 overlap and 5 returns first, 4 later finds loads_ at 5
  // and leaves without touching the list.
  const quint64 load = ++loads_;
  std::optional<QList<SchoolCoursePet>> got;
  try {
    got = co_await schools->loadCoursePets(course_.id);
  } catch (...) {
  }
  // The newest load wins; a failed one keeps the list.
  if (!self || load != self->loads_) co_return;
  if (got) pets_ = *got;
  loading_ = false;
  render();
}

// Runs the whole chain: fetch species, pick one, fetch its breeds, pick one, write, reload.
// adding_ blocks a second run until the end, and one outer try turns a failure at any of these
// requests into a single toast. Closing the species picker ends the chain quietly.
QCoro::Task<void> SchoolCoursePetsSheet::add() {
  if (adding_) co_return;
  QPointer<SchoolCoursePetsSheet> self(this);
  std::shared_ptr<SchoolCourseWrites> writes = writes_;
  std::shared_ptr<CompanionSchoolRepository> schools = schools_;
  adding_ = true;
  render();
  const qint64 courseId = course_.id;
  std::exception_ptr failure;
  bool added = false;
  try {
    const QList<SchoolOption> species = co_await writes->pets();
    if (!self) co_return;
    std::function<QCoro::Task<std::optional<SchoolOption>>(QWidget*, QList<SchoolOption>)> pickSpecies = seams_.pickSpecies;
    const std::optional<SchoolOption> pet = co_await pickSpecies(this, species);
    if (self && pet) {
      QList<SchoolOption> breeds;
      // A failed breed lookup leaves the list empty, which skips the breed picker just as for a
      // species without breeds.
      try {
        breeds = co_await schools->breeds(pet->id);
      } catch (...) {
      }
      std::optional<qint64> breed;
      if (self && !breeds.isEmpty()) {
        std::function<QCoro::Task<std::optional<std::optional<SchoolOption>>>(QWidget*, QList<SchoolOption>)> pickBreed = seams_.pickBreed;
        const std::optional<std::optional<SchoolOption>> chosen = co_await pickBreed(this, breeds);
        if (chosen && *chosen) breed = (*chosen)->id;
      }
      // If the sheet was closed during a lookup or a picker, nothing is written.
      if (self) {
        co_await writes->addCoursePet(courseId, pet->id, breed);
        added = true;
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (added) {
    // Reloads before the toast, with adding_ still set, so the button stays disabled until the
    // list has been refreshed.
    co_await load();
    if (!self) co_return;
    showAppToast(this, QStringLiteral("پت مورد پذیرش اضافه شد."), ToastType::success);
  }
  if (failure) showAppToast(this, schoolErrorText(failure, QStringLiteral("افزودن انجام نشد. دوباره امتحان کنید.")), ToastType::error);
  adding_ = false;
  render();
}

// Removals are tracked by pet id, so different pets can be removed at the same time but one pet
// cannot be removed twice at once. The pet is taken by value because a load may replace pets_
// during the wait.
QCoro::Task<void> SchoolCoursePetsSheet::remove(SchoolCoursePet pet) {
  if (removing_.contains(pet.id)) co_return;
  QPointer<SchoolCoursePetsSheet> self(this);
  std::shared_ptr<SchoolCourseWrites> writes = writes_;
  removing_.insert(pet.id);
  render();
  std::exception_ptr failure;
  try {
    co_await writes->deleteCoursePet(course_.id, pet.id);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  // The id leaves removing_ only after the reload, so the chip stays disabled until the list is
  // fresh. On failure there is no reload and the chip becomes tappable again.
  if (!failure) co_await load();
  if (!self) co_return;
  if (failure) showAppToast(this, schoolErrorText(failure, QStringLiteral("حذف انجام نشد. دوباره امتحان کنید.")), ToastType::error);
  removing_.remove(pet.id);
  render();
}

// Empties body_ and rebuilds it from pets_, loading_, adding_ and removing_, so those must be up
// to date before the call.
void SchoolCoursePetsSheet::render() {
  QLayout* layout = body_->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    // A render can start from the handler of a chip or button inside this very body, so widgets
    // are deleted on a later event loop turn. Deleting the item frees only the layout entry, not
    // its widget.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  QPointer<SchoolCoursePetsSheet> self(this);
  if (loading_) {
    layout->addWidget(new AppText(QStringLiteral("در حال دریافت…"), AppTextStyles::size13.c(AppColors::textMuted)));
  } else if (pets_.isEmpty()) {
    auto* open = new AppText(QStringLiteral("برای همه\u200cی پت\u200cها باز است."), AppTextStyles::size13.c(AppColors::textMuted));
    open->setObjectName(QStringLiteral("schoolCoursePetsOpen"));
    layout->addWidget(open);
  } else {
    auto* flow = new AppFlow(8);
    for (const SchoolCoursePet& pet : pets_) {
      auto* chip = new AppChoiceChip(pet.label() + (removing_.contains(pet.id) ? QStringLiteral(" …") : QStringLiteral("  ✕")), true);
      chip->setObjectName(QStringLiteral("schoolCoursePet_%1").arg(pet.id));
      chip->setEnabled(!removing_.contains(pet.id));
      // The pet is captured by value, since the loop reference would dangle once pets_ is
      // replaced.
      connect(chip, &AppChoiceChip::tapped, this, [self, pet] {
        if (self) self->remove(pet);
      });
      flow->add(chip);
    }
    layout->addWidget(flow);
  }
  // Added in every state, so pets can be added while the list is still loading or empty.
  auto* add = new AppButton(adding_ ? QStringLiteral("در حال افزودن…") : QStringLiteral("افزودن پت مورد پذیرش"));
  add->setIcon(AppIcon::heart);
  add->setObjectName(QStringLiteral("schoolCoursePetsAdd"));
  add->setEnabled(!adding_);
  connect(add, &AppButton::pressed, this, [self] {
    if (self) self->add();
  });
  layout->addWidget(add);
}

}  // namespace brivel
