// The boarding centres over real HTTP against the stand-in back end: the centres page's view model
// (loads, the switch and its guard, deletion, a change whose reload fails), the wizard's state
// (loading an existing centre or failing to, kinds, step moves, saving a new centre with its
// gallery and species, editing with both confirmations, the role refusal) and every write against
// the faults of a network.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <functional>

#include "app/features/companion/data/companion_pansion_repository.h"
#include "app/features/companion/data/pansion_centre_writes.h"
#include "app/features/companion/presentation/view_models/pansion_centres_view_model.h"
#include "app/features/companion/presentation/view_models/pansion_wizard_state.h"
#include "app/core/widgets/rules_controller.h"
#include "tests/core/utils/qt_print.h"
#include "app/core/provider_acting/provider_acting.h"
#include "app/core/utils/state_error.h"
#include "app/features/companion/data/pansion_settled_write.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

using test::runTask;
namespace be = brivel::backend;

// Every test starts signed in as the "pansion" account with its own reader and writer built on the
// fixture's HTTP client, so a check goes through real requests. The wizard's callbacks are wired
// to plain lists here, which lets a test assert what the user would have been asked or told
// without any widget.
class PansionCentresTest : public test::DioClientFixture {
 protected:
  // The base set-up goes first, because the sign-in, the HTTP client and the back end used below
  // all come from it.
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("pansion"));
    repository_ = std::make_shared<CompanionPansionRepository>(http(), backend().fileUrl());
    writes_ = std::make_shared<PansionCentreWrites>(http());
  }

  // The path must match in full apart from letter case, so asking for /api/Provider/Pansion does
  // not also count /api/Provider/PansionPet or /api/Provider/PansionPicture. The query is kept
  // apart from the path in a logged request. Counts run from the last clearRequestLog() or reset.
  QList<be::LoggedRequest> arrivals(const QByteArray& method, const QString& path) const {
    QList<be::LoggedRequest> out;
    for (const auto& e : backend().requestLog())
      if (e.method == method && e.path.compare(path, Qt::CaseInsensitive) == 0) out.append(e);
    return out;
  }
  // The writes in the order they arrived, as "METHOD path".
  QStringList writeLog() const {
    // Whatever is not a GET counts as a write, so a test that writes or uploads while preparing
    // clears the log before the step it wants to check.
    QStringList out;
    for (const auto& e : backend().requestLog())
      if (e.method != "GET") out.append(QString::fromLatin1(e.method) + QLatin1Char(' ') + e.path);
    return out;
  }
  // A body that is not a JSON object gives an empty object here, and a missing key then reads as
  // undefined rather than null. The isNull() checks below therefore prove that the key was sent
  // with an explicit null.
  static QJsonObject bodyOf(const be::LoggedRequest& e) { return QJsonDocument::fromJson(e.body).object(); }

  // Id 0 opens the wizard for a new centre, any other id for editing that centre. load() has run
  // to its end before the state is returned, so a test sees either a filled form or loadFailed().
  // The callbacks capture this fixture, which must outlive the state.
  std::unique_ptr<PansionWizardState> wizard(int id) {
    PansionWizardState::Host host;
    // The answer is read at the moment the dialog is asked, so a test can flip confirmAnswer_
    // between two saves on the same wizard.
    host.confirm = [this](QString title, QString, QString) -> QCoro::Task<bool> {
      confirms_.append(title);
      co_return confirmAnswer_;
    };
    host.toast = [this](QString text, PansionWizardState::ToastKind kind) { toasts_.append({text, kind}); };
    host.roleRefused = [this](QString message) { roleRefusals_.append(message); };
    host.exit = [this](bool saved) { exits_.append(saved); };
    auto state = std::make_unique<PansionWizardState>(id, repository_, writes_, host);
    runTask(state->load());
    return state;
  }

  // A boarding-only draft in Tehran that passes its checks.
  static PansionDraft boardingDraft(const QString& name, const QString& address) {
    // The id stays at its default, which makes savePansion() create a centre with a POST; a caller
    // that wants an edit sets the id itself. isDaycare is false for boarding alone, while a centre
    // offering both kinds is sent with null.
    PansionDraft d;
    d.name = name;
    d.isDaycare = false;
    d.stateId = 1;
    d.cityId = 1;
    d.address = address;
    d.latitude = 35.6;
    d.longitude = 51.4;
    d.pansionPrice = 600000;
    d.openHour = QStringLiteral("08:00");
    d.closeHour = QStringLiteral("18:00");
    return d;
  }

  // Fills every step of a new boarding-and-day-care centre.
  static void fillNewCentre(PansionWizardState& w) {
    // tapDaycare() is a toggle, so this helper fits a freshly opened wizard where day care is
    // still off. Province and city are left to the caller, since chooseState() is a task that has
    // to fetch the cities before one can be picked; until then the address step does not pass.
    w.tapDaycare();
    w.name = QStringLiteral("پانسیون تازه");
    w.address = QStringLiteral("تهران، ونک");
    w.latitude = 35.75;
    w.longitude = 51.41;
    // Prices are the text a user types. One uses Latin digits with a comma and the other Persian
    // digits with the Persian separator, so saving has to turn "۶۰٬۰۰۰" into 60000.
    w.nightPrice = QStringLiteral("450,000");
    w.hourPrice = QStringLiteral("۶۰٬۰۰۰");
    // The blank line in the middle is deliberate: the saved regulations must hold the two rules
    // with one line break between them.
    w.rules().setText(QStringLiteral("واکسن\n\nقلاده"));
  }

  std::shared_ptr<CompanionPansionRepository> repository_;
  std::shared_ptr<PansionCentreWrites> writes_;
  QStringList confirms_;
  // Dialogs are accepted unless a test says otherwise.
  bool confirmAnswer_ = true;
  QList<QPair<QString, PansionWizardState::ToastKind>> toasts_;
  QStringList roleRefusals_;
  // One entry for each time the wizard asked to close, holding whether it closed as saved. An
  // empty list means the user is still on the form.
  QList<bool> exits_;
};

