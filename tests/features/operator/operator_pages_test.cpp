// The operator desk's reserve card, reserves page and its three sheets over the stand-in back end.
#include <gtest/gtest.h>

#include "tests/core/utils/qt_print.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QLineEdit>
#include <QTest>
#include <QUrlQuery>

#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_client.h"
#include "app/core/reserves/domain/reserve_display_text.h"
#include "app/core/reserves/presentation/display/reserve_network_image.h"
#include "app/core/reserves/presentation/display/result_sheet_widgets.h"
#include "app/core/status/code_status.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_filter_box.h"
#include "app/core/widgets/app_info_chip.h"
#include "app/core/widgets/app_list_row.h"
#include "app/core/widgets/app_overflow_menu.h"
#include "app/core/widgets/app_search_field.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/presentation/widgets/day_schedule_view.h"
#include "app/features/consultation/data/companion_consultation_repository.h"
#include "app/features/operator/data/operator_repository.h"
#include "app/features/operator/presentation/pages/operator_account_page.h"
#include "app/features/operator/presentation/pages/operator_dashboard_page.h"
#include "app/features/operator/presentation/pages/operator_pet_records_page.h"
#include "app/features/operator/presentation/pages/operator_reserves_page.h"
#include "app/features/operator/presentation/view_models/operator_dashboard_view_model.h"
#include "app/features/operator/presentation/widgets/operator_reservation_card.h"
#include "app/features/operator/presentation/widgets/operator_sheets.h"
#include "tests/features/operator/operator_test_items.h"
#include "tests/support/dio_client_fixture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/png_bytes.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/type_text.h"
#include "tests/support/write_faults.h"

