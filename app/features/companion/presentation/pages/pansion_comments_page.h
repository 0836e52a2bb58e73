// "/pansion/comments": the customers' comments on all the account's boarding centres, each with
// its centre's name and kind, answered through the reply dialog.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "app/features/companion/domain/companion_pansion_data.h"

namespace brivel {

class AppPageStates;
class CompanionPansionRepository;

// The label of a comment's centre: its name (the row's, else the centre's) and the centre's kind.
std::optional<QString> pansionCommentSection(const PansionCommentItem& comment, const QHash<int, PansionItem>& centres);

class PansionCommentsPage : public QWidget {
  Q_OBJECT
 public:
  explicit PansionCommentsPage(std::shared_ptr<CompanionPansionRepository> repository = {}, QWidget* parent = nullptr);

  QCoro::Task<void> load();
  const std::optional<QList<PansionCommentItem>>& comments() const { return comments_; }
  const std::optional<QString>& error() const { return error_; }

 private:
  void render();

  std::shared_ptr<CompanionPansionRepository> repository_;
  AppPageStates* states_;
  std::optional<QList<PansionCommentItem>> comments_;
  QHash<int, PansionItem> centres_;
  std::optional<QString> error_;
  quint64 generation_ = 0;
};

}  // namespace brivel