// --- The centres page's view model -----------------------------------------------------------

TEST_F(PansionCentresTest, ListCountsFiltersAndOnlyTheNewestLoadLands) {
  // Shares the repository and the writer with the fixture, so the requests of the model land in
  // the same log.
  CompanionPansionsViewModel model(repository_, writes_);
  // A slow first search and a quick second one: the second's answer stays.
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = QStringLiteral("/api/Provider/Pansion"), .delayMs = 400, .afterServe = true});
  // Both loads are under way before either is waited for. The first takes the 400 ms delay, so its
  // answer comes in after the second one's and has to be dropped.
  auto slow = model.load(QStringLiteral("ایزوله"));
  auto quick = model.load(QString());
  runTask(std::move(quick));
  runTask(std::move(slow));
  EXPECT_FALSE(model.loading());
  ASSERT_TRUE(model.result());
  // Five is the size of the unfiltered list, so the late search result did not replace it.
  EXPECT_EQ(model.result()->items.size(), 5);
  const QList<int> counts{model.count(PansionFilter::all),      model.count(PansionFilter::active),  model.count(PansionFilter::pending),
                          model.count(PansionFilter::boarding), model.count(PansionFilter::daycare), model.count(PansionFilter::infectious),
                          model.count(PansionFilter::healthy)};
  // The numbers check each other: active 3 and pending 2 make 5, boarding 3 and day care 2 make 5,
  // infectious 2 and healthy 3 make 5.
  EXPECT_EQ(counts, (QList<int>{5, 3, 2, 3, 2, 2, 3}));
  // The filter narrows what filteredItems() returns, and its size has to agree with the day care
  // count of 2 above.
  model.setFilter(PansionFilter::daycare);
  QStringList names;
  for (const PansionItem& item : model.filteredItems()) names.append(item.name);
  EXPECT_EQ(names.size(), 2);

  // A failed load keeps the list and shows the error.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Provider/Pansion"), 500, QJsonObject{{QStringLiteral("isSuccess"), false}}));
  runTask(model.load());
  EXPECT_TRUE(model.error());
  EXPECT_EQ(model.result()->items.size(), 5);
}

TEST_F(PansionCentresTest, SwitchAndDeleteReportTheirOwnResult) {
  CompanionPansionsViewModel model(repository_, writes_);
  runTask(model.load());
  // Looks the centre up afresh on each call, because a reload replaces the items. A centre that is
  // not listed comes back as a default item with id 0, which is how the deletion check below
  // recognises that it has gone.
  auto centre = [&](int id) {
    for (const PansionItem& item : model.result()->items)
      if (item.id == id) return item;
    return PansionItem{};
  };
  // Not approved: nothing is sent.
  EXPECT_FALSE(runTask(model.toggleActive(centre(2), false)));
  // A false result alone could also come from a refused request; the empty log shows that the
  // guard stopped it before sending.
  EXPECT_TRUE(arrivals("PUT", QStringLiteral("/api/Provider/PansionActive")).isEmpty());

  // The switch goes through, its reload fails: success, the list shows the change, the banner the reload's failure.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Provider/Pansion"), 500, QJsonObject{{QStringLiteral("isSuccess"), false}}));
  // The fault matches GET, so the PUT of the switch passes and the reload that follows it takes
  // the failure.
  EXPECT_TRUE(runTask(model.toggleActive(centre(1), false)));
  EXPECT_FALSE(centre(1).active);
  EXPECT_TRUE(model.error());
  // The busy mark has to go even when the reload fails, or the row would stay locked.
  EXPECT_FALSE(model.isBusy(1));
  EXPECT_EQ(arrivals("PUT", QStringLiteral("/api/Provider/PansionActive")).size(), 1);
  // Reads the list again without a fault, to tell a change stored by the server from one made just
  // in the model's copy.
  runTask(model.load());
  EXPECT_FALSE(centre(1).active);  // the server kept it
  EXPECT_TRUE(runTask(model.toggleActive(centre(1), true)));
  EXPECT_TRUE(centre(1).active);

  // A paid reserve is open: the refusal's sentence reaches the banner, the centre stays.
  EXPECT_FALSE(runTask(model.remove(centre(1))));
  // The banner carries the server's own reason, here that a paid reserve exists, rather than a
  // general failure text.
  EXPECT_TRUE(model.error()->contains(QStringLiteral("رزرو پرداخت\u200cشده")));
  EXPECT_EQ(centre(1).id, 1);
  // Deleted, reload failed: still a success and the centre is off the list.
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = QStringLiteral("/api/Provider/Pansion"), .drop = true});
  EXPECT_TRUE(runTask(model.remove(centre(31))));
  EXPECT_EQ(centre(31).id, 0);
  // Two requests: the refused delete of centre 1 and the accepted one of centre 31. The failed
  // reload did not cause a repeat.
  EXPECT_EQ(arrivals("DELETE", QStringLiteral("/api/Provider/Pansion")).size(), 2);
}

