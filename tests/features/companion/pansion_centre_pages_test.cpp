// The boarding centres' page, species sheet, gallery sheet and wizard page, offscreen over real
// HTTP to the stand-in back end: what they show, what each action sends (once), the busy marks,
// a run that stops at its first failure, and a wizard that never edits an unread centre.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QCoroTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QJsonDocument>

#include "app/core/platform/activity.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/widget_support.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/app_wizard.h"
#include "app/features/companion/data/companion_pansion_repository.h"
#include "app/features/companion/data/pansion_centre_writes.h"
#include "app/features/companion/presentation/pages/pansion_centres_page.h"
#include "app/features/companion/presentation/pages/pansion_wizard_page.h"
#include "app/features/companion/presentation/view_models/pansion_centres_view_model.h"
#include "app/features/companion/presentation/view_models/pansion_wizard_state.h"
#include "app/features/companion/presentation/widgets/pansion_centre_card.h"
#include "app/features/companion/presentation/widgets/pansion_centre_details_sheet.h"
#include "app/features/companion/presentation/widgets/pansion_cover_picture.h"
#include "app/features/companion/presentation/widgets/pansion_gallery_sheet.h"
#include "app/features/companion/presentation/widgets/pansion_species_sheet.h"
#include "tests/core/utils/qt_print.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/type_text.h"

namespace brivel {
namespace {

using test::runTask;
using test::waitUntil;
namespace be = brivel::backend;

// Drives the widgets through their signals and public coroutines, then checks what the widgets
// hold, the toasts the overlay host recorded and the requests the back end logged. The repository
// and the writes share one signed-in HTTP client, so a fault rule queued on the back end meets the
// next matching request a widget sends. Tests about overlapping work start a task, wait for a sign
// that it has reached the wanted point, act, and only then run it to its end. A rule therefore has
// to be queued before the request it is meant for, and teardown waits for the background work to
// settle.
class PansionCentrePagesTest : public test::DioClientFixture {
 protected:
  // The base fixture comes first, because http() and backend() are used from here on. The overlay
  // host is built on the window, so the window has to exist before it.
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("pansion"));
    window_ = std::make_unique<QWidget>();
    window_->resize(1280, 720);
    host_ = std::make_unique<test::RecordingOverlayHost>(window_.get());
    repository_ = std::make_shared<CompanionPansionRepository>(http(), backend().fileUrl());
    writes_ = std::make_shared<PansionCentreWrites>(http());
  }
  // One idle reading could fall in the gap between two requests of the same run, so five idle
  // polls in a row are asked for, and any busy poll sets the count back to 0. Only then do the
  // host and the window go, the host first because it was built on the window.
  void TearDown() override {
    int quiet = 0;
    waitUntil([&] {
      quiet = Activity::instance().isIdle() ? quiet + 1 : 0;
      return quiet >= 5;
    });
    host_.reset();
    window_.reset();
  }

  // Requests that a fault rule answered are in the log too, so a count here means sent, not
  // succeeded. The whole path has to match apart from letter case, which keeps
  // /api/Provider/Pansion from also counting /api/Provider/PansionPet.
  QList<be::LoggedRequest> arrivals(const QByteArray& method, const QString& path) const {
    QList<be::LoggedRequest> out;
    for (const auto& e : backend().requestLog())
      if (e.method == method && e.path.compare(path, Qt::CaseInsensitive) == 0) out.append(e);
    return out;
  }
  // qobject_cast gives null for a null pointer as well as for another type, so entries that are
  // gone or are not an AppToast are skipped. The order of the host's list is kept, which lets
  // last() stand for the newest message.
  QStringList toasts() const {
    QStringList out;
    for (const auto& t : host_->toasts)
      if (auto* toast = qobject_cast<AppToast*>(t.data())) out.append(toast->message());
    return out;
  }
  // The window becomes the owner, so a test does not delete what it adopts; the widget goes with
  // window_ in TearDown. A test may still delete one early, as the closing test does, since Qt
  // then takes it off its parent's list.
  template <typename T>
  T* adopt(T* widget) {
    widget->setParent(window_.get());
    return widget;
  }
  // Reads the centre over HTTP each time, so the item carries what the server holds at that
  // moment. The read also adds a GET to the log, which is harmless to checks that count another
  // method.
  PansionItem centre(int id) { return runTask(repository_->loadPansionById(id)); }

