// The service wizard's save over real HTTP: the requests of a new service, a resumed save, a
// create answered without an id, the service create and the people's PUT under every network
// fault (stored once, told truly), and an edit that deletes a package before writing the others.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "app/core/network/settled_write.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/data/role_service_save.h"
#include "app/features/role_panel/domain/role_package_form.h"
#include "app/features/role_panel/domain/role_texts.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

using test::runTask;
namespace be = brivel::backend;

// The helpers share `repository_`, which is null until wizard() sets it, so save() and
// storedWith() may only run after wizard(). Calling wizard() again moves them to the new panel's
// repository.
class RoleServiceSaveTest : public test::DioClientFixture {
 protected:
  // Each call builds a repository for the panel and gives the wizard a catalogue and owner 1's
  // services read over HTTP. The route's fields are a stored service's id, a catalogue item's id
  // and the online flag; the default names nothing and starts a new service.
  std::shared_ptr<RoleServiceWizard> wizard(const RolePanelDescriptor& d, RoleWizardRoute route = {}) {
    repository_ = RoleRepository::create(d, http());
    auto w = std::make_shared<RoleServiceWizard>(RoleServiceWizard::start(d, route, 10));
    w->loaded(runTask(repository_->loadCatalog()), runTask(repository_->loadServices(1)), {});
    return w;
  }
  // The first available catalogue item no service of the owner has.
  static RoleCatalogItem unused(const RoleServiceWizard& w) {
    // A used item would not do here: picking one takes over the stored service instead of starting
    // a new one, and no create would be sent.
    for (const RoleCatalogItem& item : w.catalog)
      if (item.available && !w.usedAssistanceIds.contains(item.id)) return item;
    throw std::logic_error("no free item");
  }
  // Builds the package through the same form and submit step as the wizard's input, so texts are
  // parsed on the way. `fill` must leave the form valid, because the result is dereferenced at
  // once.
  static RolePackage package(const RolePanelDescriptor& d, const char* name, std::function<void(RolePackageForm&)> fill) {
    RolePackageForm form = rolePackageForm(d, {38, 39}, 0, std::nullopt, {});
    form.name = QString::fromUtf8(name);
    form.priceText = QStringLiteral("400000");
    // Every mode starts switched off, so a package carries just the rows its `fill` turns on. A
    // panel without modes has no rows here.
    for (RoleModeRow& row : form.rows) row.enabled = false;
    fill(form);
    return *submitRolePackage(d, form).package;
  }
  // Turns the outcome into one comparable string: the marker on success, otherwise the error text
  // made from the exception. It can be called again on the same wizard, which is how the tests
  // resume a failed save.
  QString save(const std::shared_ptr<RoleServiceWizard>& w) {
    try {
      runTask(saveRoleService(repository_, 1, w, doubts_));
    } catch (...) {
      return roleErrorText(std::current_exception());
    }
    return QStringLiteral("<saved>");
  }
  // Reads are left out, so the reloads and read-backs around a save do not shift the order or the
  // counts.
  QList<be::LoggedRequest> writes() const {
    QList<be::LoggedRequest> out;
    for (const auto& e : backend().requestLog())
      if (e.method != "GET") out.append(e);
    return out;
  }
  // The path must match exactly, so requests to `.../CoachService/Package` are not counted for
  // `.../CoachService`.
  int count(const QByteArray& method, const QString& path) const {
    int n = 0;
    for (const auto& e : writes()) n += e.method == method && e.path == path;
    return n;
  }
  // Asks the back end again instead of looking at the wizard, so a duplicate the client does not
  // know about would show up as 2.
  int storedWith(qint64 assistanceId) {
    int n = 0;
    for (const RoleService& s : runTask(repository_->loadServices(1))) n += s.assistanceId == assistanceId;
    return n;
  }

  std::shared_ptr<RoleRepository> repository_;
  // The same object goes into a failed save and its retry. Tests that loop over panels or faults
  // make a new one each round, so nothing carries over from the round before.
  std::shared_ptr<RoleSaveDoubts> doubts_ = std::make_shared<RoleSaveDoubts>();
};

