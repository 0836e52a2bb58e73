// One staff invitation on the hub, with its answer buttons; both are disabled while an answer
// runs and the pressed one shows progress.
#pragma once

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/features/auth/domain/collaboration_invite.h"

namespace brivel {

class AppButton;

class CollaborationInviteCard : public QWidget {
  Q_OBJECT
 public:
  // Completes when the answer is settled.
  using Answer = std::function<QCoro::Task<void>(CollaborationInvite, bool)>;

  CollaborationInviteCard(CollaborationInvite invite, Answer onAnswer, QWidget* parent = nullptr);

  QCoro::Task<void> answer(bool accept);
  std::optional<bool> answering() const { return answering_; }

 private:
  void refresh();

  CollaborationInvite invite_;
  Answer onAnswer_;
  std::optional<bool> answering_;
  AppButton* decline_;
  AppButton* accept_;
};

}  // namespace brivel
