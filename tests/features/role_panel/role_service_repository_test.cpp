// The services and packages of the three roles over real HTTP: the seeded shapes as read, a
// whole round of writes, the catalogue of the groomer, and a package write under every network
// fault (sent once; what the server holds is what a read shows).
#include <gtest/gtest.h>

#include <QJsonArray>

#include "app/core/network/api_failure.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/domain/role_package_form.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

using test::runTask;
namespace be = brivel::backend;

// The clinic breaks out to the final return, so the function has a value on every path. With no
// default label, a compiler can warn when a role is added and not handled here.
const char* accountOf(const RolePanelDescriptor& d) {
  switch (d.role) {
    case RolePanelRole::coach: return "coach";
    case RolePanelRole::groomer: return "groomer";
    case RolePanelRole::clinic: break;
  }
  return "clinic";
}

// Counts an exception of whatever type as a failure and drops the result. It tells that a call was
// refused, not why, so a test that needs the reason must catch the exception itself.
template <typename T>
bool fails(QCoro::Task<T> task) {
  try {
    runTask(std::move(task));
  } catch (...) {
    return true;
  }
  return false;
}

// The pointer goes into the caller's list and lasts no longer than it. Calls on a temporary list
// therefore copy the service within the same statement. An unknown id gives nullptr, so callers
// that dereference at once rely on the id being there.
const RoleService* serviceOf(const QList<RoleService>& services, qint64 id) {
  for (const RoleService& s : services)
    if (s.id == id) return &s;
  return nullptr;
}

// Borrows from the service in the same way, so the service must outlive the result.
const RolePackage* packageOf(const RoleService& service, qint64 id) {
  for (const RolePackage& p : service.packages)
    if (p.id == id) return &p;
  return nullptr;
}

// A package as the sheet gives it: every mode row on with a price, or one price.
RolePackage sheetPackage(const RolePanelDescriptor& d, const QString& name) {
  // Starts from an empty form and goes through submitRolePackage, so the tests send what the
  // form's own rules produce. The result is dereferenced unchecked: the values set below must
  // remain valid for all three roles, or this helper breaks before any request is made.
  RolePackageForm form = rolePackageForm(d, {}, 0, std::nullopt, {});
  form.name = name;
  // Prices are text, as typed; this one has a thousands separator and the rows' prices have none,
  // so both spellings are parsed.
  form.priceText = QStringLiteral("400,000");
  form.sizes = {"S"};
  for (RoleModeRow& row : form.rows) {
    row.enabled = true;
    row.priceText = QStringLiteral("300000");
    row.stayText = QStringLiteral("5");
  }
  return *submitRolePackage(d, form).package;
}

class RoleServiceRepositoryTest : public test::DioClientFixture {
 protected:
  // Counts since the log last started afresh. Method and path must match exactly, so a read of the
  // same path is not counted.
  int sent(const QString& method, const QString& path) const {
    int n = 0;
    for (const auto& entry : backend().requestLog())
      if (entry.method == method && entry.path == path) ++n;
    return n;
  }
};