TEST_F(RoleServiceSaveTest, ATrainerAddsAServiceWithABoardingAndAnAtHomePackage) {
  signInAs(QStringLiteral("coach"));
  auto w = wizard(coachPanel());
  w->pick(unused(*w));
  w->putPackage(std::nullopt, package(coachPanel(), "یک‌ماهه", [](RolePackageForm& f) {
    f.rows[0].enabled = true;
    f.rows[0].dailyText = QStringLiteral("50,000");
    f.rows[0].stayText = QStringLiteral("30");
  }));
  w->putPackage(std::nullopt, package(coachPanel(), "هشت جلسه", [](RolePackageForm& f) {
    f.rows[1].enabled = true;
    f.rows[1].priceText = QStringLiteral("1,200,000");
    f.rows[1].sessionsText = QStringLiteral("8");
  }));
  w->toggleUser(1003);
  // Cleared after signing in and loading, so `sent[0]` is the first write of the save itself.
  backend().clearRequestLog();
  ASSERT_EQ(save(w), "<saved>");
  const QList<be::LoggedRequest> sent = writes();
  // Has to be an assert: the lines below index the list up to 3.
  ASSERT_EQ(sent.size(), 4);
  EXPECT_EQ(sent[0].method + " " + sent[0].path.toUtf8(), "POST /api/Provider/CoachService");
  EXPECT_EQ(sent[1].path, "/api/Provider/CoachService/Package");
  const QJsonObject boarding = QJsonDocument::fromJson(sent[1].body).object().value("types").toArray().first().toObject();
  // The texts typed into the form must arrive as JSON numbers: "30" as 30, and "50,000" without
  // its separator as 50000.
  EXPECT_EQ(boarding.value("stayDays"), QJsonValue(30));
  EXPECT_EQ(boarding.value("dailyPrice"), QJsonValue(50000));
  EXPECT_EQ(sent[2].path, "/api/Provider/CoachService/Package");
  EXPECT_EQ(sent[3].method + " " + sent[3].path.toUtf8(), "PUT /api/Provider/CoachService/Users");
  // The save writes the new ids back into the wizard. A later save relies on them to tell what is
  // already stored.
  EXPECT_GT(w->serviceId, 0);
  EXPECT_GT(w->packages[0].id, 0);
  EXPECT_GT(w->packages[1].id, 0);
  EXPECT_EQ(RoleServiceWizard(*w).savedToast(), "خدمت ثبت شد و برای تأیید مدیر ارسال شد.");
}

TEST_F(RoleServiceSaveTest, ASaveThatFailedContinuesWithoutCreatingTwice) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(d->noun.toStdString());
    // Every panel gets a reset back end, so the sign-in has to follow the reset.
    backend().reset();
    signInAs(d->role == RolePanelRole::clinic ? QStringLiteral("clinic") : d->role == RolePanelRole::coach ? QStringLiteral("coach") : QStringLiteral("groomer"));
    doubts_ = std::make_shared<RoleSaveDoubts>();
    auto w = wizard(*d);
    w->pick(unused(*w));
    const auto at = [&](int row) {
      return [row](RolePackageForm& f) {
        // A panel without modes gives a form with no rows, where indexing would be out of range;
        // name and price are enough there.
        if (f.rows.isEmpty()) return;
        f.rows[row].enabled = true;
        f.rows[row].priceText = QStringLiteral("300000");
        f.rows[row].stayText = QStringLiteral("3");
      };
    };
    w->putPackage(std::nullopt, package(*d, "اول", at(0)));
    w->putPackage(std::nullopt, package(*d, "دوم", at(1)));
    const QString packagePath = rolePaths(*d).service + QStringLiteral("/Package");
    // The fault hits one package POST only. The first save creates the service, fails on the first
    // package and stops; the second save gets through.
    backend().addFault(be::FaultRule::jsonBody(QStringLiteral("POST"), packagePath, 503, QJsonObject{{"isSuccess", false}}));
    backend().clearRequestLog();
    EXPECT_NE(save(w), "<saved>");
    EXPECT_GT(w->serviceId, 0) << "the created service is kept";
    // Once the service exists, the choice of item is fixed, so the retry cannot turn it into a
    // service for another item.
    EXPECT_TRUE(w->locked());
    ASSERT_EQ(save(w), "<saved>");
    EXPECT_EQ(count("POST", rolePaths(*d).service), 1);
    // One failed POST in the first save plus two in the second makes 3.
    EXPECT_EQ(count("POST", packagePath), 3) << "the failed one again, then the second";
    EXPECT_EQ(count("PUT", rolePaths(*d).service), 1) << "the retry updates the service";
    const RoleService* stored = nullptr;
    // Kept in a local because `stored` points into this list; a pointer into the temporary result
    // would dangle after the loop.
    const QList<RoleService> services = runTask(repository_->loadServices(1));
    for (const RoleService& s : services)
      if (s.id == w->serviceId) stored = &s;
    ASSERT_NE(stored, nullptr);
    // Two packages, not three: the refused POST stored nothing.
    EXPECT_EQ(stored->packages.size(), 2);
  }
}

