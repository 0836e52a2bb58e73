// The reserve display kit against the stand-in back end over real HTTP: the pet readers over the
// seeded reserve shapes, the client and pet sections' fetch (once per id, merged, stale answers
// dropped, the breed cache), each state of the pet records list, the reschedule button under
// the faults a network gives, and the shared picture loader (one request an address, failures
// not asked again at once, a bounded store of pictures).
#include "app/core/reserves/presentation/display/reserve_client_pet_sections.h"

#include <gtest/gtest.h>

#include "tests/core/utils/qt_print.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <algorithm>

#include "app/core/platform/activity.h"
#include "app/core/reserves/data/reserve_completion_repository.h"
#include "app/core/reserves/data/reserve_pet_lookup.h"
#include "app/core/reserves/domain/reserve_pet_json.h"
#include "app/core/reserves/presentation/display/reserve_detail_body.h"
#include "app/core/reserves/presentation/display/reserve_network_image.h"
#include "app/core/reserves/presentation/display/reserve_reschedule_button.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/widget_support.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/held_pool.h"
#include "tests/support/manual_clock.h"
#include "tests/support/png_bytes.h"

namespace brivel {
namespace {

using test::runTask;
namespace be = brivel::backend;

class ReserveDisplayHttpTest : public test::DioClientFixture {
 public:
  void SetUp() override {
    DioClientFixture::SetUp();
    ASSERT_TRUE(backend().reset());
    ReserveBreedCache::instance().clear();
    window_ = std::make_unique<QWidget>();
    window_->setLayoutDirection(Qt::RightToLeft);
  }
  void TearDown() override {
    window_.reset();
    // Nothing may still be in flight on the fixture's client when it goes.
    test::waitUntil([] { return Activity::instance().isIdle(); });
  }

  int arrivals(const QByteArray& method, const QString& pathStart) const {
    int n = 0;
    for (const auto& e : backend().requestLog())
      if (e.method == method && e.path.startsWith(pathStart, Qt::CaseInsensitive)) ++n;
    return n;
  }
  QList<be::LoggedRequest> writes(const QString& path) const {
    QList<be::LoggedRequest> out;
    for (const auto& e : backend().requestLog())
      if (e.method == "PUT" && e.path.compare(path, Qt::CaseInsensitive) == 0) out.append(e);
    return out;
  }

  // A sparse reserve pet: only an id and a name.
  static CompanionReservationPet sparse(qint64 id, const QString& name) {
    CompanionReservationPet pet;
    pet.id = id;
    pet.name = name;
    return pet;
  }
  ReserveClientPetSections* sections(std::optional<CompanionReservationPet> pet, QList<CompanionReservationPet> pets = {}) {
    ReserveClientPetArgs args;
    args.ownerName = QStringLiteral("مریم رضایی");
    args.phone = QStringLiteral("09120000101");
    args.pet = std::move(pet);
    args.pets = std::move(pets);
    args.petName = args.pet ? args.pet->name : QString();
    auto* view = new ReserveClientPetSections(std::move(args), &http(), window_.get());
    return view;
  }

