// The clinic's prescription over the stand-in back end: the record's reader, the page's load with
// its lock and its failure (no form without a load), late picture addresses, the limits, adding a
// picked picture, a save and an upload under every fault, and the question before leaving unsaved
// input.
#include "app/features/clinic/presentation/clinic_prescription_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTest>
#include <QVBoxLayout>

#include "app/core/motion/motion_clock.h"
#include "app/core/network/api_failure.h"
#include "app/core/presentation/window_overlay_host.h"
#include "app/core/router/leave_guard.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_remove_dot.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/presentation/role_profile_page.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/overlay_window_test.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

using test::runTask;
namespace be = brivel::backend;
using View = ClinicPrescriptionPage::View;

const QString kPath = QStringLiteral("/api/Provider/OnlinePrescription");

bool settle(const std::function<bool()>& done, int limitMs = 8000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

QJsonObject parse(const char* json) { return QJsonDocument::fromJson(json).object(); }

QByteArray onePixelPng() {
  return QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
}

TEST(ClinicPrescriptionTest, TheReaderTakesNumbersAndMapsAndDropsTheRest) {
  const struct {
    const char* json;
    QList<qint64> ids;
    QList<bool> withUrl;
    QString text;
  } cases[] = {
      {R"({"text":"  دوز  ","pictures":[5, 6.9]})", {5, 6}, {false, false}, "دوز"},
      {R"({"pictures":[{"pictureId":"7","url":"/a.png"},{"picture":{"id":8,"path":"/b.png"}},{"id":9,"filePath":" "}]})", {7, 8, 9}, {true, true, false}, ""},
      {R"({"pictures":[{"pictureId":0},{"id":"x"},"3",true,null,-2]})", {}, {}, ""},
      {R"({"pictures":null,"items":[{"id":4}],"pictureIds":[1]})", {4}, {false}, ""},
      {R"({"pictures":{"id":1},"text":"null"})", {}, {}, ""},
      {R"({"text":12})", {}, {}, "12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const ClinicPrescription p = ClinicPrescription::fromJson(parse(c.json));
    QList<qint64> ids;
    QList<bool> withUrl;
    for (const ClinicPrescriptionPicture& picture : p.pictures) {
      ids.append(picture.id);
      withUrl.append(picture.url.has_value());
    }
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(withUrl, c.withUrl);
    EXPECT_EQ(p.text, c.text);
  }
}

class ClinicPrescriptionPageTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    MotionClock::instance().setMode(MotionClock::Mode::Instant);
    signInAs(QStringLiteral("clinic"));
    // The pictures go to the stand-in's file host, never to the configured one.
    qputenv("BRIVEL_FILE_BASE_URL", backend().fileUrl().toString().toUtf8());
  }
  void TearDown() override {
    window_.reset();
    MotionClock::instance().setMode(MotionClock::Mode::Live);
  }
  int arrivals(const QByteArray& method) const {
    int n = 0;
    for (const auto& e : backend().requestLog()) n += e.method == method && e.path.compare(kPath, Qt::CaseInsensitive) == 0;
    return n;
  }
  int uploads() const {
    int n = 0;
    for (const auto& e : backend().requestLog()) n += e.path.endsWith(QLatin1String("/PictureUpload"));
    return n;
  }
  QString toastText() const {
    auto* toast = host_ ? qobject_cast<AppToast*>(host_->toastWidget()) : nullptr;
    return toast ? toast->message() : QString();
  }
  ClinicPrescriptionPage* open(qint64 id) {
    if (!window_) {
      window_ = std::make_unique<QWidget>();
      window_->setLayoutDirection(Qt::RightToLeft);
      window_->resize(900, 800);
      host_ = new WindowOverlayHost(window_.get());
      auto* layout = new QVBoxLayout(window_.get());
      layout->setContentsMargins(0, 0, 0, 0);
      window_->show();
    }
    ClinicPrescriptionPageDeps deps;
    deps.navigate = [this](const QString& location) { navigated_.append(location); };
    deps.leaveGuards = &guards_;
    deps.pickImage = [this](QWidget*) -> QCoro::Task<std::optional<ReserveChatPicked>> {
      ++picks_;
      // A copy: the picked bytes move on into the upload.
      std::optional<ReserveChatPicked> picked = picked_;
      co_return picked;
    };
    auto* page = new ClinicPrescriptionPage(RoleRepository::create(clinicPanel(), http()), id, QStringLiteral("مریم احمدی"), deps, window_.get());
    window_->layout()->addWidget(page);
    page->show();
    return page;
  }
  // A fresh back end and the stored prescription of 7201 open, its text replaced by `typed`.
  ClinicPrescriptionPage* openTyped(const QString& typed) {
    if (!backend().reset()) return nullptr;
    signInAs(QStringLiteral("clinic"));
    ClinicPrescriptionPage* page = open(7201);
    if (!settle([&] { return settled(page); })) return nullptr;
    page->textField()->setText(typed);
    return page;
  }
  static bool loaded(ClinicPrescriptionPage* page) { return page->view() != View::loading; }
  // Loaded, and every stored picture's address is in: no look-up outlives the test's client.
  static bool settled(ClinicPrescriptionPage* page) {
    if (!loaded(page)) return false;
    for (const ClinicPrescriptionPage::Pic& p : page->pictures())
      if (p.bytes.isEmpty() && !p.url) return false;
    return true;
  }

  // Asks the guards as the router does before leaving, answering the question when one comes:
  // none when `answer` is empty (and the test fails if one comes).
  std::optional<bool> leave(std::optional<bool> answer) {
    QCoro::Task<bool> leaving = guards_.mayLeave();
    if (answer) {
      const auto dialog = [this] { return host_->topLayer() ? host_->topLayer()->findChild<AppConfirmDialog*>() : nullptr; };
      if (!test::waitUntil([&] { return dialog() != nullptr; })) return std::nullopt;
      test::tap(dialog()->findChild<AppButton*>(*answer ? QStringLiteral("confirmAccept") : QStringLiteral("confirmCancel")));
    } else if (host_->layerCount() > 0) {
      return std::nullopt;
    }
    return runTask(std::move(leaving));
  }

  std::unique_ptr<QWidget> window_;
  WindowOverlayHost* host_ = nullptr;
  LeaveGuards guards_;
  QStringList navigated_;
  std::optional<ReserveChatPicked> picked_;
  int picks_ = 0;
};

