/*
 * Loads the account's schools through a repository and turns them into a searchable, filterable
 * grid of cards, with the writes for switching and deleting a school started from those cards. The
 * page keeps its state in a few members (the loaded list, the filter, the last error and the set
 * of busy ids), and render() rebuilds the chips and cards from them, so a change of state is
 * followed by a render. Writes and pushed pages end in a fresh load() instead of patching the list
 * in place. The coroutines hold a QPointer to the page and test it after each wait, because the
 * page can be destroyed while they are suspended.
 */
#include "app/features/companion/presentation/pages/companion_schools_page.h"

#include <QHBoxLayout>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <exception>

#include "app/core/design/app_text_styles.h"
#include "app/core/router/app_router.h"
#include "app/core/theme/app_colors.h"
#include "app/core/tour/coach.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/state_error.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_card_grid.h"
#include "app/core/widgets/app_chip_row.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_overflow_menu.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_page_states.h"
#include "app/core/widgets/app_search_field.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/core/network/api_failure.h"
#include "app/features/companion/data/companion_school_repository.h"
#include "app/features/companion/data/companion_school_writes.h"
#include "app/features/companion/data/selected_school.h"
#include "app/features/companion/presentation/widgets/pansion_cover_picture.h"

namespace brivel {
namespace {

constexpr int kSchoolsMaxWidth = 1080;

// Adapts the application router to the type of the push seam. The location is taken by value so
// that it lives in the coroutine frame while the pushed page is open.
QCoro::Task<QVariant> routerPush(QString location) { co_return co_await AppRouter::router().push(std::move(location)); }

// Rounds the average to one decimal before formatting: 4.26 becomes 42.6, rounds to 43 and is
// shown as 4.3. The number of ratings follows in brackets.
QString ratingText(const CompanionSchool& school) {
  return QStringLiteral("امتیاز ") + formatPersianNumber(qRound(school.rateAvg * 10) / 10.0, 1) + QStringLiteral(" (") +
         formatPersianNumber(school.rateCount) + QLatin1Char(')');
}

// The box is created without a parent. The layout it is added to hands it to the card's widget
// tree, which then owns it.
QWidget* countLine(AppIcon icon, const QString& text) {
  auto* box = new QWidget;
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  row->addWidget(new AppIconView(icon, 14, AppColors::textSecondary));
  row->addWidget(new AppText(text, AppTextStyles::size12.c(AppColors::textSecondary)));
  return box;
}

}  // namespace

CompanionSchoolsPage::CompanionSchoolsPage(std::shared_ptr<CompanionSchoolRepository> repository, std::shared_ptr<SchoolWrites> writes,
                                           CompanionSchoolsPageSeams seams, QWidget* parent)
    : QWidget(parent),
      repository_(std::move(repository)),
      writes_(std::move(writes)),
      seams_(std::move(seams)),
      states_(new AppPageStates(AppPageStates::Loading::skeleton, this)) {
  setObjectName(QStringLiteral("companionSchoolsPage"));
  // The default is filled in here so that open() can call the seam without testing it. A caller
  // that supplies its own push keeps it.
  if (!seams_.push) seams_.push = routerPush;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(states_);
  // Starts at once and continues after the constructor returns. Until it answers, loading_ is true
  // and the skeleton set up in the initialiser list stays on screen.
  load();
}

CompanionSchoolsPage::~CompanionSchoolsPage() = default;

// Filter and search text are applied together on each call, and nothing is cached. search_ is null
// until the first successful render builds the field, so the call also works while the page is
// still loading.
QList<CompanionSchool> CompanionSchoolsPage::visible() const { return visibleSchools(schools_, filter_, search_ ? search_->text() : QString()); }

// Works on the list already in memory and asks the server for nothing. The full render is needed
// because the selected chip changes as well as the cards.
void CompanionSchoolsPage::setFilter(SchoolFilter filter) {
  filter_ = filter;
  render();
}

QCoro::Task<void> CompanionSchoolsPage::load() {
  QPointer<CompanionSchoolsPage> self(this);
  // A copy of the pointer keeps the repository alive for the whole request, even if the page that
  // owns repository_ is destroyed during it.
  std::shared_ptr<CompanionSchoolRepository> repository = repository_;
  // Overlapping loads are told apart by number. If a refresh takes 2 while load 1 is still
  // waiting, answer 1 finds 1 != 2 when it arrives and is dropped, whether it succeeded or failed.
  const quint64 generation = ++generation_;
  std::optional<QList<CompanionSchool>> answer;
  std::exception_ptr failure;
  try {
    answer = co_await repository->loadSchools();
  } catch (...) {
    // The exception is stored and handled after the block, so that success and failure pass
    // through the same check for a closed page or a newer load.
    failure = std::current_exception();
  }
  // Only the newest load applies.
  if (!self || generation != self->generation_) co_return;
  if (answer) {
    schools_ = std::move(*answer);
    error_.reset();
  } else {
    // schools_ is left untouched on failure, so a refresh that fails does not empty a list the
    // user is already looking at.
    error_ = schoolErrorText(failure);
  }
  // Cleared for both outcomes and before the call below, because render() returns at once while
  // loading_ is set.
  loading_ = false;
  render();
}

void CompanionSchoolsPage::render() {
  // states_ is held as a plain QWidget pointer in the class. The cast is valid because the
  // constructor creates it as an AppPageStates and it is not reassigned.
  auto* states = static_cast<AppPageStates*>(states_);
  if (loading_) return;
  // The error takes over the page only when there is nothing else to show. With schools from an
  // earlier load, a failed reload falls through and the old cards are drawn again.
  if (error_ && schools_.isEmpty()) {
    auto* retry = new AppButton(QStringLiteral("تلاش دوباره"), AppButtonVariant::primary, AppButtonSize::medium);
    retry->setObjectName(QStringLiteral("schoolsRetry"));
    QPointer<CompanionSchoolsPage> self(this);
    connect(retry, &AppButton::pressed, this, [self] {
      if (!self) return;
      // Set before load() so that a render arriving in the meantime, such as one from setFilter(),
      // does not put the error back over the skeleton.
      self->loading_ = true;
      static_cast<AppPageStates*>(self->states_)->showLoading(AppPageStates::Loading::skeleton);
      self->load();
    });
    auto* empty = new AppEmptyState(AppIcon::alertCircle, *error_, std::nullopt, retry);
    empty->setObjectName(QStringLiteral("schoolsError"));
    // Forgetting the content makes the next successful render build a new page, with a new search
    // field, instead of updating blocks of a page that is no longer displayed.
    content_.clear();
    states->showEmpty(empty);
    return;
  }
  // The frame with the search field is built once and kept across renders. Rebuilding it each time
  // would lose the typed text and the keyboard focus.
  if (!content_) {
    search_ = new AppSearchField(QStringLiteral("جست\u200cوجو در نام یا آدرس مدرسه\u200cها"));
    search_->setObjectName(QStringLiteral("schoolsSearch"));
    connect(search_, &AppSearchField::changed, this, [this] {
      // Typing replaces the cards alone. The chips need no update, since their counts do not
      // depend on the search, and the field being typed in must stay in place.
      QWidget* next = cards();
      content_->replaceBlock(cards_, next);
      cards_ = next;
    });
    auto* add = new AppIconButton(AppIcon::plus, QStringLiteral("افزودن مدرسه"));
    add->setObjectName(QStringLiteral("schoolsAdd"));
    add->setFixedSize(40, 40);
    connect(add, &AppIconButton::pressed, this, [this] { open(QStringLiteral("/school/wizard")); });
    auto* top = new QWidget;
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new tour::Coach(0, tour::CoachTip{QStringLiteral("جست\u200cوجوی مدرسه"), QStringLiteral("با نام یا نشانی مدرسه جست\u200cوجو کنید.")}, search_), 1);
    row->addWidget(new tour::Coach(0,
                                   tour::CoachTip{QStringLiteral("افزودن مدرسه"),
                                                  QStringLiteral("مدرسه بسازید تا دوره\u200cهای آموزشی (ویدیویی، آنلاین و حضوری) ارائه دهید. هر مدرسه بعد از تأیید "
                                                                 "بریول فعال می\u200cشود.")},
                                   add));
    // Empty placeholders give the page two blocks to hold. They are replaced by the real chips and
    // cards further down in this same call.
    chips_ = new QWidget;
    cards_ = new QWidget;
    AppPageArgs args;
    args.maxWidth = kSchoolsMaxWidth;
    QPointer<CompanionSchoolsPage> self(this);
    args.onRefresh = [self]() -> QCoro::Task<void> {
      if (self) co_await self->load();
    };
    content_ = new AppPage({top, chips_, cards_}, args);
    content_->setObjectName(QStringLiteral("schoolsContent"));
    states->showContent(new tour::CoachHost(QStringLiteral("companion.schools"), content_, nullptr, std::chrono::milliseconds(900)));
  }
  QWidget* nextChips = chips();
  // replaceBlock() finds the block by the widget currently in it, so chips_ and cards_ must be
  // moved on to the new widgets after each swap. A stale pointer would name a block the page no
  // longer has.
  content_->replaceBlock(chips_, nextChips);
  chips_ = nextChips;
  QWidget* nextCards = cards();
  content_->replaceBlock(cards_, nextCards);
  cards_ = nextCards;
}

