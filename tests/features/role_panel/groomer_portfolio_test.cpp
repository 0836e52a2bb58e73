// The groomer's portfolio: its readers and request body, and its endpoints over real HTTP, a new
// post under every network fault saved once.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "app/core/network/api_failure.h"
#include "app/features/groomer/data/groomer_portfolio_repository.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

using test::runTask;

QJsonObject json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

TEST(GroomerPortfolio, ReadersAndTheRequestBody) {
  const PortfolioPost post = PortfolioPost::fromJson(json(R"({"id": 5, "caption": "قبل و بعد", "petId": 0, "groomerServiceId": "701",
      "pictures": [{"pictureId": 9, "picture": "/p/9.png", "kind": 1}, 3, {"pictureId": "10", "kind": 3, "label": "x"}],
      "approved": null, "active": false, "approvalValue": "تکراری", "likeCount": "4"})"));
  EXPECT_EQ(post.id, 5);
  EXPECT_FALSE(post.petId);
  EXPECT_EQ(post.groomerServiceId, 701);
  ASSERT_EQ(post.pictures.size(), 2) << "a picture that is no object is skipped";
  EXPECT_TRUE(post.pictures.first().url.endsWith("/p/9.png"));
  EXPECT_EQ(post.pictures.last().pictureId, 10);
  EXPECT_TRUE(post.approved) << "null reads as approved";
  EXPECT_TRUE(post.hidden());
  EXPECT_EQ(post.likeCount, 4);
  EXPECT_EQ(PortfolioPost::fromJson(QJsonObject()).hidden(), false);
  EXPECT_EQ(post.pictures.first().withKind(2).kind, 2);
  EXPECT_EQ(post.pictures.first().withKind(2).pictureId, 9);
  EXPECT_EQ((QStringList{PortfolioPicture::kindText(0), PortfolioPicture::kindText(1), PortfolioPicture::kindText(2), PortfolioPicture::kindText(3)}),
            (QStringList{"معمولی", "قبل", "بعد", "ویدئو"}));

  const QJsonObject body = post.toInput(1);
  EXPECT_EQ(body.keys(), (QStringList{"caption", "groomerId", "groomerServiceId", "id", "petId", "pictures"}));
  EXPECT_TRUE(body.value("petId").isNull());
  EXPECT_EQ(body.value("pictures").toArray().at(1).toObject(), (QJsonObject{{"pictureId", 10}, {"kind", 3}, {"label", "x"}}));
  PortfolioPost fresh = post;
  fresh.id = 0;
  EXPECT_FALSE(fresh.toInput(1).contains("id"));
  EXPECT_EQ(PortfolioComment::fromJson(json(R"({"id": 1, "text": "عالی", "userName": null})")).userName, QString());
}

class GroomerPortfolioRepositoryTest : public test::DioClientFixture {
 protected:
  int sent(const QByteArray& method) const {
    int n = 0;
    for (const auto& e : backend().requestLog()) n += e.method == method && e.path == GroomerPortfolioRepository::kPostsPath;
    return n;
  }
  static PortfolioPost newPost(qint64 firstPicture) {
    PortfolioPost p;
    p.caption = QStringLiteral("قبل و بعد");
    for (qint64 id : {firstPicture, firstPicture + 1}) p.pictures.append(PortfolioPicture{id, QString(), id == firstPicture ? 1 : 2, QString()});
    return p;
  }
  int storedWith(const std::shared_ptr<GroomerPortfolioRepository>& r, const PortfolioPost& post) {
    int n = 0;
    for (const PortfolioPost& p : runTask(r->loadPosts(1))) n += p.pictureIds() == post.pictureIds();
    return n;
  }
};

TEST_F(GroomerPortfolioRepositoryTest, PostsCommentsAndTheirWrites) {
  signInAs(QStringLiteral("groomer"));
  const auto repository = GroomerPortfolioRepository::create(http());
  const QList<PortfolioPost> posts = runTask(repository->loadPosts(1));
  ASSERT_EQ(posts.size(), 205) << "every page";
  EXPECT_TRUE(posts.at(1).hidden());
  EXPECT_EQ(posts.at(1).approvalValue, "تصویر نامناسب");
  EXPECT_EQ(posts.at(2).pictures.size(), 10);
  EXPECT_EQ(posts.at(3).pictures.first().kind, PortfolioPicture::kVideo);
  QList<PortfolioComment> comments = runTask(repository->loadPostComments(8000));
  ASSERT_EQ(comments.size(), 2);
  EXPECT_TRUE(comments.at(1).userName.isEmpty());
  runTask(repository->deletePostComment(8501));
  EXPECT_EQ(runTask(repository->loadPostComments(8000)).size(), 1);

  PortfolioPost post = newPost(99001);
  runTask(repository->savePost(1, post));
  EXPECT_EQ(storedWith(repository, post), 1);
  PortfolioPost stored;
  for (const PortfolioPost& p : runTask(repository->loadPosts(1)))
    if (p.pictureIds() == post.pictureIds()) stored = p;
  stored.caption = QStringLiteral("ویرایش‌شده");
  runTask(repository->savePost(1, stored));
  runTask(repository->deletePost(8004));
  const QList<PortfolioPost> after = runTask(repository->loadPosts(1));
  EXPECT_EQ(after.size(), 205);
  bool edited = false;
  for (const PortfolioPost& p : after) edited = edited || (p.id == stored.id && p.caption == "ویرایش‌شده");
  EXPECT_TRUE(edited);

  signInAs(QStringLiteral("multi"));
  EXPECT_ANY_THROW(runTask(repository->loadPosts(1))) << "another provider's salon";
}

TEST_F(GroomerPortfolioRepositoryTest, ANewPostUnderEveryFaultIsSavedOnce) {
  qint64 picture = 99100;
  for (const test::WriteFault fault : test::kWriteFaults) {
    SCOPED_TRACE(int(fault));
    backend().reset();
    signInAs(QStringLiteral("groomer"));
    const auto repository = GroomerPortfolioRepository::create(http());
    const PortfolioPost post = newPost(picture += 10);
    test::addWriteFault(backend(), fault, QStringLiteral("POST"), GroomerPortfolioRepository::kPostsPath);
    bool failed = false;
    try {
      runTask(repository->savePost(1, post));
    } catch (...) {
      failed = true;
    }
    const bool stored = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
    EXPECT_EQ(failed, !stored) << "the read back tells a stored post from a lost one";
    EXPECT_EQ(sent("POST"), fault == test::WriteFault::Renewal ? 2 : 1);
    EXPECT_EQ(storedWith(repository, post), stored ? 1 : 0);
    if (failed) runTask(repository->savePost(1, post));
    EXPECT_EQ(storedWith(repository, post), 1) << "saving again never posts it twice";
  }
}

}  // namespace
}  // namespace brivel