TEST_F(ClinicPrescriptionPageTest, AStoredPrescriptionFillsTheFormAndItsAddressesComeLate) {
  ClinicPrescriptionPage* page = open(7201);
  ASSERT_TRUE(settle([&] { return loaded(page); }));
  ASSERT_EQ(page->view(), View::form);
  EXPECT_TRUE(page->exists());
  EXPECT_TRUE(page->textField()->text().startsWith(QStringLiteral("آموکسی")));
  EXPECT_EQ(page->saveButton()->label(), QStringLiteral("ذخیره‌ی تغییرات نسخه"));
  ASSERT_EQ(page->pictures().size(), 2);
  EXPECT_EQ(page->pictures()[0].id, 8150);
  EXPECT_TRUE(page->pictures()[1].url.has_value());
  // The first came as a bare id: its address is asked for after the load.
  ASSERT_TRUE(settle([&] { return page->pictures()[0].url.has_value(); }));
  EXPECT_TRUE(page->pictures()[0].url->endsWith(QStringLiteral("store-501-logo.png")));
}

TEST_F(ClinicPrescriptionPageTest, AnUnpaidOrCancelledReserveShowsOnlyTheLock) {
  for (const qint64 id : {7206, 7207}) {
    SCOPED_TRACE(id);
    ClinicPrescriptionPage* page = open(id);
    ASSERT_TRUE(settle([&] { return loaded(page); }));
    EXPECT_EQ(page->view(), View::locked);
    EXPECT_FALSE(page->textField()->isVisibleTo(page));
    test::tap(page->findChild<AppButton*>(QStringLiteral("prescriptionBack")));
    EXPECT_EQ(navigated_.value(0), QStringLiteral("/clinic/reserves"));
    navigated_.clear();
    delete page;
  }
}

TEST_F(ClinicPrescriptionPageTest, AFailedLoadOffersARetryAndNoFormToBlankTheStoredOne) {
  backend().addFault(be::FaultRule::jsonBody("GET", kPath, 500, QJsonObject{{"isSuccess", false}}));
  ClinicPrescriptionPage* page = open(7201);
  ASSERT_TRUE(settle([&] { return loaded(page); }));
  EXPECT_EQ(page->view(), View::error);
  EXPECT_FALSE(page->textField()->isVisibleTo(page));
  runTask(page->save());
  EXPECT_EQ(arrivals("PUT"), 0);
  test::tap(page->findChild<AppButton*>(QStringLiteral("prescriptionRetry")));
  ASSERT_TRUE(settle([&] { return page->view() == View::form && settled(page); }));
  EXPECT_TRUE(page->exists());
  EXPECT_EQ(page->pictures().size(), 2);
}