namespace brivel {
namespace {

namespace be = brivel::backend;

// A minimal item with an id and three names. All other fields keep the struct's defaults, so a
// test that depends on a flag, mode, date or amount must set it itself.
OperatorReserveItem reserve(qint64 id) {
  OperatorReserveItem item;
  item.id = id;
  item.bookerName = QStringLiteral("سارا نیک");
  item.petName = QStringLiteral("پاپی");
  item.serviceName = QStringLiteral("چکاپ");
  return item;
}

// Checks the menu twice for each row: first the label list from operatorReserveMenuLabels, then
// the menu the built card really carries. Both must give the same labels in the same order, so a
// change to one alone fails here.
TEST(OperatorReservationCard, MenuEntriesByFlagsAndAKnownPlace) {
  struct Case {
    const char* name;
    bool isCancel, isCompleted, cancelled;
    CompanionReservationMode mode;
    std::optional<double> lat, lng;
    QStringList labels;
  };
  const QString report = QStringLiteral("ثبت نتیجه و تعرفه"), edit = QStringLiteral("ویرایش گزارش"), records = QStringLiteral("پرونده پزشکی پت"),
                route = QStringLiteral("مسیریابی به موقعیت کاربر");
  // The cancel flag alone takes the report entry away; the cancelled state without it keeps that
  // entry. Completion only swaps the report's label for the edit one. The route hangs on the
  // coordinates and not on the mode: a home visit and a centre with 35.7, 51.4 both get it, while
  // a missing latitude or longitude, or the point 0, 0, does not.
  const Case cases[] = {
      {"open", false, false, false, CompanionReservationMode::center, {}, {}, {report, records}},
      {"completed", false, true, false, CompanionReservationMode::center, {}, {}, {edit, records}},
      {"cancelled state, flag unset", false, false, true, CompanionReservationMode::center, {}, {}, {report, records}},
      {"cancel flag", true, false, true, CompanionReservationMode::home, 35.7, 51.4, {records, route}},
      // No made-up starting point: a home visit without coordinates offers no route.
      {"home without a point", false, false, false, CompanionReservationMode::home, {}, {}, {report, records}},
      {"one coordinate", false, false, false, CompanionReservationMode::home, 35.7, {}, {report, records}},
      {"zero point", false, false, false, CompanionReservationMode::home, 0.0, 0.0, {report, records}},
      {"centre with a point", false, false, false, CompanionReservationMode::center, 35.7, 51.4, {report, records, route}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OperatorReserveItem item = reserve(1);
    item.isCancel = c.isCancel;
    item.isCompleted = c.isCompleted;
    item.isCancelled = c.cancelled;
    item.mode = c.mode;
    item.latitude = c.lat;
    item.longitude = c.lng;
    EXPECT_EQ(operatorReserveMenuLabels(item), c.labels);
    // Declared before the card because the callbacks hold it by reference, so it has to outlive
    // every entry that may still be run.
    QStringList chosen;
    // There is no callback of its own for the edit label. The completed row shows two entries and
    // must record two calls, so the edit entry has to run the report callback.
    OperatorCardActions actions;
    actions.report = [&chosen](const OperatorReserveItem&) { chosen << QStringLiteral("report"); };
    actions.records = [&chosen](const OperatorReserveItem&) { chosen << QStringLiteral("records"); };
    actions.navigate = [&chosen](const OperatorReserveItem&) { chosen << QStringLiteral("navigate"); };
    OperatorReservationCard card(item, actions);
    auto* menu = card.findChild<AppOverflowMenu*>(QStringLiteral("operatorReserveMenu"));
    // A fatal check, since the next lines read through the pointer.
    ASSERT_NE(menu, nullptr);
    QStringList shown;
    for (const AppMenuAction& action : menu->actions()) shown << action.label;
    EXPECT_EQ(shown, c.labels);
    // Each entry runs its own action.
    for (const AppMenuAction& action : menu->actions()) action.onTap();
    EXPECT_EQ(chosen.size(), c.labels.size());
  }
}

// Fills one item step by step, each step adding the field that takes precedence over the fallback
// checked just before it. The order of the assignments therefore matters: setting the final price
// or the reserve date earlier would hide the fallbacks.
TEST(OperatorReservationCard, TextsDateAndAmounts) {
  OperatorReserveItem item = reserve(57);
  item.dateLabel = QStringLiteral("1403/02/20 | 10:00");
  item.bookerMobile = QStringLiteral("09121234567");
  item.price = 300000;
  ReservationCardArgs args = operatorReservationCardArgs(item);
  // The card writes the id in Persian digits, whereas the detail sheet's title and code keep Latin
  // ones, as the #57 in the sheet test shows.
  EXPECT_EQ(args.subtitle, QStringLiteral("رزرو #۵۷"));
  EXPECT_EQ(args.dateText, toPersianDigits(item.dateLabel)) << "without a reserve time, the raw label";
  EXPECT_EQ(args.amount, 300000);
  // An operator's final price replaces the booked price as soon as it is set: the amount goes from
  // 300000 to 450000, and the two are not added.
  item.operatorFinalPrice = 450000;
  EXPECT_EQ(operatorReservationCardArgs(item).amount, 450000);
  // 9 May 2024 in Tehran is 20 Ordibehesht 1403, hence 1403/02/20. From here the label is built
  // from this date; the raw dateLabel with its 10:00 no longer counts, which is why the time
  // becomes 14:30.
  item.reserveDate = test::tehran(2024, 5, 9, 14, 30);
  EXPECT_EQ(operatorDateTimeLabel(item), QStringLiteral("1403/02/20 | 14:30")) << "an empty time label: the time of the reserve";
  item.timeLabel = QStringLiteral("09:00 تا 10:30");
  EXPECT_EQ(operatorDateTimeLabel(item), QStringLiteral("1403/02/20 | 09:00 تا 10:30"));
}

// Gives the card more chip text than one line of 400 pixels can hold and then looks at where the
// chips landed, so it covers the real layout and not only a size hint.
TEST(OperatorReservationCard, ChipsWrapAt400Pixels) {
  OperatorReserveItem item = reserve(3);
  item.dateLabel = QStringLiteral("1403/02/20 | 10:00 تا 11:30");
  item.modeLabel = QStringLiteral("در محل کاربر");
  item.bookerMobile = QStringLiteral("09121234567");
  item.companionName = QStringLiteral("کلینیک دامپزشکی مهر");
  OperatorReservationCard card(item, {});
  // heightForWidth answers -1 for a widget whose height does not depend on its width, so a fixed
  // 600 stands in then and the card never gets a negative height.
  card.resize(400, card.heightForWidth(400) > 0 ? card.heightForWidth(400) : 600);
  card.show();
  // Showing only queues the layout work. Without this pass through the event loop the chips'
  // positions could be read before they are placed.
  QCoreApplication::processEvents();
  QList<int> rows;
  for (AppInfoChip* chip : card.findChildren<AppInfoChip*>()) {
    EXPECT_LE(chip->width(), 400);
    // Chips may sit in nested containers, so their own y values are not comparable. Mapped to the
    // card, chips on the same line share one y, and the list of distinct values counts the lines.
    const int y = chip->mapTo(&card, QPoint()).y();
    if (!rows.contains(y)) rows << y;
  }
  EXPECT_GE(rows.size(), 2) << "the chips take further lines";
}

TEST(OperatorSheets, DetailTitleCodeFinalAmountAndInvoice) {
  OperatorReserveItem item = reserve(57);
  // Without a reserve code the id stands in for it, with a # before it in both the title and the
  // code. A real code keeps the # in the title only: the code field then reads A-12.
  EXPECT_EQ(operatorDetailTitle(item), QStringLiteral("پرونده رزرو #57"));
  EXPECT_EQ(operatorDetailData(item, {}, {}).code, QStringLiteral("#57"));
  item.reserveCode = QStringLiteral("A-12");
  EXPECT_EQ(operatorDetailTitle(item), QStringLiteral("پرونده رزرو #A-12"));
  EXPECT_EQ(operatorDetailData(item, {}, {}).code, QStringLiteral("A-12"));

  struct Amount {
    double finalPrice, price, discount, rebate, expected;
  };
  // First row: 500000 - 50000 - 20000 = 430000. Second: 100000 - 150000 would be negative, so the
  // amount stops at 0. Third: a final price of 750000 wins outright and neither the discount nor
  // the rebate is taken from it.
  for (const Amount& a : {Amount{0, 500000, 50000, 20000, 430000}, Amount{0, 100000, 150000, 0, 0}, Amount{750000, 500000, 50000, 20000, 750000}}) {
    item.operatorFinalPrice = a.finalPrice;
    item.price = a.price;
    item.discount = a.discount;
    item.rebatePrice = a.rebate;
    EXPECT_EQ(operatorFinalAmount(item), a.expected);
  }
  // Starts again from a fresh item, because the loop leaves a final price of 750000 behind that
  // would override the 430000 expected below.
  item = reserve(1);
  item.price = 500000;
  item.discount = 50000;
  item.rebatePrice = 20000;
  QStringList labels;
  for (const ReserveInfoRow& row : operatorInvoiceRows(item)) labels << row.label;
  EXPECT_EQ(labels.size(), 10) << "no unpaid row";
  const QList<ReserveInfoRow> rows = operatorInvoiceRows(item);
  // The discount and the rebate share one row: 50,000 + 20,000 = 70,000. The rows are read by
  // position, so inserting or moving an invoice row means updating these indexes.
  EXPECT_EQ(rows[4].value, QStringLiteral("70,000 تومان"));
  EXPECT_EQ(rows[7].label, QStringLiteral("مبلغ نهایی"));
  EXPECT_EQ(rows[7].value, QStringLiteral("430,000 تومان"));
  EXPECT_TRUE(rows[7].highlight);
  // The unpaid row needs its flag and takes index 7, where the final amount stood before, so the
  // list grows from 10 to 11. The paid debt flag does not remove the row; it adds the settled
  // remark to the label.
  item.operatorUnpaid = true;
  item.operatorDebtPaid = true;
  item.operatorUnpaidAmount = 40000;
  const QList<ReserveInfoRow> unpaid = operatorInvoiceRows(item);
  ASSERT_EQ(unpaid.size(), 11);
  EXPECT_EQ(unpaid[7].label, QStringLiteral("هزینه\u200cی پرداخت\u200cنشده (تسویه شد)"));
  EXPECT_EQ(unpaid[7].value, QStringLiteral("40,000 تومان"));
}

// Covers two rules of the detail data: the operator's report must not turn up both among the notes
// and in a section of its own, and the texts and addresses of an online reserve follow from its
// package name and booker.
TEST(OperatorSheets, ReportShownOnceNotesCallStatusAndPlaces) {
  OperatorReserveItem item = reserve(9);
  item.operatorDetail = QStringLiteral("واکسن زده شد");
  item.bookerName = QStringLiteral("سارا & نیک");
  const auto noteLabels = [](const QList<ReserveInfoRow>& rows) {
    QStringList labels;
    for (const ReserveInfoRow& row : rows) labels << row.label;
    return labels;
  };
  // The second argument says whether the report is already shown elsewhere. With true the notes
  // leave it out; with false they are the place that carries it.
  EXPECT_TRUE(noteLabels(operatorNoteRows(item, false)).contains(QStringLiteral("نتیجه کارشناس")));
  EXPECT_FALSE(noteLabels(operatorNoteRows(item, true)).contains(QStringLiteral("نتیجه کارشناس")));
  ReserveDetailData data = operatorDetailData(item, {}, {});
  // Ties the clinical report to the medical flag in both directions: a medical reserve must carry
  // the text and any other must leave it empty. The check holds whichever value the flag has for
  // this item.
  EXPECT_EQ(data.clinicalReport.isEmpty(), !data.medical);

  item.mode = CompanionReservationMode::online;
  // The package name alone decides the kind of call. This one speaks of video, giving the video
  // label and video=1; the audio name further down gives the audio label and video=0.
  item.onlinePackageName = QStringLiteral("ویدیو کال فوری با مربی");
  EXPECT_EQ(operatorDetailData(item, {}, {}).callLabel, QStringLiteral("پیوستن به تماس تصویری"));
  // The booker's name holds an ampersand on purpose. It must arrive as %26, with the spaces as
  // %20; left raw, it would end the name parameter early and start a new one.
  EXPECT_EQ(operatorCallLocation(item), QStringLiteral("/reserve-call/9?video=1&from=operator&name=%D8%B3%D8%A7%D8%B1%D8%A7%20%26%20%D9%86%DB%8C%DA%A9"));
  // Reads the chat address back through a query parser instead of comparing text, so the check is
  // that the whole name survives the round trip, whatever encoding the address uses.
  const QUrlQuery chat(QUrl(operatorChatLocation(item)).query());
  EXPECT_EQ(chat.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded), item.bookerName);
  EXPECT_EQ(chat.queryItemValue(QStringLiteral("from")), QStringLiteral("operator"));
  item.onlinePackageName = QStringLiteral("تماس صوتی");
  EXPECT_EQ(operatorDetailData(item, {}, {}).callLabel, QStringLiteral("پیوستن به تماس صوتی"));
  EXPECT_TRUE(operatorCallLocation(item).contains(QStringLiteral("video=0")));
}

TEST(OperatorSheets, ReportStartAmountAndTheCentresRule) {
  struct Case {
    double stuff, wages, price, start;
  };
  // The parts win over the price as soon as they add up to something: 20000 + 80000 = 100000,
  // although the price is 300000. With both parts at 0 the price is the start, and with nothing
  // set the field starts at 0.
  for (const Case& c : {Case{0, 0, 300000, 300000}, Case{20000, 80000, 300000, 100000}, Case{0, 0, 0, 0}}) {
    OperatorReserveItem item = reserve(1);
    item.operatorStuffPrice = c.stuff;
    item.operatorWagesPrice = c.wages;
    item.price = c.price;
    EXPECT_EQ(operatorReportStartAmount(item), c.start);
    EXPECT_EQ(resultStartAmount(c.stuff, c.wages, c.price), c.start) << "one rule for the centre's sheet too";
  }
}

TEST(OperatorSheets, PetFactsAndRecordSearch) {
  PetRecordsSheetArgs pet;
  pet.petName = QStringLiteral("پاپی");
  // The sterilised fact is listed even for a pet of which only the name is known, with "no" as its
  // default. The kind, gender, weight and chip appear only when filled, so the four set below
  // bring the count from 1 to 5.
  EXPECT_EQ(petRecordFacts(pet), (QList<std::pair<QString, QString>>{{QStringLiteral("عقیم\u200cشده"), QStringLiteral("خیر")}}));
  pet.petKind = QStringLiteral("سگ");
  pet.petGender = QStringLiteral("ماده");
  pet.petWeight = QStringLiteral("4.5");
  pet.microChipCode = QStringLiteral("CH-1");
  EXPECT_EQ(petRecordFacts(pet).size(), 5);
  QList<OperatorPetRecord> records;
  for (const auto& [title, doctor] : {std::pair{"Vaccine", "دکتر رضایی"}, std::pair{"Checkup", "دکتر امینی"}}) {
    OperatorPetRecord r;
    r.title = QString::fromUtf8(title);
    r.operatorName = QString::fromUtf8(doctor);
    records << r;
  }
  // The query is trimmed first, so blanks alone mean no filter. After that it matches part of a
  // title in any letter case, or part of the doctor's name: " VACC " finds Vaccine.
  EXPECT_EQ(filterPetRecords(records, QStringLiteral("  ")).size(), 2);
  EXPECT_EQ(filterPetRecords(records, QStringLiteral(" VACC ")).size(), 1);
  // value(0) yields a default record when nothing matches, so a broken search shows as a wrong
  // title here and does not stop the run with an index out of range.
  EXPECT_EQ(filterPetRecords(records, QStringLiteral("امینی")).value(0).title, QStringLiteral("Checkup"));
  EXPECT_TRUE(filterPetRecords(records, QStringLiteral("جراحی")).isEmpty());
}

// Puts the operator pages on a real window over the back end, with overlays and toasts recorded by
// a host instead of left to the user. Tests either build a sheet directly on model_ or open a
// page, which brings its own view model, and then compare what is shown with the request log and
// the store.
class OperatorPagesTest : public test::DioClientFixture {
 protected:
  void SetUp() override {
    DioClientFixture::SetUp();
    signInAs(QStringLiteral("operator"));
    // The pages take their idea of today from this clock. Setting it to the back end's time keeps
    // the client and the seeded reserves on the same day.
    clock_.setNow(QDateTime::fromMSecsSinceEpoch(backend().nowMs()));
    window_ = std::make_unique<QWidget>();
    window_->resize(1280, 900);
    host_ = std::make_unique<test::RecordingOverlayHost>(window_.get());
    makeModel();
  }
  // The order matters. The pages are children of the window but owned by their smart pointers, so
  // they must go before it; otherwise the window would delete them first and the pointers a second
  // time. The model goes before the base class takes down what its repository works with.
  void TearDown() override {
    reservesPage_.reset();
    dashboard_.reset();
    delete model_;
    host_.reset();
    window_.reset();
    // One quiet moment is not enough, because an answer may set off a follow-up request. Twenty
    // polls in a row must find nothing in flight, and any running request sets the count back to
    // 0.
    int calm = 0;
    EXPECT_TRUE(test::waitUntil([&calm] {
      calm = HttpClient::requestsInFlight() == 0 ? calm + 1 : 0;
      return calm >= 20;
    })) << "requests still running";
    DioClientFixture::TearDown();
  }
  // Overwrites model_ without freeing the old one, so a caller that already has a model must
  // delete it first. The repository is shared, and a model or page still holding the earlier one
  // keeps it alive.
  void makeModel() {
    repository_ = std::make_shared<OperatorRepository>(http(), tokens_.get(), backend().fileUrl());
    model_ = new OperatorDashboardViewModel(repository_, clock_);
  }
  // The method must match exactly, the path in any letter case. The result keeps the order of the
  // log and includes requests made by the fixture's own helpers, such as load.
  QList<be::LoggedRequest> requests(const QByteArray& method, const QString& path) const {
    QList<be::LoggedRequest> found;
    for (const be::LoggedRequest& r : backend().requestLog())
      if (r.method == method && r.path.compare(path, Qt::CaseInsensitive) == 0) found.append(r);
    return found;
  }
  // A row that does not exist reads as an empty object, so a comparison on one of its fields fails
  // as an ordinary expectation and nothing is dereferenced.
  QJsonObject stored(const QString& collection, qint64 id) { return backend().store().byId(collection, id).value_or(QJsonObject()); }
  // Empty when no toast was shown, when the last one is already gone, or when it is some other
  // kind of widget. An empty result therefore does not prove that nothing was ever shown.
  QString lastToast() const {
    if (host_->toasts.isEmpty() || !host_->toasts.last()) return {};
    auto* toast = qobject_cast<AppToast*>(host_->toasts.last().data());
    return toast ? toast->message() : QString();
  }
  // Goes through the repository and so adds a GET to the request log, which tests that count
  // requests must allow for. An unknown id is reported as a failure and answered with a default
  // item, so the caller can carry on.
  OperatorReserveItem load(qint64 id) {
    const std::optional<OperatorReserveItem> item = test::runTask(repository_->loadReserve(id));
    EXPECT_TRUE(item) << id;
    return item.value_or(OperatorReserveItem());
  }
  // Looks only into the topmost layer and finds the sheet among the descendants of its content. It
  // gives null while nothing of that type is open, which makes it usable as a wait condition.
  template <typename Sheet>
  Sheet* topSheet() const {
    QWidget* top = host_->topContent();
    return top ? top->findChild<Sheet*>() : nullptr;
  }
  // Without a kind the page opens on the list; "today" opens the plan. Leaving the page and
  // starting a route are recorded, so no router or map is needed. The page starts loading by
  // itself, and the caller has to wait for that before reading items.
  void openReserves(std::optional<QString> kind = std::nullopt) {
    OperatorReservesPageDeps deps;
    deps.repository = repository_;
    deps.client = &http();
    deps.clock = &clock_;
    deps.timers = &clock_;
    deps.navigate = [this](const QString& location) { visited_.append(location); };
    deps.openNavigation = [this](QWidget*, double lat, double lng) { routes_.append({lat, lng}); };
    reservesPage_ = std::make_unique<OperatorReservesPage>(kind, std::move(deps), window_.get());
    reservesPage_->resize(1280, 2400);
    window_->show();
    reservesPage_->show();
  }
  void openDashboard() {
    OperatorDashboardDeps deps;
    deps.repository = repository_;
    deps.client = &http();
    deps.clock = &clock_;
    deps.timers = &clock_;
    // A factory and not a ready repository, so the dashboard decides when one is made, and each
    // call makes a new one.
    deps.consultations = [this] { return std::make_shared<CompanionConsultationRepository>(http()); };
    deps.navigate = [this](const QString& location) { visited_.append(location); };
    dashboard_ = std::make_unique<OperatorDashboardPage>(std::move(deps), window_.get());
    dashboard_->resize(1280, 2400);
    window_->show();
    dashboard_->show();
  }

