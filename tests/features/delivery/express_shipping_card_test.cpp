/*
 * Checks the express shipping switch from a toggle to the stored row. A card is opened for an
 * account, reads its store and then has its toggle run directly; the confirmation is replaced by a
 * counter with a preset answer. The tests compare the switch shown, the questions asked, the PUTs
 * that arrived and the stored value, since a toggle is right only when these agree.
 */
#include <gtest/gtest.h>

#include <QJsonArray>

#include "app/core/network/http/http_client.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_toast.h"
#include "app/features/delivery/presentation/widgets/express_shipping_card.h"
#include "app/features/store/data/store_repository.h"
#include "backend/routes/routes.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

namespace be = brivel::backend;

class ExpressShippingCardTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    window_ = std::make_unique<QWidget>();
    window_->setLayoutDirection(Qt::RightToLeft);
    host_ = std::make_unique<test::RecordingOverlayHost>(window_.get());
  }
  void TearDown() override {
    drain();
    window_.reset();
    host_.reset();
    DioClientFixture::TearDown();
  }
  void drain() { EXPECT_TRUE(test::waitUntil([] { return HttpClient::requestsInFlight() == 0; })); }
  // Signs in first, because the card reads its store without being asked once it is built. The
  // wait ends on success and on failure alike, so callers check which one they got.
  ExpressShippingCard* card(const QString& account) {
    signInAs(account);
    ExpressShippingSeams seams;
    seams.client = &http();
    seams.confirm = [this](QWidget*) -> QCoro::Task<bool> {
      // The answer is read when the question comes up, so a test can change it between two toggles
      // of one card.
      ++asked_;
      co_return answer_;
    };
    auto* c = new ExpressShippingCard(seams, window_.get());
    window_->show();
    EXPECT_TRUE(test::waitUntil([c] { return c->loaded() || c->failed(); }));
    return c;
  }
  int puts() const {
    int n = 0;
    for (const be::LoggedRequest& r : backend().requestLog())
      if (r.method == "PUT" && r.path == StoreRepository::kStorePath) ++n;
    return n;
  }
  // The id must exist in the stores table, as the row is dereferenced directly.
  QJsonObject stored(qint64 id) const { return *backend().store().byId(QStringLiteral("stores"), id); }
  QString lastToast() const {
    for (auto it = host_->toasts.crbegin(); it != host_->toasts.crend(); ++it)
      if (auto* toast = qobject_cast<AppToast*>(it->data())) return toast->message();
    return {};
  }

  std::unique_ptr<QWidget> window_;
  std::unique_ptr<test::RecordingOverlayHost> host_;
  int asked_ = 0;
  bool answer_ = true;
};

TEST_F(ExpressShippingCardTest, TurnsOnAfterAskingAndOffAtOnce) {
  ExpressShippingCard* c = card(QStringLiteral("seller"));
  EXPECT_FALSE(c->enabledShown());
  EXPECT_TRUE(c->switchControl()->isEnabled());
  // A declined question must leave no trace: one question, no PUT, the switch still off.
  answer_ = false;
  test::runTask(c->toggle(true));
  EXPECT_EQ(asked_, 1);
  EXPECT_EQ(puts(), 0);
  EXPECT_FALSE(c->enabledShown());
  answer_ = true;
  test::runTask(c->toggle(true));
  EXPECT_TRUE(stored(501).value("expressShippingEnabled").toBool());
  EXPECT_TRUE(c->enabledShown());
  EXPECT_EQ(lastToast(), QStringLiteral("ارسال اکسپرس فعال شد."));
  test::runTask(c->toggle(false));
  EXPECT_EQ(asked_, 2);  // no question for turning off
  EXPECT_FALSE(stored(501).value("expressShippingEnabled").toBool());
  EXPECT_EQ(lastToast(), QStringLiteral("ارسال اکسپرس خاموش شد."));
  // One PUT for the accepted switch-on and one for the switch-off; the declined try adds none.
  EXPECT_EQ(puts(), 2);
}