TEST_F(ClinicPrescriptionPageTest, TheTextMayHoldFourThousandUnitsAndSomethingMustBeWritten) {
  ClinicPrescriptionPage* page = open(7209);
  ASSERT_TRUE(settle([&] { return loaded(page); }));
  ASSERT_EQ(page->view(), View::form);
  EXPECT_FALSE(page->exists());
  EXPECT_EQ(page->saveButton()->label(), QStringLiteral("ثبت نسخه"));
  page->textField()->setText(QStringLiteral("   "));
  runTask(page->save());
  EXPECT_EQ(page->error(), ClinicPrescriptionPage::kEmpty);
  page->textField()->setText(QString(4001, QChar(u'د')));
  runTask(page->save());
  EXPECT_EQ(page->error(), QStringLiteral("متن نسخه حداکثر ۴۰۰۰ نویسه است."));
  EXPECT_EQ(arrivals("PUT"), 0);
  page->textField()->setText(QStringLiteral("  ") + QString(4000, QChar(u'د')) + QStringLiteral("  "));
  EXPECT_EQ(page->counterText(), QStringLiteral("۴۰۰۰ از ۴۰۰۰ نویسه"));
  runTask(page->save());
  EXPECT_EQ(page->error(), std::nullopt);
  EXPECT_EQ(arrivals("PUT"), 1);
  EXPECT_TRUE(page->exists());
  EXPECT_EQ(page->saveButton()->label(), QStringLiteral("ذخیره‌ی تغییرات نسخه"));
}

TEST_F(ClinicPrescriptionPageTest, ASaveUnderEveryFaultArrivesOnceAndTellsTheTruth) {
  const QString typed = QStringLiteral("قطره‌ی چشمی، روزی سه بار");
  for (const test::WriteFault fault : test::kWriteFaults) {
    SCOPED_TRACE(test::writeFaultName(fault));
    const struct {
      bool succeeds;
      int arrivals;
    } c{test::writeFaultStores(fault), test::writeFaultArrivals(fault)};
    ClinicPrescriptionPage* page = openTyped(typed);
    ASSERT_NE(page, nullptr);
    page->removePicture(0);
    backend().clearRequestLog();
    test::addWriteFault(backend(), fault, QStringLiteral("PUT"), kPath);
    runTask(page->save());
    EXPECT_EQ(arrivals("PUT"), c.arrivals);
    EXPECT_EQ(page->error().has_value(), !c.succeeds);
    // Nothing typed is lost either way.
    EXPECT_EQ(page->textField()->text(), typed);
    EXPECT_EQ(page->pictures().size(), 1);
    // What the server holds is what the page said.
    const ClinicPrescription stored = runTask(ClinicPrescriptionRepository(RoleRepository::create(clinicPanel(), http())).loadPrescription(7201));
    EXPECT_EQ(stored.text == typed, c.succeeds);
    delete page;
  }
}

