// The service wizard page driven offscreen over the stand-in back end: a trainer's new service
// through every step with a package from the sheet, and a route naming no stored service.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_wizard.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/presentation/role_package_sheet.h"
#include "app/features/role_panel/presentation/role_service_wizard_page.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/recording_overlay_host.h"

namespace brivel {
namespace {

using test::runTask;
using test::waitUntil;

class RoleServiceWizardPageTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    window_.setLayoutDirection(Qt::RightToLeft);
    window_.resize(900, 900);
    host_ = std::make_unique<test::RecordingOverlayHost>(&window_);
  }
  void TearDown() override {
    host_.reset();
    DioClientFixture::TearDown();
  }
  RoleServiceWizardPage* open(const RolePanelDescriptor& d, RoleWizardRoute route) {
    repository_ = RoleRepository::create(d, http());
    const RoleProfile profile = runTask(repository_->loadProfile(1));
    auto* page = new RoleServiceWizardPage(d, repository_, profile, route, &window_);
    page->onExit = [this](bool saved) { exits_.append(saved); };
    page->resize(window_.size());
    window_.show();
    page->show();
    EXPECT_TRUE(waitUntil([page] { return !page->loading(); }));
    return page;
  }
  int writes(const QByteArray& method, const QString& path) const {
    int n = 0;
    for (const auto& e : backend().requestLog()) n += e.method == method && e.path == path;
    return n;
  }

  QWidget window_;
  std::unique_ptr<test::RecordingOverlayHost> host_;
  std::shared_ptr<RoleRepository> repository_;
  QList<bool> exits_;
};

TEST_F(RoleServiceWizardPageTest, ATrainerAddsAServiceStepByStep) {
  signInAs(QStringLiteral("coach"));
  RoleServiceWizardPage* page = open(coachPanel(), {});
  ASSERT_FALSE(page->state().catalog.isEmpty());
  std::optional<RoleCatalogItem> free;
  for (const RoleCatalogItem& item : page->state().catalog)
    if (!free && item.available && !page->state().usedAssistanceIds.contains(item.id)) free = item;
  ASSERT_TRUE(free);
  runTask(page->next());
  EXPECT_EQ(page->frame()->errorHint() ? page->frame()->errorHint()->text() : QString(), kRoleWizardPickService);
  page->pick(*free);
  runTask(page->next());
  EXPECT_EQ(page->state().step, 1);
  runTask(page->next());
  EXPECT_EQ(page->state().error, kRoleWizardNoPackage);

  // The package comes from the sheet.
  QCoro::Task<void> editing = page->editPackage(std::nullopt);
  auto* sheet = qobject_cast<RolePackageSheet*>(host_->topContent());
  ASSERT_NE(sheet, nullptr);
  sheet->nameField()->lineEdit()->insert(QStringLiteral("جلسه‌ی خصوصی"));
  ASSERT_NE(sheet->editor(39), nullptr);
  sheet->editor(39)->enabledSwitch()->setValue(true);
  Q_EMIT sheet->editor(39)->enabledSwitch()->changed(true);
  sheet->editor(39)->priceField()->lineEdit()->insert(QStringLiteral("500000"));
  if (RoleModeEditor* boarding = sheet->editor(38)) {
    boarding->enabledSwitch()->setValue(false);
    Q_EMIT boarding->enabledSwitch()->changed(false);
  }
  sheet->submit();
  runTask(std::move(editing));
  ASSERT_EQ(page->state().packages.size(), 1);

  runTask(page->next());
  EXPECT_EQ(page->state().step, 2);
  runTask(page->next());
  EXPECT_EQ(page->state().step, 3);
  ASSERT_NE(page->descriptionField(), nullptr);
  page->descriptionField()->lineEdit() ? page->descriptionField()->lineEdit()->insert(QStringLiteral("توضیح"))
                                       : page->descriptionField()->setText(QStringLiteral("توضیح"));
  runTask(page->next());
  EXPECT_EQ(page->state().step, 4);
  backend().clearRequestLog();
  runTask(page->next());
  EXPECT_EQ(exits_, QList<bool>{true});
  EXPECT_EQ(writes("POST", "/api/Provider/CoachService"), 1);
  EXPECT_EQ(writes("POST", "/api/Provider/CoachService/Package"), 1);
  EXPECT_EQ(writes("PUT", "/api/Provider/CoachService/Users"), 1);
  delete page;
}

TEST_F(RoleServiceWizardPageTest, AnUnknownServiceLocksTheChoice) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(d->noun.toStdString());
    signInAs(d->role == RolePanelRole::clinic ? QStringLiteral("clinic") : d->role == RolePanelRole::coach ? QStringLiteral("coach") : QStringLiteral("groomer"));
    RoleServiceWizardPage* page = open(*d, {123456, 0, false});
    EXPECT_TRUE(page->state().locked());
    EXPECT_FALSE(page->state().picked);
    runTask(page->next());
    EXPECT_EQ(page->state().step, 0);
    EXPECT_EQ(page->state().error, kRoleWizardPickService);
    delete page;
  }
}

}  // namespace
}  // namespace brivel