TEST_F(RoleServiceRepositoryTest, SeededShapesAsRead) {
  signInAs(QStringLiteral("clinic"));
  const QList<RoleService> clinic = runTask(RoleRepository::create(clinicPanel(), http())->loadServices(1));
  ASSERT_TRUE(serviceOf(clinic, 9802));
  EXPECT_TRUE(serviceOf(clinic, 9802)->isOnlineOnly());
  // A reference into the list above, which is why that list has a name and is not a temporary.
  const RoleService& rows = *serviceOf(clinic, 9801);
  EXPECT_EQ(packageOf(rows, 98011)->types.size(), 3);
  EXPECT_TRUE(packageOf(rows, 98012)->types.isEmpty());
  EXPECT_EQ(rows.minPrice(), 250000);

  signInAs(QStringLiteral("coach"));
  const QList<RoleService> coach = runTask(RoleRepository::create(coachPanel(), http())->loadServices(1));
  const RoleService& boarding = *serviceOf(coach, 9811);
  EXPECT_EQ(packageOf(boarding, 98111)->price, 0);
  // The package's own price is 0, so the shown price has to come from its types.
  EXPECT_EQ(packageOf(boarding, 98111)->shownPrice(), 1500000);
  EXPECT_FALSE(packageOf(boarding, 98112)->types.first().stayDays);
  EXPECT_EQ(packageOf(boarding, 98113)->types.first().sessionCount, 8);
  // The service's lowest price is below the 1,500,000 of the package above, so it is found across
  // the packages, and the zero price does not count as the lowest.
  EXPECT_EQ(boarding.minPrice(), 1200000);

  signInAs(QStringLiteral("groomer"));
  const QList<RoleService> groomer = runTask(RoleRepository::create(groomerPanel(), http())->loadServices(1));
  const RoleService& salon = *serviceOf(groomer, 9821);
  // The list keeps its length and order: the two zeros stay as entries and are neither dropped nor
  // merged.
  EXPECT_EQ(salon.userIds, QList<qint64>({1004, 7, 0, 0}));
  EXPECT_EQ(salon.effectiveCommissionPercent, 12.5);
  EXPECT_EQ(packageOf(salon, 98211)->description, "شامپوی مخصوص") << "the server's spelling wins";
  EXPECT_EQ(packageOf(salon, 98211)->petSizes, "M,L");
  EXPECT_EQ(packageOf(salon, 98212)->petSizes, "XXL") << "an invalid code stays for the sheet to refuse";
  EXPECT_TRUE(packageOf(salon, 98212)->active) << "null reads as active";
  EXPECT_EQ(packageOf(salon, 98213)->description, "بیعانه کمتر از سهم");
  EXPECT_FALSE(packageOf(salon, 98213)->active);
  EXPECT_TRUE(packageOf(salon, 98213)->needsPrepayFix(salon.effectiveCommissionPercent));
  EXPECT_FALSE(packageOf(salon, 98212)->needsPrepayFix(salon.effectiveCommissionPercent));
}

TEST_F(RoleServiceRepositoryTest, AWholeRoundOfWritesPerRole) {
  // Matched by index with rolePanels(), so the two orders must agree: a change in the order of the
  // panels needs the same change here.
  const qint64 assistances[] = {5001, 5011, 5021};
  for (qsizetype i = 0; i < rolePanels().size(); ++i) {
    const RolePanelDescriptor& d = *rolePanels().at(i);
    SCOPED_TRACE(d.noun.toStdString());
    signInAs(QString::fromLatin1(accountOf(d)));
    const auto repository = RoleRepository::create(d, http());
    const qint64 serviceId = runTask(repository->addService(1, assistances[i], 75, QStringLiteral("توضیح")));
    ASSERT_GT(serviceId, 0);
    // Kept for the whole round. The first save gives it an id, and later calls use that id to
    // reach the same package.
    RolePackage package = sheetPackage(d, QStringLiteral("بسته‌ی تازه"));
    package.id = runTask(repository->savePackage(serviceId, package));
    ASSERT_GT(package.id, 0);
    runTask(repository->setServiceUsers(serviceId, {d.role == RolePanelRole::clinic ? 1002 : 1003}));

    // The service is copied while the temporary list still exists; a pointer kept past this
    // statement would dangle.
    RoleService stored = *serviceOf(runTask(repository->loadServices(1)), serviceId);
    EXPECT_EQ(stored.durationMinutes, 75);
    EXPECT_FALSE(stored.approved) << "a saved service waits for review";
    ASSERT_EQ(stored.packages.size(), 1);
    EXPECT_EQ(stored.packages.first().petSizes, "S");
    // The sheet turned every mode row on, so one type per mode must come back.
    EXPECT_EQ(stored.packages.first().types.size(), d.modes.size());
    EXPECT_EQ(stored.packages.first().shownPrice(), package.shownPrice());
    EXPECT_EQ(stored.userIds.size(), 1);

    package.name = QStringLiteral("نام دیگر");
    // Getting the same id back shows that a package with an id is updated and not added a second
    // time.
    EXPECT_EQ(runTask(repository->savePackage(serviceId, package)), package.id);
    runTask(repository->setPackageActive(package.id, false));
    runTask(repository->updateService(serviceId, 1, assistances[i], 90, QStringLiteral("تازه")));
    stored = *serviceOf(runTask(repository->loadServices(1)), serviceId);
    EXPECT_EQ(stored.packages.first().name, "نام دیگر");
    EXPECT_FALSE(stored.packages.first().active);
    EXPECT_EQ(stored.durationMinutes, 90);

    // The package goes first, so the next read can show the service still there with no packages,
    // before the service itself is deleted.
    runTask(repository->deletePackage(package.id));
    runTask(repository->setServiceActive(serviceId, false));
    stored = *serviceOf(runTask(repository->loadServices(1)), serviceId);
    EXPECT_TRUE(stored.packages.isEmpty());
    EXPECT_FALSE(stored.active);
    runTask(repository->deleteService(serviceId));
    EXPECT_FALSE(serviceOf(runTask(repository->loadServices(1)), serviceId));

    // Another provider reaches none of it.
    signInAs(QStringLiteral("multi"));
    EXPECT_TRUE(fails(repository->addService(1, assistances[i], 60, QString())));
    // Aims at the seeded services, since the one made in this round is already deleted.
    EXPECT_TRUE(fails(repository->savePackage(d.role == RolePanelRole::clinic ? 9801 : d.role == RolePanelRole::coach ? 9811 : 9821, package)));
  }
}

