// The driver's account over the stand-in: the profile page (what it shows for an approved and a
// waiting driver, the load's error and kept profile, the editor's checks, the documents uploaded at
// once, the save under the five write faults) and the wallet's card writes under the same faults.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/core/finance/bank_card_actions.h"
#include "app/core/finance/bank_card_service.h"
#include "app/core/motion/focus_ring.h"
#include "app/core/motion/motion_clock.h"
#include "app/core/presentation/window_overlay_host.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_detail_row.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/driver/presentation/pages/driver_profile_page.h"
#include "app/features/driver/presentation/pages/driver_wallet_page.h"
#include "tests/core/utils/qt_print.h"
#include "tests/features/driver/driver_test_support.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

namespace be = brivel::backend;
using test::runTask;
using test::waitUntil;

// An empty result means the form may be saved. The blank fields are reported before the missing
// documents, so a form with both faults shows the fields' message first.
TEST(DriverProfileEditor, ChecksFieldsThenTheTwoRequiredDocuments) {
  const QString fields = QStringLiteral("همه فیلدهای ضروری را کامل کنید.");
  const QString documents = QStringLiteral("تصویر گواهینامه و کارت خودرو الزامی است.");
  const struct {
    const char* name;
    QString vehicle;
    std::optional<qint64> certificate;
    std::optional<qint64> card;
    std::optional<QString> issue;
  } cases[] = {
      {"complete", QStringLiteral("پژو ۲۰۶"), 5, 6, std::nullopt},
      {"vehicle only spaces", QStringLiteral("   "), 5, 6, fields},
      {"fields first", QStringLiteral(" "), std::nullopt, std::nullopt, fields},
      {"no certificate", QStringLiteral("پژو"), std::nullopt, 6, documents},
      {"no card", QStringLiteral("پژو"), 5, std::nullopt, documents},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Name, phone and plate are filled in for every case; only the vehicle and the two document
    // ids vary, so an issue can come from nothing else.
    EXPECT_EQ(driverProfileEditIssue(QStringLiteral("کامران"), QStringLiteral("0912"), c.vehicle, QStringLiteral("12 ب 345"), c.certificate, c.card), c.issue);
  }
}

// Shared setup for the page and wallet tests. The window owns the page, the recording host keeps
// the layers and toasts that the page asks for, and a small picture on disk plays the file that a
// user would choose.
class DriverProfilePageTest : public test::DriverFixture {
 protected:
  void SetUp() override {
    DriverFixture::SetUp();
    window_ = std::make_unique<QWidget>();
    // The host is tied to the window before a page exists in it, so the first toast or sheet
    // already has somewhere to go.
    host_ = std::make_unique<test::RecordingOverlayHost>(window_.get());
    // A failed ASSERT in SetUp makes googletest skip the test body, so no test runs without its
    // picture.
    ASSERT_TRUE(dir_.isValid());
    picture_ = dir_.filePath(QStringLiteral("doc.png"));
    // A real image is written, so an upload has an actual PNG file to read.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(picture_));
  }
  // The page is only forgotten here, because the window deletes it as its child. The host was
  // built on the window and goes before it. Requests still under way must end before the base
  // fixture takes its own parts down.
  void TearDown() override {
    page_ = nullptr;
    host_.reset();
    window_.reset();
    EXPECT_TRUE(waitUntil([] { return HttpClient::requestsInFlight() == 0; }));
    DriverFixture::TearDown();
  }