// --- The wizard's state ----------------------------------------------------------------------

TEST_F(PansionCentresTest, WizardKindsAndStepMoves) {
  // A new centre begins as normal boarding without day care, and load() has already fetched the
  // provinces and the species.
  auto w = wizard(0);
  EXPECT_EQ(w->boarding(), PansionBoarding::normal);
  EXPECT_FALSE(w->daycare());
  EXPECT_EQ(PansionWizardState::formatTime(w->openTime), QStringLiteral("08:00"));
  EXPECT_FALSE(w->states().isEmpty());
  EXPECT_FALSE(w->speciesOptions().isEmpty());

  w->tapDaycare();
  w->tapBoarding(PansionBoarding::infectious);  // infectious switches day care off
  EXPECT_FALSE(w->daycare());
  w->tapDaycare();  // day care on turns infectious to non-infectious
  EXPECT_EQ(w->boarding(), PansionBoarding::nonInfectious);
  EXPECT_EQ(w->servicesTitle(), QStringLiteral("پانسیون غیرعفونی و مهد پت"));
  // Tapping the kind that is already chosen clears it. With day care tapped off as well, no kind
  // is left and step 0 refuses to pass.
  w->tapBoarding(PansionBoarding::nonInfectious);
  w->tapDaycare();
  EXPECT_EQ(w->validate(0), QStringLiteral("حداقل یک نوع مرکز را انتخاب کنید."));
  // Puts a kind back so that the jumps below get past step 0.
  w->tapBoarding(PansionBoarding::normal);

  // A jump to the review stops at the first failing step.
  w->goTo(4);
  // The name is still empty, so the jump from step 0 to 4 lands on step 1 and a toast gives that
  // step's message.
  EXPECT_EQ(w->step(), 1);
  EXPECT_EQ(toasts_.last().first, QStringLiteral("نام پانسیون را وارد کنید."));
  w->name = QStringLiteral("مهر");
  // Equal times are set on purpose. The jump that follows still reports the missing province,
  // which shows that step 2 checks the place before the hours.
  w->openTime = QTime(10, 0);
  w->closeTime = QTime(10, 0);
  w->goTo(4);
  EXPECT_EQ(w->step(), 2);
  EXPECT_EQ(toasts_.last().first, QStringLiteral("استان و شهر را انتخاب کنید."));
  // The city list depends on the province, so this has to finish before a city can be chosen.
  runTask(w->chooseState(w->states().first()));
  ASSERT_FALSE(w->cities().isEmpty());
  w->chooseCity(w->cities().first());
  w->address = QStringLiteral("نشانی");
  w->latitude = 35.0;
  w->longitude = 51.0;
  // Opening and closing are both 10:00 and that is refused: the start must be strictly earlier
  // than the end. Closing at 18:00 below clears the message.
  EXPECT_EQ(w->validate(2), QStringLiteral("ساعت شروع پذیرش باید قبل از ساعت پایان باشد."));
  w->closeTime = QTime(18, 0);
  w->hourPrice = QStringLiteral("5000");  // day care is off: not checked, not saved
  runTask(w->next());
  EXPECT_EQ(w->step(), 3);
  EXPECT_EQ(w->validate(3), QStringLiteral("تعرفه\u200cی هر شب اقامت را وارد کنید."));
  // The 5000 typed for an hour is left out of the draft because day care is off, so a hidden field
  // cannot slip a price into the save.
  EXPECT_EQ(w->draft().schoolPrice, 0);
  w->back();
  EXPECT_EQ(w->step(), 2);

  // A failed city look-up says so; choosing the province again retries.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Common/City"), 500, QJsonObject{{QStringLiteral("isSuccess"), false}}));
  runTask(w->chooseState(w->states().first()));
  // Cities of the earlier choice are dropped along with the chosen city when the look-up fails, so
  // an old city cannot stay paired with the province.
  EXPECT_TRUE(w->cities().isEmpty());
  EXPECT_FALSE(w->city());
  EXPECT_EQ(w->errorText(), QStringLiteral("فهرست شهرها دریافت نشد."));
  runTask(w->chooseState(w->states().first()));
  EXPECT_FALSE(w->cities().isEmpty());
  EXPECT_FALSE(w->errorText());
}

