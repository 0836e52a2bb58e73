/*
 * Shows a profile's rating figures and its customer reviews, and lets the owner write or edit an
 * answer to each. load() fetches the reviews and render() turns them into a page inside the body
 * widget, or passes the first-load state on while there are none. An answer goes from a card's
 * button through a text dialog to sendAnswer(), and a stored one triggers another load so the card
 * shows it. Loads and answers share the counter loads_, which decides whether an arriving list may
 * still be applied.
 */
#include "app/features/role_panel/presentation/role_reviews_page.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/dates.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_card_grid.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_money_tile.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_star_rating.h"
#include "app/core/widgets/app_text_dialog.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/domain/role_texts.h"
#include "app/features/role_panel/presentation/role_page_body.h"

namespace brivel {

// Every id other than 2 and 3, 0 included, reads as waiting for the manager. statusColor() splits
// the ids the same way, so a new status has to be added to both.
QString roleReviewStatusText(qint64 statusId) {
  if (statusId == 2) return QStringLiteral("تأییدشده");
  if (statusId == 3) return QStringLiteral("ردشده");
  return QStringLiteral("منتظر بررسی مدیر");
}

namespace {

AdaptiveColor statusColor(qint64 statusId) {
  if (statusId == 2) return AppColors::success;
  if (statusId == 3) return AppColors::danger;
  return AppColors::warning;
}

}  // namespace

RoleReviewsPage::RoleReviewsPage(std::shared_ptr<RoleRepository> repository, RoleProfile profile, QWidget* parent)
    : QWidget(parent), repository_(std::move(repository)), profile_(std::move(profile)) {
  setObjectName(QStringLiteral("roleReviewsPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The callback lets the body start a load again. render() then runs before load() so the
  // first-load state is up while the request is under way.
  body_ = new RolePageBody(QStringLiteral("reviews"), [this] { load(); });
  layout->addWidget(body_);
  render();
  load();
}

RoleReviewsPage::~RoleReviewsPage() = default;

// Comes from the profile, not from the loaded reviews, so a reload does not move it. A count of 0
// gives a dash, as an average of no ratings would mean nothing.
QString RoleReviewsPage::averageText() const {
  return profile_.rateCount != 0 ? faRate(profile_.rateAvg) + QStringLiteral(" از ۵") : QStringLiteral("—");
}

QString RoleReviewsPage::countText() const { return faNumber(double(profile_.rateCount)); }

QCoro::Task<void> RoleReviewsPage::load() {
  QPointer<RoleReviewsPage> self(this);
  const std::shared_ptr<RoleRepository> repository = repository_;
  const qint64 ownerId = profile_.id;
  // Example: load 4 is waiting when an answer is sent, which raises loads_ to 5. Load 4 then
  // returns, finds 4 against 5 and is dropped; the load after the stored answer runs as 6.
  const quint64 mine = ++loads_;
  std::optional<QList<RoleReview>> fresh;
  std::exception_ptr failure;
  try {
    fresh = co_await repository->loadReviews(ownerId);
  } catch (...) {
    failure = std::current_exception();
  }
  // A newer load, or an answer since this one began, decides what shows.
  if (!self || mine != self->loads_) co_return;
  if (fresh) {
    self->reviews_ = std::move(fresh);
    self->error_.reset();
  } else {
    self->error_ = roleErrorText(failure, kLoadFailed);
  }
  // A failed reload keeps the reviews shown.
  if (fresh || !self->reviews_) self->render();
}

// Serves as the dialog's submit step and returns whether the answer was stored. Failures are
// turned into a toast and false here, so no exception reaches the dialog.
QCoro::Task<bool> RoleReviewsPage::sendAnswer(qint64 reviewId, QString text) {
  QPointer<RoleReviewsPage> self(this);
  const std::shared_ptr<RoleRepository> repository = repository_;
  const qint64 ownerId = profile_.id;
  ++loads_;  // a load begun before the answer must not hide it
  std::exception_ptr failure;
  try {
    co_await repository->answerReview(ownerId, reviewId, text);
  } catch (...) {
    failure = std::current_exception();
  }
  // With the page gone there is nothing to show a toast on, but the caller still gets the true
  // outcome.
  if (!self) co_return !failure;
  if (failure) {
    showAppToast(self, roleErrorText(failure), ToastType::error);
    co_return false;
  }
  co_return true;
}

// Takes the review by value because the dialog may stay open while a reload replaces the cards.
// The current answer is the starting text, so one path serves both writing and editing.
QCoro::Task<void> RoleReviewsPage::answer(RoleReview review) {
  QPointer<RoleReviewsPage> self(this);
  TextDialogArgs args;
  args.title = QStringLiteral("پاسخ به نظر");
  args.hint = QStringLiteral("پاسخ شما برای همه نمایش داده می‌شود");
  args.confirmLabel = QStringLiteral("ثبت پاسخ");
  args.initial = review.answer;
  args.name = QStringLiteral("roleReviewAnswer");
  const qint64 id = review.id;
  std::function<QCoro::Task<bool>(QString)> submit = [self, id](QString text) -> QCoro::Task<bool> {
    if (!self) co_return false;
    co_return co_await self->sendAnswer(id, std::move(text));
  };
  const std::optional<QString> stored = co_await askAppText(this, std::move(args), std::move(submit));
  // No text back means nothing was stored, so neither the success toast nor the reload follows.
  if (!self || !stored) co_return;
  showAppToast(self, QStringLiteral("پاسخ ثبت شد."), ToastType::success);
  co_await self->load();
}

// Builds one card from one review; the grid calls it on demand. An empty text or missing date
// leaves its widget out, and a name of only spaces falls back to a generic customer label.
QWidget* RoleReviewsPage::cardOf(const RoleReview& review) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* top = new QHBoxLayout;
  top->addWidget(new AppText(review.userName.trimmed().isEmpty() ? QStringLiteral("مشتری بریول") : review.userName,
                             AppTextStyles::size14.c(AppColors::textPrimary)),
                 1);
  auto* badge = new StatusBadge(roleReviewStatusText(review.statusId), statusColor(review.statusId));
  badge->setObjectName(QStringLiteral("reviewStatus"));
  top->addWidget(badge);
  column->addLayout(top);
  auto* second = new QHBoxLayout;
  second->addWidget(new AppStarRating(int(review.rate)));
  if (review.createDate)
    second->addWidget(new AppText(formatJalaliDateTime(*review.createDate), AppTextStyles::size12.c(AppColors::textMuted)));
  second->addStretch(1);
  column->addLayout(second);
  if (!review.text.isEmpty()) {
    auto* text = new AppText(review.text, AppTextStyles::size13.c(AppColors::textSecondary));
    column->addWidget(text);
  }
  if (!review.answer.isEmpty()) {
    auto* hint = new AppHint(QStringLiteral("پاسخ شما: ") + review.answer, AppHintTone::info);
    hint->setObjectName(QStringLiteral("reviewAnswer"));
    column->addWidget(hint);
  }
  // Whether an answer exists decides both the hint above and this wording, so the two always
  // agree.
  auto* button = new AppButton(review.answer.isEmpty() ? QStringLiteral("پاسخ دادن") : QStringLiteral("ویرایش پاسخ"), AppButtonVariant::secondary,
                               AppButtonSize::small);
  button->setObjectName(QStringLiteral("reviewAnswerButton"));
  QPointer<RoleReviewsPage> self(this);
  // The review is copied into the handler, so the button does not depend on the list it was built
  // from.
  connect(button, &AppButton::pressed, button, [self, review] {
    if (self) self->answer(review);
  });
  auto* actions = new QHBoxLayout;
  actions->addWidget(button);
  actions->addStretch(1);
  column->addLayout(actions);
  auto* card = new AppCard(content);
  card->setObjectName(QStringLiteral("reviewCard"));
  return card;
}

// Builds the whole page anew from profile_ and reviews_ on each call. Until a load has succeeded
// it only forwards error_, which may be empty. Both paths end by emitting rendered.
void RoleReviewsPage::render() {
  if (!reviews_) {
    body_->showFirstLoad(error_);
    Q_EMIT rendered();
    return;
  }
  QList<QWidget*> blocks;
  auto* figures = new QWidget;
  auto* line = new QHBoxLayout(figures);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(12);
  // Same rule as averageText(), but the number and its "out of 5" part go to the tile separately,
  // and the second part is blank when there are no ratings.
  const bool rated = profile_.rateCount != 0;
  auto* average = new AppMoneyTile(QStringLiteral("میانگین امتیاز"), rated ? faRate(profile_.rateAvg) : QStringLiteral("—"), AppColors::warning,
                                   rated ? QStringLiteral("از ۵") : QString());
  average->setObjectName(QStringLiteral("reviewsAverage"));
  auto* count = new AppMoneyTile(QStringLiteral("تعداد امتیاز"), countText(), AppColors::info);
  count->setObjectName(QStringLiteral("reviewsCount"));
  line->addWidget(average);
  line->addWidget(count);
  blocks.append(figures);
  if (reviews_->isEmpty()) {
    auto* empty = new AppEmptyState(AppIcon::message, QStringLiteral("هنوز نظری ثبت نشده است"),
                                    QStringLiteral("مشتری بعد از انجام خدمت می‌تواند نظر بدهد؛ نظرها بعد از تأیید مدیر نمایش داده می‌شوند."));
    empty->setObjectName(QStringLiteral("reviewsEmpty"));
    empty->setFixedHeight(260);
    blocks.append(empty);
  } else {
    // The grid builds cards later, while scrolling, so it keeps its own copy. Count and rows come
    // from that same copy, which keeps each index valid even after reviews_ is replaced.
    const QList<RoleReview> rows = *reviews_;
    // Only the cards on screen are built, so a thousand reviews scroll as ten.
    auto* grid = new AppCardGrid(int(rows.size()), [this, rows](QWidget*, int index) { return cardOf(rows[index]); }, 12);
    grid->setObjectName(QStringLiteral("reviewsGrid"));
    blocks.append(grid);
  }
  AppPageArgs args;
  args.spacing = 12;
  // Returns the load's own task, so the page can tell when the refresh is over.
  args.onRefresh = [this] { return load(); };
  auto* page = new AppPage(blocks, args);
  page->setObjectName(QStringLiteral("reviewsList"));
  body_->showContent(page);
  Q_EMIT rendered();
}

}  // namespace brivel