  // Signs in and replaces any earlier page, so a reference returned by a previous call is dangling
  // afterwards. It waits for loading to end but not for success, which lets the failed-load test
  // use it too.
  DriverProfilePage& open(const QString& account) {
    signInAs(account);
    delete page_;
    DriverProfilePageDeps deps;
    deps.repository = repository();
    // Takes the place of the file dialog: it notes the title it was given and answers with the
    // current value of picked. Since the value is read at each call, a test can change the answer
    // while an editor is open.
    deps.pickPicture = [this](QWidget*, QString title) -> QCoro::Task<std::optional<QString>> {
      pickedTitles << title;
      // A local copy: g++ 12 returns an empty path when a member is returned here directly.
      const std::optional<QString> answer = picked;
      co_return answer;
    };
    page_ = new DriverProfilePage(deps, window_.get());
    EXPECT_TRUE(waitUntil([&] { return !page_->isLoading(); }));
    return *page_;
  }
  // Needs a page from open(). The result is null when the top layer holds something else, so
  // callers assert on it before use.
  DriverProfileEditor* openEditor() {
    page_->editProfile();
    EXPECT_TRUE(waitUntil([&] { return host_->layerCount() == 1; }));
    return qobject_cast<DriverProfileEditor*>(host_->topContent());
  }
  // Gives an empty string when there was no toast, when the last one no longer exists or when it
  // is of another type. Comparing with an expected text then fails instead of crashing.
  QString lastToast() const {
    if (host_->toasts.isEmpty() || !host_->toasts.last()) return {};
    auto* toast = qobject_cast<AppToast*>(host_->toasts.last().data());
    return toast ? toast->message() : QString();
  }
  // Matches a row by the first text inside it. The marker returned for a missing row differs from
  // the dash that an existing row shows for an unknown value, so the two cannot be confused.
  QString rowValue(const QString& label) const {
    for (AppDetailRow* row : page_->findChildren<AppDetailRow*>())
      if (row->findChild<AppText*>() && row->findChild<AppText*>()->text() == label && row->valueText()) return row->valueText()->text();
    return QStringLiteral("<none>");
  }
  // Repeated labels are kept, because a test counts how many documents carry the same badge.
  QStringList badges() const {
    QStringList out;
    for (StatusBadge* b : page_->findChildren<StatusBadge*>()) out << b->label();
    return out;
  }
  // Writes the two required document ids straight into the backend's store, without any upload.
  // Call it before open(), since the page takes its profile from the load.
  void giveDocuments() {
    backend().store().update(QStringLiteral("drivers"), 401, QJsonObject{{"certificatePictureId", 9101}, {"vehicleCardPictureId", 9101}});
  }

  std::unique_ptr<QWidget> window_;
  std::unique_ptr<test::RecordingOverlayHost> host_;
  // Not owned here: the window is its parent. Only open() deletes it directly, and it assigns a
  // new page right after.
  DriverProfilePage* page_ = nullptr;
  QTemporaryDir dir_;
  QString picture_;
  // Empty until a test sets it, which the editor sees as a dialog closed without a choice.
  std::optional<QString> picked;
  QStringList pickedTitles;
};

TEST_F(DriverProfilePageTest, ShowsTheApprovedAndTheWaitingDriver) {
  DriverProfilePage& page = open(QStringLiteral("driver"));
  ASSERT_TRUE(page.profile());
  EXPECT_TRUE(page.findChild<QWidget*>(QStringLiteral("driverProfileHeader"))->property("ready").toBool());
  EXPECT_TRUE(badges().contains(QStringLiteral("راننده تأیید شده")));
  EXPECT_TRUE(badges().contains(QStringLiteral("حساب فعال")));
  EXPECT_EQ(page.findChild<QWidget*>(QStringLiteral("driverProfileAdminNote")), nullptr);
  EXPECT_EQ(rowValue(QStringLiteral("شهر فعالیت")), QStringLiteral("شناسه ۱")) << "a city without a name shows its id";
  EXPECT_EQ(rowValue(QStringLiteral("محله فعالیت")), QStringLiteral("—"));
  EXPECT_EQ(page.findChild<QWidget*>(QStringLiteral("driverProfileNoPlate")), nullptr);
  // The profile picture is stored; the two required documents are not.
  QList<bool> opens;
  for (QWidget* tile : page.findChildren<QWidget*>(QStringLiteral("driverProfileDoc"))) opens << tile->property("opens").toBool();
  // The tiles come in the order profile picture, certificate, vehicle card, and only a stored
  // picture can be opened. The badge counts below split the same way, one against two.
  EXPECT_EQ(opens, (QList<bool>{true, false, false}));
  EXPECT_EQ(badges().count(QStringLiteral("بارگذاری شده")), 1);
  EXPECT_EQ(badges().count(QStringLiteral("بارگذاری نشده")), 2);

  // Approved but waiting for review in another account: amber, with the administrator's note.
  backend().store().update(QStringLiteral("drivers"), 402, QJsonObject{{"approved", true}, {"active", false}, {"plate", "  "}, {"licensePlateNumber", ""}});
  // This deletes the page that the reference above points to, so the checks from here on go
  // through page_. The plate of driver 402 was set to spaces and an empty string, and both must
  // count as no plate.
  open(QStringLiteral("multi"));
  EXPECT_FALSE(page_->findChild<QWidget*>(QStringLiteral("driverProfileHeader"))->property("ready").toBool());
  EXPECT_TRUE(badges().contains(QStringLiteral("راننده تأیید شده")));
  EXPECT_TRUE(badges().contains(QStringLiteral("حساب غیرفعال")));
  auto* note = page_->findChild<AppHint*>(QStringLiteral("driverProfileAdminNote"));
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->text(), QStringLiteral("کارت خودرو خوانا نیست؛ تصویر تازه‌ای بفرستید."));
  EXPECT_EQ(rowValue(QStringLiteral("شهر فعالیت")), QStringLiteral("—"));
  EXPECT_NE(page_->findChild<QWidget*>(QStringLiteral("driverProfileNoPlate")), nullptr);
}