  std::unique_ptr<QWidget> window_;
};

TEST_F(ReserveDisplayHttpTest, SeededReservesReadInEveryShape) {
  signInAs(QStringLiteral("clinic"));
  ReserveCompletionRepository repository(http());
  struct Case {
    qint64 reserve;
    QList<qint64> ids;
    QStringList names;
    bool picture;
  } const cases[] = {
      {4401, {3001, 3005}, {QStringLiteral("پاپی"), QStringLiteral("رکس")}, true},
      {4402, {3002}, {QStringLiteral("ملوس")}, false},
      {4403, {3003}, {QStringLiteral("بلکی")}, true},
      {4404, {3004}, {QStringLiteral("راکی")}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reserve);
    const QJsonObject reserve = runTask(repository.loadReserve(ReserveKind::clinic, c.reserve));
    const QList<CompanionReservationPet> pets = reservePetsFromJson(reserve);
    ASSERT_EQ(pets.size(), c.ids.size());
    for (qsizetype i = 0; i < pets.size(); ++i) {
      EXPECT_EQ(pets[i].id, c.ids[i]);
      EXPECT_EQ(pets[i].name, c.names[i]);
    }
    EXPECT_EQ(pets.first().pictureUrl.has_value(), c.picture || c.reserve == 4402);
  }
}

TEST_F(ReserveDisplayHttpTest, SparsePetIsFetchedOnceMergedAndItsBreedsLookedUp) {
  signInAs(QStringLiteral("operator"));
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = QStringLiteral("/api/UserPet/3001"), .delayMs = 150});
  ReserveClientPetSections* view = sections(sparse(3001, QStringLiteral("پاپی جان")));
  EXPECT_TRUE(view->isLoading());
  EXPECT_EQ(view->petTile()->subtitle(), ReserveClientPetSections::kLoading);
  ASSERT_TRUE(test::waitUntil([&] { return !view->isLoading(); }));
  EXPECT_EQ(view->petTile()->subtitle(), ReserveClientPetSections::kTapHint);
  const std::optional<CompanionReservationPet> shown = view->displayPet();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->name, QStringLiteral("پاپی"));               // the fetched name says more
  EXPECT_EQ(shown->breedName, QStringLiteral("پودل و شیتزو"));  // mixed: both breed names
  EXPECT_TRUE(shown->pictureUrl.has_value());
  EXPECT_EQ(arrivals("GET", QStringLiteral("/api/UserPet/")), 1);
  EXPECT_EQ(arrivals("GET", QStringLiteral("/api/PetBreed")), 2);  // both breeds at once, kind not cached yet
  // The same inputs again: no second fetch; another view of the same kind: no breed request.
  ReserveClientPetArgs same;
  same.pet = sparse(3001, QStringLiteral("پاپی جان"));
  view->setArgs(same);
  ReserveClientPetSections* other = sections(sparse(3005, QStringLiteral("رکس")));
  ASSERT_TRUE(test::waitUntil([&] { return !other->isLoading(); }));
  EXPECT_EQ(other->displayPet()->breedName, QStringLiteral("ژرمن شپرد"));
  EXPECT_EQ(other->displayPet()->name, QStringLiteral("رکس"));  // a fetched "پت" keeps the reserve's name
  EXPECT_EQ(arrivals("GET", QStringLiteral("/api/UserPet/")), 2);
  EXPECT_EQ(arrivals("GET", QStringLiteral("/api/PetBreed")), 2);

  // A full pet with a picture is not fetched at all; nor is one without any id.
  CompanionReservationPet full = sparse(3002, QStringLiteral("ملوس"));
  full.kindName = QStringLiteral("گربه");
  full.pictureUrl = QStringLiteral("http://127.0.0.1:9/x.png");
  ReserveClientPetSections* kept = sections(full);
  ReserveClientPetSections* nameless = sections(sparse(0, QStringLiteral("بی شناسه")));
  QApplication::processEvents();
  EXPECT_FALSE(kept->isLoading());
  EXPECT_FALSE(nameless->isLoading());
  EXPECT_EQ(arrivals("GET", QStringLiteral("/api/UserPet/")), 2);
  nameless->petTile()->setExpanded(true);
  EXPECT_EQ(nameless->petTile()->body()->findChild<PetRecordsList*>(), nullptr);  // no id: no records
}

TEST_F(ReserveDisplayHttpTest, StaleAnswerOfAnotherPetIsNotShown) {
  signInAs(QStringLiteral("operator"));
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = QStringLiteral("/api/UserPet/3001"), .delayMs = 300});
  ReserveClientPetSections* view = sections(sparse(3001, QStringLiteral("پاپی")));
  ReserveClientPetArgs next;
  next.pet = sparse(3002, QStringLiteral("ملوس"));
  next.petName = QStringLiteral("ملوس");
  view->setArgs(next);
  ASSERT_TRUE(test::waitUntil([&] { return !view->isLoading(); }));
  EXPECT_EQ(view->displayPet()->kindName, QStringLiteral("گربه"));
  // 3001's two breeds arrive late.
  ASSERT_TRUE(test::waitUntil([&] { return arrivals("GET", QStringLiteral("/api/PetBreed")) == 3; }));
  QApplication::processEvents();
  EXPECT_EQ(view->displayPet()->name, QStringLiteral("ملوس"));
  EXPECT_EQ(view->displayPet()->kindName, QStringLiteral("گربه"));
}

