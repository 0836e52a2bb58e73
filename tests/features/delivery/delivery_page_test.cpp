/*
 * Drives the delivery methods page and its form as live widgets against a test backend. A test
 * builds the page, waits until it holds a list or an error, calls its methods directly and then
 * compares the page, the recorded toasts and the stored rows. A removed method leaves the page at
 * once, but its DELETE waits for the undo bar to end, so the delete tests turn on how that bar is
 * closed. Requests have to finish before the widgets or the backend go away.
 */
#include <gtest/gtest.h>

#include <QJsonArray>

#include "app/core/network/http/http_client.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/delivery/presentation/pages/delivery_page.h"
#include "backend/routes/routes.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

namespace be = brivel::backend;

class DeliveryPageTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    window_ = std::make_unique<QWidget>();
    window_->setLayoutDirection(Qt::RightToLeft);
    window_->resize(1280, 900);
    host_ = std::make_unique<test::RecordingOverlayHost>(window_.get());
    signInAs(QStringLiteral("seller"));
  }
  // The first wait lets running requests finish while their widgets exist; the second covers
  // requests that closing the window may start. The overlay host goes after the window, and the
  // base fixture last.
  void TearDown() override {
    drain();
    window_.reset();
    drain();
    host_.reset();
    DioClientFixture::TearDown();
  }
  void drain() { EXPECT_TRUE(test::waitUntil([] { return HttpClient::requestsInFlight() == 0; })); }
  DeliveryPage* page() {
    DeliveryPageSeams seams;
    seams.client = &http();
    auto* p = new DeliveryPage(seams, window_.get());
    p->resize(1280, 900);
    window_->show();
    // Either outcome ends the wait, so a test of a refused list gets its page back as well. The
    // window owns the page.
    EXPECT_TRUE(test::waitUntil([p] { return p->methods() || p->loadError(); }));
    drain();
    return p;
  }
  int count(const QByteArray& method) const {
    int n = 0;
    for (const be::LoggedRequest& r : backend().requestLog())
      if (r.method == method && r.path == DeliveryRepository::kPath) ++n;
    return n;
  }
  bool stored(qint64 id) const { return backend().store().byId(QStringLiteral("delivery_methods"), id).has_value(); }
  // Call it with a loaded list, as it dereferences methods() directly.
  QList<qint64> ids(const DeliveryPage& p) const {
    QList<qint64> list;
    for (const DeliveryOption& o : *p.methods()) list << o.id;
    return list;
  }
  // Newest first. An entry whose widget is gone gives null, which the cast passes on, so the
  // search moves to an older one.
  AppSnackBar* shownBar() const {
    for (auto it = host_->toasts.crbegin(); it != host_->toasts.crend(); ++it)
      if (auto* bar = qobject_cast<AppSnackBar*>(it->data())) return bar;
    return nullptr;
  }
  // Ends the shown undo bar: through its action, or as its time running out does.
  void closeBar(bool undo) {
    AppSnackBar* bar = shownBar();
    // A failed assertion leaves this helper alone; the calling test goes on.
    ASSERT_TRUE(bar);
    if (undo) {
      AppButton* action = bar->findChild<AppButton*>();
      ASSERT_TRUE(action);
      action->pressed();
    }
    // Done on both paths: deleting the bar is what ends its time, and after an undo it must send
    // nothing.
    delete bar;
  }
  QString lastToast() const {
    for (auto it = host_->toasts.crbegin(); it != host_->toasts.crend(); ++it)
      if (auto* toast = qobject_cast<AppToast*>(it->data())) return toast->message();
    return {};
  }

  std::unique_ptr<QWidget> window_;
  std::unique_ptr<test::RecordingOverlayHost> host_;
};