TEST_F(DriverProfilePageTest, AFailedLoadShowsTheErrorOnlyWithoutAProfile) {
  signInAs(QStringLiteral("driver"));
  // The fault has to be in place before the page opens, because the load starts by itself. One
  // load uses it up: the retry below succeeds without removing it, and the later refresh needs a
  // fault of its own.
  backend().addFault(be::FaultRule::jsonBody("GET", "/api/Driver/Driver", 503, QJsonObject{}));
  DriverProfilePage& page = open(QStringLiteral("driver"));
  EXPECT_FALSE(page.profile());
  ASSERT_NE(page.findChild<QWidget*>(QStringLiteral("driverProfileError")), nullptr);
  // Emitting the signal runs the button's handler directly, with no need for a shown window or a
  // mouse position.
  Q_EMIT page.findChild<AppButton*>(QStringLiteral("driverProfileRetry"))->pressed();
  // Waits for the profile as well as for the end of loading, since the page may not have started
  // loading yet at the first look.
  ASSERT_TRUE(waitUntil([&] { return page.profile().has_value() && !page.isLoading(); }));
  backend().addFault(be::FaultRule::jsonBody("GET", "/api/Driver/Driver", 503, QJsonObject{}));
  runTask(page.load());
  // After a failed refresh the error and the old profile are both set, and the content stays on
  // the page.
  EXPECT_TRUE(page.error().has_value());
  EXPECT_TRUE(page.profile().has_value()) << "a failed refresh keeps the profile";
  EXPECT_NE(page.findChild<QWidget*>(QStringLiteral("driverProfileContent")), nullptr);
}

