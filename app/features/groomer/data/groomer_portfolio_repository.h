// The groomer's portfolio endpoints on the role panels' transport: the posts of a salon (every
// page), a post's save and delete, a post's comments and a comment's delete. A new post whose
// answer was lost (no answer, a 5xx) is settled by reading the posts back: one holding the same
// pictures is the one sent, so saving again never posts it twice.
#pragma once

#include <QCoroTask>
#include <QList>

#include <memory>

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
  QCoro::Task<void> deletePost(qint64 id);
  QCoro::Task<QList<PortfolioComment>> loadPostComments(qint64 postId);
  QCoro::Task<void> deletePostComment(qint64 id);

 private:
  explicit GroomerPortfolioRepository(HttpClient& client) : transport_(client, false) {}

  RoleTransport transport_;
};

}  // namespace brivel