TEST_F(RoleServiceRepositoryTest, TheGroomersCatalogue) {
  signInAs(QStringLiteral("groomer"));
  const auto repository = RoleRepository::create(groomerPanel(), http());
  const QList<RoleCatalogItem> items = runTask(repository->loadCatalog());
  // The seed's 160 rows: a quarter named for the groomer, a quarter grooming without names, a
  // quarter named for the groomer but not grooming, a quarter of other roles; and one more.
  EXPECT_EQ(repository->catalogInfo(), "کاتالوگ: 121 مورد دریافت شد.");
  // The 40 rows of other roles are left out by the server: 160 - 40 + 1 gives the 121 received. At
  // 100 a page that takes two requests, and a third would mean the loader reads past the end.
  int pages = 0;
  for (const auto& entry : backend().requestLog())
    if (entry.path == "/api/Assistance") {
      ++pages;
      EXPECT_EQ(entry.queryValue("providerRole"), "Groomer");
      EXPECT_EQ(entry.queryValue("pageSize"), "100");
    }
  EXPECT_EQ(pages, 2);
  // Of the 121 received, the 40 marked as not grooming are dropped here, which leaves 81.
  ASSERT_EQ(items.size(), 81);
  int unavailable = 0;
  for (const RoleCatalogItem& item : items) {
    // Recovers the seed's row number from the id, since the seed's pattern repeats by that number.
    // Item 5021 is the one extra row outside the numbering, so the check on the quarter leaves it
    // out.
    const int i = int(item.id) - 5100;
    if (item.id != 5021) {
      EXPECT_NE(i % 4, 2) << "isGrooming false is dropped";
    }
    if (!item.available) ++unavailable;
    if (i % 10 == 7) {
      EXPECT_TRUE(item.available) << "the text false is no boolean";
    }
  }
  EXPECT_EQ(unavailable, 16) << "available false, or active false";
}

TEST_F(RoleServiceRepositoryTest, APackageWriteUnderEveryFault) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    // Seeded services, so each round begins with a known target and needs no write of its own
    // before the fault is set.
    const qint64 serviceId = d->role == RolePanelRole::clinic ? 9801 : d->role == RolePanelRole::coach ? 9811 : 9821;
    const QString path = rolePaths(*d).service + QStringLiteral("/Package");
    for (const test::WriteFault fault : test::kWriteFaults) {
      SCOPED_TRACE(d->noun.toStdString() + " fault " + std::to_string(int(fault)));
      // Each round needs the seed back and an empty request log, since both the package count and
      // the number of POSTs are measured per fault.
      backend().reset();
      signInAs(QString::fromLatin1(accountOf(*d)));
      const auto repository = RoleRepository::create(*d, http());
      const qsizetype before = serviceOf(runTask(repository->loadServices(1)), serviceId)->packages.size();
      // The fault is tied to the POST, so the reads before and after it still show the true state.
      test::addWriteFault(backend(), fault, QStringLiteral("POST"), path);
      const bool failed = fails(repository->savePackage(serviceId, sheetPackage(*d, QStringLiteral("یک بار"))));
      const qsizetype after = serviceOf(runTask(repository->loadServices(1)), serviceId)->packages.size();
      const bool renewed = fault == test::WriteFault::Renewal;
      EXPECT_EQ(sent(QStringLiteral("POST"), path), renewed ? 2 : 1) << "a sent body is never sent again";
      // The repository reports StoredThenLost as a failure even though the package was stored. It
      // does not look for itself; a caller learns the outcome by reading again.
      EXPECT_EQ(failed, !renewed) << "only a renewed session stores and says so";
      // Renewal sends two POSTs but stores one package, so the difference is 1 and not 2.
      // StoredThenLost also gives 1, with a single POST; the other faults give 0.
      EXPECT_EQ(after - before, renewed || fault == test::WriteFault::StoredThenLost ? 1 : 0) << "the read shows what the server holds";
    }
  }
}

}  // namespace
}  // namespace brivel