  std::unique_ptr<QWidget> window_;
  std::unique_ptr<test::RecordingOverlayHost> host_;
  std::shared_ptr<CompanionPansionRepository> repository_;
  std::shared_ptr<PansionCentreWrites> writes_;
};

TEST_F(PansionCentrePagesTest, PageShowsCardsChipsAndTheSwitchSendsOnce) {
  QStringList opened;
  PansionCentreSheets sheets;
  sheets.species = [&](QWidget*, PansionItem item) -> QCoro::Task<void> {
    opened.append(QStringLiteral("species ") + QString::number(item.id));
    co_return;
  };
  auto* page = adopt(new CompanionPansionsPage(repository_, writes_, sheets));
  // The cards appear only after the list has been read, so nothing may be looked up on the page
  // before this wait ends.
  ASSERT_TRUE(waitUntil([&] { return page->findChild<PansionManagementCard*>() != nullptr; }));
  EXPECT_EQ(page->findChildren<PansionManagementCard*>().size(), 5);
  auto* daycare = page->findChild<AppChoiceChip*>(QStringLiteral("pansionCentresChip") + QString::number(int(PansionFilter::daycare)));
  ASSERT_NE(daycare, nullptr);
  Q_EMIT daycare->tapped();
  ASSERT_TRUE(waitUntil([&] { return page->findChildren<PansionManagementCard*>().size() == 2; }));

  // Unapproved centres have no switch, approved ones do.
  page->viewModel().setFilter(PansionFilter::all);
  auto* card1 = page->findChild<PansionManagementCard*>(QStringLiteral("pansionCard1"));
  auto* card2 = page->findChild<PansionManagementCard*>(QStringLiteral("pansionCard2"));
  ASSERT_TRUE(card1 && card2);
  EXPECT_EQ(card2->activeSwitch(), nullptr);
  ASSERT_NE(card1->activeSwitch(), nullptr);
  Q_EMIT card1->activeSwitch()->changed(false);
  // Not being busy would also hold before the request has started, so the wait asks for the
  // finished mark and the logged PUT together. A second PUT for the same flip would make the count
  // 2 and fail the check.
  ASSERT_TRUE(waitUntil([&] { return !page->viewModel().isBusy(1) && arrivals("PUT", QStringLiteral("/api/Provider/PansionActive")).size() == 1; }));
  EXPECT_TRUE(toasts().isEmpty());

  // A refused switch is reported in a toast with the server's sentence.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("PUT"), QStringLiteral("/api/Provider/PansionActive"), 500,
                                             QJsonObject{{QStringLiteral("isSuccess"), false}, {QStringLiteral("message"), QStringLiteral("سرور در دسترس نیست.")}}));
  // Awaiting the page's own task directly means the toast is already there when runTask returns,
  // so no further wait is needed.
  runTask(page->toggle(centre(1), true));
  ASSERT_EQ(toasts().size(), 1);
  EXPECT_TRUE(toasts()[0].startsWith(QStringLiteral("تغییر وضعیت انجام نشد: ")));

  // Delete: "انصراف" sends nothing.
  auto removal = page->remove(centre(31));
  ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 1; }));
  host_->answer(false);
  runTask(std::move(removal));
  EXPECT_TRUE(arrivals("DELETE", QStringLiteral("/api/Provider/Pansion")).isEmpty());
  auto confirmed = page->remove(centre(31));
  // Exactly one layer again shows that the refused dialog has closed and that this one is new, so
  // the answer reaches the right question.
  ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 1; }));
  host_->answer(true);
  runTask(std::move(confirmed));
  EXPECT_EQ(arrivals("DELETE", QStringLiteral("/api/Provider/Pansion")).size(), 1);
  EXPECT_EQ(toasts().last(), QStringLiteral("پانسیون حذف شد."));
  // The filter was set back to all above, so this counts the whole list: 5 centres less the
  // deleted one.
  EXPECT_EQ(page->findChildren<PansionManagementCard*>().size(), 4);
}

