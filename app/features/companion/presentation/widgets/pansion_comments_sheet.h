// Customers' comments on the boarding centres: the card, the reply dialog both lists use, and the
// sheet of one centre's comments.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/features/companion/domain/companion_pansion_data.h"

class QScrollArea;
class QVBoxLayout;

namespace brivel {

class AppButton;
class CompanionPansionRepository;

inline constexpr int kPansionAnswerMaxLength = 1000;

// The reply dialog, then the request; true when an answer was saved. A blank answer sends nothing.
QCoro::Task<bool> replyToPansionComment(QWidget* context, std::shared_ptr<CompanionPansionRepository> repository, PansionCommentItem comment);

class PansionCommentCard : public QWidget {
  Q_OBJECT
 public:
  PansionCommentCard(PansionCommentItem comment, std::function<void()> onReply, std::optional<QString> section = std::nullopt,
                     QWidget* parent = nullptr);

  AppButton* replyButton() const { return reply_; }
  bool showsAnswer() const { return showsAnswer_; }
  QString avatarLetter() const { return letter_; }

 private:
  AppButton* reply_;
  bool showsAnswer_ = false;
  QString letter_;
};

class PansionCommentsSheet : public QWidget {
  Q_OBJECT
 public:
  PansionCommentsSheet(PansionItem centre, std::shared_ptr<CompanionPansionRepository> repository = {}, QWidget* parent = nullptr);

  QCoro::Task<void> load();
  bool isLoading() const { return loading_; }
  const std::optional<QString>& error() const { return error_; }
  const QList<PansionCommentItem>& comments() const { return comments_; }
  QString headerLine() const;

 private:
  void render();

  PansionItem centre_;
  std::shared_ptr<CompanionPansionRepository> repository_;
  QWidget* summary_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QVBoxLayout* column_;
  bool loading_ = false;
  std::optional<QString> error_;
  QList<PansionCommentItem> comments_;
  quint64 generation_ = 0;
};

QCoro::Task<void> showPansionCommentsSheet(QWidget* context, PansionItem centre);

}  // namespace brivel