// Follows one save through to the stored centre: the main picture travels inside the centre's own
// request, while gallery pictures and species are sent afterwards as separate links.
TEST_F(PansionCentresTest, NewCentreSavesOnceThenLinksGalleryAndSpecies) {
  auto w = wizard(0);
  fillNewCentre(*w);
  runTask(w->chooseState(w->states().first()));
  w->chooseCity(w->cities().first());
  runTask(w->uploadPicture(QByteArray("main-picture"), QStringLiteral("main.png")));
  ASSERT_TRUE(w->pictureId);
  runTask(w->uploadGalleryPicture(QByteArray("g1"), QStringLiteral("g1.png")));
  runTask(w->uploadGalleryPicture(QByteArray("g2"), QStringLiteral("g2.png")));
  const CompanionLookupOption dog = w->speciesOptions().last();
  w->togglePet(dog);
  // The rows are held in a local list because applyRate() is given the address of one of them.
  const QList<PansionPetItem> rows = w->ratesOf(dog.id);
  // Passing a row edits that row; passing null on the next line adds another rate for the same
  // species. One species thus ends up with two rows, one priced by night and one by hour.
  w->applyRate(dog.id, &rows.first(), PansionPetRate{QStringLiteral("S"), 400000, std::nullopt});
  w->applyRate(dog.id, nullptr, PansionPetRate{QString(), std::nullopt, 30000});
  // Drops the preparation from the log, so that what follows lists the save's writes alone.
  backend().clearRequestLog();
  // Four presses go from step 0 to the review at step 4, and the fifth saves.
  for (int s = 0; s < 5; ++s) runTask(w->next());

  EXPECT_TRUE(confirms_.isEmpty());  // a new centre asks nothing
  EXPECT_EQ(exits_, QList<bool>{true});
  EXPECT_TRUE(toasts_.isEmpty());
  // The centre has to come first, since each later request carries the id its answer gave. Two
  // gallery pictures and two rates make four links, pictures before species.
  EXPECT_EQ(writeLog(), (QStringList{QStringLiteral("POST /api/Provider/Pansion"), QStringLiteral("POST /api/Provider/PansionPicture"),
                                     QStringLiteral("POST /api/Provider/PansionPicture"), QStringLiteral("POST /api/Provider/PansionPet"),
                                     QStringLiteral("POST /api/Provider/PansionPet")}));
  const QJsonObject centre = bodyOf(arrivals("POST", QStringLiteral("/api/Provider/Pansion")).first());
  // Null stands for both kinds at once, as fillNewCentre() switched day care on beside boarding.
  EXPECT_TRUE(centre.value(QStringLiteral("isDaycare")).isNull());
  EXPECT_EQ(centre.value(QStringLiteral("schoolPrice")).toDouble(), 60000);
  EXPECT_EQ(centre.value(QStringLiteral("regulations")).toString(), QStringLiteral("واکسن\nقلاده"));
  EXPECT_EQ(centre.value(QStringLiteral("pictureId")).toInt(), *w->pictureId);
  const auto pets = arrivals("POST", QStringLiteral("/api/Provider/PansionPet"));
  EXPECT_EQ(bodyOf(pets[0]).value(QStringLiteral("petSize")).toString(), QStringLiteral("S"));
  EXPECT_EQ(bodyOf(pets[0]).value(QStringLiteral("pansionId")).toInt(), w->savedId());
  // The second rate has no price for a night, and that goes out as null rather than 0.
  EXPECT_TRUE(bodyOf(pets[1]).value(QStringLiteral("pansionPrice")).isNull());
  // The new centre is listed, back in review.
  const PansionItem saved = runTask(repository_->loadPansionById(w->savedId()));
  EXPECT_EQ(saved.name, QStringLiteral("پانسیون تازه"));
  EXPECT_EQ(saved.pets.size(), 2);
  EXPECT_EQ(saved.pictures.size(), 2);
  EXPECT_FALSE(saved.approved);
}