TEST_F(PansionCentrePagesTest, SpeciesSwitchOffStopsAtTheFirstFailedDeletion) {
  // These rows are stored before the sheet is built, so its first load already sees them. With the
  // row centre 1 already has for species 1, that makes the 3 checked below.
  runTask(writes_->addPansionPet(1, 1, QStringLiteral("M"), 0, 0));
  runTask(writes_->addPansionPet(1, 1, QStringLiteral("L"), 0, 0));
  auto* sheet = adopt(new PansionPetsSheet(centre(1), repository_, writes_));
  ASSERT_TRUE(waitUntil([&] { return !sheet->loading(); }));
  const CompanionLookupOption dog{1, QStringLiteral("سگ")};
  QList<PansionPetItem> dogRows;
  for (const PansionPetItem& row : sheet->rows())
    if (row.petId == 1) dogRows.append(row);
  ASSERT_EQ(dogRows.size(), 3);
  // Drops the set-up requests from the log. Without this the two POSTs above would be counted when
  // the added species is checked at the end.
  backend().clearRequestLog();
  // The first deletion goes through (its rule lets the route run), the second fails, the third is not sent.
  backend().addFault(be::FaultRule{.method = QStringLiteral("DELETE"), .path = QStringLiteral("/api/Provider/PansionPet"), .times = 1, .afterServe = true});
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("DELETE"), QStringLiteral("/api/Provider/PansionPet"), 500, QJsonObject{{QStringLiteral("isSuccess"), false}}));
  auto toggling = sheet->togglePet(dog);
  // The task runs at once up to its first suspension, so the busy mark is already set when
  // togglePet returns, before any answer has come.
  EXPECT_TRUE(sheet->isBusy(1));
  runTask(std::move(toggling));
  EXPECT_FALSE(sheet->isBusy(1));
  // Of 3 rows, the first deletion succeeds and the second is refused, which makes 2 requests. A
  // run that ignored the failure would have sent 3.
  EXPECT_EQ(arrivals("DELETE", QStringLiteral("/api/Provider/PansionPet")).size(), 2);
  ASSERT_EQ(toasts().size(), 1);
  int left = 0;
  for (const PansionPetItem& row : sheet->rows()) left += row.petId == 1 ? 1 : 0;
  // The sheet shows what the server still holds: 3 rows less the one that was really deleted.
  // Neither the old 3 nor an optimistic 0 would be right.
  EXPECT_EQ(left, 2);

  // Switching a species on adds one every-size row at base prices.
  const CompanionLookupOption bird{3, QStringLiteral("پرندگان")};
  runTask(sheet->togglePet(bird));
  const auto added = arrivals("POST", QStringLiteral("/api/Provider/PansionPet"));
  ASSERT_EQ(added.size(), 1);
  const QJsonObject body = QJsonDocument::fromJson(added[0].body).object();
  // isNull() is false for a missing key, so both keys have to be sent with an explicit null: no
  // size stands for every size, and no price for the base price.
  EXPECT_TRUE(body.value(QStringLiteral("petSize")).isNull());
  EXPECT_TRUE(body.value(QStringLiteral("pansionPrice")).isNull());
}

