#include "app/features/auth/presentation/pages/role_selection_page.h"

#include <gtest/gtest.h>

#include <QTest>

#include "app/core/motion/motion_clock.h"
#include "app/core/motion/pressable.h"
#include "app/core/network/companion_identity_cache.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_toast.h"
#include "app/features/auth/presentation/widgets/collaboration_invite_card.h"
#include "app/features/auth/presentation/widgets/role_tile.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/task_runner.h"

namespace brivel {
namespace {

using test::RecordingOverlayHost;

void tap(QWidget* pressSurfaceOwner) {
  ASSERT_NE(pressSurfaceOwner, nullptr);
  QTest::mouseClick(pressSurfaceOwner->findChild<Pressable*>(), Qt::LeftButton);
}

TEST(RoleTileGrid, ColumnsFollowTheWidth) {
  struct Case {
    int width, count, columns;
  };
  const Case cases[] = {{1000, 3, 3}, {500, 3, 1}, {2000, 1, 1}, {2000, 9, 4}, {279, 4, 1}, {600, 5, 2}};
  for (const Case& c : cases) EXPECT_EQ(roleGridColumns(c.width, c.count), c.columns) << c.width << " " << c.count;
  EXPECT_NEAR(roleTileWidth(1000, 3), 325.33, 0.01);
  EXPECT_EQ(branchLabel(2), QStringLiteral("شعبه ۲"));
}

class HubPageTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    MotionClock::instance().setMode(MotionClock::Mode::Instant);
    cache_ = std::make_unique<CompanionIdentityCache>(preferences_);
    window_ = std::make_unique<QWidget>();
    window_->setLayoutDirection(Qt::RightToLeft);
    window_->resize(1000, 800);
    host_ = std::make_unique<RecordingOverlayHost>(window_.get());
  }
  void TearDown() override {
    page_ = nullptr;
    window_.reset();
    DioClient::actingForbiddenHook = nullptr;
  }

  RoleSelectionPage* open(const QString& account) {
    signInAs(account);
    RoleSelectionDeps d;
    d.dio = client_.get();
    d.tokens = tokens_.get();
    d.acting = &acting_;
    d.identityCache = cache_.get();
    d.goTo = [this](const QString& location) { visited_.append(location); };
    page_ = new RoleSelectionPage(d, window_.get());
    page_->resize(window_->size());
    window_->show();
    EXPECT_TRUE(ready());
    return page_;
  }
  bool ready() {
    return test::waitUntil([this] { return page_->viewModel().status() != RoleSelectionViewModel::Status::loading; });
  }
  QStringList toastTexts() const {
    QStringList out;
    for (const QPointer<QWidget>& t : host_->toasts)
      if (auto* toast = qobject_cast<AppToast*>(t.data())) out.append(toast->message());
    return out;
  }

  test::FakePreferences preferences_;
  std::unique_ptr<CompanionIdentityCache> cache_;
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<RecordingOverlayHost> host_;
  RoleSelectionPage* page_ = nullptr;
  QStringList visited_;
};

TEST_F(HubPageTest, TilesOpenTheirPanels) {
  open(QStringLiteral("clinic"));
  RoleTileGrid* grid = page_->grid();
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->tiles().size(), 2);
  EXPECT_TRUE(grid->tiles()[0]->isCompact());
  EXPECT_EQ(grid->tiles()[1]->choice().branch, 2);
  QTest::mouseClick(grid->tiles()[1]->card()->findChild<Pressable*>(), Qt::LeftButton);
  EXPECT_EQ(visited_, QStringList{"/clinic"});
}