// A picked picture is uploaded, shown from its own bytes and saved by its id; a cancelled pick
// sends nothing; the eleventh is refused with a toast before the picker opens.
TEST_F(ClinicPrescriptionPageTest, APickedPictureJoinsTheFormUpToTen) {
  ClinicPrescriptionPage* page = open(7209);
  ASSERT_TRUE(settle([&] { return loaded(page); }));
  ASSERT_EQ(page->view(), View::form);
  backend().clearRequestLog();
  runTask(page->addPicture());
  EXPECT_EQ(picks_, 1);
  EXPECT_EQ(uploads(), 0) << "a cancelled pick uploads nothing";
  EXPECT_TRUE(page->pictures().isEmpty());

  picked_ = ReserveChatPicked{onePixelPng(), QStringLiteral("rx.png")};
  runTask(page->addPicture());
  ASSERT_EQ(page->pictures().size(), 1);
  EXPECT_EQ(uploads(), 1);
  const qint64 first = page->pictures()[0].id;
  EXPECT_GE(first, 1);
  EXPECT_EQ(page->pictures()[0].bytes, onePixelPng());
  EXPECT_EQ(page->findChildren<QWidget*>(QStringLiteral("prescriptionThumb")).size(), 1);
  EXPECT_EQ(page->findChild<AppText*>(QStringLiteral("prescriptionSection"))->text(), QStringLiteral("تصویر نسخه (۱ از ۱۰)"));

  for (int i = 1; i < ClinicPrescriptionRepository::kMaxPictures; ++i) {
    runTask(page->addPicture());
    ASSERT_EQ(page->pictures().size(), i + 1) << toastText().toStdString();
  }
  backend().clearRequestLog();
  const int picksAtTen = picks_;
  runTask(page->addPicture());
  EXPECT_EQ(toastText(), QStringLiteral("نسخه حداکثر ۱۰ تصویر دارد."));
  EXPECT_EQ(picks_, picksAtTen) << "no picker opens past ten";
  EXPECT_EQ(uploads(), 0);
  EXPECT_EQ(page->pictures().size(), 10);

  // The save carries the ids in their order; the server holds them.
  runTask(page->save());
  ASSERT_EQ(page->error(), std::nullopt);
  const ClinicPrescription stored = runTask(ClinicPrescriptionRepository(RoleRepository::create(clinicPanel(), http())).loadPrescription(7209));
  ASSERT_EQ(stored.pictures.size(), 10);
  EXPECT_EQ(stored.pictures.first().id, first);
}

TEST_F(ClinicPrescriptionPageTest, AnUploadUnderEveryFaultAddsOnlyAPictureTheServerNamed) {
  const QString typed = QStringLiteral("قطره‌ی چشمی، روزی سه بار");
  for (const test::WriteFault fault : test::kWriteFaults) {
    SCOPED_TRACE(test::writeFaultName(fault));
    ClinicPrescriptionPage* page = openTyped(typed);
    ASSERT_NE(page, nullptr);
    backend().clearRequestLog();
    test::addWriteFault(backend(), fault, QStringLiteral("POST"), QStringLiteral("/api/PictureUpload"));
    picked_ = ReserveChatPicked{onePixelPng(), QStringLiteral("rx.png")};
    if (QWidget* earlier = host_->toastWidget()) host_->removeToastWidget(earlier);
    runTask(page->addPicture());
    const bool renewed = fault == test::WriteFault::Renewal;
    EXPECT_EQ(uploads(), renewed ? 2 : 1) << "a sent picture is never sent to another host";
    EXPECT_EQ(page->pictures().size(), renewed ? 3 : 2);
    EXPECT_EQ(toastText().isEmpty(), renewed);
    if (fault == test::WriteFault::NoAnswer || fault == test::WriteFault::StoredThenLost) {
      EXPECT_TRUE(toastText().endsWith(kPictureUploadUnknown)) << toastText().toStdString();
    }
    // Nothing typed is lost, the form takes another try, and no save went out.
    EXPECT_EQ(page->textField()->text(), typed);
    EXPECT_FALSE(page->addButton()->busy());
    EXPECT_TRUE(page->saveButton()->isEnabled());
    EXPECT_EQ(arrivals("PUT"), 0);
    delete page;
  }
}