TEST_F(PansionCentrePagesTest, RateDialogOffersFreeSizesAndRefusesAnUnknownOne) {
  // XS and S are taken by these rows, so of the seven choices the dialog may offer the other five:
  // every size, M, L, XL and G.
  const QList<PansionPetItem> rows{{1, 1, 1, QStringLiteral("XS"), 0, 0}, {2, 1, 1, QStringLiteral("S"), 0, 0}};
  auto asked = showPansionPetRateDialog(window_.get(), false, true, QStringLiteral("سگ"), rows, std::nullopt);
  ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 1; }));
  auto* dialog = host_->topContent()->findChild<PansionRateDialog*>();
  // findChild looks only at descendants, so when the dialog is itself the layer's content it is
  // not found that way and the content has to be cast.
  if (!dialog) dialog = qobject_cast<PansionRateDialog*>(host_->topContent());
  ASSERT_NE(dialog, nullptr);
  QStringList chips;
  for (auto* chip : dialog->findChildren<AppChoiceChip*>()) chips.append(chip->objectName());
  EXPECT_EQ(chips, (QStringList{QStringLiteral("pansionRateChipAll"), QStringLiteral("pansionRateChipM"), QStringLiteral("pansionRateChipL"),
                                QStringLiteral("pansionRateChipXL"), QStringLiteral("pansionRateChipG")}));
  EXPECT_EQ(dialog->findChild<QWidget*>(QStringLiteral("pansionRateHour")), nullptr);  // boarding only
  dialog->choose(QStringLiteral("M"));
  Q_EMIT dialog->findChild<AppButton*>(QStringLiteral("pansionRateSave"))->pressed();
  const std::optional<PansionPetRate> rate = runTask(std::move(asked));
  ASSERT_TRUE(rate);
  // The price field was left untouched, and an untouched price comes back as no value rather than
  // 0, as does the hourly one that has no field here.
  EXPECT_EQ(*rate, (PansionPetRate{QStringLiteral("M"), std::nullopt, std::nullopt}));

  // A row stored with an unknown size opens with no size chosen and the warning; save refuses.
  const PansionPetItem odd{3, 1, 1, QStringLiteral("huge"), 0, 0};
  PansionRateDialog refusing(QStringLiteral("سگ"), pansionOfferedSizes({odd}, &odd), true, false, &odd);
  EXPECT_FALSE(refusing.size());
  EXPECT_FALSE(refusing.submit());
  EXPECT_FALSE(refusing.findChild<QWidget*>(QStringLiteral("pansionRateWarning"))->isHidden());
  // An empty code is a real choice, every size, and differs from having chosen nothing; that is
  // why the same submit() that was refused above now passes.
  refusing.choose(QString());
  EXPECT_TRUE(refusing.submit());
  // No size left: no dialog.
  QList<PansionPetItem> all;
  for (const auto& [code, label] : pansionSizeLabels()) all.append(PansionPetItem{int(all.size()) + 1, 1, 1, code, 0, 0});
  // With all seven codes in use the task ends without a value and without waiting for an answer.
  // The host's count stays at 1, which is the dialog from the start of the test.
  EXPECT_FALSE(runTask(showPansionPetRateDialog(window_.get(), false, true, QStringLiteral("سگ"), all, std::nullopt)));
  EXPECT_EQ(host_->shown.size(), 1);
}