QWidget* CompanionSchoolsPage::chips() {
  QList<QWidget*> list;
  for (const SchoolFilter filter : kSchoolFilters) {
    auto* chip = new AppChoiceChip(schoolFilterLabel(filter), filter == filter_);
    chip->setObjectName(QStringLiteral("schoolsChip") + QString::number(int(filter)));
    // Counted over every loaded school, whatever the search.
    chip->setCount(int(visibleSchools(schools_, filter, QString()).size()));
    // A tap ends in render(), which replaces the row this chip belongs to. The handler must
    // therefore not use the chip after setFilter().
    connect(chip, &AppChoiceChip::tapped, this, [this, filter] { setFilter(filter); });
    list.append(chip);
  }
  auto* row = new AppChipRow(list);
  row->setObjectName(QStringLiteral("schoolsChips"));
  return new tour::Coach(0, tour::CoachTip{QStringLiteral("فیلتر مدرسه\u200cها"), QStringLiteral("مدرسه\u200cهای همه، فعال یا در انتظار تأیید را جدا ببینید.")}, row);
}

QWidget* CompanionSchoolsPage::cards() {
  const QList<CompanionSchool> shown = visible();
  if (shown.isEmpty()) {
    // Two different empty cases are separated by the full list, not the filtered one. With no
    // schools at all the user is invited to add one; with, say, three schools and a filter
    // matching none, a shorter message without a button appears.
    const bool none = schools_.isEmpty();
    AppButton* add = nullptr;
    if (none) {
      add = new AppButton(QStringLiteral("ثبت مدرسه"), AppButtonVariant::primary, AppButtonSize::medium);
      add->setIcon(AppIcon::plus);
      add->setObjectName(QStringLiteral("schoolsEmptyAdd"));
      connect(add, &AppButton::pressed, this, [this] { open(QStringLiteral("/school/wizard")); });
    }
    auto* empty = none ? new AppEmptyState(AppIcon::school, QStringLiteral("هنوز مدرسه\u200cای ثبت نکرده\u200cاید"),
                                           QStringLiteral("مدرسه بسازید تا دوره\u200cهای آموزشی (ویدیویی، آنلاین و حضوری) ارائه دهید. هر تعداد مدرسه می\u200cتوانید "
                                                          "داشته باشید؛ هرکدام بعد از تأیید بریول فعال می\u200cشود."),
                                           add)
                       : new AppEmptyState(AppIcon::school, QStringLiteral("مدرسه\u200cای با این فیلتر پیدا نشد"));
    empty->setObjectName(QStringLiteral("schoolsEmpty"));
    empty->setMinimumHeight(none ? 380 : 280);
    return empty;
  }
  QList<QWidget*> views;
  for (int i = 0; i < shown.size(); ++i) {
    QWidget* view = card(shown[i]);
    // Only the first card is wrapped in the tour tip, so the tip is attached to one card however
    // long the grid is.
    views.append(i == 0 ? new tour::Coach(0,
                                          tour::CoachTip{QStringLiteral("کارت مدرسه"),
                                                         QStringLiteral("کاور، تعداد دوره\u200cهای فعال و ثبت\u200cنام\u200cها. با لمس کارت وارد مدرسه می\u200cشوید تا دوره\u200cها را مدیریت "
                                                                        "کنید؛ کلید فعال بودن هم روی کارت است.")},
                                          view)
                        : view);
  }
  auto* grid = new AppCardGrid(views, 12);
  grid->setObjectName(QStringLiteral("schoolsGrid"));
  return grid;
}