TEST_F(ReserveDisplayHttpTest, ThreePetsGiveThreeCardsEachFetchingItsOwn) {
  signInAs(QStringLiteral("operator"));
  ReserveClientPetSections* view =
      sections(std::nullopt, {sparse(3001, QStringLiteral("پاپی")), sparse(3002, QStringLiteral("ملوس")), sparse(3005, QStringLiteral("رکس"))});
  ASSERT_EQ(view->petCards().size(), 3);
  EXPECT_EQ(view->petCards()[1]->objectName(), QStringLiteral("reservation-pet-3002-ملوس"));
  EXPECT_NE(view->ownerTile(), nullptr);
  for (ReserveClientPetSections* card : view->petCards()) {
    EXPECT_EQ(card->ownerTile(), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return !card->isLoading(); }));
  }
  EXPECT_EQ(arrivals("GET", QStringLiteral("/api/UserPet/")), 3);
}

TEST_F(ReserveDisplayHttpTest, BreedCacheKeepsListlessKindsButNotRefusals) {
  signInAs(QStringLiteral("operator"));
  // Kind 5 answers without a list: known to have none, asked once.
  EXPECT_EQ(runTask(reserveBreedName(http(), 5, 51)), QString());
  EXPECT_EQ(runTask(reserveBreedName(http(), 5, 52)), QString());
  EXPECT_EQ(arrivals("GET", QStringLiteral("/api/PetBreed")), 1);
  // Kind 3 refuses ("isSuccess" false): a failure, nothing cached, asked again next time.
  EXPECT_EQ(runTask(reserveBreedName(http(), 3, 31)), QString());
  EXPECT_FALSE(ReserveBreedCache::instance().holds(3));
  EXPECT_EQ(runTask(reserveBreedName(http(), 3, 31)), QString());
  EXPECT_EQ(arrivals("GET", QStringLiteral("/api/PetBreed")), 3);
  // A transport failure caches nothing either; the kind's names come once it answers.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/PetBreed"), 502, QJsonObject{}));
  EXPECT_EQ(runTask(reserveBreedName(http(), 1, 11)), QString());
  EXPECT_EQ(runTask(reserveBreedName(http(), 1, 11)), QStringLiteral("پودل"));
  // A refused user pet is no pet.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/UserPet/3002"), 200, QJsonObject{{QStringLiteral("isSuccess"), false}}));
  EXPECT_FALSE(runTask(loadReserveUserPet(http(), 3002)).has_value());
}

TEST_F(ReserveDisplayHttpTest, PetRecordsListStatesAndItsBindingToOnePet) {
  signInAs(QStringLiteral("operator"));
  PetRecordsList list(3001, &http(), window_.get());
  EXPECT_EQ(list.state(), PetRecordsList::State::loading);
  ASSERT_TRUE(test::waitUntil([&] { return list.state() == PetRecordsList::State::shown; }));
  const QStringList titles = list.shownTitles();
  ASSERT_EQ(titles.size(), PetRecordsList::kShown);  // the newest ten of more
  EXPECT_NE(titles.first(), titles.last());

  struct Fault {
    int status;
    PetRecordsList::State state;
  } const faults[] = {{403, PetRecordsList::State::denied}, {500, PetRecordsList::State::failed}};
  for (const Fault& f : faults) {
    // A 401 renews once and the repeat is refused too.
    backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Operator/UserPetRecord"), f.status,
                                               QJsonObject{{QStringLiteral("isSuccess"), false}}, 2));
    PetRecordsList refused(3001, &http(), window_.get());
    ASSERT_TRUE(test::waitUntil([&] { return refused.state() != PetRecordsList::State::loading; }));
    EXPECT_EQ(refused.state(), f.state) << f.status;
    EXPECT_EQ(refused.messageText(), f.state == PetRecordsList::State::denied ? PetRecordsList::kDenied : PetRecordsList::kFailed);
    backend().clearFaults();
  }
  PetRecordsList empty(3002, &http(), window_.get());
  ASSERT_TRUE(test::waitUntil([&] { return empty.state() == PetRecordsList::State::empty; })) << "empty.state()";
  EXPECT_EQ(empty.messageText(), PetRecordsList::kEmpty);

  // Bound to its pet: a new id loads again, and the late answer for the old one is dropped.
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = QStringLiteral("/api/Operator/UserPetRecord"), .delayMs = 300});
  PetRecordsList moving(3001, &http(), window_.get());
  moving.setUserPetId(3002);
  ASSERT_TRUE(test::waitUntil([&] { return moving.state() == PetRecordsList::State::empty; })) << "moving.state()";
  // The delayed answer for 3001 has been served, and the list still shows 3002's.
  ASSERT_TRUE(test::waitUntil([&] {
    const QList<be::LoggedRequest> log = backend().requestLog();
    return std::any_of(log.begin(), log.end(), [](const be::LoggedRequest& e) {
      return e.faultId != 0 && e.status == 200 && e.path.endsWith(QLatin1String("UserPetRecord"));
    });
  }));
  QApplication::processEvents();
  EXPECT_EQ(moving.state(), PetRecordsList::State::empty);
  EXPECT_TRUE(moving.shownTitles().isEmpty());
}