TEST_F(DeliveryPageTest, ListsTitlesAndFareLines) {
  DeliveryPage* p = page();
  ASSERT_TRUE(p->methods());
  // The order is compared too, and the position checks in the tests below rest on it.
  EXPECT_EQ(ids(*p), (QList<qint64>{3101, 3102, 3103, 3104, 3105}));
  EXPECT_TRUE(p->findChild<QWidget*>("deliveryCard_3102"));
  QStringList prices;
  for (AppText* t : p->findChildren<AppText*>("deliveryPrice")) prices << t->text();
  EXPECT_TRUE(prices.contains(QStringLiteral("کرایه ثبت نشده؛ حذف و دوباره اضافه کنید.")));
  EXPECT_TRUE(prices.contains(QStringLiteral("پس‌کرایه (پرداخت با گیرنده)")));
}

TEST_F(DeliveryPageTest, ARefusedListShowsTheErrorNotAnEmptyStore) {
  // Set before the page is built, because the page reads its list as it opens.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), DeliveryRepository::kPath, 200,
                                             QJsonObject{{"isSuccess", false}, {"message", "دسترسی ندارید."}}));
  DeliveryPage* p = page();
  EXPECT_FALSE(p->methods());
  EXPECT_EQ(p->loadError(), QStringLiteral("دسترسی ندارید."));
  EXPECT_TRUE(p->findChild<QWidget*>("deliveryError"));
  EXPECT_FALSE(p->findChild<QWidget*>("deliveryEmpty"));
  // The fault was used up by the first read, so this one gets the real list.
  test::runTask(p->retry());
  EXPECT_TRUE(p->methods());
}

TEST_F(DeliveryPageTest, UndoSendsNothingAndNeverDoubles) {
  DeliveryPage* p = page();
  // A copy, since removing and reloading change the list it came from.
  const DeliveryOption second = p->methods()->at(1);
  p->remove(second);
  EXPECT_FALSE(ids(*p).contains(3102));
  // A reload meanwhile brings it back (its delete was never sent); the undo adds no second copy.
  test::runTask(p->load());
  EXPECT_EQ(ids(*p).count(3102), 1);
  closeBar(true);
  EXPECT_EQ(ids(*p).count(3102), 1);
  // Without a reload the undo puts it back where it was.
  p->remove(second);
  closeBar(true);
  // Removal leaves 3101, 3103, 3104, 3105; the undo has to put 3102 back between the first two,
  // not at the end.
  EXPECT_EQ(ids(*p).indexOf(3102), 1);
  // Lets a wrongly sent delete arrive before the count.
  drain();
  EXPECT_EQ(count("DELETE"), 0);
}

TEST_F(DeliveryPageTest, TheDeleteIsSentOnceEvenAfterThePageIsGone) {
  DeliveryPage* p = page();
  const DeliveryOption first = p->methods()->first();
  const DeliveryOption second = p->methods()->at(1);
  p->remove(first);
  // The next delete's bar replaces the first one: that delete goes out at once.
  p->remove(second);
  ASSERT_TRUE(test::waitUntil([&] { return count("DELETE") == 1; }));
  drain();
  EXPECT_FALSE(stored(3101));
  delete p;
  // The page is gone by now, so the second delete must run from what the bar's end still holds,
  // without touching the page.
  closeBar(false);
  ASSERT_TRUE(test::waitUntil([&] { return count("DELETE") == 2; }));
  drain();
  EXPECT_FALSE(stored(3102));
}

TEST_F(DeliveryPageTest, AFailedDeleteComesBackWithTheError) {
  DeliveryPage* p = page();
  const DeliveryOption o = p->methods()->at(2);
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("DELETE"), DeliveryRepository::kPath, 200,
                                             QJsonObject{{"isSuccess", false}, {"message", "این روش در سفارش باز استفاده شده است."}}));
  p->remove(o);
  closeBar(false);
  ASSERT_TRUE(test::waitUntil([&] { return ids(*p).contains(o.id); }));
  EXPECT_EQ(ids(*p).indexOf(o.id), 2);
  EXPECT_EQ(lastToast(), QStringLiteral("این روش در سفارش باز استفاده شده است."));
  EXPECT_TRUE(stored(o.id));
}