TEST_F(PansionCentrePagesTest, GalleryRunStopsAtTheFirstFailureAndTheLastDeletionEmptiesTheGrid) {
  // The hooks stand in for the file picker and the question, so the run goes through without any
  // dialog: three pictures are picked and a deletion is confirmed at once.
  PansionGalleryHooks hooks;
  hooks.pick = [](QWidget*) -> QCoro::Task<QList<AppCroppedImage>> {
    co_return QList<AppCroppedImage>{{QByteArray("one"), QStringLiteral("1.png")}, {QByteArray("two"), QStringLiteral("2.png")},
                                     {QByteArray("three"), QStringLiteral("3.png")}};
  };
  hooks.confirm = [](QWidget*) -> QCoro::Task<bool> { co_return true; };
  auto* sheet = adopt(new PansionGallerySheet(centre(33), repository_, writes_, hooks));
  ASSERT_TRUE(waitUntil([&] { return !sheet->loading(); }));
  EXPECT_TRUE(sheet->pictures().isEmpty());
  EXPECT_NE(sheet->findChild<AppEmptyState*>(QStringLiteral("pansionGalleryEmpty")), nullptr);
  backend().clearRequestLog();
  // The rules are spent in the order they were added. The first upload is really served, and the
  // second gets a 500, which has to end the run before the third picture.
  backend().addFault(be::FaultRule{.method = QStringLiteral("POST"), .path = QStringLiteral("/api/PictureUpload"), .times = 1, .afterServe = true});
  backend().addFault(be::FaultRule{.method = QStringLiteral("POST"), .path = QStringLiteral("/api/PictureUpload"), .times = 3, .status = 500});
  runTask(sheet->addPictures());
  // One link shows that each picture is uploaded and linked before the next is begun. If all
  // uploads came first, the failure of the second would have left no picture linked at all.
  EXPECT_EQ(arrivals("POST", QStringLiteral("/api/Provider/PansionPicture")).size(), 1);
  EXPECT_FALSE(sheet->uploading());
  ASSERT_EQ(toasts().size(), 1);
  // Reloaded after the failure: the one picture the server holds is shown.
  ASSERT_EQ(sheet->pictures().size(), 1);
  // A widget given to deleteLater() stays findable until its deferred delete is handled, so
  // without this the look-up could return the count label from before the reload.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(sheet->findChild<AppText*>(QStringLiteral("pansionGalleryCount"))->text(), QStringLiteral("۱ تصویر ثبت شده در این مرکز"));
  // The second rule allows three uses and the run stopped early, so what is left of it is removed
  // before the next action.
  backend().clearFaults();
  runTask(sheet->deletePicture(sheet->pictures().first()));
  EXPECT_TRUE(sheet->pictures().isEmpty());
  EXPECT_EQ(toasts().last(), QStringLiteral("تصویر حذف شد."));
  EXPECT_NE(sheet->findChild<AppEmptyState*>(QStringLiteral("pansionGalleryEmpty")), nullptr);
}

// Closing the gallery while a picture uploads: the run goes on without its sheet and links the
// picture to the right centre.
TEST_F(PansionCentrePagesTest, ClosingTheGalleryWhileAPictureUploadsIsSafe) {
  PansionGalleryHooks hooks;
  hooks.pick = [](QWidget*) -> QCoro::Task<QList<AppCroppedImage>> { co_return QList<AppCroppedImage>{{QByteArray("one"), QStringLiteral("1.png")}}; };
  auto* sheet = adopt(new PansionGallerySheet(centre(33), repository_, writes_, hooks));
  ASSERT_TRUE(waitUntil([&] { return !sheet->loading(); }));
  backend().addFault(be::FaultRule{.method = QStringLiteral("POST"), .path = QStringLiteral("/api/PictureUpload"), .delayMs = 300});
  auto adding = sheet->addPictures();
  // An empty rule list means that the upload has arrived and taken the rule, so the sheet is
  // deleted while the answer is still held back for 300 ms, not before the request was sent.
  ASSERT_TRUE(waitUntil([&] { return backend().faults().isEmpty(); }));
  delete sheet;
  ASSERT_TRUE(waitUntil([&] { return !arrivals("POST", QStringLiteral("/api/Provider/PansionPicture")).isEmpty(); }));
  // The coroutine outlives its sheet and still uses the repository and the writes, so it is run to
  // its end before the fixture goes.
  runTask(std::move(adding));
  const auto links = arrivals("POST", QStringLiteral("/api/Provider/PansionPicture"));
  ASSERT_EQ(links.size(), 1);
  EXPECT_EQ(QJsonDocument::fromJson(links[0].body).object().value(QStringLiteral("pansionId")).toInt(), 33);
}

