// The package picker offscreen over the seed catalogues: services first and then their
// packages (extra services at once for stays and schools), the search, the limit of five with
// its notes, and the catalogue editor's save against every write fault, where a save whose
// answer was lost is looked for in the reloaded catalogue before anyone sends it again.
#include "app/core/reserves/presentation/completion/reserve_package_picker.h"
#include "app/core/reserves/presentation/completion/venue_service_thumb.h"

#include <gtest/gtest.h>

#include "app/core/reserves/data/reserve_completion_repository.h"
#include "app/core/reserves/presentation/completion/completion_section.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_text_field.h"
#include "tests/core/reserves/completion/completion_ui_fixture.h"

namespace brivel {
namespace {

using test::runTask;
namespace be = brivel::backend;
using test::waitUntil;

class ReservePackagePickerTest : public test::CompletionUiFixture {
 public:
  ReservePackagePicker* open(const QString& account, ReserveKind kind, qint64 venueId, QList<qint64> chosen,
                             std::optional<qint64> mode = 38, QStringList sizes = {}) {
    signInAs(account);
    repository_ = std::make_shared<ReserveCompletionRepository>(http(), &clock_);
    catalog_ = std::make_shared<QList<ReserveCompletionPackage>>(runTask(repository_->catalog(kind, venueId, mode, sizes)));
    picker_.reset(new ReservePackagePicker(
        ReservePackagePickerArgs{.kind = kind, .catalog = catalog_, .repository = repository_, .chosenIds = chosen, .venueId = venueId},
        window_.get()));
    return picker_.get();
  }
  void TearDown() override {
    picker_.reset();
    test::CompletionUiFixture::TearDown();
  }
  CompletionPackageTile* tile(qint64 id) const {
    for (auto* t : picker_->findChildren<CompletionPackageTile*>(QStringLiteral("pickerPackage_") + QString::number(id)))
      if (t->isVisibleTo(picker_.get())) return t;
    return nullptr;
  }
  int visibleOf(const QString& name) const {
    int n = 0;
    for (QWidget* w : picker_->findChildren<QWidget*>(name)) n += w->isVisibleTo(picker_.get()) ? 1 : 0;
    return n;
  }

