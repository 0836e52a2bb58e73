/*
 * Shows the reserve display widgets in one scrolling right-to-left column, filled from seed
 * reserves and from fixed arguments. The constructor builds the groups once; the open methods put
 * a sheet, a workspace or a picker over the view, and both the buttons and the scenes call them.
 * Row data takes one path: seededReserve() reads it, displayDataOf() turns it into a detail
 * record, and the frame and the workspace draw that record. A scene starts such a method without
 * awaiting it, or scrolls to a group by object name, and runs the event loop until the result is
 * there.
 */
#include "tools/reserve_kit/reserve_kit_display_section.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/network/dio_client.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/reserves/domain/reserve_detail_rules.h"
#include "app/core/reserves/domain/reserve_pet_json.h"
#include "app/core/reserves/presentation/display/app_zone_section.h"
#include "app/core/reserves/presentation/display/reservation_card.h"
#include "app/core/reserves/presentation/display/reserve_client_pet_sections.h"
#include "app/core/reserves/presentation/display/reserve_detail_body.h"
#include "app/core/reserves/presentation/display/reserve_detail_cards.h"
#include "app/core/reserves/presentation/display/reserve_reschedule_button.h"
#include "app/core/reserves/presentation/display/reserve_workspace.h"
#include "app/core/reserves/presentation/display/result_sheet_widgets.h"
#include "app/core/reserves/presentation/display/staff_pieces.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_detail_header.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/data/companion_pansion_repository.h"
#include "backend/dev_backend.h"
#include "tools/reserve_kit/reserve_kit_page.h"

