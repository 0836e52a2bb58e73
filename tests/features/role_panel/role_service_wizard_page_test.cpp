// The service wizard page driven offscreen over the stand-in back end: a trainer's new service
// through every step with a package from the sheet, and a route naming no stored service.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_wizard.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/presentation/role_package_sheet.h"
#include "app/features/role_panel/presentation/role_service_wizard_page.h"
#include "app/features/role_panel/presentation/role_wizard_parts.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/recording_overlay_host.h"

namespace brivel {
namespace {

using test::runTask;
using test::waitUntil;

// Holds the window that each page and the overlay host live in. A test opens its page with open(),
// drives it by direct calls and signals, and deletes it before it ends.
class RoleServiceWizardPageTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    window_.setLayoutDirection(Qt::RightToLeft);
    window_.resize(900, 900);
    host_ = std::make_unique<test::RecordingOverlayHost>(&window_);
  }
  void TearDown() override {
    // The overlay host goes before the base fixture is torn down, not later with the members.
    host_.reset();
    DioClientFixture::TearDown();
  }
  // The page is a child of `window_`, yet tests delete it themselves, so that pages of several
  // panels do not pile up in one window. Returns only after loading has ended or the wait has run
  // out.
  RoleServiceWizardPage* open(const RolePanelDescriptor& d, RoleWizardRoute route) {
    repository_ = RoleRepository::create(d, http());
    const RoleProfile profile = runTask(repository_->loadProfile(1));
    auto* page = new RoleServiceWizardPage(d, repository_, profile, route, &window_);
    page->onExit = [this](bool saved) { exits_.append(saved); };
    page->resize(window_.size());
    window_.show();
    page->show();
    // An assert cannot be used in a function that returns a value, so a load that never ends is
    // reported and the page is still returned.
    EXPECT_TRUE(waitUntil([page] { return !page->loading(); }));
    return page;
  }
  int writes(const QByteArray& method, const QString& path) const {
    int n = 0;
    for (const auto& e : backend().requestLog()) n += e.method == method && e.path == path;
    return n;
  }

  // Declared before `host_`, which was given a pointer to it, so it is destroyed after the host.
  QWidget window_;
  std::unique_ptr<test::RecordingOverlayHost> host_;
  std::shared_ptr<RoleRepository> repository_;
  // One entry for each time the page asks to leave, holding its saved flag. Comparing the whole
  // list also catches a second exit.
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
  // Nothing is picked yet, so the step is refused and the reason appears in the frame.
  runTask(page->next());
  // The null check lets a missing hint fail as an empty text instead of crashing the test.
  EXPECT_EQ(page->frame()->errorHint() ? page->frame()->errorHint()->text() : QString(), kRoleWizardPickService);
  page->pick(*free);
  runTask(page->next());
  EXPECT_EQ(page->state().step, 1);
  // Refused again, because step 1 needs at least one package.
  runTask(page->next());
  EXPECT_EQ(page->state().error, kRoleWizardNoPackage);

  // The package comes from the sheet.
  QCoro::Task<void> editing = page->editPackage(std::nullopt);
  // A QCoro task starts running at once, so editPackage() has already opened the sheet and waits
  // for it. Running the task to its end before submit() would block.
  auto* sheet = qobject_cast<RolePackageSheet*>(host_->topContent());
  ASSERT_NE(sheet, nullptr);
  sheet->nameField()->lineEdit()->insert(QStringLiteral("جلسه‌ی خصوصی"));
  ASSERT_NE(sheet->editor(39), nullptr);
  sheet->editor(39)->enabledSwitch()->setValue(true);
  // The signal is sent by hand, in place of a user's press on the switch.
  Q_EMIT sheet->editor(39)->enabledSwitch()->changed(true);
  sheet->editor(39)->priceField()->lineEdit()->insert(QStringLiteral("500000"));
  // Mode 38 may have no editor. If it has one it is switched off, so the package carries mode 39
  // alone.
  if (RoleModeEditor* boarding = sheet->editor(38)) {
    boarding->enabledSwitch()->setValue(false);
    Q_EMIT boarding->enabledSwitch()->changed(false);
  }
  sheet->submit();
  // With the sheet submitted the task can finish, and only then is the package in the page's
  // state.
  runTask(std::move(editing));
  ASSERT_EQ(page->state().packages.size(), 1);

