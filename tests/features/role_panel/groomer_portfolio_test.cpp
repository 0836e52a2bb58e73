// The groomer's portfolio: its readers and request body, and its endpoints over real HTTP, a new
// post under every network fault saved once, and the post and comment deletes under every fault
// telling what the server holds.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "app/core/network/api_failure.h"
#include "app/core/network/settled_write.h"
#include "app/features/groomer/data/groomer_portfolio_repository.h"
#include "app/features/role_panel/domain/role_texts.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

using test::runTask;

// Text that does not parse as a JSON object gives an empty object, so a typo in a sample shows up
// as default values and not as a parse error.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

TEST(GroomerPortfolio, ReadersAndTheRequestBody) {
  // The sample mixes the forms a reader has to accept: numbers sent as strings, a zero id, a null
  // flag, and a bare 3 among the pictures.
  const PortfolioPost post = PortfolioPost::fromJson(json(R"({"id": 5, "caption": "قبل و بعد", "petId": 0, "groomerServiceId": "701",
      "pictures": [{"pictureId": 9, "picture": "/p/9.png", "kind": 1}, 3, {"pictureId": "10", "kind": 3, "label": "x"}],
      "approved": null, "active": false, "approvalValue": "تکراری", "likeCount": "4"})"));
  EXPECT_EQ(post.id, 5);
  // A petId of 0 reads as no pet, and toInput later sends it as null.
  EXPECT_FALSE(post.petId);
  EXPECT_EQ(post.groomerServiceId, 701);
  ASSERT_EQ(post.pictures.size(), 2) << "a picture that is no object is skipped";
  EXPECT_TRUE(post.pictures.first().url.endsWith("/p/9.png"));
  EXPECT_EQ(post.pictures.last().pictureId, 10);
  EXPECT_TRUE(post.approved) << "null reads as approved";
  // The post is hidden although it reads as approved, so approval alone does not decide hidden().
  // The empty object below shows that missing flags do not hide a post.
  EXPECT_TRUE(post.hidden());
  EXPECT_EQ(post.likeCount, 4);
  EXPECT_EQ(PortfolioPost::fromJson(QJsonObject()).hidden(), false);
  // withKind hands back a picture with the new kind and the same id; the post is const, so its own
  // picture keeps kind 1.
  EXPECT_EQ(post.pictures.first().withKind(2).kind, 2);
  EXPECT_EQ(post.pictures.first().withKind(2).pictureId, 9);
  EXPECT_EQ((QStringList{PortfolioPicture::kindText(0), PortfolioPicture::kindText(1), PortfolioPicture::kindText(2), PortfolioPicture::kindText(3)}),
            (QStringList{"معمولی", "قبل", "بعد", "ویدئو"}));

  const QJsonObject body = post.toInput(1);
  // QJsonObject sorts its keys, so the list is written in alphabetical order. Approval, the active
  // flag and the like count are read from the server but not sent back.
  EXPECT_EQ(body.keys(), (QStringList{"caption", "groomerId", "groomerServiceId", "id", "petId", "pictures"}));
  EXPECT_TRUE(body.value("petId").isNull());
  // Index 1 is picture 10, because the bare 3 was dropped when reading. The body carries id, kind
  // and label, without the picture's address.
  EXPECT_EQ(body.value("pictures").toArray().at(1).toObject(), (QJsonObject{{"pictureId", 10}, {"kind", 3}, {"label", "x"}}));
  PortfolioPost fresh = post;
  // An id of 0 marks a post the server has not stored yet, and its body leaves the key out
  // altogether.
  fresh.id = 0;
  EXPECT_FALSE(fresh.toInput(1).contains("id"));
  EXPECT_EQ(PortfolioComment::fromJson(json(R"({"id": 1, "text": "عالی", "userName": null})")).userName, QString());
}

class GroomerPortfolioRepositoryTest : public test::DioClientFixture {
 protected:
  // Counts the logged requests of one method to the posts path by adding each match as 0 or 1.
  int sent(const QByteArray& method) const {
    int n = 0;
    for (const auto& e : backend().requestLog()) n += e.method == method && e.path == GroomerPortfolioRepository::kPostsPath;
    return n;
  }
  // Builds an unsaved post with two neighbouring picture ids, the first of kind 1 and the second
  // of kind 2. The caption is the same each time, so the picture ids are what tells one post from
  // another.
  static PortfolioPost newPost(qint64 firstPicture) {
    PortfolioPost p;
    p.caption = QStringLiteral("قبل و بعد");
    for (qint64 id : {firstPicture, firstPicture + 1}) p.pictures.append(PortfolioPicture{id, QString(), id == firstPicture ? 1 : 2, QString()});
    return p;
  }
  // Looks a post up by its picture ids, since the local copy of a new post has no server id. It
  // loads the list afresh, so the count is what the server holds; 2 would mean a double save.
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
  runTask(repository->deletePostComment(8000, 8501));
  EXPECT_EQ(runTask(repository->loadPostComments(8000)).size(), 1);