TEST_F(DriverProfilePageTest, DocumentsUploadAtOnceAndTheSaveSendsThem) {
  open(QStringLiteral("driver"));
  DriverProfileEditor* editor = openEditor();
  ASSERT_NE(editor, nullptr);
  // The seeded driver has neither required document, so the check stops the save with a toast and
  // leaves the sheet open.
  runTask(editor->submit());
  EXPECT_EQ(lastToast(), QStringLiteral("تصویر گواهینامه و کارت خودرو الزامی است."));
  EXPECT_EQ(host_->layerCount(), 1);

  // Nothing picked: nothing sent. A failed upload keeps the document as it was.
  runTask(editor->pick(QStringLiteral("certificate")));
  // The picker answered with nothing, so not even an upload may reach the server.
  EXPECT_EQ(arrivals("POST", "/api/PictureUpload"), 0);
  picked = picture_;
  // Only the next upload is refused. The same pick repeated further down goes through with the
  // same file.
  backend().addFault(be::FaultRule::jsonBody("POST", "/api/PictureUpload", 413, QJsonObject{}));
  runTask(editor->pick(QStringLiteral("certificate")));
  EXPECT_FALSE(editor->edited().certificatePictureId.has_value());
  EXPECT_FALSE(lastToast().isEmpty());
  // The upload mark has to be cleared after a failure too, or the editor would still count as
  // busy.
  EXPECT_FALSE(editor->uploading().has_value());
  runTask(editor->pick(QStringLiteral("certificate")));
  runTask(editor->pick(QStringLiteral("card")));
  // A copy is taken because the editor goes away with its sheet, while the ids are needed after
  // the save.
  const DriverProfile edited = editor->edited();
  ASSERT_TRUE(edited.certificatePictureId && edited.vehicleCardPictureId);
  // The picker is called once for each pick, including the one without an answer; checking the
  // first title is enough to tie the certificate to its wording.
  EXPECT_EQ(pickedTitles.mid(0, 1), QStringList{QStringLiteral("تصویر گواهینامه")});
  EXPECT_EQ(editor->findChild<AppButton*>(QStringLiteral("driverProfilePick_card"))->label(), QStringLiteral("تغییر"));
  EXPECT_EQ(arrivals("PUT", "/api/Driver/Driver"), 0) << "uploads change no profile";

  // The spaces around the name are deliberate: the stored vehicle is expected without them.
  editor->findChild<AppTextField*>(QStringLiteral("driverProfileField_vehicle"))->setText(QStringLiteral(" سمند "));
  Q_EMIT editor->findChild<AppButton*>(QStringLiteral("driverProfileSubmit"))->pressed();
  // A save ends in two steps, the sheet closing and the page loading again. Checking before both
  // are done could still see the old profile.
  ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 0 && !page_->isLoading(); }));
  EXPECT_EQ(arrivals("PUT", "/api/Driver/Driver"), 1);
  const QJsonObject stored = *backend().store().byId(QStringLiteral("drivers"), 401);
  EXPECT_EQ(stored.value("vehicle").toString(), QStringLiteral("سمند"));
  // JSON numbers are read as doubles, so the id is converted back to an integer before it is
  // compared.
  EXPECT_EQ(qint64(stored.value("certificatePictureId").toDouble()), *edited.certificatePictureId);
  EXPECT_EQ(qint64(stored.value("profilePictureId").toDouble()), 9101) << "the profile picture stays";
  EXPECT_EQ(lastToast(), QStringLiteral("تغییرات ثبت شد و برای بازبینی مجدد ارسال شد."));
  EXPECT_EQ(page_->profile()->vehicle, QStringLiteral("سمند"));
  // The status is set by the server after the save, so seeing it here shows that the page read the
  // profile again and did not just keep the typed values.
  EXPECT_EQ(page_->profile()->statusName, QStringLiteral("در انتظار بازبینی"));
}

TEST_F(DriverProfilePageTest, DismissingTheEditorSendsNothing) {
  open(QStringLiteral("driver"));
  ASSERT_NE(openEditor(), nullptr);
  ASSERT_TRUE(host_->dismissTop());
  // Closing may take a moment, so the request count is read only once the layer is gone.
  ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 0; }));
  EXPECT_EQ(arrivals("PUT", "/api/Driver/Driver"), 0);
}

