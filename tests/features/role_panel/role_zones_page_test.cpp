// The service zones page of the three roles over the stand-in back end: its texts per role, the
// replace rule with one PUT and one read-back per change, one change at a time, the list that was
// sent when the read-back fails, a failed neighbourhood read that saves nothing, and the PUT under
// the network faults.
#include "app/features/role_panel/presentation/role_zones_page.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_list_row.h"
#include "app/core/widgets/app_section_header.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/domain/role_profile_page.h"
#include "backend/faults.h"
#include "tests/features/role_panel/role_http_support.h"
#include "tests/features/role_panel/role_panel_test_support.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

namespace be = brivel::backend;
using test::json;
using test::runTask;
using test::waitUntil;

// Wraps a ready answer in a task, so the picker seam can reply without a dialog. The pick is taken
// by value, which keeps it alive in the coroutine frame whatever the caller does with its own
// copy.
QCoro::Task<std::optional<ServiceZonePick>> picked(std::optional<ServiceZonePick> pick) { co_return pick; }

// Builds a pick for one fixed city, 401. The rows decide what is stored: options 4001 and 4002
// give two neighbourhood rows, while a single nullopt stands for the whole city.
ServiceZonePick mashhad(QList<std::optional<CompanionLookupOption>> rows) {
  return ServiceZonePick{ServiceZoneCity{401, QStringLiteral("مشهد"), 4, QStringLiteral("خراسان رضوی")}, std::move(rows)};
}

class RoleZonesPageTest : public test::RolePageFixture {
 protected:
  // Returns once the first read has ended either way, so a caller must check zones() before
  // dereferencing it. The page is a child of window_, yet the tests delete it themselves at their
  // end.
  RoleZonesPage* open(const RolePanelDescriptor& d, const char* profile, RoleZonesSeams seams = {}) {
    repository_ = RoleRepository::create(d, http());
    auto* page = new RoleZonesPage(repository_, RoleProfile::fromJson(d, json(profile)), std::move(seams), window_.get());
    page->resize(720, 1000);
    page->show();
    EXPECT_TRUE(waitUntil([page] { return page->zones() || page->error(); }));
    return page;
  }
  // The seam answering `next` and noting the neighbourhoods it was told are chosen.
  RoleZonesSeams answering(std::optional<ServiceZonePick>* next) {
    // `next` is captured as a pointer and read when the picker is called, so a test can change the
    // answer after the page is built. The optional it points to must outlive the page's last pick.
    RoleZonesSeams seams;
    seams.pickZone = [this, next](std::optional<ServiceZoneCity> city, std::function<QSet<int>(int)> chosen) {
      // The preset is noted even when the answer is a cancel. The chosen set is asked for only
      // with an answer, because the callback needs the city id from it.
      preset_ = city;
      if (*next) chosen_ = chosen((*next)->city.cityId);
      return picked(*next);
    };
    return seams;
  }
  static QStringList labels(const RoleZonesPage* page) {
    QStringList out;
    for (const RoleZone& z : *page->zones()) out.append(z.label());
    return out;
  }
  // Reads the store directly, not through the page, and passes each matching row through RoleZone
  // so the items come out in its own JSON form.
  QJsonArray storedItems(const char* table, const char* key, qint64 id) const {
    QJsonArray out;
    for (const QJsonObject& row : backend().state().store.all(QLatin1String(table)))
      if (row.value(QLatin1String(key)).toInteger() == id) out.append(RoleZone::fromJson(row).toJson());
    return out;
  }

  std::shared_ptr<RoleRepository> repository_;
  std::optional<ServiceZoneCity> preset_;
  QSet<int> chosen_;
};

TEST_F(RoleZonesPageTest, TextsPerRoleAndTheAtHomeHint) {
  const struct {
    const RolePanelDescriptor* d;
    const char* owner;
    const char* header;
    bool hint;  // the at-home mode is off
  } cases[] = {{&clinicPanel(), "clinic", "محدوده‌ی خدمت در محل مشتری", true},
               {&coachPanel(), "coach", "محدوده‌ی خدمت در محل مشتری", true},
               {&groomerPanel(), "groomer", "محدوده‌ی سرویس در منزل", false}};
  for (const auto& c : cases) {
    backend().reset();
    signInAs(QLatin1String(c.owner));
    // Every role is opened with serviceAtHome false, yet only the clinic and the coach are
    // expected to show the hint. The groomer's false in the table means that no hint appears, not
    // that its profile differs.
    RoleZonesPage* page = open(*c.d, R"({"id": 1, "name": "x", "serviceAtHome": false})");
    ASSERT_TRUE(page->zones()) << test::roleName(*c.d);
    EXPECT_EQ(page->findChild<AppSectionHeader*>(QStringLiteral("zonesHeader")) != nullptr, true);
    EXPECT_EQ(roleProfilePageTexts(*c.d).zonesHeader, QString::fromUtf8(c.header));
    EXPECT_EQ(page->findChild<AppHint*>(QStringLiteral("zonesAtHomeHint")) != nullptr, c.hint) << test::roleName(*c.d);
    EXPECT_EQ(page->findChildren<AppListRow*>(QStringLiteral("zoneRow")).size(), page->zones()->size());
    delete page;
  }
  // The groomer's seeded rows: a neighbourhood, a whole city, two of one city, one without its
  // name and one with id 0 (the whole city).
  RoleZonesPage* page = open(groomerPanel(), R"({"id": 1, "name": "x", "serviceAtHome": true})");
  EXPECT_EQ(labels(page), (QStringList{"تهران، تهران — سعادت‌آباد", "تهران، شهریار", "اصفهان، اصفهان — جلفا", "اصفهان، اصفهان — چهارباغ",
                                       "فارس، شیراز — محله 3999", "البرز، کرج"}));
  // The id 0 must read as no neighbourhood at all, so the optional is empty rather than holding 0.
  EXPECT_FALSE(page->zones()->last().neighborhoodId);
  delete page;
}