// A picture's delete runs once: while its question or request is open the tap is ignored and the
// button is off; a lost answer is settled by the gallery read back.
TEST_F(PansionCentrePagesTest, AGalleryPictureIsDeletedOnceAndALostAnswerIsSettled) {
  bool answered = false;
  int asked = 0;
  PansionGalleryHooks hooks;
  // Keeps the question open until the test sets answered, polling every 5 ms. The hook refers to
  // locals of this test, so the task waiting in it has to finish before the test returns.
  hooks.confirm = [&](QWidget*) -> QCoro::Task<bool> {
    ++asked;
    while (!answered) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    co_return true;
  };
  auto* sheet = adopt(new PansionGallerySheet(centre(1), repository_, writes_, hooks));
  ASSERT_TRUE(waitUntil([&] { return !sheet->loading() && !sheet->pictures().isEmpty(); }));
  // A copy, not a reference: the list is read again after the deletion, and the id is still needed
  // then.
  const PansionPictureItem picture = sheet->pictures().first();
  const qsizetype shown = sheet->pictures().size();
  const QString path = QStringLiteral("/api/Provider/PansionPicture");
  // The route runs and the row is deleted, but the connection is dropped before the answer
  // arrives. The client sees a failure although the server has done the work.
  backend().addFault(be::FaultRule{.method = QStringLiteral("DELETE"), .path = path, .drop = true, .afterServe = true});
  auto first = sheet->deletePicture(picture);
  // The mark is set before the question is answered, and that is what turns the second tap away
  // while asked stays at 1.
  EXPECT_TRUE(sheet->isDeleting(picture.id));
  runTask(sheet->deletePicture(picture));  // the second tap asks nothing
  EXPECT_EQ(asked, 1);
  // Clears out buttons waiting for their deferred delete, so that the search below sees the tiles
  // as they stand now.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  bool off = false;
  for (auto* button : sheet->findChildren<AppIconButton*>(QStringLiteral("pansionGalleryDelete"))) off = off || !button->isEnabled();
  EXPECT_TRUE(off);
  answered = true;
  runTask(std::move(first));
  EXPECT_FALSE(sheet->isDeleting(picture.id));
  EXPECT_EQ(arrivals("DELETE", path).size(), 1);
  // Stored, answer lost: told done, and the list agrees with the server.
  EXPECT_EQ(toasts().last(), QStringLiteral("تصویر حذف شد."));
  EXPECT_EQ(sheet->pictures().size(), shown - 1);
}

// An older species reload that succeeds after a newer one failed still shows its rows.
TEST_F(PansionCentrePagesTest, AnOlderSpeciesReloadAppliesWhenTheNewerOneFailed) {
  auto* sheet = adopt(new PansionPetsSheet(centre(33), repository_, writes_));
  ASSERT_TRUE(waitUntil([&] { return !sheet->loading(); }));
  // Reads the rows afresh on each call, since a reload may replace them.
  auto hasSpecies = [&](int id) {
    for (const PansionPetItem& row : sheet->rows())
      if (row.petId == id) return true;
    return false;
  };
  ASSERT_FALSE(hasSpecies(3));
  const QString detail = QStringLiteral("/api/Provider/Pansion/33");
  // The first reload's read is slow but answers; the second's reads fail.
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = detail, .delayMs = 600});
  auto bird = sheet->togglePet(CompanionLookupOption{3, QStringLiteral("پرندگان")});
  // Once the delay rule is taken, the first reload's read is under way. Adding the failing rules
  // any earlier could let that read take one of them, and both reloads would go wrong.
  ASSERT_TRUE(waitUntil([&] { return backend().faults().isEmpty(); }));
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = detail, .status = 500});
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = QStringLiteral("/api/Provider/PansionPet"), .status = 500});
  runTask(sheet->togglePet(CompanionLookupOption{2, QStringLiteral("گربه")}));
  // The second toggle has already ended with its failed reads when the first reload's answer is
  // applied. A rule that dropped every answer but the newest would leave the sheet without species
  // 3, although the server holds it.
  runTask(std::move(bird));
  EXPECT_TRUE(hasSpecies(3));
}