// The create is answered as a success that carries no id. Nothing can be linked to the centre
// then, so the wizard must not send the links and has to say how many were left out.
TEST_F(PansionCentresTest, NewCentreWithoutAnIdCountsWhatCouldNotBeLinked) {
  auto w = wizard(0);
  fillNewCentre(*w);
  runTask(w->chooseState(w->states().first()));
  w->chooseCity(w->cities().first());
  runTask(w->uploadGalleryPicture(QByteArray("g1"), QStringLiteral("g1.png")));
  w->togglePet(w->speciesOptions().first());
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("POST"), QStringLiteral("/api/Provider/Pansion"), 200, QJsonObject{{QStringLiteral("isSuccess"), true}}));
  backend().clearRequestLog();
  w->goTo(4);
  runTask(w->next());
  // No picture or species request follows, because there is no pansionId to put in it.
  EXPECT_EQ(writeLog(), QStringList{QStringLiteral("POST /api/Provider/Pansion")});
  ASSERT_EQ(toasts_.size(), 1);
  EXPECT_EQ(toasts_[0].second, PansionWizardState::ToastKind::warning);
  EXPECT_EQ(toasts_[0].first, QStringLiteral("پانسیون ثبت شد، اما 1 تصویر گالری و 1 تغییر پت\u200cها ذخیره نشد؛ از منوی مرکز در فهرست دوباره انجام دهید."));
  // The centre itself counts as saved, so the wizard closes as saved despite the warning.
  EXPECT_EQ(exits_, QList<bool>{true});
}

TEST_F(PansionCentresTest, EditingAsksTwiceWhenTheInfectiousChoiceChangesAndSyncsTheDiff) {
  auto w = wizard(1);
  ASSERT_FALSE(w->loadFailed());
  EXPECT_EQ(w->name, QStringLiteral("پانسیون حیوانات خانگی آرامش"));
  EXPECT_EQ(w->boarding(), PansionBoarding::normal);
  EXPECT_FALSE(w->daycare());
  EXPECT_EQ(w->nightPrice, QStringLiteral("450,000"));
  EXPECT_EQ(PansionWizardState::formatTime(w->closeTime), QStringLiteral("22:00"));
  EXPECT_FALSE(w->city());  // the stored city is not among the province's
  ASSERT_FALSE(w->cities().isEmpty());
  // Without a city the address step would stop the jump to the review.
  w->chooseCity(w->cities().first());
  ASSERT_EQ(w->petRows().size(), 2);
  EXPECT_EQ(w->approval(), PansionApproval::approved);

  // Refusing the first dialog saves nothing.
  confirmAnswer_ = false;
  w->goTo(4);
  runTask(w->next());
  // One dialog is expected: the infectious choice is still unchanged, and the refusal ends the
  // save there.
  EXPECT_EQ(confirms_, QStringList{QStringLiteral("ارسال دوباره برای بررسی")});
  EXPECT_TRUE(writeLog().isEmpty());

  // Species: the dog row changes price, the cat is switched off and on again, a third species added.
  confirmAnswer_ = true;
  // Forgets the refused attempt, so the list below holds the dialogs of the second save alone.
  confirms_.clear();
  // A copy of the stored row, which keeps its id; that is why its new price is sent as a PUT.
  const PansionPetItem dog = w->ratesOf(1).first();
  w->applyRate(1, &dog, PansionPetRate{QStringLiteral("S"), 420000, std::nullopt});
  const CompanionLookupOption cat{2, QStringLiteral("گربه")};
  // Switching the cat off drops its stored row and switching it on makes a fresh one without the
  // old id. The sync sees this as a delete of row 9102 plus a POST, not as no change.
  w->togglePet(cat);
  w->togglePet(cat);
  w->tapBoarding(PansionBoarding::infectious);
  // The refused save left the wizard on the review, so a single press saves again.
  runTask(w->next());
  EXPECT_EQ(confirms_, (QStringList{QStringLiteral("ارسال دوباره برای بررسی"), QStringLiteral("تغییر نوع پذیرش")}));
  // The centre is written before its species, and among those the delete goes out before the
  // update and the add.
  EXPECT_EQ(writeLog(), (QStringList{QStringLiteral("PUT /api/Provider/Pansion"), QStringLiteral("DELETE /api/Provider/PansionPet"),
                                     QStringLiteral("PUT /api/Provider/PansionPet"), QStringLiteral("POST /api/Provider/PansionPet")}));
  EXPECT_EQ(arrivals("DELETE", QStringLiteral("/api/Provider/PansionPet"))[0].query.value(0).second, QStringLiteral("9102"));
  EXPECT_EQ(exits_, QList<bool>{true});
  const PansionItem saved = runTask(repository_->loadPansionById(1));
  EXPECT_TRUE(saved.isInfectious);
  EXPECT_FALSE(saved.approved);  // back in review
  EXPECT_FALSE(saved.active);
}

