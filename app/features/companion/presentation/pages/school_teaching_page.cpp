/*
 * Builds the teaching page of one course and runs its reads and writes. Showing a tab for the
 * first time makes its loader, which fetches through a short-lived repository and draws itself via
 * SchoolTeachingList::render. Edits go the other way: a row or header button opens a dialog, the
 * dialog calls an action, and the action passes through write, which toasts a failure or reloads
 * the tab. Dialogs and requests suspend for as long as they take, so code resuming after them
 * checks a QPointer before using the page. The server's list is the only source of rows; no edit
 * changes them locally.
 */
#include "app/features/companion/presentation/pages/school_teaching_page.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/input_formatters.h"
#include "app/core/utils/jalali.h"
#include "app/core/widgets/app_adaptive_list.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_dialog_frame.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_segmented.h"
#include "app/core/widgets/app_star_rating.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/presentation/widgets/school_teaching_sheets.h"

namespace brivel {
namespace {

// Falls back to a generic word for a pet without a name, so the waitlist row is not left blank.
QString pagePet(const QString& name) { return name.isEmpty() ? QStringLiteral("پت") : name; }

// One rating; a recycled view is refilled in place.
class RateRow : public QWidget {
 public:
  RateRow() {
    setObjectName(QStringLiteral("schoolTeachingRate"));
    author_ = new AppText(QString(), AppTextStyles::size13.c(AppColors::textPrimary));
    stars_ = new AppStarRating(0, AppStarRatingStyle{.size = 14});
    comment_ = new AppText(QString(), AppTextStyles::size13.c(AppColors::textSecondary), 0);
    answer_ = new AppText(QString(), AppTextStyles::size11.c(AppColors::textMuted), 0);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(teachingCard({teachingLine({author_, stars_}), comment_, answer_}, QString()));
  }
  // Sets every field, hidden ones included, because a recycled row still carries the previous
  // rating's text and visibility. A rating without a comment or an answer hides that line instead
  // of leaving a gap or a bare answer prefix.
  void fill(const SchoolRate& rate) {
    author_->setText(rate.author);
    // Clamps before narrowing to int, so an out-of-range value from the server still fits five
    // stars: 7 shows as 5 and -2 as 0.
    stars_->setRating(int(std::clamp<qint64>(rate.rate, 0, 5)));
    comment_->setText(rate.comment);
    comment_->setVisible(!rate.comment.isEmpty());
    answer_->setText(QStringLiteral("پاسخ: ") + rate.answer);
    answer_->setVisible(!rate.answer.isEmpty());
  }
  AppStarRating* stars() const { return stars_; }

