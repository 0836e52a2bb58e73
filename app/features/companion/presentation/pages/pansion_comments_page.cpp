/*
 * Shows the customers' comments as cards that can be answered. load() fetches the comments, then
 * the centres that label them, and stores both before it calls render(), which draws an error, a
 * skeleton, an empty notice or the cards, in that order of precedence. A saved reply and the
 * page's refresh both lead back into load(), where generation_ lets a newer load discard the
 * results of an older one.
 */
#include "app/features/companion/presentation/pages/pansion_comments_page.h"

#include <QPointer>
#include <QVBoxLayout>

#include "app/core/reserves/presentation/display/reserve_sheet_parts.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_page_states.h"
#include "app/core/widgets/app_skeleton_list.h"
#include "app/features/companion/data/companion_pansion_repository.h"
#include "app/features/companion/presentation/widgets/pansion_comments_sheet.h"
#include "app/features/companion/presentation/widgets/pansion_reserve_widgets.h"

namespace brivel {
namespace {

constexpr int kCommentsPageMaxWidth = 860;
constexpr int kCommentsEmptyGap = 80;

}  // namespace

std::optional<QString> pansionCommentSection(const PansionCommentItem& comment, const QHash<int, PansionItem>& centres) {
  const auto centre = centres.constFind(comment.pansionId);
  const bool known = centre != centres.constEnd();
  // The row's own name wins over the centre's. A row named "A" whose centre is not in the hash is
  // labelled from "A" and an empty kind; a row with no name and no known centre has nothing to
  // show and ends as nullopt.
  const QString name = !comment.pansionName.isEmpty() ? comment.pansionName : (known ? centre->name : QString());
  const QString label = joinFilled({name, known ? centre->kindTitle() : QString()}, QStringLiteral(" · "));
  if (label.isEmpty()) return std::nullopt;
  return label;
}

PansionCommentsPage::PansionCommentsPage(std::shared_ptr<CompanionPansionRepository> repository, QWidget* parent)
    : QWidget(parent), repository_(repository ? std::move(repository) : makePansionRepository()), states_(new AppPageStates(AppPageStates::Loading::spinner, this)) {
  setObjectName(QStringLiteral("pansionCommentsPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(states_);
  render();
  load();
}

QCoro::Task<void> PansionCommentsPage::load() {
  QPointer<PansionCommentsPage> self(this);
  std::shared_ptr<CompanionPansionRepository> repository = repository_;
  // Each call takes the next number. With loads 1 and 2 under way generation_ is 2, so load 1
  // stops at the check after its awaits even if its answer comes last.
  const quint64 generation = ++generation_;
  error_.reset();
  std::optional<QList<PansionCommentItem>> loaded;
  try {
    loaded = co_await repository->loadAllPansionComments();
  } catch (...) {
  }
  QHash<int, PansionItem> centres;
  // The centres only label rows, so they are not asked for when the comments failed, and their own
  // failure does not become the page's error.
  if (loaded) {
    try {
      const PansionSearchResult all = co_await repository->loadPansions();
      for (const PansionItem& centre : all.items) centres.insert(centre.id, centre);
    } catch (...) {
      // Without the centres the labels keep only the names the rows carry.
    }
  }
  if (!self || generation != generation_) co_return;
  if (loaded) {
    comments_ = std::move(*loaded);
    centres_ = std::move(centres);
  } else {
    error_ = QStringLiteral("نظرها دریافت نشد. اتصال را بررسی و دوباره امتحان کنید.");
  }
  render();
}

void PansionCommentsPage::render() {
  // error_ is tested before comments_, so a failed refresh hides cards already shown, although
  // comments_ still holds the old rows until a load succeeds.
  if (error_) {
    auto* retry = new AppButton(QStringLiteral("تلاش دوباره"), AppButtonVariant::primary);
    retry->setObjectName(QStringLiteral("pansionCommentsRetry"));
    connect(retry, &AppButton::pressed, this, [this] { load(); });
    auto* failed = new AppEmptyState(AppIcon::wifiOff, *error_, std::nullopt, retry);
    failed->setObjectName(QStringLiteral("pansionCommentsError"));
    states_->showContent(failed);
    return;
  }
  if (!comments_) {
    auto* skeleton = new AppSkeletonList(5);
    skeleton->setObjectName(QStringLiteral("pansionCommentsSkeleton"));
    states_->showContent(skeleton);
    return;
  }
  QList<QWidget*> blocks;
  if (comments_->isEmpty()) {
    auto* gap = new QWidget;
    gap->setFixedHeight(kCommentsEmptyGap);
    blocks.append(gap);
    auto* empty = new AppEmptyState(AppIcon::message, QStringLiteral("هنوز نظری ثبت نشده است"), QStringLiteral("نظر مشتری\u200cها درباره\u200cی پانسیون\u200cهایتان اینجا می\u200cآید."));
    empty->setObjectName(QStringLiteral("pansionCommentsEmpty"));
    blocks.append(empty);
  }
  QPointer<PansionCommentsPage> self(this);
  std::shared_ptr<CompanionPansionRepository> repository = repository_;
  for (const PansionCommentItem& comment : *comments_) {
    blocks.append(new PansionCommentCard(
        comment,
        [self, repository, comment] {
          if (!self) return;
          // This inner lambda captures nothing and takes what it needs as parameters, because a
          // coroutine copies its parameters into its frame but not the captures of its closure,
          // which is gone after the first suspension. The page is tested again after the reply, as
          // it may have closed meanwhile.
          [](QPointer<PansionCommentsPage> page, std::shared_ptr<CompanionPansionRepository> repo, PansionCommentItem item) -> QCoro::Task<void> {
            const bool saved = co_await replyToPansionComment(page, repo, item);
            if (saved && page) co_await page->load();
          }(self, repository, comment);
        },
        pansionCommentSection(comment, centres_)));
  }
  AppPageArgs args;
  args.maxWidth = kCommentsPageMaxWidth;
  args.onRefresh = [self]() -> QCoro::Task<void> {
    if (self) co_await self->load();
  };
  auto* page = new AppPage(blocks, args);
  page->setObjectName(QStringLiteral("pansionCommentsContent"));
  states_->showContent(page);
}

}  // namespace brivel
