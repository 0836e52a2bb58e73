/*
 * Checks the service wizard's rules as plain state, without network or widgets. open() starts a
 * wizard for a panel and route and hands it a fixed catalogue and fixed stored services through
 * loaded(), after which the route's item or service is settled. The tests then pick items, put
 * packages and move between steps, reading the fields and error texts left behind. The expected
 * values depend on how the ids in catalog() and stored() overlap, so the two lists must be changed
 * together.
 */
#include <gtest/gtest.h>

#include "app/features/role_panel/domain/role_service_wizard.h"
#include "tests/features/role_panel/role_panel_test_support.h"

namespace brivel {
namespace {

using test::json;

// Item 1 is available and free, item 2 is unavailable, and item 3 is available but already used by
// stored service 70.
QList<RoleCatalogItem> catalog() {
  return {RoleCatalogItem{1, QStringLiteral("الف"), std::nullopt, true}, RoleCatalogItem{2, QStringLiteral("ب"), std::nullopt, false},
          RoleCatalogItem{3, QStringLiteral("پ"), std::nullopt, true}};
}

// Service 70 has its own share, a duration of 75 that counts as custom, and one package with mode
// 37 only. Service 71 uses item 9, which catalog() lacks.
QList<RoleService> stored(const RolePanelDescriptor& d) {
  return {RoleService::fromJson(d, json(R"({"id": 70, "assistanceId": 3, "assistanceName": "پ", "durationMinutes": 75, "description": "قبلی",
      "effectiveCommissionPercent": 12.5, "userIds": [5], "packages": [{"id": 700, "name": "یک", "price": 100000, "types": [{"mode": 37, "price": 100000}]}]})")),
          RoleService::fromJson(d, json(R"({"id": 71, "assistanceId": 9, "assistanceName": "حذف‌شده از کاتالوگ", "durationMinutes": 60, "packages": []})"))};
}

RoleServiceWizard open(const RolePanelDescriptor& d, RoleWizardRoute route) {
  RoleServiceWizard w = RoleServiceWizard::start(d, route, 10);
  w.loaded(catalog(), stored(d), {});
  return w;
}

TEST(RoleServiceWizard, TheRouteStart) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(test::roleName(*d));
    // An empty `picked` means no item is chosen. `locked` follows from the route naming a service,
    // even an unknown one, while `adopted` needs that service to be stored: 99 is locked but not
    // adopted.
    const struct {
      const char* name;
      RoleWizardRoute route;
      int step;
      std::optional<qint64> picked;
      bool locked;
      bool adopted;
    } cases[] = {
        {"an available item", {0, 1, false}, 1, 1, false, false},
        {"an unavailable item", {0, 2, false}, 0, std::nullopt, false, false},
        {"an item not in the catalogue", {0, 44, false}, 0, std::nullopt, false, false},
        {"nothing named", {}, 0, std::nullopt, false, false},
        {"a stored service", {70, 0, false}, 0, 3, true, true},
        {"a stored service whose item left the catalogue", {71, 0, false}, 0, 9, true, true},
        {"an unknown service", {99, 0, false}, 0, std::nullopt, true, false},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const RoleServiceWizard w = open(*d, c.route);
      EXPECT_EQ(w.step, c.step);
      EXPECT_EQ(w.picked ? std::optional(w.picked->id) : std::nullopt, c.picked);
      EXPECT_EQ(w.locked(), c.locked);
      EXPECT_EQ(w.service.has_value(), c.adopted);
      if (!c.picked) {
        EXPECT_EQ(w.validate(0), kRoleWizardPickService);
      }
    }
    const RoleServiceWizard edit = open(*d, {70, 0, false});
    EXPECT_EQ(edit.duration, 75);
    EXPECT_TRUE(edit.customDuration);
    EXPECT_EQ(edit.userIds, QList<qint64>{5});
    // Service 70 brings 12.5, which wins over the 10 given to start().
    EXPECT_EQ(edit.percent(), 12.5) << "the service's share before the profile's";
    EXPECT_EQ(edit.online, d->onlineConsultation) << "an online-only service opens the online wizard where there is one";
    // A panel without modes allows none. Otherwise the online wizard allows 37 alone and the
    // ordinary one 38 and 39.
    const QList<int> modes = d->modes.isEmpty() ? QList<int>() : d->onlineConsultation ? QList<int>({37}) : QList<int>({38, 39});
    EXPECT_EQ(edit.allowedModes(), modes);
  }
}

