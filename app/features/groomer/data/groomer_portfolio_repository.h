// The groomer's portfolio endpoints on the role panels' transport: the posts of a salon (every
// page), a post's save and delete, a post's comments and a comment's delete. A new post whose
// answer was lost (no answer, a 5xx) is settled by reading the posts back: one holding the same
// pictures is the one sent, so saving again never posts it twice. A delete whose answer was lost
// reads the posts (or the post's comments) back: gone is done, and a delete whose read-back failed
// too reads first on the next press, never telling a gone item's second delete as a failure.
#pragma once

#include <QCoroTask>
#include <QList>

#include <functional>
#include <memory>

#include "app/core/network/settled_write.h"
#include "app/features/groomer/domain/groomer_portfolio.h"
#include "app/features/role_panel/data/role_transport.h"

namespace brivel {

class GroomerPortfolioRepository : public std::enable_shared_from_this<GroomerPortfolioRepository> {
 public:
  static inline const QString kPostsPath = QStringLiteral("/api/Provider/GroomerPortfolio");
  static inline const QString kCommentsPath = QStringLiteral("/api/GroomerPortfolio/Comments");
  static inline const QString kCommentPath = QStringLiteral("/api/Provider/GroomerPortfolio/Comment");

  // `client` must outlive the repository.
  static std::shared_ptr<GroomerPortfolioRepository> create(HttpClient& client);

  QCoro::Task<QList<PortfolioPost>> loadPosts(qint64 groomerId);
  QCoro::Task<void> savePost(qint64 groomerId, PortfolioPost post);
  QCoro::Task<void> deletePost(qint64 groomerId, qint64 id);
  QCoro::Task<QList<PortfolioComment>> loadPostComments(qint64 postId);
  QCoro::Task<void> deletePostComment(qint64 postId, qint64 id);

 private:
  explicit GroomerPortfolioRepository(HttpClient& client) : transport_(client, false) {}

  QCoro::Task<HttpResponse> sent(QString method, QString path);
  QCoro::Task<void> settledDelete(QString key, QString path, std::function<QCoro::Task<bool>()> gone);

  RoleTransport transport_;
  WriteDoubts doubts_;
};

}  // namespace brivel