// A change made elsewhere after the card's first read survives the toggle.
TEST_F(ExpressShippingCardTest, TheToggleKeepsAChangeMadeElsewhere) {
  ExpressShippingCard* c = card(QStringLiteral("seller"));
  QJsonObject row = stored(501);
  row.insert(QStringLiteral("maxPreparationMinutes"), 90);
  row.insert(QStringLiteral("summary"), QStringLiteral("متن تازه از دستگاه دیگر"));
  // Written straight into the backend, so the card still holds the older row. Only a fresh read
  // before the PUT can keep these 90 minutes.
  backend().store().update(QStringLiteral("stores"), 501, row);
  test::runTask(c->toggle(true));
  EXPECT_EQ(stored(501).value("maxPreparationMinutes").toInt(), 90);
  EXPECT_EQ(stored(501).value("summary").toString(), QStringLiteral("متن تازه از دستگاه دیگر"));
  EXPECT_TRUE(stored(501).value("expressShippingEnabled").toBool());
  // A failed read just before the write fails the toggle: nothing is sent.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Seller/Store/501"), 503, QJsonObject{{"isSuccess", false}}));
  // A baseline, because the successful toggle above has already sent a PUT.
  const int before = puts();
  test::runTask(c->toggle(false));
  EXPECT_EQ(puts(), before);
  EXPECT_TRUE(c->enabledShown());
  EXPECT_TRUE(stored(501).value("expressShippingEnabled").toBool());
  EXPECT_FALSE(lastToast().isEmpty());
}

TEST_F(ExpressShippingCardTest, AStoreWithoutPositionCannotTurnOn) {
  ExpressShippingCard* c = card(QStringLiteral("multi"));
  ASSERT_TRUE(c->loaded());
  test::runTask(c->toggle(true));
  // The position is checked ahead of the question, so the seller is not asked to confirm something
  // that cannot be done.
  EXPECT_EQ(lastToast(), QStringLiteral("ابتدا موقعیت فروشگاه را روی نقشه ثبت کنید."));
  EXPECT_EQ(asked_, 0);
  EXPECT_EQ(puts(), 0);
  // Switching off needs no position, so this request does go out.
  test::runTask(c->toggle(false));
  EXPECT_EQ(puts(), 1);
}

TEST_F(ExpressShippingCardTest, AFailedLoadOffersRetryAndIgnoresTaps) {
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Seller/Store/501"), 503, QJsonObject{{"isSuccess", false}}));
  ExpressShippingCard* c = card(QStringLiteral("seller"));
  EXPECT_TRUE(c->failed());
  EXPECT_TRUE(c->retryButton()->isVisibleTo(c));
  // Without a loaded store there is nothing to toggle: no question and no write.
  test::runTask(c->toggle(true));
  EXPECT_EQ(asked_, 0);
  EXPECT_EQ(puts(), 0);
  test::runTask(c->load());
  EXPECT_TRUE(c->loaded());
  EXPECT_FALSE(c->failed());
}

// The store write under every fault: one arrival, the switch shows what the server holds.
TEST_F(ExpressShippingCardTest, TheWriteUnderEveryFault) {
  for (const test::WriteFault fault : test::kWriteFaults) {
    SCOPED_TRACE("fault " + std::to_string(int(fault)));
    backend().reset();
    // Otherwise a success toast from an earlier round could be taken for this one's.
    host_->toasts.clear();
    ExpressShippingCard* c = card(QStringLiteral("seller"));
    if (fault == test::WriteFault::ActingForbidden)
      acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 240}, {"providerUserId", 9002}, {"scopes", QJsonArray{"Store"}}}));
    // Set after the card has loaded, so the fault meets the toggle's write.
    test::addWriteFault(backend(), fault, QStringLiteral("PUT"), StoreRepository::kStorePath);
    test::runTask(c->toggle(true), std::chrono::seconds(30));
    acting_.exit();
    const bool held = stored(501).value("expressShippingEnabled").toBool();
    const bool succeeds = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
    EXPECT_EQ(held, succeeds);
    EXPECT_EQ(c->enabledShown(), held);
    EXPECT_EQ(puts(), fault == test::WriteFault::Renewal ? 2 : 1);
    // Compares two truths: the success text must appear when the write holds and must be missing
    // when it does not.
    EXPECT_EQ(lastToast() == QStringLiteral("ارسال اکسپرس فعال شد."), succeeds) << lastToast().toStdString();
    delete c;
    drain();
  }
}

}  // namespace
}  // namespace brivel