  std::shared_ptr<ReserveCompletionRepository> repository_;
  ReserveCatalog catalog_;
  std::unique_ptr<ReservePackagePicker> picker_;
};

TEST_F(ReservePackagePickerTest, ServicesFirstThenTheirPackagesAndTheSearchFindsServiceNames) {
  auto* picker = open(QStringLiteral("clinic"), ReserveKind::clinic, 1, {1101}, 38, {QStringLiteral("S")});
  EXPECT_TRUE(picker->serviceMode());
  // The seed's services in order, the role panels' two last.
  EXPECT_EQ(picker->services(), (QStringList{"معاینه", "واکسیناسیون", "جراحی", "آزمایش", "معاینه‌ی تخصصی", "مشاوره‌ی آنلاین"}));
  EXPECT_EQ(visibleOf(QStringLiteral("pickerService")), 6);
  EXPECT_EQ(visibleOf(QStringLiteral("pickerBack")), 0);

  picker->chooseService(QStringLiteral("معاینه"));
  EXPECT_FALSE(picker->serviceMode());
  EXPECT_EQ(visibleOf(QStringLiteral("pickerBack")), 1);
  // The reserve's own package: marked and not tappable.
  EXPECT_EQ(tile(1101)->noteText(), QStringLiteral("در رزرو انتخاب شده"));
  EXPECT_TRUE(tile(1101)->isSelected());
  EXPECT_FALSE(tile(1101)->isTappable());
  EXPECT_FALSE(tile(1106)->noteText().isEmpty());  // inactive
  EXPECT_FALSE(tile(1106)->isTappable());

  // A word of a service's name lists that service with all its packages.
  picker->chooseService(std::nullopt);
  picker->setSearch(QStringLiteral("آزمایش"));
  EXPECT_EQ(picker->services(), QStringList{"آزمایش"});
  picker->chooseService(QStringLiteral("آزمایش"));
  EXPECT_EQ(picker->visibleRows().size(), 4);
  // The wrong mode and the wrong size cannot be chosen.
  EXPECT_FALSE(tile(1110)->isTappable());
  EXPECT_FALSE(tile(1111)->isTappable());
  picker->setSearch(QStringLiteral("هیچ"));
  EXPECT_EQ(visibleOf(QStringLiteral("pickerEmpty")), 1);
}

TEST_F(ReservePackagePickerTest, ATrainerMayTickUpToFiveWithTheReserveIncluded) {
  auto* picker = open(QStringLiteral("coach"), ReserveKind::coach, 1, {1211, 1202, 1203});
  picker->chooseService(QStringLiteral("آموزش رفتاری"));
  picker->toggle(1204);
  picker->toggle(1205);
  EXPECT_TRUE(picker->limitReached());
  for (const qint64 other : {1206, 1207}) {
    EXPECT_FALSE(tile(other)->isTappable());
    EXPECT_EQ(tile(other)->noteText(), QStringLiteral("حداکثر ۵ پکیج قابل انتخاب است"));
  }
  // The ticked ones can still be unticked.
  EXPECT_TRUE(tile(1204)->isTappable());
  picker->toggle(1204);
  EXPECT_TRUE(tile(1206)->isTappable());
  EXPECT_EQ(picker->newlyChosen().size(), 1);
}

TEST_F(ReservePackagePickerTest, StaysListTheirExtraServicesAtOnce) {
  auto* picker = open(QStringLiteral("pansion"), ReserveKind::pansion, 1, {1401}, std::nullopt);
  EXPECT_FALSE(picker->serviceMode());
  EXPECT_EQ(visibleOf(QStringLiteral("pickerNewExtra")), 1);
  EXPECT_NE(tile(1402), nullptr);
  EXPECT_FALSE(tile(1403)->isTappable());  // inactive
  EXPECT_GE(visibleOf(QStringLiteral("pickerEditExtra")), 3);
}

TEST(ReserveCatalogEditDialog, ReadsATrimmedNameAndAnAmountWithinBounds) {
  EXPECT_EQ(ReserveCatalogEditDialog::read(true, QStringLiteral("  حمام  "), QStringLiteral("90,000"))->name, QStringLiteral("حمام"));
  EXPECT_EQ(ReserveCatalogEditDialog::read(false, QStringLiteral("x"), QStringLiteral("۰"))->price, 0);
  EXPECT_FALSE(ReserveCatalogEditDialog::read(true, QStringLiteral("   "), QStringLiteral("1")));
  EXPECT_FALSE(ReserveCatalogEditDialog::read(true, QString(301, QLatin1Char('a')), QStringLiteral("1")));
  EXPECT_FALSE(ReserveCatalogEditDialog::read(true, QStringLiteral("x"), QString()));
  EXPECT_FALSE(ReserveCatalogEditDialog::read(true, QStringLiteral("x"), QStringLiteral("1000000000000000001")));
}

// Regression: a create whose answer was lost could be stored, and saving again duplicated it.
TEST_F(ReservePackagePickerTest, SavingANewExtraServiceAgainstEveryWriteFault) {
  const QString path = QStringLiteral("/api/Provider/StaySchoolReserve/catalog/pansion/1");
  const auto extrasNamed = [&](const QString& name) {
    return backend().store().where(QStringLiteral("pansion_extra_services"),
                                   [&](const QJsonObject& row) { return row.value(QStringLiteral("name")).toString() == name; }).size();
  };
  for (const test::WriteFault fault : test::kWriteFaults) {
    SCOPED_TRACE(test::writeFaultName(fault));
    ASSERT_TRUE(backend().reset());
    picker_.reset();
    // The 403 case acts for the boarding centre's provider.
    if (fault == test::WriteFault::ActingForbidden) {
      acting_.exit();
      signInAs(QStringLiteral("admin"));
      acting_.enter(ProviderMembership::fromJson(QJsonObject{{QStringLiteral("providerId"), 205}, {QStringLiteral("providerUserId"), 9001}}));
      repository_ = std::make_shared<ReserveCompletionRepository>(http(), &clock_);
      catalog_ = std::make_shared<QList<ReserveCompletionPackage>>();
      picker_.reset(new ReservePackagePicker(
          ReservePackagePickerArgs{.kind = ReserveKind::pansion, .catalog = catalog_, .repository = repository_, .venueId = 1}, window_.get()));
    } else {
      acting_.exit();
      open(QStringLiteral("pansion"), ReserveKind::pansion, 1, {}, std::nullopt);
    }
    picker_->toggle(1402);
    order(fault, QStringLiteral("POST"), path);
    auto saving = picker_->edit(std::nullopt);
    auto* dialog = waitForLayer<ReserveCatalogEditDialog>();
    ASSERT_NE(dialog, nullptr);
    const qsizetype layers = host_->shown.size();
    host_->answer(QVariant::fromValue(ReserveCatalogEdit{false, QStringLiteral("حمام و خشک کردن"), 90000}));
    const bool stored = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
    if (stored) runTask(std::move(saving));
    // Not stored: the dialog opens again with what was entered and why it failed.
    else ASSERT_TRUE(waitUntil([&] { return host_->shown.size() > layers && !picker_->isBusy(); }));

    EXPECT_EQ(extrasNamed(QStringLiteral("حمام و خشک کردن")), stored ? 1 : 0);
    EXPECT_EQ(picker_->error().has_value(), !stored);
    if (fault == test::WriteFault::ActingForbidden) {
      EXPECT_EQ(picker_->error(), test::kActingForbidden);
    }
    EXPECT_FALSE(picker_->isBusy());
    // Ticked ids stay ticked either way; a stored row is in the shared list.
    if (fault != test::WriteFault::ActingForbidden) {
      EXPECT_EQ(picker_->ticked(), QList<qint64>{1402});
      const bool listed = std::any_of(catalog_->cbegin(), catalog_->cend(), [](const auto& r) { return r.name == QStringLiteral("حمام و خشک کردن"); });
      EXPECT_EQ(listed, stored);
    }
    if (stored) continue;
    auto* again = qobject_cast<ReserveCatalogEditDialog*>(host_->topContent());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->findChild<AppTextField*>(QStringLiteral("catalogEditName"))->text(), QStringLiteral("حمام و خشک کردن"));
    EXPECT_EQ(parseAmount(again->findChild<AppTextField*>(QStringLiteral("catalogEditPrice"))->text()), 90000);
    EXPECT_FALSE(again->findChild<AppSwitchTile*>(QStringLiteral("catalogEditActive"))->value());
    auto* why = again->findChild<AppHint*>(QStringLiteral("catalogEditError"));
    EXPECT_FALSE(why->isHidden());
    EXPECT_EQ(why->text(), *picker_->error());
    if (fault == test::WriteFault::ActingForbidden) {
      host_->dismissTop();
      runTask(std::move(saving));
      continue;
    }
    // The next save is the one POST that stores it.
    const int posts = arrivals("POST", path);
    host_->answer(QVariant::fromValue(ReserveCatalogEdit{true, QStringLiteral("حمام و خشک کردن"), 90000}));
    runTask(std::move(saving));
    EXPECT_EQ(arrivals("POST", path), posts + 1);
    EXPECT_EQ(extrasNamed(QStringLiteral("حمام و خشک کردن")), 1);
    EXPECT_FALSE(picker_->error().has_value());
  }
}

TEST_F(ReservePackagePickerTest, AnEditThatMakesATickedRowInactiveUnticksIt) {
  open(QStringLiteral("pansion"), ReserveKind::pansion, 1, {}, std::nullopt);
  picker_->toggle(1402);
  auto saving = picker_->edit(catalog_->at(1));
  ASSERT_NE(waitForLayer<ReserveCatalogEditDialog>(), nullptr);
  host_->answer(QVariant::fromValue(ReserveCatalogEdit{false, QStringLiteral("پیادهروی روزانه"), 70000}));
  runTask(std::move(saving));
  EXPECT_EQ(arrivals("PUT", QStringLiteral("/api/Provider/StaySchoolReserve/catalog/pansion/1/1402")), 1);
  EXPECT_TRUE(picker_->ticked().isEmpty());
  EXPECT_FALSE(tile(1402)->isTappable());
}


// Regression: a picture that failed once (a time-out, a moment offline) was cached as a failure
// and never asked for again.
TEST_F(ReservePackagePickerTest, APictureThatFailedOnceIsAskedForAgain) {
  const QString path = QStringLiteral("/ReserveKit/picker-retry.png");
  const QString url = backend().fileUrl().toString(QUrl::StripTrailingSlash) + path;
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), path, 503, QJsonObject{}));
  EXPECT_TRUE(runTask(VenuePictureCache::instance().load(url)).isNull());
  EXPECT_FALSE(VenuePictureCache::instance().cached(url).has_value());
  EXPECT_FALSE(runTask(VenuePictureCache::instance().load(url)).isNull());
  ASSERT_TRUE(VenuePictureCache::instance().cached(url).has_value());
  // A thumbnail of it now shows the picture at once, without asking.
  const int asked = arrivals("GET", path);
  VenueServiceThumb thumb(url, AppIcon::box, AppColors::brand, 64);
  EXPECT_TRUE(thumb.showsPicture());
  EXPECT_EQ(arrivals("GET", path), asked);
}

}  // namespace
}  // namespace brivel