  PortfolioPost post = newPost(99001);
  runTask(repository->savePost(1, post));
  EXPECT_EQ(storedWith(repository, post), 1);
  PortfolioPost stored;
  // The server's copy is fetched for its id: saving it with that id edits the post, where saving
  // the local one again would carry no id.
  for (const PortfolioPost& p : runTask(repository->loadPosts(1)))
    if (p.pictureIds() == post.pictureIds()) stored = p;
  stored.caption = QStringLiteral("ویرایش‌شده");
  runTask(repository->savePost(1, stored));
  runTask(repository->deletePost(1, 8004));
  const QList<PortfolioPost> after = runTask(repository->loadPosts(1));
  // 205 posts, plus the new one, minus 8004, gives 205 again; the edit must not add another.
  EXPECT_EQ(after.size(), 205);
  bool edited = false;
  for (const PortfolioPost& p : after) edited = edited || (p.id == stored.id && p.caption == "ویرایش‌شده");
  EXPECT_TRUE(edited);

  // The same repository is used under another account, so the refusal comes from who is signed in
  // and not from a different set-up.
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
    // Ids move by ten each round, 99110 and 99111, then 99120 and 99121, so the pairs never
    // overlap and a lookup cannot match an earlier round's post.
    const PortfolioPost post = newPost(picture += 10);
    test::addWriteFault(backend(), fault, QStringLiteral("POST"), GroomerPortfolioRepository::kPostsPath);
    bool failed = false;
    try {
      runTask(repository->savePost(1, post));
    } catch (...) {
      failed = true;
    }
    // These two faults end with the post on the server: in one the answer is lost after storing,
    // in the other the request is repeated after the sign-in is renewed.
    const bool stored = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
    EXPECT_EQ(failed, !stored) << "the read back tells a stored post from a lost one";
    // A renewal takes two arrivals, the refused one and its repeat. A lost answer must stay at
    // one, which shows it was settled by reading and not by posting again.
    EXPECT_EQ(sent("POST"), fault == test::WriteFault::Renewal ? 2 : 1);
    EXPECT_EQ(storedWith(repository, post), stored ? 1 : 0);
    // Saves again only after a reported failure, as a user would, so the final count of one covers
    // both paths.
    if (failed) runTask(repository->savePost(1, post));
    EXPECT_EQ(storedWith(repository, post), 1) << "saving again never posts it twice";
  }
}

// A delete whose answer was lost is read back: gone is done, still there fails with what the
// request met, and pressing again removes it; a refusal is told as it came.
TEST_F(GroomerPortfolioRepositoryTest, TheDeletesUnderEveryFaultTellWhatTheServerHolds) {
  // Both functions take the repository as an argument because each round creates a new one;
  // capturing it would tie a case to a single round.
  struct Case {
    const char* name;
    QString path;
    std::function<QCoro::Task<void>(GroomerPortfolioRepository&)> remove;
    std::function<bool(GroomerPortfolioRepository&)> present;
  };
  const QList<Case> cases{
      {"post", GroomerPortfolioRepository::kPostsPath, [](GroomerPortfolioRepository& r) { return r.deletePost(1, 8004); },
       [](GroomerPortfolioRepository& r) {
         for (const PortfolioPost& p : runTask(r.loadPosts(1)))
           if (p.id == 8004) return true;
         return false;
       }},
      {"comment", GroomerPortfolioRepository::kCommentPath, [](GroomerPortfolioRepository& r) { return r.deletePostComment(8000, 8501); },
       [](GroomerPortfolioRepository& r) {
         for (const PortfolioComment& c : runTask(r.loadPostComments(8000)))
           if (c.id == 8501) return true;
         return false;
       }},
  };
  for (const Case& c : cases) {
    for (const test::WriteFault fault : test::kWriteFaults) {
      SCOPED_TRACE(std::string(c.name) + " fault " + std::to_string(int(fault)));
      backend().reset();
      signInAs(QStringLiteral("groomer"));
      const auto repository = GroomerPortfolioRepository::create(http());
      // The item must be there first, or finding it gone later would prove nothing.
      ASSERT_TRUE(c.present(*repository));
      backend().clearRequestLog();
      test::addWriteFault(backend(), fault, QStringLiteral("DELETE"), c.path);
      QString told;
      try {
        runTask(c.remove(*repository));
      } catch (...) {
        // The text is made inside the handler, since std::current_exception() holds the error only
        // there. An empty told afterwards means the delete reported success.
        told = roleErrorText(std::current_exception());
      }
      const bool stored = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
      EXPECT_EQ(told.isEmpty(), stored) << told.toStdString();
      EXPECT_NE(told, kWriteOutcomeUnknown) << "the read back answered";
      if (fault == test::WriteFault::ActingForbidden) {
        EXPECT_EQ(told, "دسترسی شما به این پنل قطع شده است.");
      }
      // Asks the server again, so the outcome told to the user is compared with what is really
      // stored.
      EXPECT_EQ(c.present(*repository), !stored);
      if (!stored) runTask(c.remove(*repository));
      EXPECT_FALSE(c.present(*repository));
      int deletes = 0;
      for (const auto& e : backend().requestLog()) deletes += e.method == "DELETE";
      // After a lost answer one DELETE is enough. A renewal sends two by itself, and the other
      // faults reach two through the failed request and the second press above.
      EXPECT_EQ(deletes, fault == test::WriteFault::StoredThenLost ? 1 : 2) << "a stored delete is never sent again";
    }
  }
}

}  // namespace
}  // namespace brivel
