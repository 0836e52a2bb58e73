// "/store-comments": every customer comment on the store with a status filter, and the sheet in
// which the seller answers one and sets its moderation status. The list recycles its cards.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>

#include "app/features/store/domain/store_comment.h"
#include "app/features/store/presentation/view_models/store_comments_cubit.h"

class QVBoxLayout;

namespace brivel {

class AppAdaptiveList;
class AppButton;
class AppChoiceChip;
class AppSegmented;
class AppText;
class AppTextField;
class ChromeScope;
class HttpClient;

struct StoreCommentsSeams {
  // Null: the application's client and file host.
  HttpClient* client = nullptr;
  QUrl fileHost;
};

// One comment; filled again in place when the list hands it another comment.
class StoreCommentCard : public QWidget {
  Q_OBJECT
 public:
  explicit StoreCommentCard(QWidget* parent = nullptr);
  void setComment(const StoreComment& comment, bool busy);
  const StoreComment& comment() const { return comment_; }
  AppButton* answerButton() const { return button_; }
  bool showsAnswer() const;
  QString avatarLetter() const;
  QString dateText() const;

 Q_SIGNALS:
  void answerPressed(const StoreComment& comment);

 private:
  StoreComment comment_;
  QWidget* avatar_;
  AppText* name_;
  AppText* mobile_;
  AppText* date_;
  QWidget* stars_;
  QWidget* badge_;
  AppText* text_;
  AppText* likes_;
  AppText* dislikes_;
  QWidget* answerBox_;
  AppText* answer_;
  AppButton* button_;
};

// The answer and status form. The submit runs while the sheet stays open; closing it meanwhile
// does not stop the request. A submit that did not store (or whose outcome is not known) keeps the sheet open with its text and says why.
class StoreCommentAnswerSheet : public QWidget {
  Q_OBJECT
 public:
  StoreCommentAnswerSheet(StoreComment comment, std::function<QCoro::Task<std::optional<QString>>(QString answer, int statusId)> submit, QWidget* parent = nullptr);

  QCoro::Task<void> send();
  AppTextField* answerField() const { return field_; }
  AppSegmented* statusControl() const { return status_; }
  int statusId() const { return statusId_; }
  bool sending() const { return sending_; }

 private:
  StoreComment comment_;
  std::function<QCoro::Task<std::optional<QString>>(QString, int)> submit_;
  int statusId_;
  bool sending_ = false;
  AppTextField* field_;
  AppSegmented* status_;
  AppButton* button_;
};

class StoreCommentsPage : public QWidget {
  Q_OBJECT
 public:
  explicit StoreCommentsPage(StoreCommentsSeams seams = {}, QWidget* parent = nullptr);
  ~StoreCommentsPage() override;

  StoreCommentsCubit& cubit() const { return *cubit_; }
  std::optional<int> filter() const { return filter_; }
  void setFilter(std::optional<int> statusId);
  // The comments the filter shows, in the list's order.
  QList<StoreComment> shown() const;
  QCoro::Task<void> openAnswerSheet(StoreComment comment);
  // The sheet open now, else null.
  StoreCommentAnswerSheet* answerSheet() const { return sheet_; }

 Q_SIGNALS:
  void rendered();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void applyChromeInsets();
  void render(const StoreCommentsState& state);
  QWidget* buildList(const StoreCommentsState::Loaded& loaded);
  // The chips' choice, the no-match line and the rows of the list built now, without a rebuild.
  void applyFilter();

  StoreCommentsSeams seams_;
  StoreCommentsCubit* cubit_;
  QVBoxLayout* body_;
  std::optional<int> filter_;
  QPointer<StoreCommentAnswerSheet> sheet_;
  QPointer<QWidget> current_;
  QPointer<ChromeScope> chrome_;
  // Of the list on screen: the comments the filter shows, and its parts a filter change touches.
  QList<StoreComment> visible_;
  std::optional<qint64> busyId_;
  QPointer<AppAdaptiveList> list_;
  QList<QPair<std::optional<int>, QPointer<AppChoiceChip>>> chips_;
  QPointer<QWidget> noMatch_;
};

}  // namespace brivel