namespace brivel::reservekit {
namespace {

// Runs the event loop until `done` holds or `limitMs` passed.
bool displaySpin(const std::function<bool()>& done, int limitMs = 5000) {
  QElapsedTimer clock;
  clock.start();
  // The condition is tested before the clock, so one that already holds returns true at once. A
  // condition that never holds makes this a plain wait of limitMs, which the scenes use to let
  // layouts settle.
  while (!done()) {
    if (clock.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// An unknown id gives an empty object and not an error; the fields displayDataOf() reads from it
// are then blank or 0.
QJsonObject seededReserve(const ReserveKitContext& context, qint64 id) {
  return context.backend.store().byId(QStringLiteral("clinic_reserves"), id).value_or(QJsonObject());
}

// The detail record of a seeded clinic reserve, as the centre's details would build it.
ReserveDetailData displayDataOf(const QJsonObject& reserve) {
  ReserveDetailData d;
  d.code = reserve.value(QStringLiteral("reserveCode")).toString();
  const int type = reserve.value(QStringLiteral("companionAssistanceTypeId")).toInt();
  // 37 gives online and 39 gives home. Any other number, and a missing field, which reads as 0,
  // gives center.
  d.mode = type == 37 ? CompanionReservationMode::online : type == 39 ? CompanionReservationMode::home : CompanionReservationMode::center;
  d.statusLabel = QStringLiteral("پرداخت شده");
  d.statusColor = AppColors::success;
  d.serviceName = reserve.value(QStringLiteral("serviceName")).toString();
  for (const QJsonValue& v : reserve.value(QStringLiteral("items")).toArray()) {
    const QJsonObject item = v.toObject();
    // reserveImageUrl() takes an object, so the item's packagePicture is wrapped in a small one
    // under the key picture.
    d.packages.append(ReservePackageInfo{item.value(QStringLiteral("packageName")).toString(), item.value(QStringLiteral("serviceName")).toString(),
                                         item.value(QStringLiteral("price")).toDouble(),
                                         reserveImageUrl(QJsonObject{{QStringLiteral("picture"), item.value(QStringLiteral("packagePicture"))}})});
  }
  d.clinicName = QStringLiteral("کلینیک دامپزشکی آرامش");
  const QDateTime at = QDateTime::fromString(reserve.value(QStringLiteral("doDate")).toString(), Qt::ISODate);
  // The date, like the clinic name, the status and the money rows below, is a fixed text; only the
  // time on the next line is taken from doDate.
  d.dateText = QStringLiteral("۱۴۰۳/۰۴/۱۲");
  // A doDate of 2024-07-02T09:30:00 gives 09:30. One that is missing or cannot be read gives an
  // empty text, as an invalid date has no time to format.
  d.timeText = at.isValid() ? at.toString(QStringLiteral("HH:mm")) : QString();
  // The paid amount is the online part and the final amount the base price, so final minus paid is
  // what the workspace shows as remaining.
  d.paidAmount = reserve.value(QStringLiteral("onlineAmount")).toDouble();
  d.finalAmount = reserve.value(QStringLiteral("basePrice")).toDouble();
  d.financeStatus = QStringLiteral("پیش\u200cپرداخت شده");
  d.progressStatus = QStringLiteral("در انتظار انجام");
  d.userResponse = true;
  const QJsonObject booker = reserve.value(QStringLiteral("booker")).toObject();
  // The default is used only when fullName is missing or not a string; an empty name in the row
  // stays empty.
  d.ownerName = booker.value(QStringLiteral("fullName")).toString(QStringLiteral("کاربر بریول"));
  d.ownerPhone = booker.value(QStringLiteral("mobile")).toString();
  d.ownerEmail = QStringLiteral("maryam@example.com");
  d.ownerPictureUrl = reserveImageUrl(booker, {QStringLiteral("pictureUrl"), QStringLiteral("imageUrl")});
  d.ownerRows = {{QStringLiteral("شهر"), QStringLiteral("تهران")}};
  d.requestedGender = QStringLiteral("خانم");
  // Gets the address object as well as the whole row. If the row has no address, the first
  // argument is an empty object.
  d.address = BrivelAddressInfo::parse(reserve.value(QStringLiteral("address")).toObject(), reserve);
  d.pets = reservePetsFromJson(reserve);
  d.medical = isMedicalService(0, d.serviceName, QStringLiteral("دامپزشکی"));
  d.invoiceRows = {{QStringLiteral("مبلغ پکیج\u200cها"), QStringLiteral("650,000 تومان")},
                   {QStringLiteral("پرداخت آنلاین"), QStringLiteral("200,000 تومان")},
                   {QStringLiteral("ماندهٔ قابل دریافت"), QStringLiteral("450,000 تومان"), true}};
  d.noteRows = {{QStringLiteral("توضیح مشتری"), QStringLiteral("پاپی به صدای زنگ حساس است؛ لطفاً تماس بگیرید.")}};
  d.callStatus = reserveCallStatus(false, reserve.value(QStringLiteral("callEndDate")).toString(), reserve.value(QStringLiteral("callStartDate")).toString());
  // The call status is worked out for each mode and then dropped unless the reserve is online, so
  // a visit at home or at the center carries none.
  if (d.mode != CompanionReservationMode::online) d.callStatus.clear();
  return d;
}

// The views come in without a parent. Adding them to the layout makes them children of the group,
// so they are deleted with it; their order in the list is their order on screen.
QWidget* displayGroup(const QString& title, QList<QWidget*> views) {
  auto* group = new QWidget;
  auto* column = new QVBoxLayout(group);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::md);
  column->addWidget(new AppText(title, AppTextStyles::size16.c(AppColors::textPrimary), 1));
  for (QWidget* v : views) column->addWidget(v);
  return group;
}

// The object name lets a button be found from outside by a fixed key, while its label is free to
// change.
AppButton* displayButton(const QString& label, const char* name) {
  auto* button = new AppButton(label, AppButtonVariant::secondary);
  button->setObjectName(QLatin1String(name));
  return button;
}

QList<StaffRoleOption> kitRoles();
// Wraps the ready list in a task, because the roles sheet expects a loader that can be awaited. It
// finishes without suspending, so the roles are there at once.
QCoro::Task<QList<StaffRoleOption>> kitRolesTask() { co_return kitRoles(); }

QList<StaffRoleOption> kitRoles() {
  return {{1, QStringLiteral("دامپزشک")}, {2, QStringLiteral("پرستار")}, {3, QStringLiteral("منشی")}, {4, QStringLiteral("آرایشگر")},
          {5, QStringLiteral("مربی")},    {6, QStringLiteral("راننده")}, {7, QStringLiteral("انباردار")}, {8, QStringLiteral("مدیر شعبه")}};
}

// Keeps pointers only to the widgets that scenes must reach directly; the other groups are found
// by object name. The open methods are public because the scenes call them as the buttons do.
class DisplayKitView : public QWidget {
 public:
  explicit DisplayKitView(const ReserveKitContext& context) : context_(context) {
    setLayoutDirection(Qt::RightToLeft);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll_);
    auto* body = new QWidget;
    column_ = new QVBoxLayout(body);
    column_->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::xl);
    column_->setSpacing(AppSpacing::xl);
    // The layout must be on body before setWidget(), as QScrollArea requires. Groups added to
    // column_ later still show, since the area resizes its widget.
    scroll_->setWidget(body);

    auto* openFrame = displayButton(QStringLiteral("رزرو در قاب"), "kitOpenFrame");
    auto* openWorkspace = displayButton(QStringLiteral("رزرو در میز کار"), "kitOpenWorkspace");
    // The task is tied to the view with an empty callback: nothing is done with the result, and
    // the callback is dropped if the view goes first.
    connect(openFrame, &AppButton::pressed, this, [this] { QCoro::connect(openDetail(), this, [] {}); });
    connect(openWorkspace, &AppButton::pressed, this, [this] { QCoro::connect(openWorkspaceOf(4401), this, [] {}); });
    auto* opens = new QWidget;
    auto* row = new QHBoxLayout(opens);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(openFrame);
    row->addWidget(openWorkspace);
    row->addStretch(1);
    add(QStringLiteral("جزئیات رزرو"), {opens});

    // Client and pet sections: a sparse pet (an id and a name, as many reserves send it) fetched
    // on demand, and a reserve with two pets.
    ReserveClientPetArgs single;
    single.ownerName = QStringLiteral("مریم رضایی");
    single.phone = QStringLiteral("0912 000 0101");
    single.email = QStringLiteral("maryam@example.com");
    CompanionReservationPet sparse;
    sparse.id = 3001;
    sparse.name = QStringLiteral("پاپی");
    single.pet = sparse;
    single.petName = sparse.name;
    pets_ = new ReserveClientPetSections(single);
    pets_->setObjectName(QStringLiteral("kitClientPets"));
    ReserveClientPetArgs two;
    two.ownerName = QStringLiteral("مریم رضایی");
    two.phone = QStringLiteral("09120000101");
    // Read from the seed row by the same function displayDataOf() uses, so this group and the
    // detail sheet show the same pets for 4401.
    two.pets = reservePetsFromJson(seededReserve(context_, 4401));
    add(QStringLiteral("صاحب پت و پت\u200cها"), {pets_, new ReserveClientPetSections(two)});

    // Cards and the payment section before and after completion.
    ReservationCardArgs card{.title = QStringLiteral("مریم رضایی"), .subtitle = QStringLiteral("رزرو شماره CL-4401"),
                             .statusLabel = QStringLiteral("پرداخت شده"), .statusColor = AppColors::success,
                             .serviceTitle = QStringLiteral("ویزیت در منزل"), .serviceDetail = QStringLiteral("ویزیت عمومی، واکسن سالانه"),
                             .dateText = QStringLiteral("سهشنبه ۱۴۰۳/۰۴/۱۲"), .placeText = QStringLiteral("در محل کاربر"),
                             .phoneText = QStringLiteral("09120000101"), .petText = QStringLiteral("پاپی، رکس"),
                             .assignee = QStringLiteral("زهرا موسوی"), .amount = 650000, .paid = 200000, .remaining = 450000};
    // Leaves out the paid amount, the phone, the pet and the assignee and has an empty title, so
    // it shows the card with little data beside the full one above.
    ReservationCardArgs plain{.title = QString(), .subtitle = QStringLiteral("رزرو شماره CL-4402"), .statusLabel = QStringLiteral("ثبت شده"),
                              .statusColor = AppColors::warning, .serviceTitle = QStringLiteral("آرایش و حمام"),
                              .dateText = QStringLiteral("چهارشنبه ۱۴۰۳/۰۴/۱۳"), .amount = 300000, .remaining = 0};
    // The amounts add up: 650000 less 50000 discount, 20000 from the wallet and 200000 online
    // leaves 380000 at the venue. Change one and the others must follow, as they are given here
    // and not computed.
    ReservePaymentArgs before{.servicePrice = 650000, .discount = 50000, .walletAmount = 20000, .paidOnline = true, .onlinePaid = 200000,
                              .remainingAtVenue = 380000, .registeredAt = QDateTime(QDate(2024, 6, 28), QTime(17, 40))};
    // Starts as a copy, so the two payment sections differ only in the fields set below.
    ReservePaymentArgs after = before;
    after.paidAt = QDateTime(QDate(2024, 6, 28), QTime(17, 42));
    after.sharesReady = true;
    // The two shares make up the full service price: 585000 + 65000 = 650000.
    after.providerShare = 585000;
    after.platformShare = 65000;
    after.transferRemaining = 185000;
    auto* cards = new QWidget;
    cards->setObjectName(QStringLiteral("kitCards"));
    auto* cardColumn = new QVBoxLayout(cards);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(AppSpacing::md);
    // The amounts of this card agree as well: 650000 less 200000 paid leaves the 450000 given as
    // remaining.
    cardColumn->addWidget(new ReservationCard(card));
    cardColumn->addWidget(new ReservationCard(plain));
    cardColumn->addWidget(new ReservePaymentSection(before));
    cardColumn->addWidget(new ReservePaymentSection(after));
    add(QStringLiteral("کارت\u200cها و پرداخت"), {cards});

    // Reschedule: a stay (date only), a day-care visit (with its start time) and a school appointment.
    stay_ = new ReserveRescheduleButton({.kind = ReserveKind::pansion, .reserveId = 81, .onChanged = [] {}});
    // Has the same kind as the stay above; the daycare flag alone tells them apart.
    daycare_ = new ReserveRescheduleButton({.kind = ReserveKind::pansion, .reserveId = 82, .onChanged = [] {}, .daycare = true});
    school_ = new ReserveRescheduleButton({.kind = ReserveKind::school, .reserveId = 91, .onChanged = [] {}});
    stay_->setObjectName(QStringLiteral("kitRescheduleStay"));
    add(QStringLiteral("تغییر تاریخ"), {stay_, daycare_, school_});

    // Result fields.
    auto* statuses = new QWidget;
    auto* statusRow = new QHBoxLayout(statuses);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(AppSpacing::sm);
    // The equal stretch of 1 gives the three cards the same share of the width. Only the middle
    // one is passed true.
    statusRow->addWidget(new StatusChoiceCard(QStringLiteral("انجام نشده"), AppIcon::close, AppColors::warning, false), 1);
    statusRow->addWidget(new StatusChoiceCard(QStringLiteral("انجام شده"), AppIcon::check, AppColors::success, true), 1);
    statusRow->addWidget(new StatusChoiceCard(QStringLiteral("کنسل شده"), AppIcon::alert, AppColors::danger, false), 1);
    auto* amount = new FinalAmountField(200000);
    amount->field()->setText(QStringLiteral("450,000"));
    amount->setObjectName(QStringLiteral("kitResultFields"));
    add(QStringLiteral("نتیجهٔ رزرو"), {statuses, amount});

    // Staff: the four states, the roles sheet and the assignee picker.
    auto* staff = new QWidget;
    staff->setObjectName(QStringLiteral("kitStaff"));
    auto* staffColumn = new QVBoxLayout(staff);
    staffColumn->setContentsMargins(0, 0, 0, 0);
    staffColumn->setSpacing(AppSpacing::md);
    // The four cards vary the same few fields: accepted and active; accepted but not active; an
    // invitation with a date and accepted left unset; and one with neither name nor date. The last
    // two also pass onReinvite.
    staffColumn->addWidget(new StaffCard({.name = QStringLiteral("زهرا موسوی"), .mobile = QStringLiteral("09120000201"),
                                          .roles = QStringLiteral("دامپزشک، پرستار"), .accepted = true, .active = true,
                                          .invitedAt = QDateTime(QDate(2024, 5, 1), QTime(10, 0))}));
    staffColumn->addWidget(new StaffCard({.name = QStringLiteral("علی کریمی"), .mobile = QStringLiteral("09120000202"), .accepted = true, .active = false}));
    staffColumn->addWidget(new StaffCard({.name = QStringLiteral("نرگس"), .mobile = QStringLiteral("09120000203"), .roles = QStringLiteral("منشی"),
                                          .invitedAt = QDateTime(QDate(2024, 6, 20), QTime(9, 30)), .onReinvite = [] {}}));
    staffColumn->addWidget(new StaffCard({.name = QString(), .mobile = QStringLiteral("09120000204"), .accepted = false, .onReinvite = [] {}}));
    auto* roles = displayButton(QStringLiteral("نقش\u200cهای زهرا"), "kitOpenRoles");
    auto* assign = displayButton(QStringLiteral("پرسنل مسئول"), "kitOpenAssignee");
    connect(roles, &AppButton::pressed, this, [this] { QCoro::connect(openRoles(), this, [] {}); });
    connect(assign, &AppButton::pressed, this, [this] { QCoro::connect(openAssignee(), this, [] {}); });
    // The alignment keeps the button at its own width instead of stretching it over the column; in
    // this right-to-left view the leading edge is the right one.
    staffColumn->addWidget(roles, 0, Qt::AlignLeading);
    staffColumn->addWidget(assign, 0, Qt::AlignLeading);
    add(QStringLiteral("پرسنل"), {staff});

    // Zones and sizes.
    auto* zones = new ZoneSection({.title = QStringLiteral("محدوده خدمت در منزل"),
                                   .labels = {serviceZoneLabel(QStringLiteral("تهران"), std::nullopt, {}, QStringLiteral("تهران")),
                                              serviceZoneLabel(QStringLiteral("تهران"), 1001, QStringLiteral("ونک"), QStringLiteral("تهران")),
                                              serviceZoneLabel(QStringLiteral("ری"), std::nullopt, {}, QStringLiteral("تهران"))},
                                   .onAdd = [this] { QCoro::connect(openZonePicker(), this, [] {}); }});
    zones->setObjectName(QStringLiteral("kitZones"));
    // Starts with XXL selected. The callback is empty, so a change is seen in the widget and kept
    // nowhere else.
    auto* sizes = new PetSizeSelector({QStringLiteral("XXL")}, [](QStringList) {});
    add(QStringLiteral("محدوده و اندازه"), {zones, sizes});
    column_->addStretch(1);
  }

  QCoro::Task<void> openDetail() {
    QPointer<DisplayKitView> self(this);
    OverlayHost* host = OverlayHost::of(this);
    // Without an overlay host the method ends silently; a scene then notices it through
    // waitForLayer(), which reports that nothing opened.
    if (!host) co_return;
    const ReserveDetailData data = displayDataOf(seededReserve(context_, 4401));
    auto* body = new ReserveDetailBody(data, petRecordsBuilder());
    auto* frame = new ReserveSheetFrame({.title = QString::fromUtf8("رزرو ") + data.code, .child = body,
                                         .subtitle = data.serviceName, .status = data.statusLabel, .color = data.statusColor});
    // The coroutine stays suspended here until the sheet closes, so callers must not expect the
    // task to be finished once the sheet is visible.
    co_await host->showSheet(frame, ReserveSheetFrame::sheetArgs());
  }

  QCoro::Task<void> openWorkspaceOf(qint64 id) {
    const ReserveDetailData data = displayDataOf(seededReserve(context_, id));
    // The workspace takes a builder and not a finished widget. The record is captured by value, so
    // each call can make a new workspace from the same data without touching the store again.
    const std::function<QWidget*()> build = [data]() -> QWidget* {
      ReserveWorkspaceArgs args;
      args.header = new AppDetailHeader({.icon = AppIcon::calendar, .title = QString::fromUtf8("رزرو ") + data.code, .subtitle = data.serviceName,
                                         .status = data.statusLabel, .color = data.statusColor, .onClose = [] {}});
      // The last amount is computed: 650000 final and 200000 paid give 450000 remaining. The test
      // for an empty pet list must stay, because first() may not be called on an empty list.
      args.summary = ReserveDashboardSummary::reservation(false, QDateTime(QDate(2024, 7, 2), QTime(9, 30)), QDateTime(QDate(2024, 7, 2), QTime(10, 15)),
                                                          QString::fromUtf8("در محل مشتری"), data.ownerName, data.paidAmount,
                                                          data.pets.isEmpty() ? QString() : data.pets.first().name, data.finalAmount - data.paidAmount);
      args.appointment = {new ReserveServiceCard(data.serviceName, data.serviceImageUrl, data.packages, {}),
                          new AppLocationCard(data.address, QString::fromUtf8("موقعیت و نشانی کاربر"), true, QString::fromUtf8("۱۴۰۳/۰۴/۱۲ | 09:30"))};
      ReserveClientPetArgs people;
      people.ownerName = data.ownerName;
      people.phone = data.ownerPhone;
      people.pets = data.pets;
      args.people = {new ReserveClientPetSections(people)};
      // These amounts are fixed, unlike the summary's, which come from the record, so for a
      // reserve with other prices the two would differ.
      args.billing = {new ReservePaymentSection({.servicePrice = 650000, .paidOnline = true, .onlinePaid = 200000, .remainingAtVenue = 450000})};
      // The handlers are empty: the actions can be seen and pressed here but change nothing.
      args.actions = {{QString::fromUtf8("تکمیل رزرو"), [] {}, AppIcon::check, true},
                      {QString::fromUtf8("گفتگو"), [] {}, AppIcon::message},
                      {QString::fromUtf8("سپردن به پرسنل"), [] {}, AppIcon::users},
                      {QString::fromUtf8("لغو رزرو"), [] {}, AppIcon::close, false, true}};
      return new ReserveWorkspace(std::move(args));
    };
    co_await showReserveWorkspace(this, build);
  }

  QCoro::Task<void> openRoles() {
    // Named first: a braced temporary inside a co_await is destroyed twice by g++ 12.
    const StaffRolesLoader load = [] { return kitRolesTask(); };
    // Ids 1 and 2 from kitRoles(), the same two roles that the first staff card names.
    const QList<qint64> initial{1, 2};
    const QString title = QString::fromUtf8("نقش\u200cهای زهرا موسوی");
    co_await showStaffExpertiseSheet(this, load, initial, title);
  }

  QCoro::Task<void> openAssignee() {
    QList<StaffAssignee> staff;
    staff.append(StaffAssignee{QString::fromUtf8("زهرا موسوی"), 1201});
    staff.append(StaffAssignee{QString::fromUtf8("علی کریمی"), 1202});
    staff.append(StaffAssignee{QString::fromUtf8("نرگس"), 1203});
    // The last argument is the id of the first person in the list above, so it has to change if
    // that entry does.
    co_await pickAssignee(this, staff, 1201);
  }

  QCoro::Task<void> openZonePicker() {
    // Shared by the three look-ups below, each of which holds its own reference, so the repository
    // lives as long as any copy of them.
    auto repository = std::make_shared<CompanionPansionRepository>(DioClient::instance().httpClient());
    ServiceZoneCity city;
    city.cityId = 101;
    city.cityName = QString::fromUtf8("تهران");
    city.stateId = 1;
    city.stateName = QString::fromUtf8("تهران");
    // The look-ups are named locals, so they stay in this coroutine's frame until the picker has
    // closed. Each one passes on the repository's own task and adds no state.
    const ZoneLookup cities = [repository](int id) { return repository->loadCities(id); };
    const ZoneLookup neighborhoods = [repository](int id) { return repository->loadNeighborhoods(id); };
    const ZoneStatesLookup states = [repository]() { return repository->loadStates(); };
    // Gives the same set for any city id, so neighbourhood 1001 counts as chosen wherever it is
    // listed.
    const std::function<QSet<int>(int)> chosen = [](int) { return QSet<int>{1001}; };
    co_await pickServiceZone(this, city, cities, neighborhoods, states, chosen);
  }

  // Brings the top of `target` to the top of the view.
  void scrollTo(QWidget* target) {
    // Lets pending layout work finish first; after a tile was expanded, a position read at once
    // could still be the old one. The wait also happens for a null target, which then scrolls
    // nowhere.
    displaySpin([] { return false; }, 150);
    if (!target) return;
    // The position is measured inside the scrolled widget, so it does not depend on how far the
    // view is scrolled now. A target at y 500 scrolls to 500 less the margin, and the scroll bar
    // limits values outside its range.
    scroll_->verticalScrollBar()->setValue(target->mapTo(scroll_->widget(), QPoint(0, 0)).y() - AppSpacing::md);
  }

  ReserveClientPetSections* pets() const { return pets_; }
  ReserveRescheduleButton* stay() const { return stay_; }
  ReserveRescheduleButton* daycare() const { return daycare_; }
  ReserveRescheduleButton* school() const { return school_; }

 private:
  void add(const QString& title, QList<QWidget*> views) { column_->addWidget(displayGroup(title, std::move(views))); }

  // A copy, so the view does not depend on how long the object passed to the constructor lives.
  ReserveKitContext context_;
  QScrollArea* scroll_;
  QVBoxLayout* column_;
  ReserveClientPetSections* pets_ = nullptr;
  ReserveRescheduleButton* stay_ = nullptr;
  ReserveRescheduleButton* daycare_ = nullptr;
  ReserveRescheduleButton* school_ = nullptr;
};

DisplayKitView* displayView(QWidget* section) { return dynamic_cast<DisplayKitView*>(section); }

// Does the cast and the null check once, so each scene body gets a view it can use directly. play
// is captured by value, because the scene runs after this function has returned.
ReserveKitScene displayScene(const char* name, std::function<std::optional<QString>(const ReserveKitContext&, DisplayKitView*)> play) {
  return {QString::fromLatin1(name), [play](const ReserveKitContext& context, QWidget* section) -> std::optional<QString> {
            DisplayKitView* view = displayView(section);
            if (!view) return QStringLiteral("not the display section");
            return play(context, view);
          }};
}

// layerCount() counts the layers already open as well, so a caller that opens something over an
// existing layer must pass a higher number; with 1 the wait would end at once.
std::optional<QString> waitForLayer(DisplayKitView* view, int layers = 1) {
  OverlayHost* host = OverlayHost::of(view);
  if (!host || !displaySpin([&] { return host->layerCount() >= layers; })) return QStringLiteral("nothing opened");
  displaySpin([] { return false; }, 300);  // pictures and look-ups arrive
  return std::nullopt;
}

// Answers the reschedule pickers at once (the real dialogs are shown by the section's buttons).
ReserveReschedulePickers kitPickers() {
  ReserveReschedulePickers pickers;
  // Counted from today, so the answer lies a week ahead on whatever day the kit is run. The
  // lambdas capture nothing, so the coroutines do not depend on a closure staying alive.
  pickers.date = [](QWidget*, QString, QDate) -> QCoro::Task<std::optional<QDate>> { co_return QDate::currentDate().addDays(7); };
  pickers.time = [](QWidget*, QString, QTime) -> QCoro::Task<std::optional<QTime>> { co_return QTime(9, 5); };
  return pickers;
}

}  // namespace

ReserveKitSection displayKitSection() {
  ReserveKitSection section;
  section.id = QStringLiteral("display");
  section.title = QStringLiteral("نمایش رزرو");
  section.make = [](const ReserveKitContext& context) -> QWidget* { return new DisplayKitView(context); };
  // Each scene opens or scrolls for itself and does not rely on another one having run before it.
  section.scenes = {
      displayScene("reserve-detail",
                   [](const ReserveKitContext&, DisplayKitView* view) {
                     // Started but not awaited: awaiting would last until the sheet is closed,
                     // while the scene has to return with it open. The same holds for the other
                     // scenes that open a layer.
                     QCoro::connect(view->openDetail(), view, [] {});
                     return waitForLayer(view);
                   }),
      displayScene("reserve-detail-end",
                   [](const ReserveKitContext&, DisplayKitView* view) -> std::optional<QString> {
                     QCoro::connect(view->openDetail(), view, [] {});
                     if (auto why = waitForLayer(view)) return why;
                     auto* frame = view->window()->findChild<ReserveSheetFrame*>();
                     if (!frame) return QStringLiteral("no frame");
                     // One more wait after the layer is up, so that the body has its full height
                     // before the scroll area is asked to move to a box further down.
                     displaySpin([] { return false; }, 300);
                     frame->scrollArea()->ensureWidgetVisible(frame->findChild<QWidget*>(QStringLiteral("reserveClinicalBox")), 0, 0);
                     return std::nullopt;
                   }),
      displayScene("reserve-workspace",
                   [](const ReserveKitContext&, DisplayKitView* view) {
                     QCoro::connect(view->openWorkspaceOf(4401), view, [] {});
                     return waitForLayer(view);
                   }),
      displayScene("reserve-client-pets",
                   [](const ReserveKitContext&, DisplayKitView* view) -> std::optional<QString> {
                     // The order is fixed: the pet must have loaded before its tile is expanded,
                     // and the records list is looked for only after that.
                     if (!displaySpin([&] { return !view->pets()->isLoading(); })) return QStringLiteral("the pet did not arrive");
                     view->pets()->petTile()->setExpanded(true);
                     auto* records = view->pets()->findChild<PetRecordsList*>();
                     // Any state but loading ends the wait, so the scene shows whatever the list
                     // settled on and reports only a missing list or a time-out.
                     if (!records || !displaySpin([&] { return records->state() != PetRecordsList::State::loading; }))
                       return QStringLiteral("the records did not arrive");
                     displaySpin([] { return false; }, 300);
                     view->scrollTo(records);
                     return std::nullopt;
                   }),
      displayScene("reserve-cards",
                   [](const ReserveKitContext&, DisplayKitView* view) -> std::optional<QString> {
                     // The name must match the one set in the view's constructor. With no match
                     // scrollTo() gets null, and the scene ends without moving the view.
                     view->scrollTo(view->findChild<QWidget*>(QStringLiteral("kitCards")));
                     return std::nullopt;
                   }),
      displayScene("reserve-reschedule-error",
                   [](const ReserveKitContext& context, DisplayKitView* view) -> std::optional<QString> {
                     // Must be ordered before the press below, since that is where the reschedule
                     // request starts.
                     context.page->orderFault(ReserveKitFault::serverError, ReserveKitFaultTarget{QStringLiteral("تغییر تاریخ"), QStringLiteral("PUT"),
                                                                                                 QStringLiteral("/api/Provider/StaySchoolReserve/*")});
                     ReserveRescheduleButton* button = view->stay();
                     // The view's own button would open the date dialog and wait for a user. This
                     // one has the same kind and reserve id but gets kitPickers(), which answers
                     // at once, so the press goes straight on.
                     auto* fresh = new ReserveRescheduleButton({.kind = ReserveKind::pansion, .reserveId = 81, .onChanged = [] {}, .pickers = kitPickers()});
                     // replaceWidget() puts the new button in the same place and makes it a child
                     // of the group, but it leaves the old widget alive, so that one is deleted
                     // separately.
                     button->parentWidget()->layout()->replaceWidget(button, fresh);
                     button->deleteLater();
                     QCoro::connect(fresh->press(), view, [] {});
                     // An error is the wanted outcome here; the scene fails only when none has
                     // come back within 5 s.
                     if (!displaySpin([&] { return fresh->error().has_value(); })) return QStringLiteral("no error came back");
                     view->scrollTo(fresh);
                     return std::nullopt;
                   }),
      displayScene("reserve-result",
                   [](const ReserveKitContext&, DisplayKitView* view) -> std::optional<QString> {
                     view->scrollTo(view->findChild<QWidget*>(QStringLiteral("kitResultFields")));
                     return std::nullopt;
                   }),
      displayScene("reserve-staff",
                   [](const ReserveKitContext&, DisplayKitView* view) -> std::optional<QString> {
                     // Scrolls to the whole staff group, so the cards come first and the two
                     // buttons that open the sheets follow below them.
                     view->scrollTo(view->findChild<QWidget*>(QStringLiteral("kitStaff")));
                     return std::nullopt;
                   }),
      displayScene("reserve-roles",
                   [](const ReserveKitContext&, DisplayKitView* view) {
                     QCoro::connect(view->openRoles(), view, [] {});
                     return waitForLayer(view);
                   }),
      displayScene("reserve-assignee",
                   [](const ReserveKitContext&, DisplayKitView* view) {
                     QCoro::connect(view->openAssignee(), view, [] {});
                     return waitForLayer(view);
                   }),
      displayScene("reserve-zones",
                   [](const ReserveKitContext&, DisplayKitView* view) -> std::optional<QString> {
                     view->scrollTo(view->findChild<QWidget*>(QStringLiteral("kitZones")));
                     return std::nullopt;
                   }),
      displayScene("reserve-zone-picker",
                   [](const ReserveKitContext&, DisplayKitView* view) {
                     // Unlike the roles and assignee scenes, this one gets its lists through the
                     // HTTP client. The replies can arrive because waitForLayer() keeps the event
                     // loop running.
                     QCoro::connect(view->openZonePicker(), view, [] {});
                     return waitForLayer(view);
                   }),
  };
  return section;
}

}  // namespace brivel::reservekit
