/*
 * Takes attendance for one session of a course: pets on the roster are marked present or absent
 * and can carry a note. load() fills roster_ and copies its marks and notes into presence_ and
 * notes_, which the buttons then change locally until save() sends them. render() rebuilds the
 * sheet from these fields after a change, and edits are refused while saving_ is set. Pets marked
 * present can be handed, with their current notes, to the scoring sheet.
 */
#include "app/features/companion/presentation/widgets/school_attendance_sheet.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/reserves/presentation/display/reserve_sheet_parts.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/jalali.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_text_dialog.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/data/school_teaching_repository.h"
#include "app/features/companion/presentation/widgets/school_teaching_sheets.h"

namespace brivel {

QString schoolAttendanceSubtitle(const SchoolSession& session) {
  return persianWeekdayOf(session.sessionDate) + QLatin1Char(' ') + jalaliDateText(session.sessionDate.date()) + QStringLiteral(" • ") + session.startTime;
}

SchoolAttendanceSheet::SchoolAttendanceSheet(CompanionSchoolCourse course, SchoolSession session, HttpClient& client, QWidget* parent)
    : QWidget(parent), course_(std::move(course)), session_(std::move(session)), client_(client), body_(teachingSheetBody(this, QStringLiteral("schoolAttendanceSheet"))) {
  // There is no roster at this point; load() runs without being awaited and draws again when it
  // ends.
  render();
  load();
}

// Marks and notes are keyed by reserve id, and the loaded ones replace those held for the same
// ids. If the read gives no value, an earlier roster stays in place beside the error.
QCoro::Task<void> SchoolAttendanceSheet::load() {
  auto repository = std::make_shared<SchoolTeachingRepository>(client_);
  const qint64 sessionId = session_.id;
  // The lambda holds the shared pointer, so the repository lives at least as long as the read
  // function.
  std::function<QCoro::Task<QList<SchoolRosterEntry>>()> read = [repository, sessionId] { return repository->roster(sessionId); };
  TeachingRead<QList<SchoolRosterEntry>> got = co_await teachingRead(this, std::move(read));
  if (got.gone) co_return;
  error_ = got.error;
  if (got.value) {
    roster_ = std::move(got.value);
    for (const SchoolRosterEntry& entry : *roster_) {
      presence_.insert(entry.reserveId, entry.present);
      notes_.insert(entry.reserveId, entry.note);
    }
  }
  render();
}

// Refused while saving: save() has already collected the marks it sends, so a later change would
// look saved without having been sent.
void SchoolAttendanceSheet::mark(qint64 reserveId, bool present) {
  if (saving_) return;
  presence_.insert(reserveId, present);
  render();
}

// Absent marks are overwritten as well; notes stay as they are.
void SchoolAttendanceSheet::markAll() {
  if (saving_ || !roster_) return;
  for (const SchoolRosterEntry& entry : *roster_) presence_.insert(entry.reserveId, true);
  render();
}

// Changes the note locally; save() sends it. A dialog that returns nothing leaves the note alone,
// while an empty text replaces it.
QCoro::Task<void> SchoolAttendanceSheet::editNote(qint64 reserveId) {
  if (saving_ || !roster_) co_return;
  QPointer<SchoolAttendanceSheet> self(this);
  QString pet;
  for (const SchoolRosterEntry& entry : *roster_)
    if (entry.reserveId == reserveId) pet = entry.petName.isEmpty() ? QStringLiteral("پت") : entry.petName;
  TextDialogArgs args;
  args.title = QStringLiteral("یادداشت ") + pet;
  args.hint = QStringLiteral("مثلاً اطلاع داد بیمار است");
  args.confirmLabel = QStringLiteral("ثبت");
  args.initial = notes_.value(reserveId);
  args.name = QStringLiteral("schoolAttendanceNote");
  // A note may be cleared; it is kept as typed and trimmed only when sent.
  args.required = false;
  args.maxLength = kSchoolNoteMaxLength;
  const std::optional<QString> typed = co_await askAppText(this, args);
  if (!self || !typed) co_return;
  // Cut to the limit here too, so notes_ does not depend on the dialog for it.
  notes_.insert(reserveId, typed->left(kSchoolNoteMaxLength));
  render();
}

// Uses the marks as they stand now, saved or not, and keeps roster order. A mark has three states:
// of three pets marked true, false and not at all, the first alone is returned.
QList<SchoolRosterEntry> SchoolAttendanceSheet::presentPets() const {
  QList<SchoolRosterEntry> present;
  // value_or returns a temporary list, which the loop keeps alive until it ends; without a roster
  // the loop does not run.
  for (const SchoolRosterEntry& entry : roster_.value_or(QList<SchoolRosterEntry>{}))
    if (presence_.value(entry.reserveId) == std::optional<bool>(true)) {
      SchoolRosterEntry e = entry;
      e.note = notes_.value(entry.reserveId);
      present.append(e);
    }
  return present;
}

QCoro::Task<void> SchoolAttendanceSheet::scoreSession() {
  if (!canScore()) co_return;
  // The list is a snapshot taken now, so later marks in this sheet do not alter what is being
  // scored.
  const QList<SchoolRosterEntry> pets = presentPets();
  co_await showSchoolProgressSheet(this, course_, session_, pets, client_);
}

QCoro::Task<void> SchoolAttendanceSheet::save() {
  if (saving_) co_return;
  QPointer<SchoolAttendanceSheet> self(this);
  // The marks are collected before the request starts, and saving_ then blocks edits until the
  // answer, so screen and request agree.
  const QList<SchoolAttendanceMark> marks = schoolAttendanceMarks(roster_.value_or(QList<SchoolRosterEntry>{}), presence_, notes_);
  saving_ = true;
  error_.reset();
  render();
  auto repository = std::make_shared<SchoolTeachingRepository>(client_);
  std::exception_ptr failure;
  try {
    co_await repository->saveAttendance(session_.id, marks, &doubts_);
  } catch (...) {
    failure = std::current_exception();
  }
  // The sheet may have closed during the request, and then its members must not be touched.
  if (!self) co_return;
  saving_ = false;
  if (failure) {
    // The marks and notes stay as they are for the next try.
    error_ = schoolTeachingError(failure);
  } else {
    saved_ = true;
    showAppToast(this, QStringLiteral("حضور و غیاب ذخیره شد."), ToastType::success);
  }
  render();
}

void SchoolAttendanceSheet::render() {
  // Created before the clear and destroyed when render() returns, so it spans the rebuild, early
  // returns included.
  TeachingFocusKeeper keep(this);
  clearTeachingSheet(body_);
  QPointer<SchoolAttendanceSheet> self(this);
  teachingSheetHead(body_, !roster_, error_, QStringLiteral("schoolAttendance"));
  // Without a roster the head is the whole sheet; an empty roster gets a hint and no buttons.
  if (!roster_) return;
  if (roster_->isEmpty()) {
    body_->addWidget(new AppHint(QStringLiteral("ثبت‌نام پرداخت‌شده‌ای برای این دوره نیست."), AppHintTone::info));
    return;
  }
  auto* all = new AppButton(QStringLiteral("همه حاضر"), AppButtonVariant::secondary, AppButtonSize::medium);
  all->setObjectName(QStringLiteral("schoolAttendanceAll"));
  all->setEnabled(!saving_);
  connect(all, &AppButton::pressed, this, [self] {
    if (self) self->markAll();
  });
  body_->addWidget(all, 0, Qt::AlignLeading);
  for (const SchoolRosterEntry& entry : *roster_) {
    QWidget* names = teachingStack({new AppText(entry.petName.isEmpty() ? QStringLiteral("پت") : entry.petName, AppTextStyles::size13.c(AppColors::textPrimary)),
                                    new AppText(entry.ownerFullName, AppTextStyles::size11.c(AppColors::textMuted))});
    // Unset means not marked yet and leaves both buttons muted. The comparisons name the value
    // because testing the optional itself would also be true for an absent pet.
    const std::optional<bool> mark = presence_.value(entry.reserveId);
    const qint64 id = entry.reserveId;
    auto* present = new AppIconButton(AppIcon::check, QStringLiteral("حاضر"),
                                      AppIconButtonStyle{.color = mark == std::optional<bool>(true) ? AppColors::success : AppColors::textMuted});
    present->setObjectName(QStringLiteral("schoolAttendancePresent"));
    present->setEnabled(!saving_);
    connect(present, &AppIconButton::pressed, this, [self, id] {
      if (self) self->mark(id, true);
    });
    auto* absent = new AppIconButton(AppIcon::close, QStringLiteral("غایب"),
                                     AppIconButtonStyle{.color = mark == std::optional<bool>(false) ? AppColors::danger : AppColors::textMuted});
    absent->setObjectName(QStringLiteral("schoolAttendanceAbsent"));
    absent->setEnabled(!saving_);
    connect(absent, &AppIconButton::pressed, this, [self, id] {
      if (self) self->mark(id, false);
    });
    // A note of blanks counts as none, in line with the trimming before it is sent.
    const bool noted = !notes_.value(id).trimmed().isEmpty();
    auto* note = new AppIconButton(noted ? AppIcon::notePad : AppIcon::edit, QStringLiteral("یادداشت"),
                                   AppIconButtonStyle{.color = noted ? AppColors::brand : AppColors::textMuted});
    note->setObjectName(QStringLiteral("schoolAttendanceNoteButton"));
    note->setEnabled(!saving_);
    connect(note, &AppIconButton::pressed, this, [self, id] {
      if (self) self->editNote(id);
    });
    body_->addWidget(teachingCard({teachingLine({names, note, present, absent})}, QStringLiteral("schoolAttendanceRow")));
  }
  auto* save = new AppButton(QStringLiteral("ذخیره"), AppButtonVariant::primary, AppButtonSize::medium);
  save->setObjectName(QStringLiteral("schoolAttendanceSave"));
  // The button shows the running save; save() itself also ignores a second call.
  save->setLoading(saving_);
  save->setEnabled(!saving_);
  connect(save, &AppButton::pressed, this, [self] {
    if (self) self->save();
  });
  body_->addWidget(save);
  if (canScore()) {
    auto* score = new AppButton(QStringLiteral("نمره‌دهی این جلسه"), AppButtonVariant::secondary, AppButtonSize::medium);
    score->setObjectName(QStringLiteral("schoolAttendanceScore"));
    connect(score, &AppButton::pressed, this, [self] {
      if (self) self->scoreSession();
    });
    body_->addWidget(score);
  }
}

QCoro::Task<void> showSchoolAttendanceSheet(QWidget* context, CompanionSchoolCourse course, SchoolSession session, HttpClient& client) {
  // Built first, because session is moved into the sheet on the next line.
  const QString subtitle = schoolAttendanceSubtitle(session);
  auto* sheet = new SchoolAttendanceSheet(std::move(course), std::move(session), client);
  co_await presentTeachingSheet(context, sheet, QStringLiteral("حضور و غیاب"), subtitle, AppIcon::userCheck);
}

}  // namespace brivel