TEST_F(PansionCentresTest, AnUnreadCentreIsNeverSavedOverAndARetryLoadsIt) {
  // Both the path of the single centre and the list path fail, so neither can supply the centre to
  // the form.
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = QStringLiteral("/api/Provider/Pansion/1"), .status = 500});
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = QStringLiteral("/api/Provider/Pansion"), .status = 500});
  auto w = wizard(1);
  EXPECT_TRUE(w->loadFailed());
  EXPECT_TRUE(w->errorText());
  // save() is called directly, past the step checks. The form holds no stored values after a
  // failed load, so sending it would overwrite centre 1 with blanks; it must end before even
  // asking for confirmation.
  runTask(w->save());
  EXPECT_TRUE(writeLog().isEmpty());
  EXPECT_TRUE(confirms_.isEmpty());
  // The same state object is loaded again, which has to clear the failure and fill the form.
  runTask(w->load());
  EXPECT_FALSE(w->loadFailed());
  EXPECT_EQ(w->name, QStringLiteral("پانسیون حیوانات خانگی آرامش"));
}

TEST_F(PansionCentresTest, AnAccountWithoutTheRoleIsOfferedSupport) {
  // Replaces the sign-in made in SetUp() before the wizard is opened.
  signInAs(QStringLiteral("multi"));
  auto w = wizard(0);
  fillNewCentre(*w);
  runTask(w->chooseState(w->states().first()));
  w->chooseCity(w->cities().first());
  w->goTo(4);
  const QString typed = w->name;
  runTask(w->next());
  // The refusal comes through its own callback with the server-side role named in the text, which
  // lets the host offer support.
  ASSERT_EQ(roleRefusals_.size(), 1);
  EXPECT_TRUE(roleRefusals_[0].contains(QStringLiteral("نقش «پانسیون»")));
  // The wizard is usable again: no longer saving, the typed name kept and no exit asked for.
  EXPECT_FALSE(w->saving());
  EXPECT_EQ(w->name, typed);
  EXPECT_TRUE(exits_.isEmpty());
}

// --- Every write against the faults of a network ---------------------------------------------

enum class CentreFault { NoAnswer, StoredThenLost, ServerError, Renewal, Forbidden };

// Inherits the whole fixture and adds the fault as a parameter, so each fault is reported as a
// test of its own while the loop inside covers the eight writes.
class PansionCentreWriteFaultsTest : public PansionCentresTest, public ::testing::WithParamInterface<CentreFault> {};

TEST_P(PansionCentreWriteFaultsTest, EachWriteIsSentOnce) {
  // One row of the table: which request to look for in the log, and the call that should produce
  // it. Method and path also pick the request the fault is applied to, so they must match what run
  // sends.
  struct Write {
    const char* method;
    const char* path;
    std::function<QCoro::Task<void>(PansionCentreWrites&)> run;
    // A lost answer is settled by reading the rows back: stored means done.
    bool settled = false;
  };
  const Write writes[] = {
      {"PUT", "/api/Provider/PansionActive", [](PansionCentreWrites& w) { return w.setPansionActive(1, false); }, true},
      {"DELETE", "/api/Provider/Pansion", [](PansionCentreWrites& w) { return w.deletePansion(31); }, true},
      {"PUT", "/api/Provider/Pansion",
       [](PansionCentreWrites& w) -> QCoro::Task<void> {
         // Wrapped in a coroutine because savePansion() yields an id while run must yield nothing.
         // The draft lives in the coroutine's frame and so lasts until the save is done.
         PansionDraft d = boardingDraft(QStringLiteral("شفا"), QStringLiteral("شهرری"));
         // An id other than 0 turns the save into an edit, giving the PUT this row expects.
         d.id = 33;
         d.isInfectious = true;
         co_await w.savePansion(d);
       },
       true},
      {"POST", "/api/Provider/PansionPet", [](PansionCentreWrites& w) { return w.addPansionPet(1, 3, QStringLiteral("M"), 100, 0); }, true},
      {"PUT", "/api/Provider/PansionPet", [](PansionCentreWrites& w) { return w.updatePansionPet(PansionPetItem{9101, 1, 1, QStringLiteral("S"), 0, 0}, 5, QStringLiteral("S"), 0); }, true},
      {"DELETE", "/api/Provider/PansionPet", [](PansionCentreWrites& w) { return w.deletePansionPet(9101, 1); }, true},
      {"POST", "/api/Provider/PansionPicture", [](PansionCentreWrites& w) { return w.addPansionPicture(1, 8104); }, true},
      {"DELETE", "/api/Provider/PansionPicture", [](PansionCentreWrites& w) { return w.deletePansionPicture(9201, 1); }, true},
  };
  const CentreFault fault = GetParam();
  for (const Write& write : writes) {
    SCOPED_TRACE(write.path);
    const QString path = QString::fromLatin1(write.path);
    const QString method = QString::fromLatin1(write.method);
    // The writes change or delete the rows that others rely on, such as row 9101, which is both
    // updated and deleted. Each round therefore starts from fresh data, an empty log and a new
    // sign-in.
    ASSERT_TRUE(backend().reset());
    signInAs(QStringLiteral("pansion"));
    const QJsonObject refused{{QStringLiteral("isSuccess"), false}, {QStringLiteral("message"), QStringLiteral("اجازه ندارید.")}};
    // The first two cases look alike to the client, which gets no answer in either. They differ on
    // the server: without afterServe the write is dropped before it is carried out, with it the
    // write is stored and the answer is lost.
    switch (fault) {
      case CentreFault::NoAnswer: backend().addFault(be::FaultRule{.method = method, .path = path, .drop = true}); break;
      case CentreFault::StoredThenLost: backend().addFault(be::FaultRule{.method = method, .path = path, .drop = true, .afterServe = true}); break;
      case CentreFault::ServerError: backend().addFault(be::FaultRule::jsonBody(method, path, 500, refused)); break;
      case CentreFault::Renewal: backend().addFault(be::FaultRule::jsonBody(method, path, 401, refused)); break;
      case CentreFault::Forbidden: backend().addFault(be::FaultRule::jsonBody(method, path, 403, refused)); break;
    }
    bool failed = false;
    // Any exception counts as failed, since the check is about being told of a failure and not
    // about its wording.
    try {
      runTask(write.run(*writes_));
    } catch (...) {
      failed = true;
    }
    const auto sent = arrivals(write.method, path);
    if (fault == CentreFault::Renewal) {
      ASSERT_EQ(sent.size(), 2);  // the renewal repeats the refused write once
      // The repeat must carry the same content, not a rebuilt or emptied body.
      EXPECT_EQ(sent[0].body, sent[1].body);
      EXPECT_FALSE(failed);
    } else {
      EXPECT_EQ(sent.size(), 1);
      // A settled write whose answer was lost after storing gives !(true && true), so no failure
      // is expected. With NoAnswer it is !(true && false), so the caller must be told.
      EXPECT_EQ(failed, !(write.settled && fault == CentreFault::StoredThenLost));
    }
  }
}