TEST_F(RoleServiceSaveTest, ACreateAnsweredWithoutAnIdSendsNothingUnderZero) {
  signInAs(QStringLiteral("groomer"));
  auto w = wizard(groomerPanel());
  const RoleCatalogItem item = unused(*w);
  w->pick(item);
  w->putPackage(std::nullopt, package(groomerPanel(), "حمام", [](RolePackageForm&) {}));
  be::FaultRule noId = be::FaultRule::jsonBody(QStringLiteral("POST"), QStringLiteral("/api/Provider/GroomerService"), 200,
                                               QJsonObject{{"isSuccess", true}, {"data", QJsonObject()}});
  // The back end handles the create first and only then has its answer replaced, so the service is
  // stored while the client learns no id.
  noId.afterServe = true;
  backend().addFault(noId);
  backend().clearRequestLog();
  // The save stops here, because a package sent now would go under service id 0.
  EXPECT_EQ(save(w), kRoleServiceNoId);
  EXPECT_EQ(count("POST", "/api/Provider/GroomerService/Package"), 0);
  EXPECT_EQ(save(w), "<saved>");
  EXPECT_EQ(count("POST", "/api/Provider/GroomerService"), 1) << "the stored service was found and taken";
  EXPECT_EQ(storedWith(item.id), 1);
  EXPECT_EQ(count("POST", "/api/Provider/GroomerService/Package"), 1);
}

TEST_F(RoleServiceSaveTest, TheServiceCreateUnderEveryFaultIsStoredOnce) {
  // Each fault gets its own back end, sign-in and wizard, so the counts below belong to one fault
  // alone.
  for (const test::WriteFault fault : test::kWriteFaults) {
    SCOPED_TRACE(int(fault));
    backend().reset();
    signInAs(QStringLiteral("clinic"));
    doubts_ = std::make_shared<RoleSaveDoubts>();
    auto w = wizard(clinicPanel());
    const RoleCatalogItem item = unused(*w);
    w->pick(item);
    w->putPackage(std::nullopt, package(clinicPanel(), "ویزیت", [](RolePackageForm& f) {
      f.rows[1].enabled = true;
      f.rows[1].priceText = QStringLiteral("300000");
    }));
    test::addWriteFault(backend(), fault, QStringLiteral("POST"), QStringLiteral("/api/Provider/ClinicService"));
    const QString first = save(w);
    // Renewal is the one fault the save gets over by itself: the create is sent a second time
    // within the same call.
    EXPECT_EQ(first == "<saved>", fault == test::WriteFault::Renewal) << first.toStdString();
    if (first != "<saved>") {
      EXPECT_EQ(count("POST", "/api/Provider/ClinicService/Package"), 0);
      EXPECT_EQ(save(w), "<saved>");
    }
    EXPECT_EQ(storedWith(item.id), 1) << "never a second service";
    const int posts = count("POST", "/api/Provider/ClinicService");
    // StoredThenLost: the first POST was stored, so the retry takes that service over and the
    // count stays 1. Renewal: two POSTs inside one save. The others: one failed POST, then one
    // from the second save.
    EXPECT_EQ(posts, fault == test::WriteFault::StoredThenLost ? 1 : 2) << "a stored create is never sent again";
    EXPECT_EQ(count("POST", "/api/Provider/ClinicService/Package"), 1);
  }
}

