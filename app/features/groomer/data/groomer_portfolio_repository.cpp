/*
 * Reads portfolio rows into typed lists and uses those same reads to settle writes whose outcome
 * is in doubt. savePost() compares the stored posts itself, while both deletes give
 * settledDelete() a check that reloads the list and looks for the id. Each coroutine holds a
 * shared_ptr to the repository, which keeps the transport and doubts_ alive until it ends.
 */
#include "app/features/groomer/data/groomer_portfolio_repository.h"

#include <exception>

#include "app/core/network/api_failure.h"
#include "app/core/network/settled_write.h"
#include "app/core/utils/state_error.h"

namespace brivel {
namespace {

QString idText(qint64 id) { return QString::number(id); }

}  // namespace

std::shared_ptr<GroomerPortfolioRepository> GroomerPortfolioRepository::create(HttpClient& client) {
  // Uses `new` because the constructor is private and out of reach for make_shared. The shared_ptr
  // owner is required: shared_from_this() throws std::bad_weak_ptr without one.
  return std::shared_ptr<GroomerPortfolioRepository>(new GroomerPortfolioRepository(client));
}

QCoro::Task<QList<PortfolioPost>> GroomerPortfolioRepository::loadPosts(qint64 groomerId) {
  auto self = shared_from_this();
  const QueryItems query{{QStringLiteral("groomerId"), idText(groomerId)}};
  const QList<QJsonObject> rows = co_await transport_.all(kPostsPath, query);
  QList<PortfolioPost> posts;
  for (const QJsonObject& row : rows) posts.append(PortfolioPost::fromJson(row));
  co_return posts;
}

QCoro::Task<void> GroomerPortfolioRepository::savePost(qint64 groomerId, PortfolioPost post) {
  auto self = shared_from_this();
  const QJsonObject body = post.toInput(groomerId);
  // An update passes its failure straight on, with no read-back; only a new post goes through the
  // steps below.
  if (post.id > 0) {
    co_await transport_.send(QStringLiteral("PUT"), kPostsPath, body);
    co_return;
  }
  // The exception is stored because C++ does not allow co_await inside a catch handler, and the
  // read-back has to wait.
  std::exception_ptr failure;
  try {
    co_await transport_.send(QStringLiteral("POST"), kPostsPath, body);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  // A failure with a known outcome goes to the caller unchanged; only an unknown one is worth
  // reading back.
  if (!writeOutcomeUnknown(failure)) std::rethrow_exception(failure);
  // The post may be stored: its freshly uploaded pictures tell it apart.
  QList<PortfolioPost> now;
  bool unread = false;
  try {
    now = co_await loadPosts(groomerId);
  } catch (...) {
    unread = true;
  }
  // With the read-back failed as well, neither success nor failure can be claimed, so the caller
  // gets the unknown-outcome error.
  if (unread) throw StateError(kWriteOutcomeUnknown);
  // The ids must match in number and order: sent 7, 9 matches stored 7, 9 but not 9, 7. A post
  // without pictures never matches, since any other post without pictures would look the same.
  const QList<qint64> sent = post.pictureIds();
  for (const PortfolioPost& stored : now)
    if (!sent.isEmpty() && stored.pictureIds() == sent) co_return;
  raiseNotStored(failure);
}

// Adapts a send to the HttpResponse task that settledWrite() takes; the response returned is an
// empty one and carries nothing from the server.
QCoro::Task<HttpResponse> GroomerPortfolioRepository::sent(QString method, QString path) {
  auto self = shared_from_this();
  co_await transport_.send(std::move(method), std::move(path));
  co_return HttpResponse{};
}

// `key` names this delete in doubts_, which outlives the call, so a repeated delete of the same
// item finds the doubt left by the earlier one.
QCoro::Task<void> GroomerPortfolioRepository::settledDelete(QString key, QString path, std::function<QCoro::Task<bool>()> gone) {
  auto self = shared_from_this();
  const std::function<QCoro::Task<HttpResponse>()> send = [self, path]() { return self->sent(QStringLiteral("DELETE"), path); };
  const SettledWriteDoubt doubt{&doubts_, key, {}};
  co_await settledWrite(send, gone, doubt);
}

QCoro::Task<void> GroomerPortfolioRepository::deletePost(qint64 groomerId, qint64 id) {
  auto self = shared_from_this();
  // A failed reload throws out of this check instead of answering, so an unread list is not taken
  // for a deleted post.
  const std::function<QCoro::Task<bool>()> gone = [self, id, groomerId]() -> QCoro::Task<bool> {
    const QList<PortfolioPost> now = co_await self->loadPosts(groomerId);
    for (const PortfolioPost& p : now)
      if (p.id == id) co_return false;
    co_return true;
  };
  co_await settledDelete(QStringLiteral("post:") + idText(id), kPostsPath + QStringLiteral("?id=") + idText(id), gone);
}

QCoro::Task<QList<PortfolioComment>> GroomerPortfolioRepository::loadPostComments(qint64 postId) {
  auto self = shared_from_this();
  const QueryItems query{{QStringLiteral("postId"), idText(postId)}};
  const QList<QJsonObject> rows = co_await transport_.all(kCommentsPath, query);
  QList<PortfolioComment> comments;
  for (const QJsonObject& row : rows) comments.append(PortfolioComment::fromJson(row));
  co_return comments;
}

QCoro::Task<void> GroomerPortfolioRepository::deletePostComment(qint64 postId, qint64 id) {
  auto self = shared_from_this();
  const std::function<QCoro::Task<bool>()> gone = [self, postId, id]() -> QCoro::Task<bool> {
    const QList<PortfolioComment> now = co_await self->loadPostComments(postId);
    for (const PortfolioComment& c : now)
      if (c.id == id) co_return false;
    co_return true;
  };
  // The prefix keeps ids of different kinds apart in the shared doubts_: "comment:12" and
  // "post:12" are separate entries.
  co_await settledDelete(QStringLiteral("comment:") + idText(id), kCommentPath + QStringLiteral("?id=") + idText(id), gone);
}

}  // namespace brivel