// An upload that finishes, or a city look-up that answers, while the owner types leaves the field
// focused with its caret where it was.
TEST_F(PansionCentrePagesTest, TypingInTheWizardKeepsFocusAndCaretWhenAnUploadFinishes) {
  window_->show();
  // hasFocus() is true only inside the active window, so the window has to be shown and activated
  // before any focus check can hold.
  QApplication::setActiveWindow(window_.get());
  auto* page = adopt(new CompanionPansionWizardPage(0, repository_, writes_));
  page->resize(1280, 720);
  page->show();
  ASSERT_TRUE(waitUntil([&] { return page->wizard() != nullptr; }));
  page->state().goTo(1);
  // Looks the field up by name each time, because the step is built again during the test and an
  // earlier pointer would then be stale.
  auto field = [&](const QString& name) { return page->wizard()->body()->findChild<AppTextField*>(name); };
  ASSERT_NE(field(QStringLiteral("pansionWizardName")), nullptr);
  struct Case {
    const char* name;
    QString fieldName;
  } cases[] = {{"name", QStringLiteral("pansionWizardName")}, {"description", QStringLiteral("pansionWizardDescription")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppTextField* typing = field(c.fieldName);
    ASSERT_NE(typing, nullptr);
    QWidget* editor = typing->editor();
    editor->setFocus(Qt::OtherFocusReason);
    test::typeText(editor, QStringLiteral("پانسیون آرام"));
    int caret = 0;
    if (QLineEdit* line = typing->lineEdit()) {
      // Position 3 lies inside the typed text. A field that only got its text back would have its
      // caret at an end, so neither the start nor the end could prove that the caret was kept.
      line->setCursorPosition(3);
      caret = line->cursorPosition();
    } else {
      // textCursor() returns a copy, so moving it changes nothing in the editor until
      // setTextCursor() puts it back.
      QTextCursor cursor = typing->textEdit()->textCursor();
      cursor.setPosition(3);
      typing->textEdit()->setTextCursor(cursor);
      caret = 3;
    }
    QPointer<AppTextField> before = typing;
    runTask(page->state().uploadGalleryPicture(QByteArray("g"), QStringLiteral("g.png")));
    AppTextField* after = field(c.fieldName);
    ASSERT_NE(after, nullptr);
    // The QPointer turns null if the old field is destroyed, so the check still holds when the new
    // field happens to be allocated at the same address, where a plain pointer would compare
    // equal.
    EXPECT_NE(after, before.data());  // the step was built again
    ASSERT_TRUE(after->editor()->hasFocus());
    EXPECT_EQ(after->lineEdit() ? after->lineEdit()->cursorPosition() : after->textEdit()->textCursor().position(), caret);
    EXPECT_TRUE(after->text().contains(QStringLiteral("پانسیون آرام")));
  }
}

// Tab visited the wizard's back and next buttons before the four kinds of the first step.
TEST_F(PansionCentrePagesTest, TabVisitsTheStepBeforeTheWizardsButtons) {
  window_->show();
  QApplication::setActiveWindow(window_.get());
  auto* page = adopt(new CompanionPansionWizardPage(0, repository_, writes_));
  page->resize(1280, 720);
  page->show();
  ASSERT_TRUE(waitUntil([&] { return page->wizard() != nullptr; }));
  QCoreApplication::processEvents();  // the step appears through its layout's queued show
  QStringList order;
  QWidget* start = window_.get();
  // The focus chain is a ring, so the walk ends when it is back at the window. Widgets that Tab
  // would skip, those that would not be visible and those outside the page are left out, and the
  // rest are reduced to the part of the wizard they belong to.
  for (QWidget* w = start->nextInFocusChain(); w && w != start && order.size() < 400; w = w->nextInFocusChain()) {
    if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(window_.get()) || !page->isAncestorOf(w)) continue;
    if (page->wizard()->body()->isAncestorOf(w)) order.append(QStringLiteral("step"));
    else if (w == page->wizard()->backButton()) order.append(QStringLiteral("back"));
    else if (w == page->wizard()->nextButton()) order.append(QStringLiteral("next"));
  }
  // Only the first place of each part is kept, so step, step, back, next becomes step, back, next.
  // Two parts are enough below, since the back button need not be reachable on the first step.
  order.removeDuplicates();
  ASSERT_GE(order.size(), 2);
  EXPECT_EQ(order.first(), QStringLiteral("step"));
  EXPECT_EQ(order.last(), QStringLiteral("next")) << order.join(QLatin1Char(' ')).toStdString();
}