TEST_F(HubPageTest, MenuOffersWhatTheAccountMayCreate) {
  const QString pansion = QStringLiteral("ثبت پانسیون");
  const QString team = QStringLiteral("ادمینها و نقشها");
  open(QStringLiteral("clinic"));
  QStringList entries = page_->menuEntries();
  for (const char* create : {"ثبت پانسیون", "ثبت آرایشگاه / شعبهی جدید", "ثبت مربی / پروفایل جدید", "ثبت کلینیک / پروفایل جدید", "ثبت مدرسهی جدید"})
    EXPECT_TRUE(entries.contains(QString::fromUtf8(create))) << create;
  EXPECT_TRUE(entries.contains(team));
  EXPECT_EQ(entries.last(), QStringLiteral("خروج از حساب کاربری"));
  for (const char* always : {"بررسی بهروزرسانی", "تماس با پشتیبانی", "اجرا با ویندوز", "دیدن دوبارهی آموزش", "بارگذاری دوبارهی خدمات"})
    EXPECT_TRUE(entries.contains(QString::fromUtf8(always))) << always;

  delete page_;
  entries = open(QStringLiteral("pansion"))->menuEntries();
  EXPECT_FALSE(entries.contains(pansion));
  EXPECT_TRUE(entries.contains(QStringLiteral("ثبت مدرسهی جدید")));

  delete page_;
  entries = open(QStringLiteral("invited"))->menuEntries();
  EXPECT_FALSE(entries.contains(team));
  EXPECT_FALSE(entries.contains(QStringLiteral("ثبت کلینیک / پروفایل جدید")));
}

TEST_F(HubPageTest, AnsweringAnInvitationToastsAndReloads) {
  open(QStringLiteral("invited"));
  auto* clinic = page_->findChild<CollaborationInviteCard*>(QStringLiteral("inviteCard:clinic:1"));
  ASSERT_NE(clinic, nullptr);
  tap(clinic->findChild<AppButton*>(QStringLiteral("inviteAccept")));
  ASSERT_TRUE(test::waitUntil([this] { return toastTexts().contains(QStringLiteral("دعوت پذیرفته شد.")); }));
  ASSERT_TRUE(ready());
  ASSERT_TRUE(test::waitUntil([this] { return page_->grid() != nullptr; }));
  EXPECT_EQ(page_->grid()->tiles().first()->choice().route, QStringLiteral("/staff"));

  // An answer the server refuses says so, and the invitation stays to be answered again.
  backend::FaultRule refuse;
  refuse.path = QStringLiteral("/api/EndUser/CoachStaffInvite");
  refuse.method = QStringLiteral("PUT");
  refuse.body = QByteArray(R"({"isSuccess": false, "messages": [{"item1": "این دعوت منقضی شده است."}]})");
  backend().addFault(refuse);
  auto* coach = page_->findChild<CollaborationInviteCard*>(QStringLiteral("inviteCard:coach:3"));
  ASSERT_NE(coach, nullptr);
  tap(coach->findChild<AppButton*>(QStringLiteral("inviteDecline")));
  ASSERT_TRUE(test::waitUntil([this] { return toastTexts().contains(QStringLiteral("این دعوت منقضی شده است.")); }));
  ASSERT_TRUE(ready());
  EXPECT_TRUE(test::waitUntil([this] { return page_->findChild<CollaborationInviteCard*>(QStringLiteral("inviteCard:coach:3")) != nullptr; }));
}

TEST_F(HubPageTest, SignOutAsksThenEndsOnSignIn) {
  open(QStringLiteral("seller"));
  auto* button = page_->findChild<AppButton*>(QStringLiteral("roleSignOut"));
  tap(button);
  ASSERT_EQ(host_->layerCount(), 1);
  host_->answer(true);
  ASSERT_TRUE(test::waitUntil([this] { return !visited_.isEmpty(); }));
  EXPECT_EQ(visited_, QStringList{"/login"});
  EXPECT_FALSE(test::runTask(tokens_->readSession()).access.has_value());
}

TEST_F(HubPageTest, LoadFailureOffersRetryAndSignOut) {
  backend::FaultRule down;
  down.path = QStringLiteral("/api/EndUser/CurrentUser");
  down.status = 503;
  down.times = 3;
  backend().addFault(down);
  open(QStringLiteral("seller"));
  EXPECT_EQ(page_->viewModel().status(), RoleSelectionViewModel::Status::failed);
  ASSERT_NE(page_->findChild<QWidget*>(QStringLiteral("roleLoadError")), nullptr);
  backend().clearFaults();
  tap(page_->findChild<AppButton*>(QStringLiteral("roleRetry")));
  ASSERT_TRUE(test::waitUntil([this] { return page_->viewModel().status() == RoleSelectionViewModel::Status::ready; }));
  EXPECT_NE(page_->grid(), nullptr);
}

}  // namespace
}  // namespace brivel