// By keyboard alone: Tab goes from the text to the add tile, each picture's remove and the save;
// Enter on a remove takes the picture away and leaves focus on the next one; Space on the add
// tile picks and uploads, and focus comes back to the tile once the upload is done.
TEST_F(ClinicPrescriptionPageTest, TheKeyboardWalksTheFormInReadingOrder) {
  ClinicPrescriptionPage* page = open(7201);
  ASSERT_TRUE(settle([&] { return settled(page); }));
  QApplication::setActiveWindow(window_.get());
  page->textField()->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(settle([] { return QApplication::focusWidget() != nullptr; }));
  const auto focused = [] { return QApplication::focusWidget(); };
  const auto press = [&](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(focused(), Qt::Key(key), modifiers);
    QCoreApplication::processEvents();
  };
  press(Qt::Key_Tab);
  EXPECT_EQ(focused(), page->addButton());
  QList<QWidget*> removes;
  for (int i = 0; i < 2; ++i) {
    press(Qt::Key_Tab);
    ASSERT_NE(qobject_cast<AppRemoveDot*>(focused()), nullptr);
    EXPECT_EQ(focused()->property("pictureIndex").toInt(), i);
  }
  press(Qt::Key_Tab);
  EXPECT_TRUE(focused() == page->saveButton() || page->saveButton()->isAncestorOf(focused()));

  press(Qt::Key_Tab, Qt::ShiftModifier);
  press(Qt::Key_Return);
  ASSERT_EQ(page->pictures().size(), 1);
  EXPECT_EQ(page->pictures()[0].id, 8150);
  ASSERT_NE(qobject_cast<AppRemoveDot*>(focused()), nullptr) << "focus stays among the pictures";
  EXPECT_EQ(focused()->property("pictureIndex").toInt(), 0);

  picked_ = ReserveChatPicked{onePixelPng(), QStringLiteral("rx.png")};
  press(Qt::Key_Tab, Qt::ShiftModifier);
  ASSERT_EQ(focused(), page->addButton());
  press(Qt::Key_Space);
  ASSERT_TRUE(settle([&] { return page->pictures().size() == 2 && !page->addButton()->busy(); }));
  EXPECT_EQ(picks_, 1);
  ASSERT_TRUE(settle([&] { return focused() == page->addButton(); }));
}

// Leaving asks only while the form differs from what the server holds: typed text or a removed
// picture asks, and the answer keeps the page with its input or lets it go; the stored text with
// spaces around it leaves at once.
TEST_F(ClinicPrescriptionPageTest, LeavingAsksOnlyWhileTheFormDiffersFromTheStoredOne) {
  enum class Change { none, spaces, text, picture };
  const struct {
    Change change;
    std::optional<bool> answer;  // none: no question
  } cases[] = {
      {Change::none, std::nullopt}, {Change::spaces, std::nullopt}, {Change::text, false},
      {Change::text, true},         {Change::picture, false},       {Change::picture, true},
  };
  const QString typed = QStringLiteral("قطره‌ی چشمی، روزی سه بار");
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.change) << " " << (c.answer ? int(*c.answer) : -1));
    ClinicPrescriptionPage* page = open(7201);
    ASSERT_TRUE(settle([&] { return settled(page); }));
    const QString stored = page->textField()->text();
    if (c.change == Change::spaces) page->textField()->setText(QStringLiteral("  ") + stored + QStringLiteral("\n"));
    if (c.change == Change::text) page->textField()->setText(typed);
    if (c.change == Change::picture) page->removePicture(1);
    EXPECT_EQ(page->hasUnsavedInput(), c.answer.has_value());
    const std::optional<bool> left = leave(c.answer);
    ASSERT_TRUE(left.has_value()) << "asked when it should not have been, or not asked";
    EXPECT_EQ(*left, c.answer.value_or(true));
    EXPECT_EQ(host_->layerCount(), 0);
    // Kept: the input is still there.
    if (c.change == Change::text) {
      EXPECT_EQ(page->textField()->text(), typed);
    }
    if (c.change == Change::picture) {
      EXPECT_EQ(page->pictures().size(), 1);
    }
    delete page;
  }
  EXPECT_TRUE(guards_.isEmpty()) << "a guard goes with its page";
}

// A saved form leaves at once; a save the server refused leaves the input unsaved, so it asks.
TEST_F(ClinicPrescriptionPageTest, ASavedFormLeavesAtOnceAndARefusedSaveStillAsks) {
  const QString typed = QStringLiteral("قطره‌ی چشمی، روزی سه بار");
  ClinicPrescriptionPage* page = openTyped(typed);
  ASSERT_NE(page, nullptr);
  page->removePicture(0);
  backend().addFault(be::FaultRule::jsonBody("PUT", kPath, 500, QJsonObject{{"isSuccess", false}}));
  runTask(page->save());
  ASSERT_TRUE(page->error().has_value());
  EXPECT_EQ(leave(false), std::optional<bool>(false));

  backend().clearFaults();
  runTask(page->save());
  ASSERT_EQ(page->error(), std::nullopt);
  EXPECT_FALSE(page->hasUnsavedInput());
  EXPECT_EQ(leave(std::nullopt), std::optional<bool>(true));
  // Typing after the save asks again.
  page->textField()->setText(typed + QStringLiteral("، یک هفته"));
  EXPECT_EQ(leave(true), std::optional<bool>(true));
}

}  // namespace
}  // namespace brivel