// A new centre whose create answer was lost: the stored one is adopted (so the gallery and the
// species go to it and a later save edits it), one that was not stored is sent again, and a
// failed read-back sends nothing until a read can tell.
TEST_F(PansionCentresTest, ALostCreateAnswerNeverMakesASecondCentre) {
  using test::WriteFault;
  const QString path = QStringLiteral("/api/Provider/Pansion");
  // Asks the server rather than the wizard. The name is the one fillNewCentre() types, so two ids
  // here would mean a duplicate centre.
  auto named = [&] {
    QList<int> ids;
    for (const PansionItem& item : runTask(repository_->loadPansions()).items)
      if (item.name == QStringLiteral("پانسیون تازه")) ids.append(item.id);
    return ids;
  };
  for (WriteFault f : test::kWriteFaults) {
    SCOPED_TRACE("fault " + std::to_string(int(f)));
    // Each round begins outside any acting membership and with no exits recorded, so nothing from
    // the fault before it is counted.
    acting_.exit();
    ASSERT_TRUE(backend().reset());
    signInAs(QStringLiteral("pansion"));
    exits_.clear();
    auto w = wizard(0);
    fillNewCentre(*w);
    runTask(w->chooseState(w->states().first()));
    w->chooseCity(w->cities().first());
    runTask(w->uploadGalleryPicture(QByteArray("g1"), QStringLiteral("g1.png")));
    w->togglePet(w->speciesOptions().last());
    for (int s = 0; s < 4; ++s) runTask(w->next());
    ASSERT_EQ(w->step(), 4);
    // Entered just before the create, so that the loads and uploads above run as the account
    // itself; it is left again before the list is read and the save is retried.
    if (f == WriteFault::ActingForbidden) acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 205}, {"providerUserId", 9001}}));
    backend().clearRequestLog();
    test::addWriteFault(backend(), f, QStringLiteral("POST"), path);
    runTask(w->next());
    acting_.exit();
    // A renewal counts as stored because the refused request is repeated and that second one is
    // served, which is also why two arrivals are expected below.
    const bool stored = f == WriteFault::StoredThenLost || f == WriteFault::Renewal;
    EXPECT_EQ(arrivals("POST", path).size(), f == WriteFault::Renewal ? 2 : 1);
    if (stored) {
      // Told saved; the gallery picture and the species row went to the adopted centre.
      EXPECT_EQ(exits_, QList<bool>{true});
      ASSERT_EQ(named().size(), 1);
      // The wizard holds the id of the centre found on the server, though the answer carrying it
      // may have been lost.
      EXPECT_EQ(w->savedId(), named().first());
      ASSERT_EQ(arrivals("POST", QStringLiteral("/api/Provider/PansionPicture")).size(), 1);
      EXPECT_EQ(bodyOf(arrivals("POST", QStringLiteral("/api/Provider/PansionPicture")).first()).value(QStringLiteral("pansionId")).toInt(), w->savedId());
      EXPECT_EQ(bodyOf(arrivals("POST", QStringLiteral("/api/Provider/PansionPet")).first()).value(QStringLiteral("pansionId")).toInt(), w->savedId());
      continue;
    }
    // Not stored: told so, everything typed still there, and the next press sends it once.
    EXPECT_TRUE(exits_.isEmpty());
    EXPECT_TRUE(w->errorText().has_value());
    EXPECT_EQ(w->name, QStringLiteral("پانسیون تازه"));
    EXPECT_TRUE(named().isEmpty());
    // The wizard is still on the review, so one press tries again; with the fault used up, it goes
    // through.
    runTask(w->next());
    EXPECT_EQ(exits_, QList<bool>{true});
    EXPECT_EQ(named().size(), 1);
    EXPECT_EQ(arrivals("POST", path).size(), f == WriteFault::Renewal ? 3 : 2);
  }
}