QWidget* CompanionSchoolsPage::card(const CompanionSchool& school) {
  QPointer<CompanionSchoolsPage> self(this);
  // Read once while the card is built. Code that changes busy_ must call render() afterwards, or
  // the card keeps its old switch and menu state.
  const bool busy = busy_.contains(school.id);
  const QString detail = QStringLiteral("/school/detail/") + QString::number(school.id);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  auto* first = new QHBoxLayout;
  first->setSpacing(12);
  auto* cover = new PansionCoverPicture(PansionCoverArgs{.radius = 10, .tint = AppColors::brand, .icon = AppIcon::school, .iconSize = 26});
  cover->setFixedSize(56, 56);
  cover->setUrl(school.pictureUrl);
  first->addWidget(cover, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  texts->addWidget(new AppText(school.name, AppTextStyles::size14.c(AppColors::textPrimary), 1));
  if (!school.location().isEmpty()) texts->addWidget(new AppText(school.location(), AppTextStyles::size12.c(AppColors::textSecondary), 1));
  auto* counts = new QHBoxLayout;
  counts->setSpacing(12);
  counts->addWidget(countLine(AppIcon::document, formatPersianNumber(school.activeCourses, 0) + QStringLiteral(" دوره\u200cی فعال")));
  counts->addWidget(countLine(AppIcon::users, formatPersianNumber(school.reserves, 0) + QStringLiteral(" ثبت\u200cنام")));
  counts->addStretch(1);
  texts->addLayout(counts);
  first->addLayout(texts, 1);
  QList<AppMenuAction> actions{
      {QStringLiteral("دوره\u200cها و ثبت\u200cنام\u200cها"), [self, detail] { if (self) self->open(detail); }, std::nullopt, true},
      {QStringLiteral("ویرایش مدرسه"), [self, id = school.id] { if (self) self->open(QStringLiteral("/school/wizard?id=") + QString::number(id)); }, std::nullopt, true},
      // A school whose switch or delete runs cannot be deleted again.
      {QStringLiteral("حذف مدرسه"), [self, school] { if (self) self->remove(school); }, AppColors::danger, !busy},
  };
  auto* menu = new AppOverflowMenu(actions);
  menu->setObjectName(QStringLiteral("schoolMenu"));
  first->addWidget(menu, 0, Qt::AlignTop);
  column->addLayout(first);

  auto* badges = new QHBoxLayout;
  badges->setSpacing(8);
  // Approval is tested before rejection, and the remaining case counts as pending. The lower part
  // of the card uses the same order, so that badge and explanation agree.
  if (school.approve)
    badges->addWidget(new StatusBadge(QStringLiteral("تأیید شده"), AppColors::success));
  else if (school.rejected())
    badges->addWidget(new StatusBadge(QStringLiteral("رد شده"), AppColors::danger));
  else
    badges->addWidget(new StatusBadge(QStringLiteral("در انتظار تأیید"), AppColors::warning));
  // A school without ratings gets no badge, rather than one showing an average over zero votes.
  if (school.rateCount > 0) badges->addWidget(new StatusBadge(ratingText(school), AppColors::warning));
  badges->addStretch(1);
  column->addLayout(badges);

  // The enrolment switch is offered to approved schools alone, matching the first check in
  // toggleActive(). While a write runs, a spinner takes its place so that a second change cannot
  // be started.
  if (school.approve) {
    auto* last = new QHBoxLayout;
    last->addWidget(new AppText(school.active ? QStringLiteral("پذیرش ثبت\u200cنام فعال") : QStringLiteral("غیرفعال"),
                                AppTextStyles::size12.c(school.active ? AppColors::success : AppColors::textMuted)),
                    1);
    if (busy) {
      auto* spinner = new AppSpinner(18, 2, AppColors::brand);
      spinner->setObjectName(QStringLiteral("schoolBusy"));
      last->addWidget(spinner);
    } else {
      auto* toggle = new AppSwitch(school.active);
      toggle->setObjectName(QStringLiteral("schoolSwitch"));
      connect(toggle, &AppSwitch::changed, this, [self, school](bool value) {
        if (self) self->toggleActive(school, value);
      });
      last->addWidget(toggle);
    }
    column->addLayout(last);
  } else if (school.rejected()) {
    column->addWidget(new AppHint(QStringLiteral("رد شد: ") + school.approvalValue + QStringLiteral(" — پس از اصلاح، مدرسه را ویرایش کنید."), AppHintTone::error));
  } else {
    column->addWidget(new AppHint(QStringLiteral("در انتظار بررسی بریول؛ تا تأیید، مدرسه فعال نمی\u200cشود. می\u200cتوانید در این مدت دوره\u200cها را آماده کنید."),
                                  AppHintTone::warning));
  }
  auto* card = new AppCard(body);
  card->setObjectName(QStringLiteral("schoolCard_") + QString::number(school.id));
  card->setTappable(true);
  card->setEnabled(!busy);
  connect(card, &AppCard::tapped, this, [self, detail] {
    if (self) self->open(detail);
  });
  return card;
}

QCoro::Task<void> CompanionSchoolsPage::open(QString location) {
  QPointer<CompanionSchoolsPage> self(this);
  static const QRegularExpression detail(QStringLiteral("^/school/detail/(\\d+)"));
  // Matches by prefix: "/school/detail/12" selects school 12 before the push, while
  // "/school/wizard?id=12" does not match and leaves the selection alone. Selecting first means
  // the opened page finds its school already set.
  if (const QRegularExpressionMatch match = detail.match(location); match.hasMatch())
    (seams_.school ? *seams_.school : SelectedSchool::instance()).open(match.captured(1).toInt());
  // A copy in the coroutine frame keeps the callable alive while its page is open, even if this
  // page and seams_ are destroyed meanwhile.
  std::function<QCoro::Task<QVariant>(QString)> push = seams_.push;
  co_await push(std::move(location));
  if (!self) co_return;
  // Runs after the pushed page closes, whatever it returned, since the wizard or detail page may
  // have changed the school.
  co_await load();
}

// The school is passed by value because the card and the lambda that held it may be replaced by
// the first render() below, long before this coroutine ends.
QCoro::Task<void> CompanionSchoolsPage::toggleActive(CompanionSchool school, bool active) {
  if (!school.approve || busy_.contains(school.id)) co_return;
  QPointer<CompanionSchoolsPage> self(this);
  std::shared_ptr<SchoolWrites> writes = writes_;
  const int id = school.id;
  // The id is marked before the first wait, so that a second call for the same school returns at
  // the check above. Other schools stay usable.
  busy_.insert(id);
  render();
  std::exception_ptr failure;
  try {
    co_await writes->setSchoolActive(id, active);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  // The new state is read back from the server, not assumed. The id is still busy during this
  // load, so the card keeps its spinner until the fresh value is in schools_.
  if (!failure) co_await load();
  if (!self) co_return;
  if (failure) {
    showAppToast(this, schoolErrorText(failure, QStringLiteral("تغییر وضعیت مدرسه انجام نشد.")), ToastType::error);
  }
  busy_.remove(id);
  // Needed on both paths. After a failure it rebuilds the switch from the unchanged school.active,
  // which puts the control back to its former position.
  render();
}

QCoro::Task<void> CompanionSchoolsPage::remove(CompanionSchool school) {
  if (busy_.contains(school.id)) co_return;
  QPointer<CompanionSchoolsPage> self(this);
  std::shared_ptr<SchoolWrites> writes = writes_;
  const int id = school.id;
  const ConfirmArgs ask{QStringLiteral("حذف مدرسه «") + school.name + QStringLiteral("»؟"),
                        QStringLiteral("از سایت و جست\u200cوجو برداشته می\u200cشود و رزرو جدید نمی\u200cگیرد. رزروها و گزارش مالی قبلی می\u200cمانند. بازگردانی فقط با پشتیبانی ممکن است."),
                        QStringLiteral("بله، حذف شود"), true};
  const bool yes = co_await confirmAppAction(this, ask);
  // The busy check is repeated because another action on the same school can start while the
  // dialog is open. The id is not reserved during the question, so cancelling leaves nothing to
  // undo.
  if (!self || !yes || busy_.contains(id)) co_return;
  busy_.insert(id);
  render();
  std::exception_ptr failure;
  try {
    co_await writes->deleteSchool(id);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (!failure) {
    co_await load();
    if (!self) co_return;
    // Depends on the delete alone. load() keeps its own failure in error_ and does not throw it,
    // so a failed reload does not turn a finished delete into an error.
    showAppToast(this, QStringLiteral("مدرسه حذف شد."), ToastType::success);
  } else {
    std::optional<QString> refusal;
    std::optional<int> status;
    // Rethrowing is how the stored exception is sorted by type: a StateError supplies a message,
    // an ApiFailure a status code, and other types leave both empty for the general text.
    try {
      std::rethrow_exception(failure);
    } catch (const StateError& state) {
      refusal = state.message();
    } catch (const ApiFailure& api) {
      status = api.statusCode();
    } catch (...) {
    }
    // The refusal is recognised by its wording. "Not found" means the school is already gone, so a
    // reload is enough and no error is shown. These phrases must stay in step with the messages
    // that StateError carries.
    if (refusal && refusal->contains(QStringLiteral("یافت نشد"))) {
      co_await load();
    } else if (refusal && refusal->contains(QStringLiteral("رزرو فعال"))) {
      // Waits for the whole detour: the notice, the school's page if the user chooses it, and the
      // reload after it. The id stays busy until then.
      co_await showActiveReserveNotice(school, *refusal);
    } else {
      // An empty status compares unequal to 403, so failures without a status code take the
      // general text with its fallback.
      const QString text = status == 403 ? QStringLiteral("اجازه\u200cی این کار را ندارید.")
                                         : schoolErrorText(failure, QStringLiteral("حذف مدرسه انجام نشد."));
      showAppToast(this, text, ToastType::error);
    }
    if (!self) co_return;
  }
  busy_.remove(id);
  render();
}

QCoro::Task<void> CompanionSchoolsPage::showActiveReserveNotice(CompanionSchool school, QString message) {
  QPointer<CompanionSchoolsPage> self(this);
  // The server's sentence, shown as plain text; "مشاهده رزروها" opens the school's page.
  const ConfirmArgs notice{QStringLiteral("حذف ممکن نیست"), ApiFailure::readable(message).value_or(message), QStringLiteral("مشاهده رزروها"), false};
  // Reuses the confirm dialog as a notice with one useful action. Declining ends here, and
  // accepting goes through open(), which also selects the school and reloads.
  const bool view = co_await confirmAppAction(this, notice);
  if (!self || !view) co_return;
  co_await open(QStringLiteral("/school/detail/") + QString::number(school.id));
}

}  // namespace brivel