TEST(RoleServiceWizard, PickingAdoptsAndForgets) {
  const RolePanelDescriptor& d = coachPanel();
  RoleServiceWizard w = open(d, {});
  w.pick(catalog().at(0));
  w.putPackage(std::nullopt, RolePackage::fromJson(d, json(R"({"name": "تازه", "price": 5})")));
  w.description = QStringLiteral("نوشته");
  w.pick(catalog().at(2));  // a stored service has it
  EXPECT_EQ(w.step, 1);
  // Taking over service 70 replaces the package put in by hand, so only the stored package 700 is
  // left.
  EXPECT_EQ(w.serviceId, 70);
  EXPECT_EQ(w.packages.size(), 1);
  EXPECT_EQ(w.packages.first().id, 700);
  EXPECT_EQ(w.nextLabel(), "ادامه");
  w.removePackage(0);
  // A stored package's id is remembered on removal, because the list no longer shows that it has
  // to be deleted.
  EXPECT_EQ(w.removedPackageIds, QList<qint64>{700});
  w.pick(catalog().at(2));  // again: taken over afresh
  EXPECT_TRUE(w.removedPackageIds.isEmpty());
  EXPECT_EQ(w.packages.size(), 1);
  w.pick(catalog().at(0));  // an unused item forgets the taken-over service
  EXPECT_FALSE(w.service);
  EXPECT_EQ(w.serviceId, 0);
  EXPECT_TRUE(w.packages.isEmpty());
  EXPECT_TRUE(w.description.isEmpty());
  // The 75 taken from service 70 is dropped for the default.
  EXPECT_EQ(w.duration, 60);
  EXPECT_FALSE(w.online) << "back to the route's flag";
  w.step = 4;
  EXPECT_EQ(w.nextLabel(), "ثبت خدمت");
  EXPECT_EQ(w.savedToast(), "خدمت ثبت شد و برای تأیید مدیر ارسال شد.");
  RoleServiceWizard online = RoleServiceWizard::start(clinicPanel(), {0, 0, true}, 0);
  online.step = 4;
  EXPECT_EQ(online.nextLabel(), "ثبت مشاوره‌ی آنلاین");
  EXPECT_FALSE(RoleServiceWizard::start(groomerPanel(), {0, 0, true}, 0).online) << "the groomer has no online wizard";
}

TEST(RoleServiceWizard, StepsAreCheckedOnTheWayForward) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(test::roleName(*d));
    RoleServiceWizard w = open(*d, {});
    // A jump forward stops at the first step that fails its check and sets that step's error.
    w.goTo(4);
    EXPECT_EQ(w.step, 0);
    EXPECT_EQ(w.error, kRoleWizardPickService);
    w.pick(catalog().at(0));
    w.goTo(4);
    EXPECT_EQ(w.step, 1);
    EXPECT_EQ(w.error, kRoleWizardNoPackage);
    // With a price of 400000, a prepayment of 30000 is refused and 40000 below passes, so the
    // minimum lies above 30000 and is at most 40000.
    w.putPackage(std::nullopt, RolePackage::fromJson(*d, json(R"({"name": "کم", "price": 400000, "prePaymentPrice": 30000})")));
    EXPECT_EQ(w.validate(1), "پیش‌پرداخت بسته‌ی «کم» کمتر از حداقل فعلی است؛ آن را ویرایش و اصلاح کنید.");
    // An index replaces the package at that place; std::nullopt adds a new one.
    w.putPackage(0, RolePackage::fromJson(*d, json(R"({"name": "کم", "price": 400000, "prePaymentPrice": 40000})")));
    // Both ends are allowed: 10 minutes and 1440, a full day, pass, while 9 and 1441 do not.
    for (const auto& [minutes, ok] : {std::pair{9, false}, {0, false}, {10, true}, {1440, true}, {1441, false}}) {
      w.setDuration(minutes, true);
      EXPECT_EQ(!w.validate(2), ok) << minutes;
    }
    w.setDuration(90, false);
    EXPECT_FALSE(w.customDuration);
    w.goTo(4);
    EXPECT_EQ(w.step, 4);
    EXPECT_FALSE(w.error);
    EXPECT_TRUE(w.next()) << "the review passes: the page saves";
    w.goTo(0);
    EXPECT_EQ(w.step, 0) << "back is never checked";
    w.toggleUser(5);
    w.toggleUser(6);
    // Toggling 5 a second time takes it out again, leaving only 6.
    w.toggleUser(5);
    EXPECT_EQ(w.userIds, QList<qint64>{6});
  }
}

}  // namespace
}  // namespace brivel