// Here the outcome stays unknown: the create is stored, its answer is lost and the read meant to
// settle it fails. Sending again at that point could make a second centre.
TEST_F(PansionCentresTest, AFailedReadBackAfterALostCreateSendsNothingUntilARead) {
  const QString path = QStringLiteral("/api/Provider/Pansion");
  PansionDraft d = boardingDraft(QStringLiteral("پانسیون تازه"), QStringLiteral("تهران، ونک"));
  // The delay keeps the create open long enough to add the fault on the read-back while it is
  // still waiting.
  backend().addFault(be::FaultRule{.method = QStringLiteral("POST"), .path = path, .delayMs = 400, .drop = true, .afterServe = true});
  std::optional<QString> told;
  // The coroutine reaches its captures through this lambda object, so the lambda is kept in a
  // named local that outlives the task.
  auto saving = [&]() -> QCoro::Task<void> {
    try {
      co_await writes_->savePansion(d);
    } catch (const StateError& e) {
      told = e.message();
    }
  };
  auto first = saving();
  // Waiting for the POST to arrive ensures that the GET fault added next meets the read-back and
  // is not used up by an earlier read.
  ASSERT_TRUE(test::waitUntil([&] { return !arrivals("POST", path).isEmpty(); }));
  // The read-back after the lost answer fails too.
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = path, .status = 500});
  runTask(std::move(first));
  ASSERT_TRUE(told.has_value());
  EXPECT_EQ(*told, kPansionOutcomeUnknown);
  // Leaves no fault behind, so the next save can read the list.
  backend().clearFaults();
  // The next save reads first, finds the stored centre and sends nothing.
  const int id = runTask(writes_->savePansion(d));
  EXPECT_GT(id, 0);
  // Still the one POST from the first attempt, so the id came from the stored centre and not from
  // a new one.
  EXPECT_EQ(arrivals("POST", path).size(), 1);
  // With the id set, the same draft now edits the adopted centre.
  d.id = id;
  runTask(writes_->savePansion(d));  // and the one after is an edit
  EXPECT_EQ(arrivals("PUT", path).size(), 1);
}

// A delete whose answer and read-back were both lost was sent again and refused as "not found".
TEST_F(PansionCentresTest, AFailedReadBackAfterALostDeleteReadsBeforeTheNextOne) {
  const QString path = QStringLiteral("/api/Provider/Pansion");
  // Makes a centre for this test to delete, so no seeded one with reserves can get in the way.
  const int id = runTask(writes_->savePansion(boardingDraft(QStringLiteral("پانسیون موقت"), QStringLiteral("تهران، پونک"))));
  backend().clearRequestLog();
  backend().addFault(be::FaultRule{.method = QStringLiteral("DELETE"), .path = path, .drop = true, .afterServe = true});
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = path, .status = 500});
  std::optional<QString> told;
  try {
    runTask(writes_->deletePansion(id));
  } catch (const StateError& e) {
    told = e.message();
  }
  // If nothing had been thrown, told would be empty and this comparison would fail too.
  EXPECT_EQ(told, kPansionOutcomeUnknown);
  runTask(writes_->deletePansion(id));  // read, found gone: done
  // The second call returned normally without another DELETE, because its read no longer found the
  // centre.
  EXPECT_EQ(arrivals("DELETE", path).size(), 1);
}

// A fault added to the enum runs only when it is listed here as well, and it needs its own case in
// the switch of the test.
INSTANTIATE_TEST_SUITE_P(Faults, PansionCentreWriteFaultsTest,
                         ::testing::Values(CentreFault::NoAnswer, CentreFault::StoredThenLost, CentreFault::ServerError, CentreFault::Renewal,
                                           CentreFault::Forbidden));

}  // namespace
}  // namespace brivel