 private:
  AppText* author_;
  AppStarRating* stars_;
  AppText* comment_;
  AppText* answer_;
};

AppButton* headerButton(const QString& label, AppIcon icon, const QString& name) {
  auto* button = new AppButton(label, AppButtonVariant::primary, AppButtonSize::medium);
  button->setIcon(icon);
  button->setObjectName(name);
  return button;
}

// Shows `frame` with "انصراف" and `confirm` as a dialog. "ثبت" runs `submit` with the dialog
// open, which closes only when it answers true, so a failed write keeps what was typed.
QCoro::Task<bool> askForm(QWidget* context, AppDialogFrame* frame, QString confirm, QString name, std::function<QCoro::Task<bool>()> submit) {
  OverlayHost* host = OverlayHost::of(context);
  if (!host) {
    // Without a host nobody else takes the frame, and the form inside it would leak.
    delete frame;
    co_return false;
  }
  frame->setObjectName(name + QStringLiteral("Dialog"));
  AppButton* cancel = appTextButton(QStringLiteral("انصراف"), AppColors::textSecondary);
  cancel->setObjectName(name + QStringLiteral("Back"));
  auto* accept = new AppButton(confirm, AppButtonVariant::primary, AppButtonSize::medium);
  accept->setObjectName(name + QStringLiteral("Submit"));
  // The frame is the context object of both connections, so they end with it and no press can
  // reach a deleted dialog.
  QObject::connect(cancel, &AppButton::pressed, frame, [frame] { OverlayHost::close(frame, false); });
  QObject::connect(accept, &AppButton::pressed, frame, [frame, accept, cancel, submit] {
    // One write per press: the button takes none while one runs.
    if (accept->isLoading()) return;
    submitDialog(frame, accept, {cancel}, submit, true);
  });
  frame->addAction(cancel);
  frame->addAction(accept);
  QCoro::Task<OverlayResult> shown = host->showDialog(frame);
  const OverlayResult chosen = co_await std::move(shown);
  // A dialog closed without a result counts as a cancel, as does one closed with false.
  co_return chosen && chosen->toBool();
}

// Wraps a known answer in a finished task. A submit lambda can then answer early without being a
// coroutine itself, so its captures are not read after a suspension.
QCoro::Task<bool> settled(bool value) { co_return value; }

// "۱۲/۱۰۰" under a field cut at `limit` characters.
QString lengthCounter(const QString& text, int limit) {
  return formatPersianNumber(double(text.size()), 0) + QLatin1Char('/') + formatPersianNumber(double(limit), 0);
}

}  // namespace

// Rounds the average to one decimal before formatting: 4.26 becomes 42.6, then 43, then 4.3. The
// empty result for an unrated course makes the ratings tab drop its header altogether.
QString schoolRatesHeader(const CompanionSchoolCourse& course) {
  if (course.rateCount < 1) return QString();
  return formatPersianNumber(std::round(course.rateAvg * 10) / 10, 1) + QStringLiteral(" از ۵ · ") + formatPersianNumber(double(course.rateCount), 0) +
         QStringLiteral(" نظر");
}

// --- the list ---

SchoolTeachingList::SchoolTeachingList(QString emptyText, QWidget* parent) : QWidget(parent), emptyText_(std::move(emptyText)), column_(new QVBoxLayout(this)) {
  column_->setContentsMargins(0, 0, 0, 0);
}

// Rebuilds the whole content from loaded_, error_ and the item count, and is called again after
// each accepted answer. A reload does not draw when it starts, so the earlier rows stay visible
// while it runs.
void SchoolTeachingList::render(std::function<QWidget*()> header, std::function<QWidget*(QWidget*, int)> row) {
  // Hides the old content at once but deletes it later: the retry button lives inside it, and its
  // press handler may still be on the stack.
  if (shown_) {
    shown_->hide();
    shown_->deleteLater();
  }
  // Both pointers are cleared before the spinner branch can return, so list() gives null while
  // loading and not a widget about to be deleted.
  shown_ = nullptr;
  list_ = nullptr;
  // True only until the first outcome. A failed first load sets error_ and leaves loaded_ false,
  // so it goes on to the error and its retry button and not back to the spinner.
  if (!loaded_ && !error_) {
    auto* spinner = new AppSpinner(28, 3, AppColors::brand);
    spinner->setObjectName(QStringLiteral("schoolTeachingLoading"));
    auto* box = new QWidget;
    auto* centre = new QVBoxLayout(box);
    centre->addWidget(spinner, 0, Qt::AlignCenter);
    shown_ = box;
    column_->addWidget(box, 1);
    return;
  }
  QPointer<SchoolTeachingList> self(this);
  auto* top = new QWidget;
  auto* parts = new QVBoxLayout(top);
  parts->setContentsMargins(0, 0, 0, 0);
  parts->setSpacing(10);
  // The header builder may be absent or may return null; either way nothing is added above the
  // rows.
  if (QWidget* h = header ? header() : nullptr) parts->addWidget(h);
  if (error_) {
    auto* hint = new AppHint(*error_, AppHintTone::error);
    hint->setObjectName(QStringLiteral("schoolTeachingError"));
    parts->addWidget(hint);
    auto* retry = new AppButton(QStringLiteral("تلاش دوباره"), AppButtonVariant::primary, AppButtonSize::medium);
    retry->setObjectName(QStringLiteral("schoolTeachingRetry"));
    connect(retry, &AppButton::pressed, this, [self] {
      if (self) self->reload();
    });
    parts->addWidget(retry, 0, Qt::AlignLeading);
  }
  // Needs loaded_ as well as a zero count, because the count is also 0 after a failed first load,
  // when it is not known whether the list is empty.
  if (loaded_ && itemCount() == 0) {
    auto* empty = new AppText(emptyText_, AppTextStyles::size13.c(AppColors::textMuted), 0);
    empty->setObjectName(QStringLiteral("schoolTeachingEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    parts->addWidget(empty);
  }
  AppAdaptiveListArgs args;
  // The count is fixed here while the row builder reads the loader's items live, so the items and
  // this list have to change together; reload replaces them and draws with no suspension between.
  // Without items the count is 0, which keeps the builder from dereferencing an empty optional.
  args.itemCount = itemCount();
  args.itemBuilder = std::move(row);
  args.padding = QMargins(16, 12, 16, 16);
  args.header = top;
  args.spacing = 10;
  args.columnsAt = [](int) { return 1; };
  list_ = new AppAdaptiveList(std::move(args));
  list_->setObjectName(QStringLiteral("schoolTeachingList"));
  shown_ = list_;
  column_->addWidget(list_, 1);
}

// --- the page ---

SchoolTeachingPage::SchoolTeachingPage(CompanionSchoolCourse course, HttpClient& client, QWidget* parent)
    : QWidget(parent), course_(std::move(course)), client_(client) {
  setObjectName(QStringLiteral("schoolTeachingPage"));
  setLayoutDirection(Qt::RightToLeft);
  // Lets the page itself take keyboard focus, which open gives it so that Esc reaches
  // keyPressEvent.
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new QWidget;
  auto* barColumn = new QVBoxLayout(bar);
  barColumn->setContentsMargins(8, 8, 16, 8);
  auto* titleRow = new QHBoxLayout;
  auto* back = new AppIconButton(AppIcon::chevronRight, QStringLiteral("بازگشت"));
  back->setObjectName(QStringLiteral("schoolTeachingBack"));
  connect(back, &AppIconButton::pressed, this, [this] { OverlayHost::dismiss(this); });
  titleRow->addWidget(back);
  auto* title = new AppText(course_.name, AppTextStyles::size16.c(AppColors::textPrimary));
  title->setObjectName(QStringLiteral("schoolTeachingTitle"));
  titleRow->addWidget(title, 1);
  barColumn->addLayout(titleRow);
  tabs_ = new AppSegmented(
      AppSegmented::Options{{0, QStringLiteral("مدرس\u200cها")}, {1, QStringLiteral("لیست انتظار")}, {2, QStringLiteral("مهارت\u200cها")}, {3, QStringLiteral("نظرها")}}, 0);
  tabs_->setObjectName(QStringLiteral("schoolTeachingTabs"));
  connect(tabs_, &AppSegmented::changed, this, [this](const QVariant& v) { showTab(v.toInt()); });
  barColumn->addWidget(tabs_);
  column->addWidget(bar);
  body_ = new QStackedWidget;
  // Fills the four positions with plain widgets, so every index exists from the start; showTab
  // swaps one for the real list on first use.
  for (int i = 0; i < 4; ++i) body_->addWidget(new QWidget);
  column->addWidget(body_, 1);
  // Comes last because showTab uses both tabs_ and body_. It also starts the first request, for
  // the instructors.
  showTab(0);
}

// Serves clicks on the tab bar as well as direct calls, so it sets the bar's value itself to keep
// it in step with the body. An index outside 0 to 3 changes nothing.
void SchoolTeachingPage::showTab(int index) {
  if (index < 0 || index > 3) return;
  tab_ = index;
  tabs_->setValue(index);
  // Exactly QWidget's meta-object means the tab is not built yet. A built tab reports
  // SchoolTeachingList's own, which it has through Q_OBJECT; without that macro each visit would
  // rebuild the tab and load it again.
  if (body_->widget(index)->metaObject() == &QWidget::staticMetaObject) {
    QWidget* old = body_->widget(index);
    QWidget* made = makeTab(index);
    // Inserting before removing keeps the other indexes right: for tab 2 the new list takes 2 and
    // the old widget moves to 3, then removing it brings the ratings back from 4 to 3.
    // removeWidget does not delete, hence the deleteLater.
    body_->insertWidget(index, made);
    body_->removeWidget(old);
    old->deleteLater();
  }
  body_->setCurrentIndex(index);
}

// Makes the loader for one tab and remembers it in its member, which the write methods later pass
// to write. Building a loader also starts its first load. Requests use copies of the client
// pointer and course id, and the buttons reach the page through the guarded pointer.
QWidget* SchoolTeachingPage::makeTab(int index) {
  QPointer<SchoolTeachingPage> self(this);
  HttpClient* client = &client_;
  const qint64 courseId = course_.id;
  switch (index) {
    case 0: {
      instructors_ = new SchoolTeachingLoader<SchoolInstructor>(
          [client, courseId]() -> QCoro::Task<QList<SchoolInstructor>> {
            // The shared pointer sits in the coroutine's frame, so the repository lives until the
            // answer has arrived.
            auto repository = std::make_shared<SchoolTeachingRepository>(*client);
            co_return co_await repository->instructors(courseId);
          },
          [self](QWidget*, const SchoolInstructor& instructor) -> QWidget* {
            auto* mobile = new AppText(toPersianDigits(instructor.mobile), AppTextStyles::size11.c(AppColors::textMuted));
            // Phone digits read left to right even on this right-to-left page; the explicit right
            // alignment keeps the number under the name.
            mobile->setLayoutDirection(Qt::LeftToRight);
            mobile->setAlignment(Qt::AlignRight);
            QWidget* names = teachingStack({new AppText(instructor.fullName, AppTextStyles::size13.c(AppColors::textPrimary)), mobile});
            auto* badge = instructor.lead ? new StatusBadge(QStringLiteral("مدرس اصلی"), AppColors::success)
                                          : new StatusBadge(QStringLiteral("کمک\u200cمدرس"), AppColors::info);
            auto* remove = new AppIconButton(AppIcon::trash, QStringLiteral("حذف"));
            remove->setObjectName(QStringLiteral("schoolTeachingInstructorDelete_%1").arg(instructor.id));
            // Captures the instructor by value: the reference points into the loader's items,
            // which a reload replaces while this button may still exist.
            QObject::connect(remove, &AppIconButton::pressed, remove, [self, instructor] {
              if (self) self->removeInstructor(instructor);
            });
            return teachingCard({teachingLine({names, badge, remove})}, QStringLiteral("schoolTeachingInstructor"));
          },
          QStringLiteral("هنوز مدرسی تعریف نشده است."),
          [self]() -> QWidget* {
            auto* add = headerButton(QStringLiteral("افزودن مدرس"), AppIcon::user, QStringLiteral("schoolTeachingAddInstructor"));
            QObject::connect(add, &AppButton::pressed, add, [self] {
              if (self) self->addInstructor();
            });
            return add;
          });
      return instructors_;
    }
    case 1: {
      waitlist_ = new SchoolTeachingLoader<SchoolWaitlistEntry>(
          [client, courseId]() -> QCoro::Task<QList<SchoolWaitlistEntry>> {
            auto repository = std::make_shared<SchoolTeachingRepository>(*client);
            co_return co_await repository->waitlist(courseId);
          },
          [](QWidget*, const SchoolWaitlistEntry& entry) -> QWidget* {
            auto* position = new StatusBadge(toPersianDigits(QString::number(entry.position)), AppColors::info);
            auto* pet = new AppText(pagePet(entry.petName), AppTextStyles::size13.c(AppColors::textPrimary));
            auto* date = new AppText(entry.joinedAt ? jalaliDateText(entry.joinedAt->date()) : QString(), AppTextStyles::size11.c(AppColors::textMuted));
            date->setObjectName(QStringLiteral("schoolTeachingWaitDate"));
            date->setVisible(entry.joinedAt.has_value());
            // An empty widget takes the badge's place, so the line has four parts whether or not
            // the customer was notified.
            QWidget* notified = entry.notified ? static_cast<QWidget*>(new StatusBadge(QStringLiteral("اطلاع داده شد"), AppColors::success)) : new QWidget;
            return teachingCard({teachingLine({position, pet, date, notified}, 1)}, QStringLiteral("schoolTeachingWait"));
          },
          QStringLiteral("کسی در لیست انتظار نیست."),
          []() -> QWidget* {
            return new AppText(QStringLiteral("وقتی ثبت\u200cنامی لغو شود، سرور به همه\u200cی صف پیام «جا باز شد» می\u200cدهد."),
                               AppTextStyles::size11.c(AppColors::textMuted), 0);
          });
      return waitlist_;
    }
    case 2: {
      skills_ = new SchoolTeachingLoader<SchoolSkill>(
          [self, client, courseId]() -> QCoro::Task<QList<SchoolSkill>> {
            auto repository = std::make_shared<SchoolTeachingRepository>(*client);
            QList<SchoolSkill> got = co_await repository->skills(courseId);
            // Remembers how many skills the server has, from which editSkill derives the position
            // of a new one. Each reload updates it, including the one after a save or a delete.
            if (self) self->skillCount_ = int(got.size());
            co_return got;
          },
          [self](QWidget*, const SchoolSkill& skill) -> QWidget* {
            auto* name = new AppText(skill.name, AppTextStyles::size13.c(AppColors::textPrimary));
            auto* remove = new AppIconButton(AppIcon::trash, QStringLiteral("حذف"));
            remove->setObjectName(QStringLiteral("schoolTeachingSkillDelete_%1").arg(skill.id));
            QObject::connect(remove, &AppIconButton::pressed, remove, [self, skill] {
              if (self) self->deleteSkill(skill);
            });
            AppCard* card = teachingCard({teachingLine({name, remove})}, QStringLiteral("schoolTeachingSkill_%1").arg(skill.id));
            card->setTappable(true);
            // Tapping the card edits the skill, while the trash button inside it asks to delete
            // it.
            QObject::connect(card, &AppCard::tapped, card, [self, skill] {
              if (self) self->editSkill(skill);
            });
            return card;
          },
          QStringLiteral("هنوز مهارتی تعریف نشده است."),
          [self]() -> QWidget* {
            auto* add = headerButton(QStringLiteral("افزودن مهارت"), AppIcon::plus, QStringLiteral("schoolTeachingAddSkill"));
            QObject::connect(add, &AppButton::pressed, add, [self] {
              if (self) self->editSkill(std::nullopt);
            });
            return add;
          });
      return skills_;
    }
    default: {
      // Computed once from the course record and not from the loaded ratings, so reloading this
      // tab does not change the header.
      const QString header = schoolRatesHeader(course_);
      rates_ = new SchoolTeachingLoader<SchoolRate>(
          [client, courseId]() -> QCoro::Task<QList<SchoolRate>> {
            auto repository = std::make_shared<SchoolTeachingRepository>(*client);
            co_return co_await repository->rates(courseId);
          },
          [](QWidget* recycled, const SchoolRate& rate) -> QWidget* {
            // Gives null for a missing view as well as for one of another type, and a new row is
            // made then. RateRow has no Q_OBJECT, so qobject_cast could not be used here.
            auto* row = dynamic_cast<RateRow*>(recycled);
            if (!row) row = new RateRow;
            row->fill(rate);
            return row;
          },
          QStringLiteral("هنوز نظری ثبت نشده است."),
          [header]() -> QWidget* {
            if (header.isEmpty()) return nullptr;
            auto* box = new QWidget;
            box->setObjectName(QStringLiteral("schoolTeachingRatesHeader"));
            auto* line = new QHBoxLayout(box);
            line->setContentsMargins(0, 0, 0, 0);
            line->addWidget(new AppStarRating(1, AppStarRatingStyle{.size = 16}) );
            line->addWidget(new AppText(header, AppTextStyles::size13.c(AppColors::textPrimary)), 1);
            return box;
          });
      return rates_;
    }
  }
}

// Runs one change and reports whether it held. `action` is taken by value, so the closure and its
// captures stay in this coroutine's frame while the task it started is suspended.
QCoro::Task<bool> SchoolTeachingPage::write(std::function<QCoro::Task<void>(std::shared_ptr<SchoolTeachingRepository>)> action, SchoolTeachingList* list) {
  QPointer<SchoolTeachingPage> self(this);
  QPointer<SchoolTeachingList> tab(list);
  auto repository = std::make_shared<SchoolTeachingRepository>(client_);
  std::exception_ptr failure;
  try {
    co_await action(repository);
  } catch (...) {
    // Keeps the exception for after the handler, where the page is first checked to be still
    // there: it may have been closed during the request, and then there is nowhere to show a
    // toast.
    failure = std::current_exception();
  }
  if (!self) co_return false;
  if (failure) {
    showAppToast(this, schoolTeachingError(failure), ToastType::error);
    co_return false;
  }
  // Waits for the fresh list before answering, so a form dialog closes over rows that already show
  // the change. A failure of this reload does not turn the result to false: the loader keeps it as
  // its own error.
  if (tab) co_await tab->reload();
  co_return true;
}

QCoro::Task<void> SchoolTeachingPage::addInstructor() {
  QPointer<SchoolTeachingPage> self(this);
  auto* frame = new AppDialogFrame(QStringLiteral("افزودن مدرس"));
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(new AppText(QStringLiteral("مدرس باید قبلاً در بریول ثبت\u200cنام کرده باشد؛ با موبایل اضافه می\u200cشود."),
                                AppTextStyles::size13.c(AppColors::textSecondary), 0));
  AppTextFieldArgs fieldArgs;
  fieldArgs.hint = QStringLiteral("09121234567");
  fieldArgs.keyboardType = AppKeyboardType::phone;
  fieldArgs.textDirection = Qt::LeftToRight;
  auto* mobile = new AppTextField(fieldArgs);
  mobile->setObjectName(QStringLiteral("schoolTeachingInstructorMobile"));
  column->addWidget(mobile);
  auto* lead = new QCheckBox(QStringLiteral("مدرس اصلی"));
  lead->setObjectName(QStringLiteral("schoolTeachingInstructorLead"));
  column->addWidget(lead);
  column->addWidget(new AppText(QStringLiteral("مدرس اصلیِ قبلی کمک\u200cمدرس می\u200cشود."), AppTextStyles::size11.c(AppColors::textMuted), 0));
  frame->setBody(body);
  // Read when pressed: the dialog is open then.
  QPointer<AppTextField> field(mobile);
  QPointer<QCheckBox> box(lead);
  // A plain lambda, not a coroutine: it reads the field and the box at once and hands
  // addInstructorAs copies, so nothing here is needed while the request runs.
  auto submit = [self, field, box]() -> QCoro::Task<bool> {
    if (!self || !field || !box) return settled(false);
    return self->addInstructorAs(field->text(), box->isChecked());
  };
  co_await askForm(this, frame, QStringLiteral("افزودن"), QStringLiteral("schoolTeachingInstructor"), submit);
}

QCoro::Task<bool> SchoolTeachingPage::addInstructorAs(QString typed, bool lead) {
  // What is sent is the number this check returns, not the typed text. Input it rejects gets a
  // toast and false, which leaves the dialog open, and no request goes out.
  const std::optional<QString> mobile = schoolInstructorMobile(typed);
  if (!mobile) {
    showAppToast(this, QStringLiteral("شماره\u200cی موبایل درست نیست."), ToastType::error);
    co_return false;
  }
  const qint64 courseId = course_.id;
  // The one doubts_ record is shared by all four kinds of write on this page, adding and removing
  // instructors and saving and deleting skills.
  WriteDoubts* doubts = &doubts_;
  const QString number = *mobile;
  QPointer<SchoolTeachingPage> self(this);
  auto action = [courseId, number, lead, doubts](std::shared_ptr<SchoolTeachingRepository> r) -> QCoro::Task<void> {
    co_await r->addInstructor(courseId, number, lead, doubts);
  };
  // write reloads the tab itself on success, so the reload below is for failures only.
  const bool done = co_await write(action, instructors_);
  // A creation whose answer was lost may still be held: the list shows what the server has
  // before anyone adds again.
  if (!done && self && instructors_) co_await instructors_->reload();
  co_return done;
}

// Takes the instructor by value because the row it came from can be rebuilt while the confirmation
// is open.
QCoro::Task<void> SchoolTeachingPage::removeInstructor(SchoolInstructor instructor) {
  QPointer<SchoolTeachingPage> self(this);
  ConfirmArgs ask;
  ask.title = QStringLiteral("حذف مدرس");
  ask.message = QStringLiteral("«") + instructor.fullName + QStringLiteral("» از مدرسان این دوره حذف می\u200cشود.");
  ask.confirmLabel = QStringLiteral("حذف");
  // Ends on a refusal, and also when the page was closed while the question was open; course_ may
  // be read only after this check.
  if (!co_await confirmAppAction(this, ask) || !self) co_return;
  const qint64 courseId = course_.id;
  WriteDoubts* doubts = &doubts_;
  auto action = [courseId, id = instructor.id, doubts](std::shared_ptr<SchoolTeachingRepository> r) -> QCoro::Task<void> {
    co_await r->removeInstructor(courseId, id, doubts);
  };
  co_await write(action, instructors_);
}

QCoro::Task<void> SchoolTeachingPage::editSkill(std::optional<SchoolSkill> skill) {
  QPointer<SchoolTeachingPage> self(this);
  // An existing skill keeps its order, so a rename does not move it. A new one goes after those
  // loaded: with 4 skills it gets 5. Its id of 0 marks it as new for saveSkill.
  const qint64 order = skill ? skill->sortOrder : skillCount_ + 1;
  const qint64 skillId = skill ? skill->id : 0;
  auto* frame = new AppDialogFrame(skill ? QStringLiteral("ویرایش مهارت") : QStringLiteral("مهارت تازه"));
  AppTextFieldArgs fieldArgs;
  fieldArgs.hint = QStringLiteral("مثلاً نشستن با فرمان");
  fieldArgs.inputFormatters.push_back(std::make_shared<MaxLengthFormatter>(kSchoolSkillNameMaxLength));
  auto* field = new AppTextField(fieldArgs);
  field->setObjectName(QStringLiteral("schoolTeachingSkillName"));
  QObject::connect(field, &AppTextField::textUpdated, field, [field](const QString& t) { field->setHelperText(lengthCounter(t, kSchoolSkillNameMaxLength)); });
  field->setText(skill ? skill->name : QString());
  // Shows the count for the opening text, so the counter is right before the first edit without
  // depending on setText raising textUpdated.
  field->setHelperText(lengthCounter(field->text(), kSchoolSkillNameMaxLength));
  frame->setBody(field);
  QPointer<AppTextField> name(field);
  // A blank name closes the dialog without a request.
  auto submit = [self, name, skillId, order]() -> QCoro::Task<bool> {
    // Trims before cutting, so outer spaces do not use up the limit. A field that no longer exists
    // gives an empty name, which ends the form like a blank one.
    const QString trimmed = name ? name->text().trimmed().left(kSchoolSkillNameMaxLength) : QString();
    if (!self || trimmed.isEmpty()) return settled(true);
    return self->saveSkill(skillId, trimmed, order);
  };
  co_await askForm(this, frame, QStringLiteral("ثبت"), QStringLiteral("schoolTeachingSkill"), submit);
}

QCoro::Task<bool> SchoolTeachingPage::saveSkill(qint64 skillId, QString name, qint64 sortOrder) {
  QPointer<SchoolTeachingPage> self(this);
  const qint64 courseId = course_.id;
  WriteDoubts* doubts = &doubts_;
  auto action = [courseId, skillId, name, sortOrder, doubts](std::shared_ptr<SchoolTeachingRepository> r) -> QCoro::Task<void> {
    co_await r->saveSkill(courseId, skillId, name, sortOrder, doubts);
  };
  const bool done = co_await write(action, skills_);
  // Reloads after a failure only for a new skill, where a lost answer may hide a stored entry that
  // a second try would duplicate. A failed rename leaves the list as it was.
  if (!done && self && skills_ && skillId == 0) co_await skills_->reload();
  co_return done;
}

QCoro::Task<void> SchoolTeachingPage::deleteSkill(SchoolSkill skill) {
  QPointer<SchoolTeachingPage> self(this);
  ConfirmArgs ask;
  ask.title = QStringLiteral("حذف مهارت");
  ask.message = QStringLiteral("«") + skill.name + QStringLiteral("» از مهارت\u200cهای این دوره حذف می\u200cشود.");
  ask.confirmLabel = QStringLiteral("حذف");
  // The same two checks as in removeInstructor: the answer first, then whether the page still
  // exists.
  if (!co_await confirmAppAction(this, ask) || !self) co_return;
  const qint64 courseId = course_.id;
  WriteDoubts* doubts = &doubts_;
  auto action = [courseId, id = skill.id, doubts](std::shared_ptr<SchoolTeachingRepository> r) -> QCoro::Task<void> {
    co_await r->deleteSkill(courseId, id, doubts);
  };
  co_await write(action, skills_);
}

// Accepting Esc stops it from travelling on to parent widgets, so one press is handled once. Other
// keys keep QWidget's handling.
void SchoolTeachingPage::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    OverlayHost::dismiss(this);
    return;
  }
  QWidget::keyPressEvent(event);
}

QCoro::Task<void> SchoolTeachingPage::open(QWidget* context, CompanionSchoolCourse course, HttpClient& client) {
  OverlayHost* host = OverlayHost::of(context);
  // Checked before the page is made, so without a host there is nothing to clean up and no request
  // is started.
  if (!host) co_return;
  auto* page = new SchoolTeachingPage(std::move(course), client);
  DialogArgs args;
  // A full-window page: back and Esc leave it, a stray click does not.
  args.dismissible = false;
  args.maxWidth = QWIDGETSIZE_MAX;
  args.maxHeight = QWIDGETSIZE_MAX;
  // A QCoro task starts running when called, so the page is already handed to the host when
  // setFocus gives it the keyboard. Awaiting first would delay the focus until after the page had
  // closed.
  QCoro::Task<OverlayResult> shown = host->showDialog(page, args);
  page->setFocus();
  co_await std::move(shown);
}

}  // namespace brivel