TEST_F(RoleZonesPageTest, AddMakeWholeAndRemoveAreOnePutAndOneGetEach) {
  signInAs(QStringLiteral("groomer"));
  std::optional<ServiceZonePick> next;
  RoleZonesPage* page = open(groomerPanel(), R"({"id": 1, "name": "x", "serviceAtHome": true})", answering(&next));
  const QString zones = rolePaths(groomerPanel()).zones;
  // Later counts are relative to this number, which is also the index of the first row added
  // below.
  const qsizetype seeded = page->zones()->size();

  // Cancelling sends nothing.
  backend().clearRequestLog();
  runTask(page->addZone());
  EXPECT_EQ(backend().requestLog().size(), 0);
  EXPECT_FALSE(page->busy());

  // A city with two neighbourhoods: two rows at the end.
  next = mashhad({CompanionLookupOption{4001, QStringLiteral("احمدآباد")}, CompanionLookupOption{4002, QStringLiteral("وکیل‌آباد")}});
  runTask(page->addZone());
  EXPECT_EQ(arrivals("PUT", zones), 1);
  EXPECT_EQ(arrivals("GET", zones), 1);
  EXPECT_EQ(page->zones()->size(), seeded + 2);
  EXPECT_EQ(QJsonArray(storedItems("groomer_zones", "groomerId", 1)).size(), seeded + 2);

  // Editing it with none chosen: one whole-city row in their place, the picker preset and told the two.
  backend().clearRequestLog();
  next = mashhad({std::nullopt});
  // With six seeded rows the two new ones sit at 6 and 7, and index 6 names the first. The edit
  // covers both rows of that city, so two go and one comes: 8 rows become 7.
  runTask(page->addZone(int(seeded)));
  ASSERT_TRUE(preset_);
  EXPECT_EQ(preset_->cityId, 401);
  EXPECT_EQ(chosen_, (QSet<int>{4001, 4002}));
  EXPECT_EQ(arrivals("PUT", zones), 1);
  EXPECT_EQ(arrivals("GET", zones), 1);
  EXPECT_EQ(page->zones()->size(), seeded + 1);
  EXPECT_EQ(labels(page).last(), QStringLiteral("خراسان رضوی، مشهد"));
  const QJsonObject sent = QJsonDocument::fromJson(test::requestsTo(backend(), "PUT", zones).first().body).object();
  EXPECT_FALSE(sent.value("items").toArray().last().toObject().contains("neighborhoodId")) << "a whole city carries no neighbourhood";

  // Removing one neighbourhood row of a city keeps its other.
  backend().clearRequestLog();
  // Index 2 is the first of the two Isfahan rows and the one at 3 must stay: a removal goes by
  // row, where the edit above went by city.
  runTask(page->removeZone(2));
  EXPECT_EQ(arrivals("PUT", zones), 1);
  EXPECT_EQ(arrivals("GET", zones), 1);
  EXPECT_TRUE(labels(page).contains(QStringLiteral("اصفهان، اصفهان — چهارباغ")));
  EXPECT_FALSE(labels(page).contains(QStringLiteral("اصفهان، اصفهان — جلفا")));
  delete page;
}

TEST_F(RoleZonesPageTest, OneChangeAtATimeAndTheSentListWhenTheReadBackFails) {
  signInAs(QStringLiteral("coach"));
  std::optional<ServiceZonePick> next = mashhad({std::nullopt});
  RoleZonesPage* page = open(coachPanel(), R"({"id": 1, "name": "x", "serviceAtHome": true})", answering(&next));
  const QString zones = rolePaths(coachPanel()).zones;
  ASSERT_EQ(page->zones()->size(), 3);
  // The delay keeps the first save open long enough for the calls below to meet a busy page.
  backend().addFault(be::FaultRule{.method = "PUT", .path = zones, .delayMs = 400, .afterServe = true});
  // The task starts running at the call, so busy() is already true before anything awaits it.
  QCoro::Task<void> first = page->removeZone(0);
  EXPECT_TRUE(page->busy());
  for (auto* row : page->findChildren<AppListRow*>(QStringLiteral("zoneRow"))) EXPECT_FALSE(row->isEnabled());
  // A second quick change while the first runs is not built on the list the first replaces.
  runTask(page->removeZone(0));
  // Like the second removal, the add and the load must end without touching the list: one PUT
  // arrives in all, and 3 - 1 = 2 rows remain.
  runTask(page->addZone());
  runTask(page->load());
  runTask(std::move(first));
  EXPECT_EQ(arrivals("PUT", zones), 1);
  EXPECT_EQ(page->zones()->size(), 2);
  EXPECT_FALSE(page->busy());

  // The save stored, its read-back refused: the page shows what was sent, and says so.
  const QList<RoleZone> before = *page->zones();
  backend().addFault(be::FaultRule::jsonBody("GET", zones, 503, QJsonObject{{"isSuccess", false}}));
  runTask(page->removeZone(0));
  EXPECT_EQ(page->zones()->size(), 1);
  // Row 0 was removed, so the old row 1 must now be first. A page that kept its earlier list would
  // still have two rows.
  EXPECT_EQ(page->zones()->first().label(), before.at(1).label());
  EXPECT_EQ(test::toastTexts(*host_).last(), RoleZonesPage::kNotRefreshed);
  EXPECT_EQ(storedItems("coach_zones", "coachId", 1).size(), 1);
  delete page;
}

