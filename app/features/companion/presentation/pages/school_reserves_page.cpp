/*
 * Shows a school's enrolments as filter chips, hints, a card grid and a button for more, all drawn
 * from a view model that holds the list and its state. Each change of the model runs render(),
 * which swaps the blocks inside one lasting AppPage instead of building the page anew. Taps go
 * back to the model as a status, a further page, a start or a completion, and its next change
 * redraws the result. The timer, the return to the foreground and the inbox hook call load()
 * without an argument, while the first load, the retry and the user's refresh pass true.
 */
#include "app/features/companion/presentation/pages/school_reserves_page.h"

#include <QVBoxLayout>

#include "app/core/notifications/presentation/inbox_refresh.h"
#include "app/core/platform/app_lifecycle.h"
#include "app/core/platform/clock.h"
#include "app/core/reserves/presentation/display/reservation_card.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card_grid.h"
#include "app/core/widgets/app_chip_row.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_page_states.h"
#include "app/core/widgets/app_toast.h"
#include "app/features/companion/data/selected_school.h"
#include "app/features/companion/presentation/companion_reserve_completion.h"

namespace brivel {

namespace {
constexpr int kReservesMaxWidth = 1080;

// Stands in a slot that has nothing to show, so that each slot always holds a widget the next
// replacement can take out.
QWidget* emptyBlock() { return new QWidget; }
}  // namespace

// seams_ is declared before model_ in the class, so it is already filled when the model's
// initialiser reads seams_.school. The model gets its completion, toast and change handlers before
// the first load starts, so no result can arrive unheard.
SchoolReservesPage::SchoolReservesPage(std::shared_ptr<CompanionSchoolRepository> repository, SchoolReservesPageSeams seams, QWidget* parent)
    : QWidget(parent),
      seams_(std::move(seams)),
      model_(new SchoolReservesViewModel(std::move(repository), seams_.school ? *seams_.school : SelectedSchool::instance(), this)),
      states_(new AppPageStates(AppPageStates::Loading::spinner, this)) {
  setObjectName(QStringLiteral("schoolReservesPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(states_);
  QPointer<SchoolReservesPage> self(this);
  // Copied so that the lambda below owns its environment and does not reach into the page for it.
  ReserveCompletionEnvironment environment = seams_.environment;
  model_->setComplete(seams_.complete ? seams_.complete : SchoolReservesViewModel::Complete([self, environment](CompanionSchoolReserve reserve) -> QCoro::Task<bool> {
    // The completion needs the page as its widget, so once the page is gone it reports false
    // without trying.
    if (!self) co_return false;
    co_return co_await completeSchoolReserve(self, std::move(reserve), environment);
  }));
  model_->setToast([this](const QString& text, bool error) { showAppToast(this, text, error ? ToastType::error : ToastType::success); });
  connect(model_, &SchoolReservesViewModel::changed, this, &SchoolReservesPage::render);
  // The three reloads are merges and end with the page (the timer and the hook are its own).
  AppLifecycle& lifecycle = seams_.lifecycle ? *seams_.lifecycle : AppLifecycle::instance();
  // Passing this as the context ends the connection with the page, which matters because the
  // lifecycle object is not owned by it.
  connect(&lifecycle, &AppLifecycle::resumed, this, [this] { model_->load(); });
  timer_ = (seams_.timers ? *seams_.timers : TimerSource::system()).createTimer(this);
  connect(timer_, &Timer::timeout, this, [this] { model_->load(); });
  timer_->startRepeating(std::chrono::seconds(kReloadSeconds));
  // The hook is not a Qt connection with a context object, so the callback checks the page itself
  // and the destructor cancels the hook.
  if (seams_.listenToInbox) inbox_ = InboxRefresh::listen(&InboxRefresh::isReserve, [self] {
    if (self) self->reloadFromInbox();
  });
  render();
  model_->load(true);
}

SchoolReservesPage::~SchoolReservesPage() {
  if (inbox_) inbox_->cancel();
}

void SchoolReservesPage::reloadFromInbox() { model_->load(); }

void SchoolReservesPage::render() {
  if (model_->loading()) {
    if (states_->state() != PageState::loading) states_->showLoading();
    // Clearing the pointer makes the next render after loading build a new AppPage with new slots.
    content_.clear();
    return;
  }
  // The five slot pointers are plain pointers into content_, so they are set together with it and
  // used only while it is alive.
  if (!content_) {
    chips_ = emptyBlock();
    hint_ = emptyBlock();
    error_ = emptyBlock();
    list_ = emptyBlock();
    more_ = emptyBlock();
    AppPageArgs args;
    args.maxWidth = kReservesMaxWidth;
    QPointer<SchoolReservesPage> self(this);
    args.onRefresh = [self]() -> QCoro::Task<void> {
      if (self) co_await self->model_->load(true);
    };
    content_ = new AppPage({chips_, hint_, error_, list_, more_}, args);
    content_->setObjectName(QStringLiteral("schoolReservesContent"));
    states_->showContent(content_);
  }
  // The slot has to be updated after each swap, because the next render passes it as the widget to
  // take out.
  const auto replace = [this](QWidget*& slot, QWidget* block) {
    content_->replaceBlock(slot, block);
    slot = block;
  };

  QList<QWidget*> chips;
  // No filter in the model means this chip is the selected one, and tapping it clears the filter.
  auto* all = new AppChoiceChip(QStringLiteral("همه"), !model_->filter());
  all->setObjectName(QStringLiteral("schoolReservesChipAll"));
  all->setCount(int(model_->allTotal()));
  connect(all, &AppChoiceChip::tapped, this, [this] { model_->setStatus(std::nullopt); });
  chips.append(all);
  for (SchoolReserveStatus status : schoolReserveStatuses()) {
    auto* chip = new AppChoiceChip(schoolReserveStatusLabel(status), model_->filter() == status);
    chip->setObjectName(QStringLiteral("schoolReservesChip") + QString::number(schoolReserveStatusId(status)));
    connect(chip, &AppChoiceChip::tapped, this, [this, status] { model_->setStatus(status); });
    chips.append(chip);
  }
  auto* row = new AppChipRow(chips);
  row->setObjectName(QStringLiteral("schoolReservesChips"));
  replace(chips_, row);

  if (model_->hiddenUnpaid() >= 1) {
    auto* hint = new AppHint(formatPersianNumber(model_->hiddenUnpaid()) +
                                 QStringLiteral(" ثبت\u200cنام ثبت\u200cشده ولی پرداخت\u200cنشده است؛ تا وقتی مشتری پرداخت نکند اینجا نمایش داده نمی\u200cشود."),
                             AppHintTone::info);
    hint->setObjectName(QStringLiteral("schoolReservesUnpaidHint"));
    replace(hint_, hint);
  } else {
    replace(hint_, emptyBlock());
  }

  if (model_->error()) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* hint = new AppHint(*model_->error(), AppHintTone::error);
    hint->setObjectName(QStringLiteral("schoolReservesError"));
    column->addWidget(hint);
    auto* retry = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::secondary, AppButtonSize::small);
    retry->setObjectName(QStringLiteral("schoolReservesRetry"));
    connect(retry, &AppButton::pressed, this, [this] { model_->load(true); });
    column->addWidget(retry, 0, Qt::AlignLeading);
    replace(error_, box);
  } else {
    replace(error_, emptyBlock());
  }

  replace(list_, cards());

  // With 45 enrolments in total and 20 loaded, the button offers 25. It is hidden during a
  // refresh, when cards() shows a spinner in place of the list.
  if (!model_->refreshing() && model_->items().size() < model_->total()) {
    auto* more = new AppButton(QStringLiteral("ثبت\u200cنام\u200cهای بیشتر (") + formatPersianNumber(double(model_->total() - model_->items().size())) +
                                   QStringLiteral(" مورد)"),
                               AppButtonVariant::secondary);
    more->setObjectName(QStringLiteral("schoolReservesMore"));
    // The button stays in place while the next page is being read and shows that by its loading
    // state.
    more->setLoading(model_->loadingMore());
    connect(more, &AppButton::pressed, this, [this] { model_->loadMore(); });
    replace(more_, more);
  } else {
    replace(more_, emptyBlock());
  }
}

QWidget* SchoolReservesPage::cards() {
  // Tested before the empty list, so a refresh that has no items yet shows a spinner and not the
  // message that there are no enrolments.
  if (model_->refreshing()) {
    auto* busy = new AppPageStates(AppPageStates::Loading::spinner);
    busy->setObjectName(QStringLiteral("schoolReservesRefreshing"));
    busy->setMinimumHeight(160);
    busy->showLoading();
    return busy;
  }
  if (model_->items().isEmpty()) {
    auto* empty = new AppEmptyState(AppIcon::school, QStringLiteral("ثبت\u200cنامی برای نمایش وجود ندارد"), QStringLiteral("ثبت\u200cنام\u200cهای پرداخت\u200cشده\u200cی دوره\u200cها اینجا می\u200cآید."));
    empty->setObjectName(QStringLiteral("schoolReservesEmpty"));
    return empty;
  }
  QPointer<SchoolReservesPage> self(this);
  // The builder below holds its own copy, so its indexes keep matching the count given to the grid
  // even if the model's list changes. QList shares its data, so the copy is cheap.
  QList<CompanionSchoolReserve> shown = model_->items();
  auto* grid = new AppCardGrid(
      int(shown.size()),
      [self, shown](QWidget*, int index) -> QWidget* {
        const CompanionSchoolReserve& reserve = shown[index];
        // Stays empty when the enrolment cannot be started or its start is already under way, and
        // the card is then given no start action.
        std::function<void()> onStart;
        if (reserve.canStart() && self && !self->model_->isStarting(reserve.id))
          onStart = [self, reserve] {
            if (self) self->confirmStart(reserve);
          };
        auto* card = new ReservationCard(schoolReserveCardArgs(
            reserve,
            [self, reserve] {
              if (self) self->openSheet(reserve);
            },
            std::move(onStart)));
        card->setObjectName(QStringLiteral("schoolReserveCard") + QString::number(reserve.id));
        return card;
      },
      12);
  grid->setObjectName(QStringLiteral("schoolReservesGrid"));
  return grid;
}

// Takes the enrolment by value because the coroutine waits for an answer, and a reference to the
// caller's copy could be gone by then.
QCoro::Task<void> SchoolReservesPage::confirmStart(CompanionSchoolReserve reserve) {
  QPointer<SchoolReservesPage> self(this);
  const bool confirmed = co_await confirmSchoolStart(this);
  // The page may have closed while the question was open, so it is checked before model_ is
  // touched.
  if (!self || !confirmed) co_return;
  co_await model_->start(std::move(reserve));
}

// The callbacks given to the sheet hold the repository or a guarded pointer to the model, never
// the page itself, so they do not depend on the page still being there when they run.
QCoro::Task<void> SchoolReservesPage::openSheet(CompanionSchoolReserve reserve) {
  QPointer<SchoolReservesPage> self(this);
  QPointer<SchoolReservesViewModel> model(model_);
  std::shared_ptr<CompanionSchoolRepository> repository = model_->repository();
  SchoolReserveSheetArgs args;
  args.reserve = reserve;
  const qint64 id = reserve.id;
  // Shares ownership of the repository and captures only the id, so the sheet can read the
  // enrolment again without the page or the model.
  args.reload = [repository, id]() { return repository->loadReserve(id); };
  args.clock = seams_.clock;
  args.environment = seams_.environment;
  // Named first: g++ 12 destroys a temporary made inside a co_await expression twice.
  std::function<QCoro::Task<void>()> onComplete = [model, reserve]() -> QCoro::Task<void> {
    if (model) co_await model->complete(reserve);
  };
  // Goes straight to the model, so the question asked by confirmStart() is not part of this path.
  std::function<QCoro::Task<void>()> onStart = [model, reserve]() -> QCoro::Task<void> {
    if (model) co_await model->start(reserve);
  };
  co_await showSchoolReserveSheet(this, std::move(args), std::move(onComplete), std::move(onStart));
}

}  // namespace brivel