// The grid follows the window, not the sheet (whose width stops at 720): 2 columns below 1024.
TEST_F(PansionCentrePagesTest, GalleryGridColumnsFollowTheWindowWidth) {
  PansionGalleryHooks hooks;
  auto* sheet = adopt(new PansionGallerySheet(centre(1), repository_, writes_, hooks));
  // The sheet keeps this width while the window changes, so a change in the number of columns can
  // come only from the window.
  sheet->resize(680, 600);
  window_->resize(1023, 720);
  window_->show();
  ASSERT_TRUE(waitUntil([&] { return !sheet->loading() && sheet->findChild<PansionTileGrid*>(QStringLiteral("pansionGalleryGrid")); }));
  auto* grid = sheet->findChild<PansionTileGrid*>(QStringLiteral("pansionGalleryGrid"));
  ASSERT_FALSE(sheet->pictures().isEmpty());
  EXPECT_EQ(grid->columns(), 2);
  // 1024 is the first width with three columns, one pixel above the 1023 that still gave two. The
  // change arrives through events, hence the wait.
  window_->resize(1024, 720);
  EXPECT_TRUE(waitUntil([&] { return grid->columns() == 3; }));
  window_->resize(800, 720);
  EXPECT_TRUE(waitUntil([&] { return grid->columns() == 2; }));
  // Each tile keeps 1.1 : 1 and its delete button whatever the picture does.
  auto* tile = grid->findChild<PansionCoverPicture*>(QStringLiteral("pansionGalleryTile"));
  ASSERT_NE(tile, nullptr);
  // Gives the sheet the height it asks for at this width, so its tiles are not squeezed. Width
  // over height is then about 1.1, for example 330 by 300, with 0.02 left for rounding to whole
  // pixels.
  sheet->resize(680, sheet->heightForWidth(680));
  QCoreApplication::processEvents();
  EXPECT_NEAR(double(tile->width()) / tile->height(), 1.1, 0.02);
  EXPECT_NE(tile->findChild<AppIconButton*>(QStringLiteral("pansionGalleryDelete")), nullptr);
}

TEST_F(PansionCentrePagesTest, WizardPageShowsTheLoadFailureWithRetryAndSteps) {
  // Both the centre's own address and the list are made to fail, so neither read can supply the
  // centre. Each rule is used up once, which lets the retry below succeed.
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = QStringLiteral("/api/Provider/Pansion/1"), .status = 500});
  backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = QStringLiteral("/api/Provider/Pansion"), .status = 500});
  auto* page = adopt(new CompanionPansionWizardPage(1, repository_, writes_));
  ASSERT_TRUE(waitUntil([&] { return !page->state().loading(); }));
  // No wizard exists until the centre has been read, so there is no form whose empty values could
  // be saved over the stored ones.
  EXPECT_EQ(page->wizard(), nullptr);
  auto* retry = page->findChild<AppButton*>(QStringLiteral("pansionWizardRetry"));
  ASSERT_NE(retry, nullptr);
  Q_EMIT retry->pressed();
  ASSERT_TRUE(waitUntil([&] { return page->wizard() != nullptr; }));
  EXPECT_EQ(page->state().name, QStringLiteral("پانسیون حیوانات خانگی آرامش"));
  // The kind cards drive the state.
  auto* daycare = page->findChild<QWidget*>(QStringLiteral("pansionKindDaycare"));
  ASSERT_NE(daycare, nullptr);
  // The tap goes to the state, not to the card, so the card's selected property shows that the
  // view follows the state.
  page->state().tapDaycare();
  EXPECT_TRUE(page->wizard()->body()->findChild<QWidget*>(QStringLiteral("pansionKindDaycare"))->property("selected").toBool());
  page->state().goTo(4);
  // goTo() does not pass a step whose checks fail: asked for step 4, it stops at step 2, where the
  // city is chosen.
  EXPECT_EQ(page->wizard()->currentStep(), 2);  // the stored city is not the province's
}

}  // namespace
}  // namespace brivel