TEST_F(DeliveryPageTest, TheFormChecksAndSaves) {
  auto repository = std::make_shared<DeliveryRepository>(http());
  const QList<DeliveryType> types = test::runTask(repository->types());
  // The set holds the type ids that count as already used; types[0] is among them, hence the
  // refused choice below.
  auto* form = new DeliveryForm(repository, types, QSet<qint64>{1, 2, 3, 5, 7}, window_.get());
  window_->show();
  test::runTask(form->save());
  EXPECT_EQ(form->error(), QStringLiteral("نوع روش ارسال را انتخاب کنید."));
  form->select(types[0]);  // taken: nothing changes
  test::runTask(form->save());
  EXPECT_EQ(form->error(), QStringLiteral("نوع روش ارسال را انتخاب کنید."));
  const DeliveryType alo = *std::find_if(types.begin(), types.end(), [](const DeliveryType& t) { return t.label == QLatin1String("DeliveryType_AloPeyk"); });
  form->select(alo);
  test::runTask(form->save());
  EXPECT_EQ(form->error(), QStringLiteral("مبلغ کرایه را وارد کنید یا پس‌کرایه بگذارید."));
  // Persian digits with a Persian thousands mark: the form must turn this into 75000 before it is
  // sent.
  form->fareField()->setText(QStringLiteral("۷۵٬۰۰۰"));
  form->setAfterRent(true);
  form->setAfterRent(false);  // the typed fare stays
  EXPECT_FALSE(form->fareField()->text().isEmpty());
  form->daysField()->setText(QStringLiteral("۲"));
  test::runTask(form->save());
  ASSERT_TRUE(form->result());
  // Reads the stored row by the id the save returned, so the check covers the backend and not only
  // the form.
  const std::optional<QJsonObject> row = backend().store().byId(QStringLiteral("delivery_methods"), form->result()->id);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->value("basePrice").toDouble(), 75000);
  EXPECT_EQ(row->value("maxDays").toInt(), 2);
  EXPECT_EQ(row->value("deliveryTypeId").toInt(), alo.id);
}

// The form's save under every fault: one arrival, and the input stays until the server holds it.
TEST_F(DeliveryPageTest, TheFormUnderEveryFault) {
  for (const test::WriteFault fault : test::kWriteFaults) {
    SCOPED_TRACE("fault " + std::to_string(int(fault)));
    backend().reset();
    signInAs(QStringLiteral("seller"));
    auto repository = std::make_shared<DeliveryRepository>(http());
    // Read before the acting role and the fault are set, so that only the save meets them.
    const QList<DeliveryType> types = test::runTask(repository->types());
    if (fault == test::WriteFault::ActingForbidden)
      acting_.enter(ProviderMembership::fromJson(QJsonObject{{"providerId", 240}, {"providerUserId", 9002}, {"scopes", QJsonArray{"Store"}}}));
    auto* form = new DeliveryForm(repository, types, {}, window_.get());
    const DeliveryType alo = *std::find_if(types.begin(), types.end(), [](const DeliveryType& t) { return t.label == QLatin1String("DeliveryType_AloPeyk"); });
    form->select(alo);
    form->fareField()->setText(QStringLiteral("90000"));
    test::addWriteFault(backend(), fault, QStringLiteral("POST"), DeliveryRepository::kPath);
    test::runTask(form->save(), std::chrono::seconds(30));
    acting_.exit();
    const bool succeeds = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
    EXPECT_EQ(form->result().has_value(), succeeds);
    EXPECT_EQ(count("POST"), fault == test::WriteFault::Renewal ? 2 : 1);
    if (!succeeds) {
      EXPECT_FALSE(form->error().isEmpty());
      EXPECT_FALSE(form->fareField()->text().isEmpty());
    }
    // The form goes and its requests end before the next round resets the backend under them.
    delete form;
    drain();
  }
}

}  // namespace
}  // namespace brivel