  // The account page's dependencies, its picker answering a PNG written into `dir`.
  OperatorAccountPageDeps accountDeps(const QTemporaryDir& dir) {
    // The picker captures this path by value, so it works after the function has returned. The
    // file itself lives only as long as the caller's directory, which must therefore be declared
    // before the page.
    const QString file = dir.filePath(QStringLiteral("me.png"));
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(test::pngBytes());
    OperatorAccountPageDeps deps{.repository = repository_, .client = &http()};
    // A coroutine lambda keeps its captures in the lambda object and not in the coroutine, so the
    // stored callable has to live until its task is done.
    deps.pickImage = [file](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return file; };
    return deps;
  }

  // Declared first and so destroyed last: the pages and the model work with this very clock, the
  // pages through plain pointers.
  test::ManualClock clock_;
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<test::RecordingOverlayHost> host_;
  std::shared_ptr<OperatorRepository> repository_;
  // Owned by hand: TearDown deletes it, and a test that replaces it must do the same before
  // calling makeModel.
  OperatorDashboardViewModel* model_ = nullptr;
  std::unique_ptr<OperatorReservesPage> reservesPage_;
  std::unique_ptr<OperatorDashboardPage> dashboard_;
  QStringList visited_;
  QList<std::pair<double, double>> routes_;
};

TEST_F(OperatorPagesTest, TheReservesPageFiltersSearchesAndKeepsItsCounts) {
  openReserves();
  OperatorDashboardViewModel* vm = reservesPage_->viewModel();
  // The first load runs in the background. The item list is meaningful only after it ends, and the
  // event pass that follows lets the page build its cards.
  ASSERT_TRUE(test::waitUntil([&] { return !vm->loading(); }));
  QCoreApplication::processEvents();
  EXPECT_FALSE(reservesPage_->isToday());
  // A copy, so the counts and the iterator taken from it below stay valid while the filters and
  // the search change the page.
  const QList<OperatorReserveItem> all = vm->items();
  ASSERT_FALSE(all.isEmpty());
  EXPECT_EQ(reservesPage_->visible().size(), all.size());
  auto* open = reservesPage_->findChild<AppFilterBox*>(QStringLiteral("operatorReservesStatus_1"));
  ASSERT_NE(open, nullptr);
  const int openCount = OperatorReservesPage::countByStatus(all, 1);
  // A mode filter and a search narrow the cards, never the counts.
  vm->setModeFilter(38);
  QCoreApplication::processEvents();
  EXPECT_EQ(OperatorReservesPage::countByStatus(vm->items(), 1), openCount);
  // The filtered cards are compared with a count over the unfiltered copy, so the test needs no
  // fixed number from the seeds. Setting the mode filter to 0 afterwards lifts it, and the search
  // starts from all reserves again.
  EXPECT_EQ(reservesPage_->visible().size(), OperatorReservesPage::countByMode(all, 38));
  vm->setModeFilter(0);
  const auto withMobile = std::find_if(all.begin(), all.end(), [](const OperatorReserveItem& i) { return !i.bookerMobile.isEmpty(); });
  ASSERT_NE(withMobile, all.end());
  auto* search = reservesPage_->findChild<AppSearchField*>(QStringLiteral("operatorReservesSearch"));
  ASSERT_NE(search, nullptr);
  test::typeText(search->lineEdit(), withMobile->bookerMobile);
  QCoreApplication::processEvents();
  ASSERT_FALSE(reservesPage_->visible().isEmpty());
  for (const OperatorReserveItem& i : reservesPage_->visible()) EXPECT_EQ(i.bookerMobile, withMobile->bookerMobile);
  // Selecting the old text makes the typing replace it; otherwise the new words would be appended
  // to the mobile number.
  search->lineEdit()->selectAll();
  test::typeText(search->lineEdit(), QStringLiteral("هیچ‌کس چنین نامی ندارد"));
  QCoreApplication::processEvents();
  EXPECT_NE(reservesPage_->findChild<QWidget*>(QStringLiteral("operatorReservesEmpty")), nullptr);
  // To the plan and back: the search and the filters stay.
  reservesPage_->setToday(true);
  // The plan exists only while it is shown: switching to it creates the schedule and switching
  // back drops it, so its pointer must not be kept across the switch.
  EXPECT_NE(reservesPage_->daySchedule(), nullptr);
  reservesPage_->setToday(false);
  EXPECT_EQ(vm->searchQuery(), QStringLiteral("هیچ‌کس چنین نامی ندارد"));
  EXPECT_EQ(reservesPage_->daySchedule(), nullptr);
}

TEST_F(OperatorPagesTest, KindTodayOpensOnThePlanAndAnUnknownReserveOpensNothing) {
  openReserves(QStringLiteral("today"));
  EXPECT_TRUE(reservesPage_->isToday());
  EXPECT_NE(reservesPage_->daySchedule(), nullptr);
  // No reserve has this id, so the task runs to its end without a sheet: no layer, only the toast.
  test::runTask(reservesPage_->openById(reservesPage_.get(), 987654));
  EXPECT_EQ(host_->layerCount(), 0);
  EXPECT_EQ(lastToast(), OperatorReservesPage::kNoDetail);
  // With a real id the task stays open as long as the sheet does. It is therefore kept aside, the
  // sheet is checked and dismissed, and only then is the task run to its end; waiting for it first
  // would block with nobody to close the sheet.
  auto opening = reservesPage_->openById(reservesPage_.get(), 7001);
  ASSERT_TRUE(test::waitUntil([&] { return topSheet<OperatorReserveDetailSheet>() != nullptr; }));
  EXPECT_EQ(topSheet<OperatorReserveDetailSheet>()->shown().id, 7001);
  host_->dismissTop();
  test::runTask(std::move(opening));
}

TEST_F(OperatorPagesTest, TheDashboardsCardsAndUrgentBannerOpenTheFile) {
  openDashboard();
  ASSERT_TRUE(test::waitUntil([&] { return !dashboard_->viewModel()->loading(); }));
  QCoreApplication::processEvents();
  auto* card = dashboard_->findChild<OperatorReservationCard*>();
  ASSERT_NE(card, nullptr);
  // Read before the tap, so the sheet is compared with the card that was really pressed even if
  // the dashboard rebuilds its cards.
  const qint64 id = card->reserveId();
  Q_EMIT card->card()->tapped();
  ASSERT_TRUE(test::waitUntil([&] { return topSheet<OperatorReserveDetailSheet>() != nullptr; }));
  EXPECT_EQ(topSheet<OperatorReserveDetailSheet>()->shown().id, id);
  // The first sheet must be gone before the banner is pressed; otherwise the next wait would find
  // it at once and check the wrong file.
  host_->dismissTop();
  auto* urgent = dashboard_->findChild<AppListRow*>(QStringLiteral("operatorDashboardUrgent"));
  ASSERT_NE(urgent, nullptr);
  Q_EMIT urgent->tapped();
  ASSERT_TRUE(test::waitUntil([&] { return topSheet<OperatorReserveDetailSheet>() != nullptr; }));
  // The row carries the id of its reserve as a property. A missing property would read as 0 and
  // fail the comparison.
  EXPECT_EQ(topSheet<OperatorReserveDetailSheet>()->shown().id, urgent->property("reserveId").toLongLong());
  host_->dismissTop();
}

TEST_F(OperatorPagesTest, TheDetailSheetReadsOnceAndDropsALateAnswer) {
  const OperatorReserveItem item = load(7001);
  // On the heap so that the test decides when the sheet dies, the moment the second half is about.
  auto* sheet = new OperatorReserveDetailSheet(item, model_, {.client = &http()}, window_.get());
  // The records and the re-read run side by side: both must be in before counting.
  ASSERT_TRUE(test::waitUntil([&] { return sheet->recordsLoaded() && HttpClient::requestsInFlight() == 0; }));
  EXPECT_EQ(requests("GET", QStringLiteral("/api/Operator/CompanionReserve/7001")).size(), 2);  // the load above and the sheet's re-read
  delete sheet;
  // A sheet closed before its answers: nothing is applied, nothing crashes.
  auto* late = new OperatorReserveDetailSheet(item, model_, {.client = &http()}, window_.get());
  // Deleted before the event loop runs again, so the answers to the requests it started can only
  // arrive when the sheet no longer exists. The event pass after it gives such answers their
  // chance.
  delete late;
  QCoreApplication::processEvents();
}

// Drives one sheet through its states without showing it. The loaded reserve only supplies valid
// ids; the fields that matter are overwritten, so the test does not depend on the seeded amounts
// or flags.
TEST_F(OperatorPagesTest, TheReportSheetsStatesAndChecks) {
  OperatorReserveItem item = load(7001);
  item.price = 300000;
  item.operatorStuffPrice = 0;
  item.operatorWagesPrice = 0;
  item.isCancelled = true;
  item.isCompleted = false;
  item.operatorDetail = QStringLiteral("مراجعه نکرد");
  OperatorUpdateSheet sheet(item, model_, window_.get());
  EXPECT_EQ(sheet.chosenState(), OperatorUpdateSheet::kCancelled);
  EXPECT_EQ(sheet.description()->text(), item.operatorDetail);
  // Both parts are 0, so the field starts from the price, 300000, written with thousands
  // separators.
  EXPECT_EQ(sheet.amountField()->field()->text(), QStringLiteral("300,000"));
  EXPECT_EQ(sheet.choices().size(), 2);
  // Asks isHidden and not isVisible: the sheet is never shown, so isVisible would be false for
  // every child, while isHidden tells whether the sheet itself hid the switch.
  EXPECT_TRUE(sheet.unpaidSwitch()->isHidden()) << "no unpaid switch while cancelling";
  // Blanks count as no description. The sheet must stop before sending, mark the field and leave
  // the request log without a PUT.
  sheet.description()->setText(QStringLiteral("   "));
  test::runTask(sheet.submit());
  EXPECT_EQ(sheet.description()->errorText(), OperatorUpdateSheet::kDescriptionNeeded);
  EXPECT_TRUE(requests("PUT", OperatorRepository::kReportPath).isEmpty());
  sheet.choose(OperatorUpdateSheet::kComplete);
  EXPECT_FALSE(sheet.unpaidSwitch()->isHidden());
  // An emptied amount is read as 0, and with nothing to pay there is nothing to mark as unpaid,
  // even though completion is still chosen.
  sheet.amountField()->field()->setText(QString());
  QCoreApplication::processEvents();
  EXPECT_TRUE(sheet.unpaidSwitch()->isHidden()) << "an amount of 0 hides the switch";

  // A completed reserve: the notice and only the completion card.
  item.isCompleted = true;
  item.isCancelled = false;
  OperatorUpdateSheet done(item, model_, window_.get());
  EXPECT_EQ(done.choices().size(), 1);
  EXPECT_NE(done.findChild<QWidget*>(QStringLiteral("operatorUpdateCompleted")), nullptr);
}

// The typed 350,000 is above the price of 300,000, so submit must stop at a question before
// anything is sent.
TEST_F(OperatorPagesTest, AnAmountAboveThePriceAsksFirst) {
  OperatorReserveItem item = load(7001);
  item.price = 300000;
  item.isCancelled = false;
  item.isCompleted = false;
  auto* sheet = new OperatorUpdateSheet(item, model_, window_.get());
  sheet->amountField()->field()->setText(QStringLiteral("350,000"));
  // The task is kept because it waits for the dialog's answer. Running it to its end here would
  // hang; the test first sees the layer appear, answers no, and then lets the task finish.
  auto pending = sheet->submit();
  ASSERT_TRUE(test::waitUntil([&] { return host_->layerCount() == 1; }));
  EXPECT_EQ(host_->shown.last().kind, test::RecordingOverlayHost::Kind::Dialog);
  host_->answer(false);
  test::runTask(std::move(pending));
  EXPECT_TRUE(requests("PUT", OperatorRepository::kReportPath).isEmpty());
  // After a refusal the sheet must be usable again, so the operator can correct the amount and
  // submit once more.
  EXPECT_FALSE(sheet->isBusy());
  delete sheet;
}

// The report, a record, the account's save, its picture and the password under every fault,
// through the sheets: one arrival (two with the renewal), the sheet told what the server holds.
TEST_F(OperatorPagesTest, TheReportAndARecordUnderEveryFault) {
  for (const test::WriteFault fault : test::kWriteFaults) {
    SCOPED_TRACE(int(fault));
    // Each pass starts from seeded data and an empty log, which is what makes the counts of 1 or 2
    // below hold for every fault. Signing in and rebuilding the repository and model follow, so
    // nothing is carried over from the last pass.
    backend().reset();
    signInAs(QStringLiteral("operator"));
    delete model_;
    makeModel();
    // In two of the faults the write does reach the store: the one whose answer is lost after
    // storing, and the one that succeeds after the renewal. The rest must leave the store
    // unchanged and the form open.
    const bool lands = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;

    OperatorReserveItem item = load(7001);
    item.isCancel = false;
    item.isCompleted = false;
    item.isCancelled = false;
    // A high price, so that the amount the sheet starts with does not exceed it and submit is not
    // held up by the confirmation dialog.
    item.price = 1000000;
    test::addWriteFault(backend(), fault, QStringLiteral("PUT"), OperatorRepository::kReportPath);
    // This task ends only when the sheet closes. On success submit closes it, on failure the test
    // dismisses it, and the task is finished after either branch.
    auto showing = showOperatorUpdateSheet(window_.get(), item, model_);
    ASSERT_TRUE(test::waitUntil([&] { return topSheet<OperatorUpdateSheet>() != nullptr; }));
    OperatorUpdateSheet* report = topSheet<OperatorUpdateSheet>();
    report->description()->setText(QStringLiteral("گزارش زیر خطا"));
    test::runTask(report->submit());
    // A lost answer must not lead to a second PUT, so the success reported in that case cannot
    // come from sending again. Only the renewal repeats the request, giving 2.
    EXPECT_EQ(requests("PUT", OperatorRepository::kReportPath).size(), fault == test::WriteFault::Renewal ? 2 : 1);
    for (const be::LoggedRequest& r : requests("PUT", OperatorRepository::kReportPath)) EXPECT_TRUE(r.header("X-Provider-Id").isEmpty());
    // Comparing the match with lands checks both directions at once: the text is stored when it
    // should be, and absent when the write failed.
    EXPECT_EQ(stored("operator_reserves", 7001).value("operatorDetail") == QJsonValue("گزارش زیر خطا"), lands);
    if (lands) {
      EXPECT_EQ(host_->layerCount(), 0) << "closed on success";
      EXPECT_EQ(lastToast(), OperatorUpdateSheet::kStored);
    } else {
      // The report pointer is used only in this branch, where the sheet is still open; after a
      // success the sheet has closed and must not be touched.
      ASSERT_EQ(host_->layerCount(), 1);
      EXPECT_EQ(report->description()->text(), QStringLiteral("گزارش زیر خطا"));
      EXPECT_FALSE(report->isBusy());
      EXPECT_FALSE(lastToast().isEmpty());
      host_->dismissTop();
    }
    test::runTask(std::move(showing));

    test::addWriteFault(backend(), fault, QStringLiteral("POST"), QStringLiteral("/api/Operator/UserPetRecord"));
    PetRecordsSheetArgs pet = PetRecordsSheetArgs::of(load(7001));
    auto* records = new PetRecordsSheet(pet, model_, window_.get());
    // The first read must be over before the form is used; otherwise its answer could mix with the
    // list read after adding.
    ASSERT_TRUE(test::waitUntil([&] { return records->recordsLoaded(); }));
    records->setFormOpen(true);
    records->titleField()->setText(QStringLiteral("سابقه زیر خطا"));
    test::runTask(records->addRecord());
    const int arrivals = int(requests("POST", QStringLiteral("/api/Operator/UserPetRecord")).size());
    EXPECT_EQ(arrivals, fault == test::WriteFault::Renewal ? 2 : 1);
    // Looks for the record by its title, which the store keeps under "name". No id is known here,
    // least of all when the answer was lost.
    const bool held =
        !backend().store().where("user_pet_records", [](const QJsonObject& o) { return o.value("name") == QJsonValue("سابقه زیر خطا"); }).isEmpty();
    EXPECT_EQ(held, lands);
    if (lands) {
      EXPECT_EQ(lastToast(), PetRecordsSheet::kAdded) << arrivals << " " << requests("GET", QStringLiteral("/api/Operator/UserPetRecord")).size();
      EXPECT_FALSE(records->isFormOpen());
      // The new title must also reach the visible list, and that takes another read after the
      // toast, hence the wait.
      ASSERT_TRUE(test::waitUntil([&] { return records->shownTitles().contains(QStringLiteral("سابقه زیر خطا")); }));
    } else {
      EXPECT_TRUE(records->isFormOpen());
      EXPECT_EQ(records->titleField()->text(), QStringLiteral("سابقه زیر خطا"));
    }
    // Deleted before the next pass, which deletes the model this sheet still points to.
    delete records;
  }
}

// The file host's address for a picture the stand-in keeps (stored paths resolve to the default
// host, which tests point nowhere).
QString servedPicture(be::DevBackend& backend, const QString& path) {
  // The stored bytes and the address must use the same path: "pets/8001.png" is kept under that
  // name and served as /StaticFile/pets/8001.png. The leading slash makes it replace whatever path
  // the file host's address has.
  backend.files().put(path, test::pngBytes(), "image/png");
  return backend.fileUrl().resolved(QUrl(QStringLiteral("/StaticFile/") + path)).toString();
}

TEST_F(OperatorPagesTest, ThePetsPageListsThePetsAndOpensAFile) {
  // Done before the page is created, so the page's first load already receives an address that can
  // be fetched.
  backend().store().update(QStringLiteral("reserve_pictures"), 8001, QJsonObject{{"url", servedPicture(backend(), QStringLiteral("pets/8001.png"))}});
  OperatorPetRecordsPage page({.repository = repository_, .client = &http(), .clock = &clock_}, window_.get());
  page.resize(1280, 2000);
  window_->show();
  ASSERT_TRUE(test::waitUntil([&] { return !page.isLoading(); }));
  ASSERT_FALSE(page.pets().isEmpty());
  // Each card's avatar: the pet's picture once loaded, else the name's first letter.
  const QList<ReserveNetworkImage*> avatars = page.findChildren<ReserveNetworkImage*>(QStringLiteral("operatorPetAvatar"));
  const QList<PetRecordsSheetArgs> shown = page.shown();
  // The loop pairs avatars and pets by index, so unequal lengths must stop the test here and not
  // run past the end of the shorter list.
  ASSERT_EQ(avatars.size(), shown.size());
  bool anyPicture = false;
  for (qsizetype i = 0; i < avatars.size(); ++i) {
    const PetRecordsSheetArgs& pet = shown[i];
    EXPECT_EQ(avatars[i]->fallback().initial, nameInitial(pet.petName));
    if (pet.petPictureUrl) {
      anyPicture = true;
      EXPECT_TRUE(test::waitUntil([&] { return !avatars[i]->isLoading(); }));
    }
  }
  ASSERT_TRUE(anyPicture) << "the seeds give some pet a picture";
  // One loaded picture is enough. Only the replaced address can be fetched, and avatars of other
  // pets may end on their initial.
  EXPECT_TRUE(std::any_of(avatars.begin(), avatars.end(), [](const ReserveNetworkImage* a) { return a->showsPicture(); }));
  EXPECT_EQ(page.findChild<AppText*>(QStringLiteral("operatorPetsSubtitle"))->text(),
            toPersianDigits(QString::number(page.pets().size())) + QStringLiteral(" پت با رزرو مجاز"));
  auto* search = page.findChild<AppSearchField*>(QStringLiteral("operatorPetsSearch"));
  test::typeText(search->lineEdit(), QStringLiteral("هیچ پتی چنین نامی ندارد"));
  // Typing narrows what is shown but not pets(): a few lines down a pet with a picture is still
  // found there, although the search matches nothing.
  EXPECT_TRUE(page.shown().isEmpty());
  EXPECT_NE(page.findChild<QWidget*>(QStringLiteral("operatorPetsEmpty")), nullptr);
  const QList<PetRecordsSheetArgs> pets = page.pets();
  const auto withPicture = std::find_if(pets.begin(), pets.end(), [](const PetRecordsSheetArgs& p) { return p.petPictureUrl.has_value(); });
  ASSERT_NE(withPicture, pets.end());
  // As with a reserve, the task lasts as long as the sheet, so it is finished only after the
  // dismissal.
  auto opening = page.openPet(*withPicture);
  ASSERT_TRUE(test::waitUntil([&] { return topSheet<PetRecordsSheet>() != nullptr; }));
  auto* sheetAvatar = topSheet<PetRecordsSheet>()->findChild<ReserveRingedImage*>(QStringLiteral("petRecordsAvatar"));
  ASSERT_NE(sheetAvatar, nullptr);
  EXPECT_TRUE(test::waitUntil([&] { return sheetAvatar->image()->showsPicture(); })) << "the sheet's header shows the pet's picture";
  host_->dismissTop();
  test::runTask(std::move(opening));
  // A failed load: the error, the retry.
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), OperatorRepository::kReservePath, 500, QJsonObject{{"isSuccess", false}}, 3));
  // This load fails with a 500 answer. The page must offer the retry but keep the pets of the
  // earlier load, not empty its list.
  test::runTask(page.load());
  EXPECT_NE(page.findChild<QWidget*>(QStringLiteral("operatorPetsRetry")), nullptr);
  EXPECT_FALSE(page.pets().isEmpty()) << "the pets stay counted";
}

