/*
 * Shows the received invitations as cards under a back bar and sends the user's answers. The
 * constructor draws the first-load state and starts load(); answer() sends a choice and, once it
 * succeeds, runs load() again so the list comes from the server instead of being edited locally.
 * Both end in render(), which rebuilds every card from invites_ and answering_. The counter loads_
 * is shared by the two and decides whether a finished load may still apply.
 */
#include "app/features/role_panel/presentation/role_invites_page.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/core/network/dio_client.h"
#include "app/core/router/router_view.h"
#include "app/core/utils/digits.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/domain/role_texts.h"
#include "app/features/role_panel/presentation/role_page_body.h"

namespace brivel {

// The descriptor is kept by reference, so it must outlive the page.
RoleInvitesPage::RoleInvitesPage(const RolePanelDescriptor& descriptor, HttpClient* client, QWidget* parent)
    : QWidget(parent),
      descriptor_(descriptor),
      repository_(RoleRepository::create(descriptor, client ? *client : DioClient::instance().httpClient())) {
  setObjectName(QStringLiteral("roleInvitesPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QWidget;
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::sm);
  auto* back = new AppIconButton(AppIcon::chevronRight, QStringLiteral("بازگشت"));
  back->setObjectName(QStringLiteral("invitesBack"));
  connect(back, &AppIconButton::pressed, this, [this] { leaveStandalonePage(this); });
  barRow->addWidget(back);
  barRow->addWidget(new AppText(QStringLiteral("دعوت‌های همکاری"), AppTextStyles::size16.c(AppColors::textPrimary)), 1);
  layout->addWidget(bar);
  body_ = new RolePageBody(QStringLiteral("invites"), [this] { load(); });
  layout->addWidget(body_, 1);
  // Drawn before the request starts, while invites_ and error_ are both empty.
  render();
  load();
}

RoleInvitesPage::~RoleInvitesPage() = default;

QCoro::Task<void> RoleInvitesPage::load() {
  QPointer<RoleInvitesPage> self(this);
  // The coroutine holds its own reference, so the repository lives through the await even if the
  // page is destroyed meanwhile.
  const std::shared_ptr<RoleRepository> repository = repository_;
  // If load 1 is still waiting when load 2 begins, loads_ is 2 and the result of load 1 is
  // dropped, whichever returns first.
  const quint64 mine = ++loads_;
  std::optional<QList<RoleInvite>> fresh;
  // Kept for after the stale check, so the failure of an outdated load is dropped just like its
  // data.
  std::exception_ptr failure;
  try {
    fresh = co_await repository->loadInvites();
  } catch (...) {
    failure = std::current_exception();
  }
  // A newer load, or an answer since this one began, decides what shows.
  if (!self || mine != loads_) co_return;
  if (fresh) {
    invites_ = std::move(fresh);
    error_.reset();
  } else {
    // invites_ is left as it was: after a failed refresh the rows read earlier stay, because
    // render() passes error_ on only while there is no list.
    error_ = roleErrorText(failure, kLoadFailed);
  }
  render();
}

// The invitation is taken by value, so it lives in the coroutine through both awaits whatever
// happens to the card that started it.
QCoro::Task<void> RoleInvitesPage::answer(RoleInvite invite, bool accept) {
  // A second press would send a second answer, which meets the first's as a 404.
  if (answering_.contains(invite.id)) co_return;
  QPointer<RoleInvitesPage> self(this);
  const std::shared_ptr<RoleRepository> repository = repository_;
  answering_.insert(invite.id, accept);
  // With load 3 in flight this makes loads_ 4, so load 3 no longer applies; the reload after a
  // successful answer then runs as 5.
  ++loads_;
  render();
  std::exception_ptr failure;
  try {
    co_await repository->answerInvite(invite.id, accept);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  // Removed before either render below, so a card that is still listed gets its buttons back.
  answering_.remove(invite.id);
  if (failure) {
    render();
    showAppToast(this, roleErrorText(failure), ToastType::error);
    co_return;
  }
  // The toast waits for the reload to end. The page may be destroyed during it, hence the second
  // check of self.
  co_await load();
  if (!self) co_return;
  showAppToast(this, accept ? QStringLiteral("دعوت پذیرفته شد.") : QStringLiteral("دعوت رد شد."), ToastType::success);
}

QWidget* RoleInvitesPage::card(const RoleInvite& invite) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::sm);
  auto* name = new AppText(invite.name.isEmpty() ? invite.headline() : invite.name, AppTextStyles::size14.c(AppColors::textPrimary), 2, body);
  name->setObjectName(QStringLiteral("inviteName"));
  column->addWidget(name);
  if (!invite.phone.isEmpty()) {
    auto* phone = new AppText(toPersianDigits(invite.phone), AppTextStyles::size12.c(AppColors::textSecondary), 1, body);
    phone->setObjectName(QStringLiteral("invitePhone"));
    column->addWidget(phone);
  }
  auto* buttons = new QHBoxLayout;
  auto* reject = new AppButton(QStringLiteral("رد"), AppButtonVariant::destructiveSecondary, AppButtonSize::medium, body);
  reject->setObjectName(QStringLiteral("inviteReject"));
  auto* accept = new AppButton(QStringLiteral("پذیرفتن"), AppButtonVariant::primary, AppButtonSize::medium, body);
  accept->setObjectName(QStringLiteral("inviteAccept"));
  const auto running = answering_.constFind(invite.id);
  // Present means busy, and the stored value picks the button that spins: with true stored, both
  // are disabled, accept shows loading and reject does not. The iterator is read only after busy
  // is known to be true.
  const bool busy = running != answering_.cend();
  for (AppButton* button : {reject, accept}) {
    button->setExpand(true);
    button->setEnabled(!busy);
    buttons->addWidget(button, 1);
  }
  reject->setLoading(busy && !*running);
  accept->setLoading(busy && *running);
  // The handlers copy the invitation, since a later load replaces the list it comes from.
  connect(reject, &AppButton::pressed, this, [this, invite] { answer(invite, false); });
  connect(accept, &AppButton::pressed, this, [this, invite] { answer(invite, true); });
  column->addLayout(buttons);
  auto* framed = new AppCard(body);
  framed->setObjectName(QStringLiteral("invite:") + QString::number(invite.id));
  return framed;
}

void RoleInvitesPage::render() {
  // No list yet is different from an empty list: the first shows the loading or failure state, the
  // second the empty notice.
  if (!invites_) {
    body_->showFirstLoad(error_);
    return;
  }
  QList<QWidget*> blocks;
  // The notice is a block of the page like the cards, so refreshing works with no invitations too.
  if (invites_->isEmpty()) {
    auto* empty = new AppEmptyState(AppIcon::mail, QStringLiteral("دعوتی منتظر پاسخ شما نیست"), descriptor_.texts.invitesEmptyHint);
    empty->setObjectName(QStringLiteral("invitesEmpty"));
    empty->setFixedHeight(280);
    blocks.append(empty);
  }
  for (const RoleInvite& invite : *invites_) blocks.append(card(invite));
  AppPageArgs args;
  args.maxWidth = 560;
  args.spacing = 12;
  // The page owns the list, so it is there whenever the list asks.
  args.onRefresh = [this] { return load(); };
  auto* page = new AppPage(blocks, args);
  page->setObjectName(QStringLiteral("invitesList"));
  body_->showContent(page);
}

}  // namespace brivel