  runTask(page->next());
  EXPECT_EQ(page->state().step, 2);
  runTask(page->next());
  EXPECT_EQ(page->state().step, 3);
  ASSERT_NE(page->descriptionField(), nullptr);
  // The field may have no single-line edit inside; its text is then set on the field itself.
  page->descriptionField()->lineEdit() ? page->descriptionField()->lineEdit()->insert(QStringLiteral("توضیح"))
                                       : page->descriptionField()->setText(QStringLiteral("توضیح"));
  runTask(page->next());
  EXPECT_EQ(page->state().step, 4);
  // Only the writes of the final step should be counted.
  backend().clearRequestLog();
  // Step 4 is the last one, so next() saves and then leaves through `onExit`.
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
    // The route names a service the back end does not have. The choice is locked all the same, but
    // nothing is picked, so step 0 cannot be passed.
    RoleServiceWizardPage* page = open(*d, {123456, 0, false});
    EXPECT_TRUE(page->state().locked());
    EXPECT_FALSE(page->state().picked);
    runTask(page->next());
    EXPECT_EQ(page->state().step, 0);
    EXPECT_EQ(page->state().error, kRoleWizardPickService);
    delete page;
  }
}

// A change inside a step keeps the step's body: the text being typed, the focus on the control
// just pressed and the scroll position stay where the user left them.
TEST_F(RoleServiceWizardPageTest, AChangeInsideAStepUpdatesItInPlace) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(d->noun.toStdString());
    signInAs(d->role == RolePanelRole::clinic ? QStringLiteral("clinic") : d->role == RolePanelRole::coach ? QStringLiteral("coach") : QStringLiteral("groomer"));
    // A repository of its own, because open() needs a stored service's id for the route before it
    // builds one.
    const QList<RoleService> stored = runTask(RoleRepository::create(*d, http())->loadServices(1));
    ASSERT_FALSE(stored.isEmpty());
    // Low, to leave the step something to scroll. It must come before open(), which sizes the page
    // from the window.
    window_.resize(900, 420);
    RoleServiceWizardPage* page = open(*d, {stored.first().id, 0, false});
    // Widgets get the keyboard focus only in an active window; without this the focus checks below
    // would have nothing to find.
    QApplication::setActiveWindow(&window_);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));

    page->goTo(2);
    ASSERT_EQ(page->state().step, 2);
    QWidget* body = page->frame()->body();
    auto* grid = body->findChild<DurationGrid*>();
    ASSERT_NE(grid, nullptr);
    grid->tiles().at(2)->setFocus();
    Q_EMIT grid->picked(DurationGrid::kPresets.at(2));
    // The same pointer means the body was updated and not built anew.
    EXPECT_EQ(page->frame()->body(), body);
    EXPECT_EQ(page->state().duration, DurationGrid::kPresets.at(2));
    // Looked up again in case the update replaced the grid inside the body; the focus must then
    // sit on the tile of the current grid.
    auto* after = body->findChild<DurationGrid*>();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->selectedPreset(), DurationGrid::kPresets.at(2));
    EXPECT_EQ(QApplication::focusWidget(), after->tiles().at(2));
    const QList<AppHint*> hints = body->findChildren<AppHint*>();
    ASSERT_FALSE(hints.isEmpty());
    EXPECT_TRUE(hints.last()->text().contains(durationText(DurationGrid::kPresets.at(2))));

    page->goTo(3);
    ASSERT_EQ(page->state().step, 3);
    body = page->frame()->body();
    // A QPointer turns null if the field is destroyed, so the later comparison cannot match
    // against a stale address.
    QPointer<AppTextField> description = page->descriptionField();
    ASSERT_TRUE(description);
    description->setText(QStringLiteral("نوشته‌ی نیمه‌کاره"));
    QList<PersonPickCard*> cards = body->findChildren<PersonPickCard*>();
    ASSERT_FALSE(cards.isEmpty());
    cards.last()->card()->setFocus();
    QScrollArea* area = nullptr;
    // Climbs from the body to the nearest scroll area around it.
    for (QWidget* w = body; w && !area; w = w->parentWidget()) area = qobject_cast<QScrollArea*>(w);
    ASSERT_NE(area, nullptr);
    // Scrolled after the focus is set, since focusing may itself move the view, and read back
    // because the bar clamps its value.
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    const int scrolled = area->verticalScrollBar()->value();
    const qint64 person = page->state().people.last().id;
    // Remembered so the test works whether or not the stored service already has this person.
    const bool wasChosen = page->state().userIds.contains(person);
    page->toggleUser(person);
    EXPECT_EQ(page->state().userIds.contains(person), !wasChosen);
    EXPECT_EQ(page->frame()->body(), body);
    EXPECT_EQ(page->descriptionField(), description.data());
    EXPECT_EQ(description->text(), QStringLiteral("نوشته‌ی نیمه‌کاره"));
    cards = body->findChildren<PersonPickCard*>();
    ASSERT_FALSE(cards.isEmpty());
    EXPECT_EQ(cards.last()->isSelected(), !wasChosen);
    EXPECT_EQ(QApplication::focusWidget(), cards.last()->card());
    // Layout changes arrive as posted events, so a jump of the scroll position would show only
    // after these have run.
    QApplication::processEvents();
    EXPECT_EQ(area->verticalScrollBar()->value(), scrolled);
    delete page;
  }
}

}  // namespace
}  // namespace brivel