// One arrival per press; the read-back tells a lost answer that stored from one that did not; a
// save that did not hold keeps the sheet with everything typed, and the next press stores once.
TEST_F(DriverProfilePageTest, TheSaveUnderFaults) {
  for (test::WriteFault fault : test::kWriteFaults) {
    SCOPED_TRACE(int(fault));
    // Puts the store and the request log back to their start, so each fault is counted from zero
    // and sees the original plate.
    ASSERT_TRUE(backend().reset());
    signInAs(QStringLiteral("driver"));
    // Has to come after the reset, which would undo it, and before the page loads. Without the
    // documents the editor would stop at its own check and no request would be sent.
    giveDocuments();
    open(QStringLiteral("driver"));
    DriverProfileEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    editor->findChild<AppTextField*>(QStringLiteral("driverProfileField_plate"))->setText(QStringLiteral("55 د 123 ایران 10"));
    // Added only now, so that signing in and loading run undisturbed and the fault meets the save
    // alone.
    test::addWriteFault(backend(), fault, "PUT", "/api/Driver/Driver");
    runTask(editor->submit());
    // Two faults still end with the plate stored: the answer lost after storing, and the renewal,
    // where the request is sent a second time. That is why one press counts two arrivals for the
    // renewal.
    const bool held = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
    EXPECT_EQ(arrivals("PUT", "/api/Driver/Driver"), fault == test::WriteFault::Renewal ? 2 : 1);
    // Reads the store afresh at every call and bypasses the page, so it tells what the server
    // holds and not what the screen claims.
    const auto storedPlate = [&] { return backend().store().byId(QStringLiteral("drivers"), 401)->value("licensePlateNumber").toString(); };
    EXPECT_EQ(storedPlate() == QStringLiteral("55 د 123 ایران 10"), held);
    if (held) {
      ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 0 && !page_->isLoading(); }));
      EXPECT_EQ(lastToast(), QStringLiteral("تغییرات ثبت شد و برای بازبینی مجدد ارسال شد."));
      // A save that held has closed its sheet, so there is no editor left for the second press
      // below.
      continue;
    }
    EXPECT_EQ(host_->layerCount(), 1) << "the sheet stays";
    EXPECT_EQ(editor->findChild<AppTextField*>(QStringLiteral("driverProfileField_plate"))->text(), QStringLiteral("55 د 123 ایران 10"));
    // Losing access to the panel has its own wording; the other faults only have to say something.
    if (fault == test::WriteFault::ActingForbidden) EXPECT_EQ(lastToast(), QStringLiteral("دسترسی شما به این پنل قطع شده است."));
    else EXPECT_FALSE(lastToast().isEmpty());
    // The fault is spent by now, so the same editor with the same typed values saves. The total of
    // 2 is the failed arrival plus this one.
    runTask(editor->submit());
    ASSERT_TRUE(waitUntil([&] { return host_->layerCount() == 0 && !page_->isLoading(); }));
    EXPECT_EQ(arrivals("PUT", "/api/Driver/Driver"), 2);
    EXPECT_EQ(storedPlate(), QStringLiteral("55 د 123 ایران 10"));
  }
}

// The driver's own card (seeded for the account) added to and edited from the wallet: one arrival
// per press (two with the renewal), the list after it shows what the server holds, a lost answer
// that stored reads as done.
TEST_F(DriverProfilePageTest, WalletCardWritesUnderFaults) {
  const QString cards = QStringLiteral("/api/EndUser/UserBankCard");
  const FinanceCardFields added{QStringLiteral("6104337811112222"), QStringLiteral("IR120120000000003456789999"), QStringLiteral("کامران یوسفی")};
  const FinanceCardFields edited{QStringLiteral("6037991187654321"), QStringLiteral("IR170170000000556677889900"), QStringLiteral("کامران ی.")};
  // Adding and editing run through the same steps under each fault. They differ only in the HTTP
  // method, the call made and how the store shows that the write took place.
  for (const bool add : {true, false}) {
    for (test::WriteFault fault : test::kWriteFaults) {
      SCOPED_TRACE(std::string(add ? "add " : "edit ") + std::to_string(int(fault)));
      ASSERT_TRUE(backend().reset());
      signInAs(QStringLiteral("driver"));
      // Parent of the card actions and the wallet page in one round, so both go away before the
      // next reset.
      auto* holder = new QWidget(window_.get());
      auto* actions = new BankCardActions(holder, std::make_unique<BankCardService>(http()));
      // The spy must be listening before the wallet is created, because the first list of cards is
      // awaited right after that.
      QSignalSpy changed(actions, &BankCardActions::cardsChanged);
      auto* wallet = new DriverWalletPage(repository(), actions, holder);
      ASSERT_TRUE(changed.wait(5000));
      // The later checks build on this start: with one card there, a stored add must give exactly
      // two.
      ASSERT_EQ(actions->bankCards().size(), 1) << "the driver's seeded card";
      // Drops the requests made while loading, so the count below covers only the write.
      backend().clearRequestLog();
      const QString method = add ? QStringLiteral("POST") : QStringLiteral("PUT");
      test::addWriteFault(backend(), fault, method, cards);
      // 81 is the id of the driver's seeded card. The result says whether the user is told that
      // the write is done.
      const bool done = runTask(add ? actions->addBankCard(added) : actions->updateBankCard(81, edited));
      EXPECT_EQ(arrivals(method.toLatin1(), cards), fault == test::WriteFault::Renewal ? 2 : 1);
      const auto mine = backend().store().all(QStringLiteral("user_bank_cards"));
      int count = 0;
      bool holderChanged = false;
      for (const QJsonObject& c : mine) {
        // The table holds cards of other accounts as well; only those of user 1008, the driver,
        // are counted.
        if (c.value("userId").toInt() != 1008) continue;
        ++count;
        holderChanged |= c.value("cardHolderName").toString() == edited.cardHolderName;
      }
      // An add shows in the number of cards. An edit leaves the number at one, so it is recognised
      // by the new holder name.
      const bool stored = add ? count == 2 : holderChanged;
      EXPECT_EQ(stored, fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal);
      EXPECT_EQ(done, stored) << "told done only when the server holds it";
      // The list is read again after a write, so it is compared only when no request is still
      // running.
      EXPECT_TRUE(waitUntil([&] { return HttpClient::requestsInFlight() == 0; }));
      EXPECT_EQ(actions->bankCards().size(), count) << "the list shows what the server holds";
      EXPECT_FALSE(lastToast().isEmpty());
      // The wallet uses the actions, and both are children of the holder. Deleting it first means
      // it never outlives them, and Qt takes it off the holder's list, so it is not deleted twice.
      delete wallet;
      delete holder;
    }
  }
}

