/*
 * Keeps the state of a store's comment list and announces each change through stateChanged. load()
 * and answer() both fetch through readNewest(), which numbers the reads so that only the latest
 * one may deliver a list or an error. answer() marks the comment busy, writes the change, then
 * reads the list again; a failure on either step puts a warning on a loaded list instead of
 * replacing it with an error.
 */
#include "app/features/store/presentation/view_models/store_comments_cubit.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>

#include "app/core/network/api_failure.h"
#include "app/features/store/data/store_comment_repository.h"

namespace brivel {

QString StoreCommentsState::toString() const {
  if (std::holds_alternative<Initial>(value)) return QStringLiteral("StoreCommentsState.initial()");
  if (std::holds_alternative<Loading>(value)) return QStringLiteral("StoreCommentsState.loading()");
  if (const Error* e = error()) return QStringLiteral("StoreCommentsState.error(message: %1)").arg(e->message);
  // The pointer can be dereferenced here because the other states have returned above.
  const Loaded& l = *loaded();
  QStringList comments;
  for (const StoreComment& c : l.comments) comments.append(c.toString());
  const auto shown = [](const std::optional<QString>& v) { return v.value_or(QStringLiteral("null")); };
  // All values go into one arg() call, which replaces the markers in a single pass; with chained
  // calls, a "%2" inside a comment's text would be taken for a marker.
  return QStringLiteral("StoreCommentsState.loaded(comments: [%1], busyId: %2, toast: %3, warning: %4)")
      .arg(comments.join(QStringLiteral(", ")), l.busyId ? QString::number(*l.busyId) : QStringLiteral("null"), shown(l.toast), shown(l.warning));
}

StoreCommentsCubit::StoreCommentsCubit(std::shared_ptr<StoreCommentRepository> repository, QObject* parent)
    : QObject(parent), repository_(std::move(repository)) {}

StoreCommentsCubit::~StoreCommentsCubit() = default;

// An equal state is dropped without a signal. The new one is stored before the signal, so a
// listener that reads the cubit already sees it.
void StoreCommentsCubit::publish(StoreCommentsState state) {
  if (state == state_) return;
  state_ = std::move(state);
  Q_EMIT stateChanged(state_);
}

QCoro::Task<std::optional<QList<StoreComment>>> StoreCommentsCubit::readNewest() {
  QPointer<StoreCommentsCubit> self(this);
  const quint64 generation = ++generation_;
  // Kept here: the cubit may go while the read runs.
  std::shared_ptr<StoreCommentRepository> repository = repository_;
  std::optional<QList<StoreComment>> comments;
  std::exception_ptr failure;
  try {
    comments = co_await repository->getComments();
  } catch (...) {
    failure = std::current_exception();
  }
  // With reads 4 and 5 under way, read 4 finds generation_ at 5 and returns nothing. The check
  // comes before the rethrow, so an overtaken read's error is dropped too.
  if (!self || generation != generation_) co_return std::nullopt;
  if (failure) std::rethrow_exception(failure);
  co_return comments;
}

QCoro::Task<void> StoreCommentsCubit::load() {
  QPointer<StoreCommentsCubit> self(this);
  publish({StoreCommentsState::Loading{}});
  std::optional<QList<StoreComment>> comments;
  std::exception_ptr failure;
  // Stays true when the read throws, so that error is still published; only an empty result means
  // a newer read has taken over.
  bool newest = true;
  try {
    comments = co_await readNewest();
    newest = comments.has_value();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || !newest) co_return;
  if (failure) publish({StoreCommentsState::Error{errorText(failure)}});
  else publish({StoreCommentsState::Loaded{*comments, std::nullopt, std::nullopt, std::nullopt}});
}

QCoro::Task<void> StoreCommentsCubit::answer(StoreComment comment, int statusId, QString answer) {
  QPointer<StoreCommentsCubit> self(this);
  const StoreCommentsState::Loaded* current = state_.loaded();
  if (!current) co_return;
  // A copy, because the publish below replaces the state that current points into.
  const StoreCommentsState::Loaded start = *current;
  publish({StoreCommentsState::Loaded{start.comments, comment.id, std::nullopt, std::nullopt}});
  std::shared_ptr<StoreCommentRepository> repository = repository_;
  const QString trimmed = answer.trimmed();
  // Stored rather than handled in the catch block, since co_await is not allowed there and a
  // failed write and a failed read share the ending below.
  std::exception_ptr failure;
  try {
    co_await repository->updateComment(comment.id, statusId, trimmed);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  std::optional<QList<StoreComment>> comments;
  bool overtaken = false;
  if (!failure) {
    try {
      comments = co_await readNewest();
      overtaken = !comments.has_value();
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self) co_return;
  }
  if (overtaken) co_return;
  if (!failure) {
    publish({StoreCommentsState::Loaded{*comments, std::nullopt, kSaved, std::nullopt}});
    co_return;
  }
  // A load started meanwhile holds the newer list: the warning goes on that one.
  const StoreCommentsState::Loaded* now = state_.loaded();
  // If the state is still busy, loading or an error, the list from before the answer goes back.
  StoreCommentsState::Loaded base = now && !now->busyId ? *now : start;
  base.busyId.reset();
  base.warning = errorText(failure);
  publish({std::move(base)});
}

}  // namespace brivel