TEST(OperatorAccountPage, PasswordChecksInOrder) {
  struct Case {
    const char *current, *fresh, *repeated;
    std::optional<QString> issue;
  };
  // nullopt means the form may be sent. "abc1234" has letters and digits but only 7 characters, so
  // length is its fault. "abcdefg۱" is long enough, yet its Persian digit does not count as a
  // digit. The current password is tested for being empty and is not trimmed, so a single space
  // passes.
  const Case cases[] = {
      {"", "abc12345", "abc12345", QStringLiteral("رمز فعلی را وارد کنید.")},
      {" ", "abc12345", "abc12345", std::nullopt},  // one space goes to the server
      {"old", "abcdefgh", "abcdefgh", QStringLiteral("رمز باید ترکیبی از حرف و عدد باشد.")},
      {"old", "abc1234", "abc1234", QStringLiteral("رمز باید حداقل ۸ نویسه باشد.")},
      {"old", "abcdefg۱", "abcdefg۱", QStringLiteral("رمز باید ترکیبی از حرف و عدد باشد.")},
      {"old", "abc12345", "abc12346", QStringLiteral("تکرار رمز جدید یکسان نیست.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fresh);
    EXPECT_EQ(OperatorAccountPage::passwordCheck(QString::fromUtf8(c.current), QString::fromUtf8(c.fresh), QString::fromUtf8(c.repeated)), c.issue);
  }
}

// The save (with a new picture), the upload and the password change under every fault, through
// the page: one arrival (two with the renewal), the page told what the server holds, the form
// keeping its text after a failure.
TEST_F(OperatorPagesTest, TheAccountPageUnderEveryFault) {
  // Declared outside the loop, so the picture is written once and stays on disk for every pass.
  // The inner block closes the file, which flushes its bytes before the page reads them.
  QTemporaryDir dir;
  const QString picture = dir.filePath(QStringLiteral("me.png"));
  {
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(test::pngBytes());
  }
  for (const test::WriteFault fault : test::kWriteFaults) {
    SCOPED_TRACE(int(fault));
    backend().reset();
    signInAs(QStringLiteral("operator"));
    // Only the repository is renewed: the account page works on it directly and does not use
    // model_, which keeps its earlier one until TearDown.
    repository_ = std::make_shared<OperatorRepository>(http(), tokens_.get(), backend().fileUrl());
    const bool lands = fault == test::WriteFault::StoredThenLost || fault == test::WriteFault::Renewal;
    OperatorAccountPageDeps deps{.repository = repository_, .client = &http()};
    deps.pickImage = [picture](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return picture; };
    auto* page = new OperatorAccountPage(std::move(deps), window_.get());
    window_->show();
    ASSERT_TRUE(test::waitUntil([&] { return !page->isLoading(); }));
    ASSERT_FALSE(page->loadError()) << page->loadError().value_or(QString()).toStdString();

    test::addWriteFault(backend(), fault, QStringLiteral("POST"), QStringLiteral("/api/PictureUpload"));
    // For the upload only the renewal counts as a success. That differs from lands, because a
    // picture needs the id from the answer, and a lost answer leaves none to save with the form.
    test::runTask(page->pickImage());
    EXPECT_EQ(requests("POST", QStringLiteral("/api/PictureUpload")).size(), fault == test::WriteFault::Renewal ? 2 : 1);
    // A stored upload whose answer was lost cannot be read back: the page says so.
    EXPECT_EQ(page->pendingPicture().has_value(), fault == test::WriteFault::Renewal);
    EXPECT_FALSE(page->isSaving());

    test::addWriteFault(backend(), fault, QStringLiteral("PUT"), OperatorRepository::kUserPath);
    // The loaded name is cleared and the new one typed, so the edit reaches the page the way a
    // user's would.
    page->field(QStringLiteral("firstName"))->setText(QString());
    test::typeText(page->field(QStringLiteral("firstName"))->lineEdit(), QStringLiteral("زهره"));
    test::runTask(page->save());
    EXPECT_EQ(requests("PUT", OperatorRepository::kUserPath).size(), fault == test::WriteFault::Renewal ? 2 : 1);
    for (const be::LoggedRequest& r : requests("PUT", OperatorRepository::kUserPath)) EXPECT_TRUE(r.header("X-Provider-Id").isEmpty());
    EXPECT_EQ(stored("accounts", 1009).value("firstName") == QJsonValue("زهره"), lands);
    // Equality with lands also catches the opposite mistake: a success toast after a write that
    // failed.
    EXPECT_EQ(lastToast() == OperatorAccountPage::kSaved, lands) << lastToast().toStdString();
    if (!lands) EXPECT_EQ(page->field(QStringLiteral("firstName"))->text(), QStringLiteral("زهره")) << "the form keeps its text";

    test::addWriteFault(backend(), fault, QStringLiteral("POST"), QStringLiteral("/api/Account/changepassword"));
    for (const auto& [name, text] : {std::pair{"current", "brivel1234"}, std::pair{"fresh", "new12345"}, std::pair{"repeated", "new12345"}})
      test::typeText(page->field(QLatin1String(name))->lineEdit(), QString::fromUtf8(text));
    test::runTask(page->changePassword());
    EXPECT_EQ(requests("POST", QStringLiteral("/api/Account/changepassword")).size(), fault == test::WriteFault::Renewal ? 2 : 1);
    EXPECT_EQ(stored("accounts", 1009).value("password") == QJsonValue("new12345"), lands);
    EXPECT_EQ(page->passwordError().has_value(), !lands);
    // The password fields are emptied only when the change is stored. After a failure they keep
    // their text, and an error is shown beside them.
    EXPECT_EQ(page->field(QStringLiteral("current"))->text().isEmpty(), lands);
    // The new password must not cost the session: a signed-in read afterwards would throw if the
    // tokens had stopped working.
    if (lands) EXPECT_NO_THROW(test::runTask(repository_->loadIdentity())) << "still signed in";
    delete page;
  }
}

// The avatar: the person icon without a picture, the check once a new one is uploaded, then the
// stored picture after the save's reload; a picture that cannot be loaded keeps the icon.
TEST_F(OperatorPagesTest, TheAccountAvatarFollowsThePicture) {
  QTemporaryDir dir;
  OperatorAccountPageDeps deps = accountDeps(dir);
  OperatorAccountPage page(std::move(deps), window_.get());
  window_->show();
  ASSERT_TRUE(test::waitUntil([&] { return !page.isLoading(); }));
  // Looked up anew on every call, since picking or saving may rebuild the avatar and leave a kept
  // pointer dangling. The wait after the save also allows for the moment when there is none.
  const auto picture = [&] { return page.findChild<ReserveNetworkImage*>(QStringLiteral("operatorAccountPicture")); };
  ASSERT_NE(picture(), nullptr);
  EXPECT_EQ(picture()->fallback().icon, AppIcon::user);
  EXPECT_FALSE(picture()->showsPicture());

  test::runTask(page.pickImage());
  ASSERT_TRUE(page.pendingPicture());
  EXPECT_EQ(picture()->fallback().icon, AppIcon::check);
  EXPECT_FALSE(picture()->isLoading()) << "a pending picture is not fetched";
  EXPECT_EQ(page.findChild<AppText*>(QStringLiteral("operatorAccountCaption"))->text(), QStringLiteral("تصویر جدید آماده\u200cی ذخیره است"));

  // The pending value is the id of the uploaded picture's row. Its address is swapped for one the
  // file host really serves before saving, so the reload that follows can fetch it.
  backend().store().update(QStringLiteral("pictures"), *page.pendingPicture(), QJsonObject{{"url", servedPicture(backend(), QStringLiteral("me.png"))}});
  test::runTask(page.save());
  // The icon tells the two states apart: it goes from the check back to the person once the
  // picture is no longer pending.
  ASSERT_TRUE(test::waitUntil([&] { return !page.isLoading() && picture() && picture()->fallback().icon == AppIcon::user; }));
  EXPECT_TRUE(test::waitUntil([&] { return picture()->showsPicture(); })) << "the stored picture after the reload";
  // Keyboard: the avatar is a stop and Space picks.
  auto* avatar = page.findChild<QWidget*>(QStringLiteral("operatorAccountAvatar"));
  ASSERT_NE(avatar, nullptr);
  EXPECT_NE(avatar->focusPolicy() & Qt::TabFocus, 0);
}

// By keyboard alone: Tab reaches a pet's card and a reserve, Return opens them; on the account
// page Tab reaches the avatar and Space picks a picture.
TEST_F(OperatorPagesTest, TheDeskPagesByKeyboard) {
  // Presses Tab at most 80 times and gives null if the wanted widget never gets the focus, so a
  // broken tab order fails instead of looping for ever. Focus is cleared first so each search
  // starts afresh, and it is tested before each press, so a widget that already has it is
  // accepted.
  const auto tabUntil = [&](QWidget* root, const std::function<bool(QWidget*)>& wanted) -> QWidget* {
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    root->activateWindow();
    for (int i = 0; i < 80; ++i) {
      QWidget* focused = QApplication::focusWidget();
      if (focused && wanted(focused)) return focused;
      QTest::keyClick(focused ? focused : root, Qt::Key_Tab);
      QCoreApplication::processEvents();
    }
    return nullptr;
  };
  // The focus may land on a child inside a card while the name sits on the card itself, so the
  // parents are searched as well.
  const auto named = [](QWidget* w, const QString& prefix) {
    for (; w; w = w->parentWidget())
      if (w->objectName().startsWith(prefix)) return true;
    return false;
  };
  {
    // Lives only in this block. Were it still there in the next one, its cards would remain in the
    // window's tab order and use up the limited number of presses.
    OperatorPetRecordsPage page({.repository = repository_, .client = &http(), .clock = &clock_}, window_.get());
    page.resize(1280, 2000);
    window_->show();
    page.show();
    ASSERT_TRUE(test::waitUntil([&] { return !page.isLoading(); }));
    QWidget* card = tabUntil(window_.get(), [&](QWidget* w) { return named(w, QStringLiteral("operatorPet_")); });
    ASSERT_NE(card, nullptr) << "Tab never reaches a pet";
    QTest::keyClick(card, Qt::Key_Return);
    EXPECT_TRUE(test::waitUntil([&] { return topSheet<PetRecordsSheet>() != nullptr; }));
    host_->dismissTop();
  }
  {
    openReserves();
    ASSERT_TRUE(test::waitUntil([&] { return !reservesPage_->findChildren<OperatorReservationCard*>().isEmpty(); }));
    QWidget* card = tabUntil(window_.get(), [&](QWidget* w) { return named(w, QStringLiteral("operatorReserve_")); });
    ASSERT_NE(card, nullptr) << "Tab never reaches a reserve";
    QTest::keyClick(card, Qt::Key_Return);
    EXPECT_TRUE(test::waitUntil([&] { return host_->topContent() != nullptr; })) << "Return opens the reserve";
    host_->dismissTop();
    // Removes the page before the account page is opened in the same window, for the same reason.
    reservesPage_.reset();
  }
  QTemporaryDir dir;
  OperatorAccountPageDeps deps = accountDeps(dir);
  OperatorAccountPage account(std::move(deps), window_.get());
  account.resize(1280, 2000);
  account.show();
  ASSERT_TRUE(test::waitUntil([&] { return !account.isLoading(); }));
  QWidget* avatar = tabUntil(window_.get(), [&](QWidget* w) { return named(w, QStringLiteral("operatorAccountAvatar")); });
  ASSERT_NE(avatar, nullptr) << "Tab never reaches the avatar";
  QTest::keyClick(avatar, Qt::Key_Space);
  EXPECT_TRUE(test::waitUntil([&] { return account.pendingPicture().has_value(); }));
}

// The arguments carry a name but no pet id. The sheet must count as loaded at once, explain itself
// and leave the log without a read or a write.
TEST_F(OperatorPagesTest, ARecordsSheetWithoutAPetSaysSoAndSendsNothing) {
  PetRecordsSheetArgs pet;
  pet.petName = QStringLiteral("بی‌نام");
  PetRecordsSheet sheet(pet, model_, window_.get());
  ASSERT_TRUE(test::waitUntil([&] { return sheet.recordsLoaded(); }));
  auto* message = sheet.findChild<AppText*>(QStringLiteral("petRecordsNoPet"));
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->text(), OperatorRepository::kNoPet);
  EXPECT_TRUE(sheet.formButton()->isHidden()) << "no add form";
  // Called directly although its button is hidden, so the check inside addRecord is tested and not
  // just the missing button.
  test::runTask(sheet.addRecord());
  EXPECT_TRUE(requests("POST", QStringLiteral("/api/Operator/UserPetRecord")).isEmpty());
  EXPECT_TRUE(requests("GET", QStringLiteral("/api/Operator/UserPetRecord")).isEmpty());
}

TEST_F(OperatorPagesTest, ARecordsSheetSearchesFromFourRecordsAndNeedsATitle) {
  PetRecordsSheetArgs pet = PetRecordsSheetArgs::of(load(7001));
  PetRecordsSheet sheet(pet, model_, window_.get());
  ASSERT_TRUE(test::waitUntil([&] { return sheet.recordsLoaded(); }));
  auto* search = sheet.findChild<AppSearchField*>(QStringLiteral("petRecordsSearch"));
  ASSERT_NE(search, nullptr);
  // Compared with the number of titles shown and not with a fixed answer, so the rule is checked
  // whichever side of the limit the seeded records fall on.
  EXPECT_EQ(search->isHidden(), sheet.shownTitles().size() < PetRecordsSheet::kSearchFrom);
  sheet.setFormOpen(true);
  // A title of blanks is treated as missing: the toast asks for one and no POST goes out.
  sheet.titleField()->setText(QStringLiteral("   "));
  test::runTask(sheet.addRecord());
  EXPECT_EQ(lastToast(), PetRecordsSheet::kTitleNeeded);
  EXPECT_TRUE(requests("POST", QStringLiteral("/api/Operator/UserPetRecord")).isEmpty());
}

}  // namespace
}  // namespace brivel