// By keyboard alone, in a window with its real overlay host: Tab follows the page's reading order
// and shows where it is; Enter opens the editor, whose Tab goes round the fields, the documents
// and the save inside the sheet; a document picked by Enter keeps the focus on its button while it
// uploads and after; Escape closes the sheet and gives the focus back to the edit button.
class DriverProfileKeyboardTest : public test::DriverFixture {
 protected:
  void SetUp() override {
    DriverFixture::SetUp();
    // Motion is switched to instant for the whole process, so no animation delays a layer or the
    // focus. TearDown has to switch it back for the tests that follow.
    MotionClock::instance().setMode(MotionClock::Mode::Instant);
    ASSERT_TRUE(dir_.isValid());
    picture_ = dir_.filePath(QStringLiteral("doc.png"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(picture_));
    signInAs(QStringLiteral("driver"));
    window_ = std::make_unique<QWidget>();
    window_->setLayoutDirection(Qt::RightToLeft);
    window_->resize(1280, 900);
    // Made on the window and kept as a plain pointer, as is the page; neither is deleted by the
    // fixture itself.
    host_ = new WindowOverlayHost(window_.get());
    DriverProfilePageDeps deps;
    deps.repository = repository();
    // Always picks the same file at once, since no dialog could be operated by the key events sent
    // here.
    deps.pickPicture = [this](QWidget*, QString) -> QCoro::Task<std::optional<QString>> {
      const std::optional<QString> answer = picture_;
      co_return answer;
    };
    page_ = new DriverProfilePage(deps);
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The page was created without a parent; adding it to the window's layout makes the window its
    // owner.
    layout->addWidget(page_);
    window_->show();
    QApplication::setActiveWindow(window_.get());
    // Qt reports a focused widget only in an active window, so every key press and focus check
    // below depends on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    ASSERT_TRUE(waitUntil([&] { return !page_->isLoading() && page_->profile(); }));
  }
  void TearDown() override {
    window_.reset();
    EXPECT_TRUE(waitUntil([] { return HttpClient::requestsInFlight() == 0; }));
    MotionClock::instance().setMode(MotionClock::Mode::Live);
    DriverFixture::TearDown();
  }
  // The focused control by the name of the nearest named widget around it.
  static QString focusName() {
    // The focus often sits on an inner part, such as the line edit of a text field, so the search
    // climbs the parents up to the first name with the page's prefix.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
      if (w->objectName().startsWith(QLatin1String("driverProfile"))) return w->objectName();
    // The angle brackets mark a widget without such a name, so a failed comparison shows which
    // class held the focus.
    return QApplication::focusWidget() ? QStringLiteral("<%1>").arg(QApplication::focusWidget()->metaObject()->className()) : QStringLiteral("<none>");
  }
  // The names Tab reaches from the focus until it comes round, each once.
  static QStringList tabWalk(int limit = 40) {
    QStringList names;
    QList<QWidget*> seen;
    for (int i = 0; i < limit; ++i) {
      // With nothing focused yet, the key goes to the active window, which lets the walk start
      // from there.
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow(), Qt::Key_Tab);
      QWidget* now = QApplication::focusWidget();
      // The widget that had the focus at the start is not noted as seen, so a full round lists it
      // last. A lost focus also ends the walk, and the limit ends one that never repeats.
      if (!now || seen.contains(now)) break;
      seen << now;
      names << focusName();
    }
    return names;
  }
  // Whether the focus shows on `w` given by Tab: a focus ring around it, or its own picture changes.
  static bool showsFocus(QWidget* w) {
    // The picture is taken before the focus arrives; a widget that already had it would look the
    // same in both.
    const QImage plain = w->grab().toImage();
    // The reason is given as Tab because a control may show its focus only when it came from the
    // keyboard.
    w->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    // A ring is looked for among the siblings, since it lies around the widget and not inside it.
    // It counts only if it encloses the widget's whole area.
    for (FocusRing* ring : w->parentWidget()->findChildren<FocusRing*>(Qt::FindDirectChildrenOnly))
      if (ring->isShowing() && ring->isVisible() && ring->geometry().contains(w->geometry())) return true;
    return w->grab().toImage() != plain;
  }
  QWidget* layer() const { return host_->topLayer(); }