TEST_F(RoleServiceSaveTest, AnEditDeletesBeforeItWrites) {
  signInAs(QStringLiteral("groomer"));
  auto w = wizard(groomerPanel(), {9821, 0, false});
  ASSERT_TRUE(w->service);
  // The argument is a position in the list, not a package id.
  w->removePackage(1);  // the package with the stored size code no longer valid
  backend().clearRequestLog();
  ASSERT_EQ(save(w), "<saved>");
  QStringList order;
  for (const auto& e : writes()) order.append(QString::fromLatin1(e.method) + " " + e.path);
  // The service had three packages. With one removed, one DELETE goes out, followed by a PUT for
  // each of the two left, and the people come last.
  EXPECT_EQ(order, (QStringList{"PUT /api/Provider/GroomerService", "DELETE /api/Provider/GroomerService/Package", "PUT /api/Provider/GroomerService/Package",
                                "PUT /api/Provider/GroomerService/Package", "PUT /api/Provider/GroomerService/Users"}));
  // Emptied by the save, so saving again would not ask to delete the same package twice.
  EXPECT_TRUE(w->removedPackageIds.isEmpty());
  EXPECT_EQ(w->savedToast(), "تغییرات خدمت ذخیره شد.");
}

TEST_F(RoleServiceSaveTest, ThePeopleUnderEveryFaultAreToldAsStored) {
  const QString path = QStringLiteral("/api/Provider/GroomerService/Users");
  for (const test::WriteFault fault : test::kWriteFaults) {
    SCOPED_TRACE(int(fault));
    backend().reset();
    signInAs(QStringLiteral("groomer"));
    doubts_ = std::make_shared<RoleSaveDoubts>();
    auto w = wizard(groomerPanel(), {9821, 0, false});
    ASSERT_TRUE(w->service);
    w->removePackage(1);  // the package with the stored size code no longer valid
    // Also makes the wanted list differ from the stored one, without which the comparison before
    // the retry would prove nothing.
    w->toggleUser(777001);  // no one on the staff list: still sent
    const QSet<qint64> wanted(w->userIds.begin(), w->userIds.end());
    // Reads the list back from the back end and compares as sets, so order does not matter. A
    // missing service gives an empty set.
    const auto storedUsers = [&] {
      for (const RoleService& s : runTask(repository_->loadServices(1)))
        if (s.id == 9821) return QSet<qint64>(s.userIds.begin(), s.userIds.end());
      return QSet<qint64>();
    };
    backend().clearRequestLog();
    test::addWriteFault(backend(), fault, QStringLiteral("PUT"), path);
    const QString first = save(w);
    // Unlike the create, a list that was stored while its answer got lost counts as saved at once,
    // since reading the service back shows the wanted people.
    const bool stored = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
    EXPECT_EQ(first == "<saved>", stored) << first.toStdString();
    EXPECT_NE(first, kWriteOutcomeUnknown) << "the read back answered";
    if (fault == test::WriteFault::ActingForbidden) {
      EXPECT_EQ(first, "دسترسی شما به این پنل قطع شده است.");
    }
    EXPECT_EQ(storedUsers() == wanted, stored);
    if (!stored) {
      EXPECT_EQ(save(w), "<saved>");
    }
    EXPECT_EQ(storedUsers(), wanted);
    // StoredThenLost needs one PUT. Renewal sends two within one save, and the others send one
    // that fails and one in the second save.
    EXPECT_EQ(count("PUT", path), fault == test::WriteFault::StoredThenLost ? 1 : 2) << "a stored list is not sent again";
  }
}

}  // namespace
}  // namespace brivel
