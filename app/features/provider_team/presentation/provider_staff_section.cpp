/*
 * Shows pending invitations as cards and sends the user's answer to the repository. The
 * constructor starts load(), which replaces invites_ and has rebuild() redraw the cards from it. A
 * button press runs answer(), which marks the invitation in answering_, sends the answer, settles
 * a doubtful outcome by a fresh read, then loads the list again. rebuild() reads both invites_ and
 * answering_, so a change to either shows only after it runs. The coroutines check a QPointer
 * after waiting, because the widget may be gone by then.
 */
#include "app/features/provider_team/presentation/provider_staff_section.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

// A null client falls back to the process's DioClient. The section starts hidden, so nothing shows
// until a load brings invitations.
ProviderStaffSection::ProviderStaffSection(std::function<void()> onChanged, HttpClient* client, QWidget* parent)
    : QWidget(parent), onChanged_(std::move(onChanged)), repository_(client ? *client : DioClient::instance().httpClient()) {
  setObjectName(QStringLiteral("providerStaffSection"));
  list_ = new QVBoxLayout(this);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(AppSpacing::md);
  setVisible(false);
  // The task runs at once up to its first suspension, so list_ must already exist: rebuild() fills
  // it.
  load();
}

QCoro::Task<void> ProviderStaffSection::load() {
  QPointer<ProviderStaffSection> self(this);
  // Stays empty when the read throws, so the old cards are cleared too.
  QList<ProviderInvite> fresh;
  try {
    fresh = co_await repository_.invites();
  } catch (...) {
    // A failed load only hides the section.
  }
  if (!self) co_return;
  invites_ = fresh;
  rebuild();
}

QCoro::Task<void> ProviderStaffSection::answer(ProviderInvite invite, bool accept) {
  // One answer at a time per invitation: a second press would meet the first's answer as a 404.
  if (answering_.contains(invite.id)) co_return;
  QPointer<ProviderStaffSection> self(this);
  // Marked before the first wait, so a second press already finds the id and returns.
  answering_.insert(invite.id, accept);
  rebuild();
  // Kept for later because C++ forbids co_await inside a catch handler, and the doubtful case
  // below needs another read.
  std::exception_ptr failure;
  try {
    co_await repository_.answerInvite(invite.id, accept);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  bool answered = !failure;
  bool unknown = false;
  if (failure && writeOutcomeUnknown(failure)) {
    // The answer may have been stored: the invitation's absence from a fresh read says it was.
    std::optional<QList<ProviderInvite>> fresh;
    try {
      fresh = co_await repository_.invites();
    } catch (...) {
    }
    if (!self) co_return;
    // Three results: no list leaves the outcome unknown; a list without this id counts as
    // answered; a list still holding it keeps the original failure and its text.
    if (!fresh) unknown = true;
    else answered = std::none_of(fresh->cbegin(), fresh->cend(), [&](const ProviderInvite& i) { return i.id == invite.id; });
  }
  // Cleared before load(), so an invitation that is still listed gets working buttons back.
  answering_.remove(invite.id);
  if (answered) {
    showAppToast(this, accept ? QStringLiteral("دعوت پذیرفته شد.") : QStringLiteral("دعوت رد شد."), ToastType::success);
    co_await load();
    // A declined invitation skips the callback.
    if (self && accept && self->onChanged_) self->onChanged_();
    co_return;
  }
  showAppToast(this, unknown ? kOutcomeUnknown : errorText(failure, QStringLiteral("پاسخ به دعوت انجام نشد.")), ToastType::error);
  co_await load();
  if (self && self->onChanged_) self->onChanged_();
}

void ProviderStaffSection::rebuild() {
  // takeAt() hands over the item but not its widget, so both are released here. The widget goes by
  // deleteLater() because a press can reach this code from inside the button's own signal.
  while (QLayoutItem* item = list_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  for (const ProviderInvite& invite : invites_) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppSpacing::sm);
    column->addWidget(new AppText(QStringLiteral("دعوت برای ادمین ") + invite.providerName, AppTextStyles::size14.c(AppColors::textPrimary), 2, body));
    if (!invite.roleName.isEmpty())
      column->addWidget(new AppText(QStringLiteral("نقش: ") + invite.roleName, AppTextStyles::size12.c(AppColors::textSecondary), 1, body));
    auto* buttons = new QHBoxLayout;
    auto* decline = new AppButton(QStringLiteral("رد"), AppButtonVariant::destructiveSecondary, AppButtonSize::medium, body);
    decline->setObjectName(QStringLiteral("providerInviteDecline"));
    auto* accept = new AppButton(QStringLiteral("پذیرفتن"), AppButtonVariant::primary, AppButtonSize::medium, body);
    accept->setObjectName(QStringLiteral("providerInviteAccept"));
    decline->setExpand(true);
    accept->setExpand(true);
    buttons->addWidget(decline, 1);
    buttons->addWidget(accept, 1);
    column->addLayout(buttons);
    const auto answering = answering_.constFind(invite.id);
    const bool busy = answering != answering_.cend();
    decline->setEnabled(!busy);
    accept->setEnabled(!busy);
    // Both buttons are disabled while an answer is on the way, but only the pressed one spins: a
    // stored true spins accept, a stored false spins decline.
    decline->setLoading(busy && !*answering);
    accept->setLoading(busy && *answering);
    // The invitation is captured by value, so the handler doesn't depend on invites_, which load()
    // replaces.
    connect(decline, &AppButton::pressed, this, [this, invite] { answer(invite, false); });
    connect(accept, &AppButton::pressed, this, [this, invite] { answer(invite, true); });
    list_->addWidget(new AppCard(body));
  }
  setVisible(!invites_.isEmpty());
}

}  // namespace brivel
