// "/<root>/reviews": the customers' reviews of the shown clinic, trainer or groomer profile with
// their moderation state, and the owner's public answer written or edited here.
//
// Only the newest load applies, and an answer starts a new one, so a list read before an answer
// never hides it. The answer dialog stays open and busy until the answer is stored; a failure
// keeps what was typed.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "app/features/role_panel/domain/role_profile.h"
#include "app/features/role_panel/domain/role_records.h"

namespace brivel {

class RolePageBody;
class RoleRepository;

// The badge of a review's moderation state: its text and whether it reads approved (2) or
// rejected (3); anything else waits for the platform.
QString roleReviewStatusText(qint64 statusId);

class RoleReviewsPage : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kLoadFailed = QStringLiteral("دریافت نظرها انجام نشد.");

  RoleReviewsPage(std::shared_ptr<RoleRepository> repository, RoleProfile profile, QWidget* parent = nullptr);
  ~RoleReviewsPage() override;

  QCoro::Task<void> load();
  QCoro::Task<void> answer(RoleReview review);
  // The answer dialog's write: true once stored (the dialog closes), false keeps it open.
  QCoro::Task<bool> sendAnswer(qint64 reviewId, QString text);

  const std::optional<QList<RoleReview>>& reviews() const { return reviews_; }
  const std::optional<QString>& error() const { return error_; }
  // The two figures as shown: the average (with its unit) and the count.
  QString averageText() const;
  QString countText() const;

 Q_SIGNALS:
  void rendered();

 private:
  void render();
  QWidget* cardOf(const RoleReview& review);

  std::shared_ptr<RoleRepository> repository_;
  RoleProfile profile_;
  std::optional<QList<RoleReview>> reviews_;
  std::optional<QString> error_;
  quint64 loads_ = 0;
  RolePageBody* body_ = nullptr;
};

}  // namespace brivel