TEST_F(RoleZonesPageTest, AFailedFirstLoadShowsItsErrorAndRetries) {
  signInAs(QStringLiteral("clinic"));
  backend().addFault(be::FaultRule::jsonBody("GET", rolePaths(clinicPanel()).zones, 500, QJsonObject{{"isSuccess", false}}));
  RoleZonesPage* page = open(clinicPanel(), R"({"id": 1, "name": "x"})");
  EXPECT_FALSE(page->zones());
  EXPECT_TRUE(page->error());
  auto* retry = page->findChild<QWidget*>(QStringLiteral("zonesRetry"));
  ASSERT_TRUE(retry);
  // Calls load() directly in place of a click on the retry button. A good read must also clear the
  // earlier error.
  runTask(page->load());
  ASSERT_TRUE(page->zones());
  EXPECT_FALSE(page->error());
  EXPECT_EQ(page->zones()->size(), 1);
  delete page;
}

TEST_F(RoleZonesPageTest, AFailedNeighbourhoodReadSavesNothing) {
  signInAs(QStringLiteral("groomer"));
  // No seam is given here, so the page's own picking path runs and reads the neighbourhoods for
  // row 0.
  RoleZonesPage* page = open(groomerPanel(), R"({"id": 1, "name": "x", "serviceAtHome": true})");
  backend().addFault(be::FaultRule::jsonBody("GET", "/api/Neighborhood", 500, QJsonObject{{"isSuccess", false}}));
  backend().clearRequestLog();
  runTask(page->addZone(0));
  EXPECT_EQ(arrivals("PUT", rolePaths(groomerPanel()).zones), 0) << "the whole city is not stored for a failed read";
  EXPECT_FALSE(test::toastTexts(*host_).isEmpty());
  EXPECT_FALSE(page->busy());
  delete page;
}

TEST_F(RoleZonesPageTest, ThePutUnderTheNetworkFaults) {
  for (test::WriteFault fault : test::kWriteFaults) {
    const std::string at = "fault " + std::to_string(int(fault));
    backend().reset();
    const bool acting = fault == test::WriteFault::ActingForbidden;
    signInAs(acting ? QStringLiteral("admin") : QStringLiteral("clinic"));
    // The admin acts for clinic 1 under a membership that holds the profile permission, and the
    // PUT still arrives once before it is refused.
    if (acting)
      acting_.enter(ProviderMembership::fromJson(json(R"({"providerUserId": 9001, "providerId": 201, "scopes": ["Clinic"],
          "permissions": ["Clinic.Profile.Manage"], "centers": [{"scope": "Clinic", "id": 1}]})")));
    // The host lives through all the rounds, so toasts left by the previous fault would satisfy
    // the check below.
    host_->toasts.clear();
    RoleZonesPage* page = open(clinicPanel(), R"({"id": 1, "name": "x"})");
    ASSERT_TRUE(page->zones()) << at;
    const QString zones = rolePaths(clinicPanel()).zones;
    test::addWriteFault(backend(), fault, "PUT", zones);
    backend().clearRequestLog();
    runTask(page->removeZone(0));
    const int arrived = arrivals("PUT", zones);
    acting_.exit();
    // Two faults still leave the removal stored: the one whose reply is lost after the write, and
    // the renewal, where the PUT arrives twice. In the others the store must be untouched after a
    // single arrival, so a failed write is not repeated.
    const bool stored = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
    EXPECT_EQ(arrived, fault == test::WriteFault::Renewal ? 2 : 1) << at;
    // The clinic starts with a single zone, so an empty list means that its removal was stored.
    EXPECT_EQ(storedItems("clinic_zones", "clinicId", 1).isEmpty(), stored) << at;
    EXPECT_EQ(page->zones()->isEmpty(), stored) << at << ": the page is true to the store";
    if (!stored) {
      EXPECT_FALSE(test::toastTexts(*host_).isEmpty()) << at;
    }
    EXPECT_FALSE(page->busy()) << at;
    delete page;
  }
}

}  // namespace
}  // namespace brivel