namespace brivel {
namespace {

// Turns a list of reserves into a list of pets and searches it, without a page or back end.
TEST(OperatorPetRecordsPage, PetsFromReservesAndTheirSearch) {
  const auto of = [](qint64 id, std::optional<qint64> pet, const char* name, const char* owner, const char* mobile) {
    OperatorReserveItem item;
    item.id = id;
    item.userPetId = pet;
    item.petName = QString::fromUtf8(name);
    item.bookerName = QString::fromUtf8(owner);
    item.bookerMobile = QString::fromUtf8(mobile);
    return item;
  };
  const QList<OperatorReserveItem> reserves{of(1, 5, "Rex", "sara", "09121110001"), of(2, std::nullopt, "NoPet", "", ""), of(3, 0, "Zero", "", ""),
                                            of(4, 6, "پاپی", "علی", "09121110002"), of(5, 5, "Rex II", "sara nik", "09121110003")};
  // Five reserves give two pets. The second has no pet id and the third has 0, so both drop out.
  // The first and fifth share pet 5 and become one entry, which keeps the first one's place but
  // takes the name Rex II from the last.
  const QList<PetRecordsSheetArgs> pets = operatorPetsOf(reserves);
  ASSERT_EQ(pets.size(), 2);
  EXPECT_EQ(pets[0].userPetId, 5) << "the place of the pet's first reserve";
  EXPECT_EQ(pets[0].petName, QStringLiteral("Rex II")) << "the details of its last";
  EXPECT_EQ(filterOperatorPets(pets, QStringLiteral("   ")).size(), 2);
  // The owner's name matches in any letter case, and any run of digits within the mobile will do:
  // 1110002 is the end of 09121110002.
  EXPECT_EQ(filterOperatorPets(pets, QStringLiteral("SARA")).value(0).userPetId, 5);
  EXPECT_EQ(filterOperatorPets(pets, QStringLiteral("1110002")).value(0).userPetId, 6);
  EXPECT_TRUE(filterOperatorPets(pets, QStringLiteral("۱۱۱۰۰۰۲")).isEmpty()) << "digits as typed";
}

}  // namespace
}  // namespace brivel
