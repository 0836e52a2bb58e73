/*
 * Shows an invitation with a decline and an accept button and passes the choice to a callback
 * supplied by the owner. Both buttons go through answer(), which records the running choice in
 * answering_, lets refresh() derive the button states from it, and awaits the callback. The card
 * may be destroyed during that wait, so its members are touched afterwards only if it still
 * exists.
 */
#include "app/features/auth/presentation/widgets/collaboration_invite_card.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

CollaborationInviteCard::CollaborationInviteCard(CollaborationInvite invite, Answer onAnswer, QWidget* parent)
    : QWidget(parent), invite_(std::move(invite)), onAnswer_(std::move(onAnswer)) {
  // Kind and id together name the card, so invitations of different kinds may share an id: id 7
  // gives a name ending in ":7" after its kind.
  setObjectName(QStringLiteral("inviteCard:") + collaborationName(invite_.kind) + QLatin1Char(':') + QString::number(invite_.id));
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::md);
  auto* top = new QHBoxLayout;
  top->setSpacing(AppSpacing::md);
  top->addWidget(new AppIconBox(AppIcon::users, 40, AppColors::brand, {}, body), 0, Qt::AlignTop);
  auto* text = new QVBoxLayout;
  text->setSpacing(AppSpacing::xxs);
  text->addWidget(new AppText(invite_.headline(), AppTextStyles::size14.c(AppColors::textPrimary), 2, body));
  // Without a phone number the row is left out, so no blank line remains under the headline.
  if (!invite_.phone.isEmpty())
    text->addWidget(new AppText(toPersianDigits(invite_.phone), AppTextStyles::size12.c(AppColors::textSecondary), 1, body));
  top->addLayout(text, 1);
  column->addLayout(top);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(AppSpacing::sm);
  decline_ = new AppButton(QStringLiteral("رد"), AppButtonVariant::destructiveSecondary, AppButtonSize::medium, body);
  decline_->setObjectName(QStringLiteral("inviteDecline"));
  accept_ = new AppButton(QStringLiteral("تأیید"), AppButtonVariant::primary, AppButtonSize::medium, body);
  accept_->setObjectName(QStringLiteral("inviteAccept"));
  decline_->setExpand(true);
  accept_->setExpand(true);
  buttons->addWidget(decline_, 1);
  buttons->addWidget(accept_, 1);
  column->addLayout(buttons);
  connect(decline_, &AppButton::pressed, this, [this] { answer(false); });
  connect(accept_, &AppButton::pressed, this, [this] { answer(true); });
  AppCardArgs args;
  args.highlighted = true;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new AppCard(body, args, this));
}

QCoro::Task<void> CollaborationInviteCard::answer(bool accept) {
  // This tests whether an answer is running, not which one: a running decline holds false, yet the
  // optional is filled and blocks a second press.
  if (answering_ || !onAnswer_) co_return;
  QPointer<CollaborationInviteCard> self(this);
  answering_ = accept;
  refresh();
  // A local copy keeps the callback and its captures alive if the card is destroyed while the
  // answer runs.
  const Answer onAnswer = onAnswer_;
  co_await onAnswer(invite_, accept);
  if (!self) co_return;
  answering_.reset();
  refresh();
}

void CollaborationInviteCard::refresh() {
  decline_->setEnabled(!answering_);
  accept_->setEnabled(!answering_);
  // An empty optional equals neither false nor true, so with no answer running neither button
  // shows progress; after a decline only this line is true.
  decline_->setLoading(answering_ == false);
  accept_->setLoading(answering_ == true);
}

}  // namespace brivel