// --- rescheduling --------------------------------------------------------------------------

ReserveReschedulePickers answering(QDate day, std::optional<QTime> time, int* timesAsked) {
  ReserveReschedulePickers pickers;
  pickers.date = [day](QWidget*, QString, QDate first) -> QCoro::Task<std::optional<QDate>> {
    EXPECT_EQ(first, QDate(2024, 7, 1));  // nothing before today
    co_return day;
  };
  pickers.time = [time, timesAsked](QWidget*, QString, QTime) -> QCoro::Task<std::optional<QTime>> {
    ++*timesAsked;
    co_return time;
  };
  return pickers;
}

TEST_F(ReserveDisplayHttpTest, RescheduleSendsWhatEachKindNeeds) {
  signInAs(QStringLiteral("pansion"));
  test::ManualClock clock(QDateTime(QDate(2024, 7, 1), QTime(8, 0)));
  struct Case {
    ReserveKind kind;
    qint64 id;
    bool daycare;
    const char* account;
    const char* newDate;
    std::optional<QString> newStartTime;
    int timesAsked;
  } const cases[] = {
      {ReserveKind::pansion, 81, false, "pansion", "2024-08-01T00:00:00.000", std::nullopt, 0},
      {ReserveKind::pansion, 82, true, "pansion", "2024-08-01T09:05:00.000", QStringLiteral("09:05"), 1},
      {ReserveKind::school, 91, false, "school", "2024-08-01T09:05:00.000", std::nullopt, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    signInAs(QString::fromLatin1(c.account));
    int asked = 0;
    int changed = 0;
    ReserveRescheduleButton button({.kind = c.kind, .reserveId = c.id, .onChanged = [&changed] { ++changed; }, .daycare = c.daycare,
                                    .client = &http(), .clock = &clock,
                                    .pickers = answering(QDate(2024, 8, 1), QTime(9, 5), &asked)});
    runTask(button.press());
    EXPECT_EQ(asked, c.timesAsked);
    EXPECT_EQ(changed, 1);
    const QString path = QStringLiteral("/api/Provider/StaySchoolReserve/%1/%2/reschedule").arg(reserveKindName(c.kind)).arg(c.id);
    const QList<be::LoggedRequest> sent = writes(path);
    ASSERT_EQ(sent.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(sent.first().body).object();
    EXPECT_EQ(body.value(QStringLiteral("newDate")).toString(), QString::fromLatin1(c.newDate));
    EXPECT_EQ(body.contains(QStringLiteral("newStartTime")), c.newStartTime.has_value());
    if (c.newStartTime) {
      EXPECT_EQ(body.value(QStringLiteral("newStartTime")).toString(), *c.newStartTime);
    }
  }
  // A cancelled time picker sends nothing.
  int asked = 0;
  int changed = 0;
  ReserveRescheduleButton cancelled({.kind = ReserveKind::school, .reserveId = 91, .onChanged = [&changed] { ++changed; },
                                     .client = &http(), .clock = &clock, .pickers = answering(QDate(2024, 8, 1), std::nullopt, &asked)});
  runTask(cancelled.press());
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(writes(QStringLiteral("/api/Provider/StaySchoolReserve/school/91/reschedule")).size(), 1);
  EXPECT_FALSE(cancelled.error().has_value());
}

TEST_F(ReserveDisplayHttpTest, RescheduleUnderFaultsArrivesOnceAndShowsTheError) {
  enum class Fault { NoAnswer, StoredThenLost, BadGateway, Renewal, ActingForbidden };
  const QString path = QStringLiteral("/api/Provider/StaySchoolReserve/pansion/82/reschedule");
  const QString forbidden = QStringLiteral("دسترسی شما به این پنل قطع شده است.");
  int hookRuns = 0;
  DioClient::actingForbiddenHook = [&hookRuns] { ++hookRuns; };
  test::ManualClock clock(QDateTime(QDate(2024, 7, 1), QTime(8, 0)));
  for (Fault fault : {Fault::NoAnswer, Fault::StoredThenLost, Fault::BadGateway, Fault::Renewal, Fault::ActingForbidden}) {
    SCOPED_TRACE(int(fault));
    ASSERT_TRUE(backend().reset());
    acting_.exit();
    hookRuns = 0;
    if (fault == Fault::ActingForbidden) {
      signInAs(QStringLiteral("admin"));
      acting_.enter(ProviderMembership::fromJson(QJsonObject{{QStringLiteral("providerId"), 205}, {QStringLiteral("providerUserId"), 9001}}));
    } else {
      signInAs(QStringLiteral("pansion"));
    }
    switch (fault) {
      case Fault::NoAnswer:
        backend().addFault(be::FaultRule{.method = QStringLiteral("PUT"), .path = path, .drop = true});
        break;
      case Fault::StoredThenLost:
        backend().addFault(be::FaultRule{.method = QStringLiteral("PUT"), .path = path, .drop = true, .afterServe = true});
        break;
      case Fault::BadGateway:
        backend().addFault(be::FaultRule::jsonBody(QStringLiteral("PUT"), path, 502, QJsonObject{{QStringLiteral("isSuccess"), false}}));
        break;
      case Fault::Renewal:
        backend().addFault(be::FaultRule::jsonBody(QStringLiteral("PUT"), path, 401, QJsonObject{{QStringLiteral("isSuccess"), false}}));
        break;
      case Fault::ActingForbidden:
        backend().addFault(be::FaultRule::jsonBody(QStringLiteral("PUT"), path, 403,
                                                   QJsonObject{{QStringLiteral("isSuccess"), false}, {QStringLiteral("message"), forbidden}}));
        break;
    }
    int asked = 0;
    int changed = 0;
    bool disabledWhileBusy = false;
    ReserveRescheduleButton* button = nullptr;
    auto onChanged = [&] {
      ++changed;
      disabledWhileBusy = button->isBusy() && !button->button()->isEnabled();  // the request has not settled yet
    };
    button = new ReserveRescheduleButton({.kind = ReserveKind::pansion, .reserveId = 82, .onChanged = onChanged,
                                                .daycare = true, .client = &http(), .clock = &clock,
                                                .pickers = answering(QDate(2024, 8, 1), QTime(9, 5), &asked)},
                                               window_.get());
    runTask(button->press());
    const QList<be::LoggedRequest> sent = writes(path);
    EXPECT_FALSE(button->isBusy());
    EXPECT_TRUE(button->button()->isEnabled());
    if (fault == Fault::Renewal) {
      ASSERT_EQ(sent.size(), 2);  // the one repeat after renewal, with the same body
      EXPECT_EQ(sent[0].body, sent[1].body);
      EXPECT_EQ(changed, 1);
      EXPECT_TRUE(disabledWhileBusy);
      EXPECT_FALSE(button->error().has_value());
    } else if (fault == Fault::StoredThenLost) {
      // The server holds the move: read back, it is told as done.
      EXPECT_EQ(sent.size(), 1);
      EXPECT_EQ(changed, 1);
      EXPECT_FALSE(button->error().has_value());
    } else {
      EXPECT_EQ(sent.size(), 1);
      EXPECT_EQ(changed, 0);  // onChanged only after a success
      ASSERT_TRUE(button->error().has_value());
      EXPECT_FALSE(button->error()->isEmpty());
      EXPECT_TRUE(button->findChild<AppHint*>(QStringLiteral("rescheduleError"))->isVisibleTo(button));
    }
    if (fault == Fault::ActingForbidden) {
      EXPECT_EQ(*button->error(), forbidden);
      EXPECT_EQ(hookRuns, 1);
    }
    delete button;
  }
  DioClient::actingForbiddenHook = nullptr;
  acting_.exit();
}

class ReservePictureLoaderTest : public test::DioClientFixture {
 public:
  void SetUp() override {
    DioClientFixture::SetUp();
    ASSERT_TRUE(backend().reset());
    forgetReservePictures();
    setReservePictureClock(&clock_);
    window_ = std::make_unique<QWidget>();
  }
  void TearDown() override {
    window_.reset();
    test::waitUntil([] { return Activity::instance().isIdle(); });
    setReservePictureClock(nullptr);
    forgetReservePictures();
  }

  // The file host's address of `path`, served when `png` is given.
  QString picture(const QString& path, const QByteArray& png = {}) {
    if (!png.isEmpty()) backend().files().put(path, png, "image/png");
    return backend().fileUrl().resolved(QUrl(QStringLiteral("/StaticFile/") + path)).toString();
  }
  int asked(const QString& path) const {
    int n = 0;
    for (const auto& e : backend().requestLog())
      if (e.method == "GET" && e.path.endsWith(path)) ++n;
    return n;
  }
  ReserveNetworkImage* view(const std::optional<QString>& url) { return new ReserveNetworkImage(url, 48, {}, false, window_.get()); }
  bool settled(const QList<ReserveNetworkImage*>& views) {
    return test::waitUntil([&] { return std::none_of(views.begin(), views.end(), [](auto* v) { return v->isLoading(); }); });
  }

  test::ManualClock clock_;
  std::unique_ptr<QWidget> window_;
};

// Views of one address at once share one request and one decoded copy; a later view, a rebind
// to the same address and a caller of the loader take the kept picture without a request.
TEST_F(ReservePictureLoaderTest, OneRequestAnAddressWhileInFlightAndAfter) {
  const QString address = picture(QStringLiteral("shared/a.png"), test::pngBytes(Qt::blue, 8));
  const QList<ReserveNetworkImage*> views{view(address), view(address), view(QStringLiteral("  ") + address)};
  for (ReserveNetworkImage* v : views) EXPECT_TRUE(v->isLoading());
  ASSERT_TRUE(settled(views));
  EXPECT_EQ(asked(QStringLiteral("shared/a.png")), 1);
  for (ReserveNetworkImage* v : views) {
    EXPECT_TRUE(v->showsPicture());
    EXPECT_EQ(v->picture().cacheKey(), views[0]->picture().cacheKey()) << "one decoded copy";
  }
  ReserveNetworkImage* later = view(address);
  EXPECT_TRUE(later->showsPicture()) << "at once, from the kept pictures";
  EXPECT_FALSE(later->isLoading());
  later->setUrl(address);
  views[0]->setUrl(std::nullopt);
  EXPECT_FALSE(views[0]->showsPicture());
  views[0]->setUrl(address);
  EXPECT_TRUE(views[0]->showsPicture());
  bool called = false;
  QImage given;
  loadReservePicture(address, window_.get(), [&](const QImage& image) {
    called = true;
    given = image;
  });
  EXPECT_FALSE(called) << "never inside the call";
  ASSERT_TRUE(test::waitUntil([&] { return called; }));
  EXPECT_FALSE(given.isNull());
  EXPECT_EQ(asked(QStringLiteral("shared/a.png")), 1);
}

// A failed address is not asked again for half a minute (new views, rebinds, the loader's
// callers all get the fallback at once), then once more; a view given another address meanwhile
// keeps that one.
TEST_F(ReservePictureLoaderTest, AFailedAddressWaitsHalfAMinuteBeforeItIsAskedAgain) {
  const QString missing = picture(QStringLiteral("gone/b.png"));
  ReserveNetworkImage* first = view(missing);
  ASSERT_TRUE(settled({first}));
  EXPECT_FALSE(first->showsPicture());
  EXPECT_EQ(asked(QStringLiteral("gone/b.png")), 1);
  const QString other = picture(QStringLiteral("gone/c.png"), test::pngBytes(Qt::green));
  for (int rebind = 0; rebind < 3; ++rebind) {
    first->setUrl(other);
    first->setUrl(missing);
    ReserveNetworkImage* again = view(missing);
    EXPECT_FALSE(again->isLoading());
    EXPECT_FALSE(again->showsPicture());
    delete again;
  }
  EXPECT_FALSE(first->isLoading());
  bool failed = false;
  loadReservePicture(missing, window_.get(), [&](const QImage& image) { failed = image.isNull(); });
  ASSERT_TRUE(test::waitUntil([&] { return failed; }));
  test::waitUntil([] { return Activity::instance().isIdle(); });
  EXPECT_EQ(asked(QStringLiteral("gone/b.png")), 1);
  EXPECT_EQ(asked(QStringLiteral("gone/c.png")), 1) << "joined while in flight, kept after";

  clock_.advance(std::chrono::seconds(29));
  EXPECT_FALSE(view(missing)->isLoading());
  // Served now: after the half minute the next view asks once and shows it.
  picture(QStringLiteral("gone/b.png"), test::pngBytes(Qt::yellow));
  clock_.advance(std::chrono::seconds(2));
  ReserveNetworkImage* retried = view(missing);
  EXPECT_TRUE(retried->isLoading());
  ASSERT_TRUE(settled({retried}));
  EXPECT_TRUE(retried->showsPicture());
  EXPECT_EQ(asked(QStringLiteral("gone/b.png")), 2);
}

// Pictures are fetched and decoded apart from Qt's global pool, which the raster engine fills with
// the pieces of a large blend and waits for: with that pool's only thread held, a view still
// shows its picture (on a shared pool it waited for the hold's ten seconds).
TEST_F(ReservePictureLoaderTest, APictureComesInWhileTheGlobalPoolIsHeld) {
  const QString address = picture(QStringLiteral("pool/d.png"), test::pngBytes(Qt::magenta, 64));
  test::HeldGlobalPool pool;
  ReserveNetworkImage* shown = view(address);
  EXPECT_TRUE(shown->isLoading());
  const bool settledWhileHeld = settled({shown});
  pool.release();
  EXPECT_TRUE(settledWhileHeld);
  EXPECT_TRUE(shown->showsPicture());
  EXPECT_EQ(shown->picture().size(), QSize(64, 64));
  EXPECT_EQ(asked(QStringLiteral("pool/d.png")), 1);
}

// The kept pictures stay within their bound, the least recently used going first; a view keeps
// the picture it shows when the store lets it go.
TEST_F(ReservePictureLoaderTest, KeptPicturesAreBoundedAndTheLeastRecentlyUsedGoFirst) {
  // 4 MB each once decoded: fourteen are over the bound.
  const QByteArray big = test::pngBytes(Qt::darkCyan, 1024);
  QStringList addresses;
  QList<ReserveNetworkImage*> views;
  for (int i = 0; i < 14; ++i) {
    addresses << picture(QStringLiteral("big/%1.png").arg(i), big);
    views << view(addresses.last());
    ASSERT_TRUE(settled({views.last()}));
    ASSERT_TRUE(views.last()->showsPicture());
    // The first stays in use: looked at again before each new one.
    ASSERT_NE(cachedReservePicture(addresses.first()), nullptr);
  }
  EXPECT_NE(cachedReservePicture(addresses.first()), nullptr) << "the most recently used stays";
  EXPECT_EQ(cachedReservePicture(addresses[1]), nullptr) << "the least recently used went";
  EXPECT_NE(cachedReservePicture(addresses.last()), nullptr);
  EXPECT_TRUE(views[1]->showsPicture()) << "a shown picture is the view's own";
  ReserveNetworkImage* again = view(addresses[1]);
  EXPECT_TRUE(again->isLoading()) << "a picture let go is asked for again";
  ASSERT_TRUE(settled({again}));
  EXPECT_EQ(asked(QStringLiteral("big/1.png")), 2);
}

}  // namespace
}  // namespace brivel
