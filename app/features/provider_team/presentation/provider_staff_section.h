// The hub's section of invitations to become an admin of another provider: one card per
// invitation with its two answers; nothing at all while there are none.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>

#include "app/features/provider_team/data/provider_team_repository.h"

class QVBoxLayout;

namespace brivel {

class ProviderStaffSection : public QWidget {
  Q_OBJECT
 public:
  // `onChanged` runs after an accepted invitation and after a failed answer. `client` null: the
  // process's DioClient.
  // Told when an answer's outcome stayed unknown: the list shown is read again.
  static inline const QString kOutcomeUnknown =
      QStringLiteral("معلوم نشد پاسخ شما ثبت شد یا نه؛ فهرست دعوت\u200cها دوباره خوانده می\u200cشود.");

  explicit ProviderStaffSection(std::function<void()> onChanged, HttpClient* client = nullptr, QWidget* parent = nullptr);

  const QList<ProviderInvite>& invites() const { return invites_; }
  QCoro::Task<void> load();
  QCoro::Task<void> answer(ProviderInvite invite, bool accept);

 private:
  void rebuild();

  std::function<void()> onChanged_;
  ProviderTeamRepository repository_;
  QList<ProviderInvite> invites_;
  // Invitations whose answer is on the way, with whether it accepts.
  QHash<qint64, bool> answering_;
  QVBoxLayout* list_;
};

}  // namespace brivel