  std::unique_ptr<QWidget> window_;
  WindowOverlayHost* host_ = nullptr;
  DriverProfilePage* page_ = nullptr;
  QTemporaryDir dir_;
  QString picture_;
};

TEST_F(DriverProfileKeyboardTest, TabEnterAndEscapeThroughThePageAndTheEditor) {
  // The page: the stored profile picture opens, then edit, then the role switch.
  auto* edit = page_->findChild<AppButton*>(QStringLiteral("driverProfileEdit"));
  ASSERT_NE(edit, nullptr);
  // Puts the focus on the window itself, so the walk enters the page from outside and meets its
  // controls in their order.
  window_->setFocus();
  const QStringList pageWalk = tabWalk();
  const qsizetype doc = pageWalk.indexOf(QStringLiteral("driverProfileDoc"));
  const qsizetype editAt = pageWalk.indexOf(QStringLiteral("driverProfileEdit"));
  const qsizetype switchAt = pageWalk.indexOf(QStringLiteral("driverProfileSwitchRole"));
  // Only the order is required, so other stops may lie between these three. A missing name gives
  // -1 and fails here, with the whole walk printed.
  ASSERT_TRUE(doc >= 0 && editAt > doc && switchAt > editAt) << pageWalk.join(QLatin1Char(' ')).toStdString();
  for (const QString& name : {QStringLiteral("driverProfileDoc"), QStringLiteral("driverProfileEdit"), QStringLiteral("driverProfileSwitchRole")}) {
    SCOPED_TRACE(name.toStdString());
    // Several tiles share the document name and findChild returns one of them; the stored profile
    // picture comes first and is the one that can be opened.
    QWidget* w = page_->findChild<QWidget*>(name);
    EXPECT_TRUE(showsFocus(w)) << "no visible focus";
  }

  // Enter opens the editor with the focus inside it.
  edit->setFocus(Qt::TabFocusReason);
  QTest::keyClick(edit, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return layer() != nullptr && layer()->findChild<DriverProfileEditor*>() != nullptr; }));
  auto* editor = layer()->findChild<DriverProfileEditor*>();
  // The layer can exist a moment before the focus moves into it, so the two are awaited
  // separately.
  ASSERT_TRUE(waitUntil([&] { return layer()->isAncestorOf(QApplication::focusWidget()); }));
  EXPECT_EQ(focusName(), QStringLiteral("driverProfileField_name")) << "the first field takes the focus";

  // Tab goes round the sheet in reading order and never leaves it.
  const QStringList expected{QStringLiteral("driverProfileField_phone"),   QStringLiteral("driverProfileField_vehicle"),
                             QStringLiteral("driverProfileField_plate"),   QStringLiteral("driverProfilePick_profile"),
                             QStringLiteral("driverProfilePick_certificate"), QStringLiteral("driverProfilePick_card"),
                             QStringLiteral("driverProfileSubmit"),        QStringLiteral("driverProfileField_name")};
  // The walk starts on the name field and is limited to the eight expected names, so the name
  // field closes the round as the last entry.
  EXPECT_EQ(tabWalk(int(expected.size())), expected);
  for (const QString& name : {QStringLiteral("driverProfilePick_card"), QStringLiteral("driverProfileSubmit")}) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_TRUE(showsFocus(editor->findChild<QWidget*>(name))) << "no visible focus";
  }

  // Enter on a document's button picks and uploads it; the focus stays on that button.
  auto* pickCard = editor->findChild<AppButton*>(QStringLiteral("driverProfilePick_card"));
  pickCard->setFocus(Qt::TabFocusReason);
  QTest::keyClick(pickCard, Qt::Key_Return);
  // Waiting for the end of the upload alone could succeed before it has begun, so the new id is
  // required as well.
  ASSERT_TRUE(waitUntil([&] { return !editor->uploading() && editor->edited().vehicleCardPictureId.has_value(); }));
  EXPECT_EQ(focusName(), QStringLiteral("driverProfilePick_card"));
  EXPECT_EQ(editor->findChild<AppButton*>(QStringLiteral("driverProfilePick_card"))->label(), QStringLiteral("تغییر"));

  // Escape closes the sheet, sends nothing and gives the focus back to the edit button.
  backend().clearRequestLog();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return layer() == nullptr; }));
  // The card uploaded in this sheet is dropped with it: without a save, the profile does not refer
  // to it.
  EXPECT_EQ(arrivals("PUT", QStringLiteral("/api/Driver/Driver")), 0);
  EXPECT_EQ(focusName(), QStringLiteral("driverProfileEdit"));

  // A save by Enter: the page reloads around it and the focus comes back to the new edit button.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return layer() != nullptr && layer()->findChild<DriverProfileEditor*>() != nullptr; }));
  // The pointer from the first sheet is no longer valid, so the new editor is looked up.
  editor = layer()->findChild<DriverProfileEditor*>();
  // Both documents are picked again, since the sheet closed by Escape saved neither and the check
  // would refuse the form.
  for (const char* kind : {"driverProfilePick_certificate", "driverProfilePick_card"}) {
    auto* button = editor->findChild<AppButton*>(QLatin1String(kind));
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !editor->uploading() && button->label() == QStringLiteral("تغییر"); }));
  }
  // Becomes null by itself when the old button is destroyed, which is how the rebuilding of the
  // page is noticed further down.
  QPointer<AppButton> firstEdit(edit);
  auto* submit = editor->findChild<AppButton*>(QStringLiteral("driverProfileSubmit"));
  submit->setFocus(Qt::TabFocusReason);
  QTest::keyClick(submit, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return layer() == nullptr && !page_->isLoading(); }));
  // The log was last cleared before the Escape, so this one request covers the dismissed sheet and
  // the saved one together.
  EXPECT_EQ(arrivals("PUT", QStringLiteral("/api/Driver/Driver")), 1);
  ASSERT_TRUE(waitUntil([&] { return firstEdit.isNull(); })) << "the page was built again";
  // The name is the same as before, but the old button is known to be gone, so the focus must be
  // on its replacement.
  EXPECT_EQ(focusName(), QStringLiteral("driverProfileEdit"));
}

}  // namespace
}  // namespace brivel
