/*
 * Builds the three bottom sheets opened for an operator's reserve: its details, the result and
 * cost report, and the pet's medical records. Each show function fills a frame from the item,
 * creates the sheet body and passes both to showInFrame(), which awaits the overlay host. The
 * bodies draw themselves first, then load or save through the dashboard view model in coroutines
 * that outlive a closed sheet, so they hold guarded pointers and check them after each wait. Free
 * functions turn the item into rows, labels and routes, which keeps that mapping apart from the
 * widgets. Toasts go to the opening page where there is one, so that they survive the sheet's
 * dismissal.
 */
#include "app/features/operator/presentation/widgets/operator_sheets.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/reserves/domain/reserve_detail_rules.h"
#include "app/core/reserves/presentation/display/reserve_detail_body.h"
#include "app/core/reserves/presentation/display/reserve_network_image.h"
#include "app/core/reserves/presentation/display/result_sheet_widgets.h"
#include "app/core/router/app_router.h"
#include "app/core/status/code_status.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_flow.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_info_chip.h"
#include "app/core/widgets/app_search_field.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/presentation/pages/companion_reserve_call_page.h"
#include "app/features/companion/presentation/widgets/companion_reservation_sheets.h"
#include "app/features/operator/data/operator_repository.h"
#include "app/features/operator/presentation/view_models/operator_dashboard_view_model.h"

namespace brivel {

namespace {

// Compared character for character with the reserve's online package name. It decides both the
// label of the call button and the video flag of the call route, and any other name counts as a
// voice call.
const QString kVideoPackage = QStringLiteral("ویدیو کال فوری با مربی");

QVBoxLayout* columnOf(QWidget* body, int spacing = AppSpacing::md) {
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing);
  return column;
}

// Takes over frame.child, which has no parent yet. Without an overlay host nothing would ever own
// that widget, so it is deleted here; otherwise it moves into the frame that the host shows. The
// arguments are taken by value because the coroutine goes on after the caller's expression has
// ended.
QCoro::Task<void> showInFrame(QWidget* context, ReserveSheetFrameArgs frame) {
  OverlayHost* host = OverlayHost::of(context);
  if (!host) {
    delete frame.child;
    co_return;
  }
  auto* content = new ReserveSheetFrame(std::move(frame));
  const SheetArgs sheet = ReserveSheetFrame::sheetArgs();
  co_await host->showSheet(content, sheet);
}

// Wraps the child in a padded, tinted box with a border of the same colour. The box is returned
// without a parent, so the caller has to put it in a layout.
QWidget* tinted(const AdaptiveColor& color, QWidget* child, qreal fill = 0.08) {
  auto* box = new TintedFrame(TintedFrameStyle{color, fill, color, 0.3, AppRadius::md});
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
  layout->addWidget(child);
  return box;
}

// Keeps the part before the first " | ": "1404/09/28 | 10:00" becomes "1404/09/28", and a label
// without the bar comes back unchanged.
QString dateOnly(const QString& label) {
  const int bar = label.indexOf(QStringLiteral(" | "));
  return bar < 0 ? label : label.left(bar);
}

// Percent encoding leaves only ASCII, so the Latin-1 conversion loses nothing, even for Persian
// names. It also keeps characters such as & and # in a name from breaking the query string.
QString encoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

}  // namespace

AppCard* operatorFlatCard(QWidget* body, int padding) {
  // The padding comes from this inner box, so the body may keep zero margins of its own, as those
  // made with columnOf() do.
  auto* box = new QWidget;
  auto* pad = new QVBoxLayout(box);
  pad->setContentsMargins(padding, padding, padding, padding);
  pad->addWidget(body);
  AppCardArgs args;
  args.shadow = false;
  return new AppCard(box, args);
}

void OperatorSheetToasts::toast(QWidget* self, const QString& text, std::optional<ToastType> type) const {
  // Falls back to the sheet itself when no context was set or when the opening page has been
  // destroyed in the meantime.
  QWidget* at = toastContext_ ? toastContext_.data() : self;
  showAppToast(at, text, type);
}

// --- Reserve detail -----------------------------------------------------------------------

QString operatorMoney(double amount) {
  QString digits = formatAmount(amount);
  // An empty result from formatAmount() becomes "0", so that an invoice row shows a figure and not
  // the currency word alone.
  if (digits.isEmpty()) digits = QStringLiteral("0");
  return digits + QStringLiteral(" تومان");
}

double operatorFinalAmount(const OperatorReserveItem& item) {
  // A positive operator price replaces the whole calculation, discounts included. Without one, a
  // price of 500000 with a discount of 50000 and a rebate of 20000 gives 430000.
  const double amount = item.operatorFinalPrice > 0 ? item.operatorFinalPrice : item.price - item.discount - item.rebatePrice;
  // Discounts larger than the price would give a negative total; the result stops at 0.
  return std::max(0.0, amount);
}

bool operatorIsMedical(const OperatorReserveItem& item) { return isMedicalService(item.assistanceGroupId, item.serviceName, QString()); }

QList<ReserveInfoRow> operatorInvoiceRows(const OperatorReserveItem& item) {
  // The rows run from the package price through payments, discounts and extra costs to the totals.
  // Discount and rebate share one row, and operatorFinalAmount() subtracts the same sum when the
  // operator has set no price.
  QList<ReserveInfoRow> rows{
      {QStringLiteral("مبلغ پکیج"), operatorMoney(item.price)},
      {QStringLiteral("پیش\u200cپرداخت"), operatorMoney(item.prePaymentPrice)},
      {QStringLiteral("پرداخت مستقیم"), operatorMoney(item.paymentPrice)},
      {QStringLiteral("پرداخت کیف پول"), operatorMoney(item.walletPrice)},
      {QStringLiteral("تخفیف"), operatorMoney(item.discount + item.rebatePrice)},
      {QStringLiteral("هزینه مصرفی"), operatorMoney(item.operatorStuffPrice)},
      {QStringLiteral("دستمزد و خدمات مازاد"), operatorMoney(item.operatorWagesPrice)},
  };
  // The unpaid cost stands just above the totals and appears only for a reserve flagged as unpaid.
  // A debt settled later keeps its row, with a label that says so.
  if (item.operatorUnpaid)
    rows.append({item.operatorDebtPaid ? QStringLiteral("هزینه\u200cی پرداخت\u200cنشده (تسویه شد)") : QStringLiteral("هزینه\u200cی پرداخت\u200cنشده کاربر"),
                 operatorMoney(item.operatorUnpaidAmount)});
  rows.append({QStringLiteral("مبلغ نهایی"), operatorMoney(operatorFinalAmount(item)), true});
  rows.append({QStringLiteral("جمع پرداختی"), operatorMoney(item.paidAmount())});
  rows.append({QStringLiteral("مانده"), operatorMoney(item.remainingAmount()), true});
  return rows;
}

QList<ReserveInfoRow> operatorNoteRows(const OperatorReserveItem& item, bool medical) {
  QList<ReserveInfoRow> rows{{QStringLiteral("توضیح کاربر"), item.bookerDetail}, {QStringLiteral("توضیح خدمت"), item.assistanceDetail}};
  // The report is the clinical section's text for a medical service.
  if (!medical) rows.append({QStringLiteral("نتیجه کارشناس"), item.operatorDetail});
  rows.append({QStringLiteral("علت لغو"), item.cancelDetail});
  return rows;
}

QString operatorDetailTitle(const OperatorReserveItem& item) {
  // The reserve code may be empty; the numeric id then identifies the reserve, here and in
  // operatorDetailData().
  return QStringLiteral("پرونده رزرو #") + (item.reserveCode.isEmpty() ? QString::number(item.id) : item.reserveCode);
}

ReserveDetailData operatorDetailData(const OperatorReserveItem& item, std::function<void()> onJoinCall, std::function<void()> onChat) {
  ReserveDetailData data;
  data.code = item.reserveCode.isEmpty() ? QStringLiteral("#") + QString::number(item.id) : item.reserveCode;
  data.mode = item.mode;
  data.statusLabel = item.statusTitle;
  data.statusColor = companionStatusColor(item.statusKind);
  data.serviceName = item.serviceName;
  data.serviceImageUrl = item.servicePictureUrl;
  data.packages = item.packages;
  data.clinicName = item.companionName;
  // The date label can carry the time after a bar, and the time has its own field on the next
  // line, so it is cut off here to avoid showing it twice.
  data.dateText = dateOnly(item.dateLabel);
  data.timeText = item.timeLabel;
  data.paidAmount = item.paidAmount();
  data.finalAmount = operatorFinalAmount(item);
  // The operator's own state gives the progress text when codeStatus() knows it; an unknown state
  // falls back to the reserve's general status title.
  const std::optional<CodeStatus> done = codeStatus(item.operatorState);
  data.progressStatus = done ? done->title : item.statusTitle;
  data.userResponse = item.userResponse;
  data.ownerName = item.bookerName;
  data.ownerPhone = item.bookerMobile;
  data.ownerEmail = item.bookerEmail;
  data.ownerPictureUrl = item.bookerPictureUrl;
  data.requestedGender = item.bookerTitle;
  data.address = item.addressInfo;
  CompanionReservationPet pet;
  // A reserve without a pet id still yields one pet entry, with id 0 and whatever pet texts the
  // item has.
  pet.id = item.userPetId.value_or(0);
  pet.name = item.petName;
  pet.pictureUrl = item.petPictureUrl;
  pet.age = item.petAge;
  pet.kindName = item.petKind;
  pet.breedName = item.petBreed;
  pet.sex = item.petGender;
  pet.weight = item.petWeight;
  pet.microChipCode = item.microChipCode;
  pet.isSterile = item.isSterile;
  pet.specificDisease = item.specificDisease;
  pet.specificMedicine = item.specificMedicine;
  data.pets = {pet};
  data.medical = operatorIsMedical(item);
  // For a medical service the operator's text goes here, and operatorNoteRows() leaves it out when
  // given the same flag. Both have to use data.medical, or the report would show twice or not at
  // all.
  data.clinicalReport = data.medical ? item.operatorDetail : QString();
  data.invoiceRows = operatorInvoiceRows(item);
  data.noteRows = operatorNoteRows(item, data.medical);
  // Only a reserve with an in-app call gets a call status; for the others the text stays empty.
  data.callStatus = item.isInAppCall() ? reserveCallStatus(item.isCancelled, item.callEndDate, QString()) : QString();
  // An empty function may arrive here and for the chat below: rebuild() leaves each unset when the
  // reserve does not allow that action.
  data.onCall = std::move(onJoinCall);
  data.callLabel = item.onlinePackageName == kVideoPackage ? QStringLiteral("پیوستن به تماس تصویری") : QStringLiteral("پیوستن به تماس صوتی");
  data.onChat = std::move(onChat);
  return data;
}

QString operatorChatLocation(const OperatorReserveItem& item) {
  // The encoded name has to be filled in last. Its own sequences, such as %20 for a space, look
  // like place markers to QString, and a later arg() call could replace them.
  return QStringLiteral("/reserve-chat/%1?from=operator&name=%2").arg(item.id).arg(encoded(item.bookerName));
}

QString operatorCallLocation(const OperatorReserveItem& item) {
  // Uses the same comparison as the call label in operatorDetailData(), so that the button and the
  // opened page agree on video or voice. The name again goes in last because of its percent signs.
  const bool video = item.onlinePackageName == kVideoPackage;
  return QStringLiteral("/reserve-call/%1?video=%2&from=operator&name=%3").arg(item.id).arg(video ? 1 : 0).arg(encoded(item.bookerName));
}

OperatorReserveDetailSheet::OperatorReserveDetailSheet(OperatorReserveItem item, OperatorDashboardViewModel* viewModel, OperatorSheetDeps deps,
                                                       QWidget* parent)
    : QWidget(parent), item_(std::move(item)), viewModel_(viewModel), deps_(std::move(deps)), column_(columnOf(this)) {
  setObjectName(QStringLiteral("operatorReserveDetail"));
  // The defaults are filled in before the first rebuild(), which copies deps_.navigate into the
  // chat handler, and before joinCall() can dereference the client. Callers may pass their own
  // client or navigation instead.
  if (!deps_.client) deps_.client = &DioClient::instance().httpClient();
  if (!deps_.navigate) deps_.navigate = [](const QString& location) { AppRouter::router().go(location); };
  // The sheet is drawn at once from the item the caller already has. The two loads then run
  // independently, and each redraws the sheet when its answer arrives, in whichever order that
  // happens.
  rebuild();
  loadRecords();
  loadDetail();
}

QCoro::Task<void> OperatorReserveDetailSheet::loadRecords() {
  // The sheet can be closed and destroyed while the request is out. After the wait, members are
  // reached only through this guarded pointer, and a vanished sheet ends the coroutine.
  QPointer<OperatorReserveDetailSheet> self(this);
  QPointer<OperatorDashboardViewModel> model = viewModel_;
  if (!model) co_return;
  const qint64 pet = item_.userPetId.value_or(0);
  QList<OperatorPetRecord> records = co_await model->loadPetRecords(pet);
  if (!self) co_return;
  self->records_ = std::move(records);
  self->rebuild();
}

QCoro::Task<void> OperatorReserveDetailSheet::loadDetail() {
  QPointer<OperatorReserveDetailSheet> self(this);
  QPointer<OperatorDashboardViewModel> model = viewModel_;
  if (!model) co_return;
  const qint64 id = item_.id;
  std::optional<OperatorReserveItem> fresh = co_await model->loadReserveDetail(id);
  // No answer leaves the sheet as it is, showing the item it was opened with. A fresh item goes
  // into refreshed_ and item_ keeps the original.
  if (!self || !fresh) co_return;
  self->refreshed_ = std::move(fresh);
  self->rebuild();
}

QCoro::Task<void> OperatorReserveDetailSheet::joinCall() {
  QPointer<OperatorReserveDetailSheet> self(this);
  // Item, client and navigation are taken out of the sheet before the wait, so the steps after it
  // do not depend on the sheet still existing. The item is copied because loadDetail() may replace
  // the shown one meanwhile.
  const OperatorReserveItem item = shown();
  HttpClient& client = *deps_.client;
  const auto navigate = deps_.navigate;
  QPointer<QWidget> context(parentWidget() ? window() : this);
  const std::optional<QString> block = co_await companionReserveCallBlock(client, item.id, true);
  // A value here is the reason the call may not be joined, already worded for the operator. The
  // sheet then stays open and nothing is navigated.
  if (block) {
    if (self) self->toast(self, *block, ToastType::error);
    co_return;
  }
  // The sheet is dismissed before the route changes, so it does not stay on top of the call page.
  if (self) OverlayHost::dismiss(self);
  navigate(operatorCallLocation(item));
}

// Replaces the whole body instead of updating it, since the item, the records and the allowed
// actions may all have changed. It runs once from the constructor and again after each load that
// brings a result.
void OperatorReserveDetailSheet::rebuild() {
  const OperatorReserveItem& item = shown();
  QPointer<OperatorReserveDetailSheet> self(this);
  std::function<void()> chat;
  // Chat is offered only for an online reserve that is not cancelled. The handler gets its
  // location as a finished string, so it does not refer back to an item that a later load may
  // replace.
  if (item.mode == CompanionReservationMode::online && !item.isCancel) {
    chat = [self, location = operatorChatLocation(item), navigate = deps_.navigate] {
      if (self) OverlayHost::dismiss(self);
      navigate(location);
    };
  }
  std::function<void()> call;
  if (item.canJoinCall()) {
    call = [self] {
      if (self) self->joinCall();
    };
  }
  if (content_) {
    // deleteLater() waits for the event loop, so the old body is hidden first; otherwise both
    // bodies would be visible in the column for a moment.
    content_->hide();
    content_->deleteLater();
  }
  // Records belong to medical services only. The section is built anew each time because it goes
  // into the new body and the earlier one disappears with the old body.
  QWidget* records = operatorIsMedical(item) ? recordsSection() : nullptr;
  content_ = new ReserveDetailBody(operatorDetailData(item, std::move(call), std::move(chat)), {}, records, {}, this);
  column_->addWidget(content_);
  // Emitted after the new body is in the column, so a listener finds the finished content.
  Q_EMIT rebuilt();
}

QWidget* OperatorReserveDetailSheet::recordsSection() {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("operatorDetailRecords"));
  QVBoxLayout* column = columnOf(box, 10);
  // An unset records_ means the answer is still awaited, while an empty list means the pet has
  // none. The two have to stay distinct, or the sheet would report no records while it is still
  // loading.
  if (!records_) {
    column->setContentsMargins(0, AppSpacing::lg, 0, AppSpacing::lg);
    column->addWidget(new AppSpinner(20, 2, AppColors::brand), 0, Qt::AlignCenter);
    return box;
  }
  if (records_->isEmpty()) {
    auto* text = new AppText(kNoRecords, AppTextStyles::size12.c(AppColors::textSecondary), 2);
    text->setObjectName(QStringLiteral("operatorDetailNoRecords"));
    column->addWidget(tinted(AppColors::textMuted, text));
    return box;
  }
  // mid() copes with a list shorter than the limit, so no size check is needed. Records keep the
  // order in which the view model returned them.
  for (const OperatorPetRecord& record : records_->mid(0, kShownRecords)) {
    auto* body = new QWidget;
    QVBoxLayout* lines = columnOf(body, AppSpacing::xs);
    auto* top = new QHBoxLayout;
    top->addWidget(new AppText(record.title, AppTextStyles::size13.c(AppColors::textPrimary), 2), 1);
    top->addWidget(new AppText(toPersianDigits(record.dateLabel), AppTextStyles::size11.c(AppColors::textMuted), 1));
    lines->addLayout(top);
    lines->addWidget(new AppText(QStringLiteral("پزشک: ") + record.operatorName, AppTextStyles::size12.c(AppColors::brand), 1));
    if (!record.description.isEmpty()) lines->addWidget(tinted(AppColors::info, new AppText(record.description, AppTextStyles::size12.c(AppColors::textPrimary), 0)));
    AppCard* recordCard = operatorFlatCard(body);
    recordCard->setObjectName(QStringLiteral("operatorDetailRecord"));
    column->addWidget(recordCard);
  }
  // The button appears only when the cut above has left something out. Its number is the full
  // count, including the records already shown here.
  if (records_->size() > kShownRecords) {
    auto* all = new AppButton(QStringLiteral("مشاهده همه (%1 سابقه)").arg(records_->size()), AppButtonVariant::secondary, AppButtonSize::small);
    all->setObjectName(QStringLiteral("operatorDetailAllRecords"));
    all->setExpand(true);
    QPointer<OperatorReserveDetailSheet> self(this);
    connect(all, &AppButton::pressed, this, [self] {
      // Opens the full records sheet with this sheet as its context, so its toasts appear here for
      // as long as this sheet exists.
      if (self) showPetRecordsSheet(self, PetRecordsSheetArgs::of(self->item_), self->viewModel_);
    });
    column->addWidget(all);
  }
  return box;
}

QCoro::Task<void> showOperatorReserveDetail(QWidget* context, OperatorReserveItem item, OperatorDashboardViewModel* viewModel, OperatorSheetDeps deps) {
  ReserveSheetFrameArgs frame;
  // The frame's texts are read before the item is moved into the sheet below; after that move its
  // strings could be empty.
  frame.title = operatorDetailTitle(item);
  frame.subtitle = item.serviceName;
  frame.status = item.statusTitle;
  frame.color = companionStatusColor(item.statusKind);
  frame.icon = AppIcon::calendar;
  auto* sheet = new OperatorReserveDetailSheet(std::move(item), viewModel, std::move(deps));
  sheet->setToastContext(context);
  frame.child = sheet;
  co_await showInFrame(context, std::move(frame));
}

// --- Result and cost report ---------------------------------------------------------------

double operatorReportStartAmount(const OperatorReserveItem& item) {
  return resultStartAmount(item.operatorStuffPrice, item.operatorWagesPrice, item.price);
}

OperatorUpdateSheet::OperatorUpdateSheet(OperatorReserveItem item, OperatorDashboardViewModel* viewModel, QWidget* parent)
    : QWidget(parent), item_(std::move(item)), viewModel_(viewModel), stateId_(item_.isCancelled ? kCancelled : kComplete), unpaid_(item_.operatorUnpaid) {
  setObjectName(QStringLiteral("operatorUpdateSheet"));
  QVBoxLayout* column = columnOf(this);
  QString service = QStringLiteral("خدمت: ") + item_.serviceName;
  if (!item_.packageName.isEmpty()) service += QStringLiteral(" (") + item_.packageName + QLatin1Char(')');
  column->addWidget(new AppText(service, AppTextStyles::size12.c(AppColors::textSecondary), 2));
  if (item_.isCompleted) {
    auto* notice = new AppText(QStringLiteral("این نوبت قبلاً تکمیل و ترخیص شده است. در صورت نیاز می\u200cتوانید گزارش یا هزینه\u200cها را ویرایش کنید."),
                               AppTextStyles::size12.c(AppColors::success), 0);
    QWidget* box = tinted(AppColors::success, notice);
    box->setObjectName(QStringLiteral("operatorUpdateCompleted"));
    column->addWidget(box);
  }
  column->addWidget(new AppText(QStringLiteral("وضعیت نوبت و پذیرش:"), AppTextStyles::size13.c(AppColors::textPrimary), 1));
  auto* cards = new QWidget;
  auto* row = new QHBoxLayout(cards);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(AppSpacing::sm);
  // Adds one card and appends it to choices_. The order of the calls matters, because refresh()
  // matches cards to states by position: completion first, then cancellation.
  const auto addChoice = [&](const QString& label, AppIcon icon, AdaptiveColor color, qint64 id, const char* name) {
    auto* card = new StatusChoiceCard(label, icon, color, stateId_ == id, cards);
    card->setObjectName(QLatin1String(name));
    connect(card, &StatusChoiceCard::tapped, this, [this, id] { choose(id); });
    row->addWidget(card, 1);
    choices_.append(card);
  };
  addChoice(QStringLiteral("تکمیل و ترخیص"), AppIcon::check, AppColors::success, kComplete, "operatorUpdateComplete");
  // A completed reserve can have its report edited, not be cancelled.
  if (!item_.isCompleted) addChoice(QStringLiteral("لغو نوبت"), AppIcon::close, AppColors::danger, kCancelled, "operatorUpdateCancel");
  column->addWidget(cards);

  AppTextFieldArgs descriptionArgs = companionSheetInput(QStringLiteral("گزارش بالینی / توضیحات و نسخه دارو"), 3, 3);
  descriptionArgs.hint = QStringLiteral("علائم مشاهده\u200cشده، درمان\u200cهای صورت\u200cگرفته یا توصیه\u200cها...");
  description_ = new AppTextField(descriptionArgs);
  description_->setObjectName(QStringLiteral("operatorUpdateDescription"));
  description_->setText(item_.operatorDetail);
  connect(description_, &AppTextField::changed, this, [this] { description_->setErrorText(QString()); });
  column->addWidget(description_);

  amount_ = new FinalAmountField(item_.prePaymentPrice);
  amount_->setObjectName(QStringLiteral("operatorUpdateAmount"));
  // Prefills the amount only when it is positive, so the field is left blank instead of showing a
  // zero that has to be deleted first.
  if (const double start = operatorReportStartAmount(item_); start > 0) amount_->field()->setText(formatAmount(start));
  // Connected after the prefill on purpose: refresh() uses the switch and the submit button, and
  // neither exists yet at this point. The call at the end of the constructor sets the first state.
  connect(amount_, &FinalAmountField::changed, this, &OperatorUpdateSheet::refresh);
  column->addWidget(amount_);

  unpaidSwitch_ = new AppSwitchTile(QStringLiteral("کاربر این هزینه را پرداخت نکرد"), unpaid_,
                                    QStringLiteral("به\u200cعنوان بدهی ثبت می\u200cشود و اگر کیف پول کاربر کافی باشد خودکار کسر می\u200cشود؛ وگرنه ۷ روز بعد رزرو جدید کاربر قفل می\u200cشود"),
                                    QStringLiteral("هزینه دریافت شده است"));
  unpaidSwitch_->setObjectName(QStringLiteral("operatorUpdateUnpaid"));
  connect(unpaidSwitch_, &AppSwitchTile::changed, this, [this](bool value) {
    // unpaid_ is the value that submit() sends; the tile is set from it so that the two cannot
    // drift apart.
    unpaid_ = value;
    unpaidSwitch_->setValue(value);
  });
  column->addWidget(unpaidSwitch_);

  submit_ = new AppButton(QStringLiteral("ثبت نهایی گزارش اپراتور"), AppButtonVariant::primary, AppButtonSize::medium);
  submit_->setObjectName(QStringLiteral("operatorUpdateSubmit"));
  submit_->setExpand(true);
  connect(submit_, &AppButton::pressed, this, [this] { submit(); });
  column->addWidget(submit_);
  refresh();
}

// Parsed from the field's text on each call, so the switch's visibility and the submitted amount
// follow the same rule.
double OperatorUpdateSheet::amount() const { return parseFinalAmount(amount_->field()->text()); }

void OperatorUpdateSheet::choose(qint64 stateId) {
  stateId_ = stateId;
  if (stateId == kCancelled) description_->setErrorText(QString());
  refresh();
}

void OperatorUpdateSheet::refresh() {
  // Has to list the states in the order in which the constructor adds the cards. A completed
  // reserve has only the first card, and the loop runs over the cards, so the shorter list stays
  // in range.
  const QList<qint64> ids{kComplete, kCancelled};
  for (int i = 0; i < choices_.size(); ++i) choices_[i]->setSelected(ids.at(i) == stateId_);
  // An unpaid cost makes sense only for a completed visit with an amount above zero, so the switch
  // disappears with a blank amount or when cancellation is chosen.
  unpaidSwitch_->setVisible(stateId_ == kComplete && amount() > 0);
  submit_->setLabel(busy_ ? QStringLiteral("در حال ثبت...") : QStringLiteral("ثبت نهایی گزارش اپراتور"));
  submit_->setLoading(busy_);
}

// Checks the input, asks about an unusually high amount, then sends the report. Success closes the
// sheet; a failure leaves it open with everything typed still in place.
QCoro::Task<void> OperatorUpdateSheet::submit() {
  if (busy_) co_return;
  // A cancellation needs a written reason, and spaces alone do not count. A completion may go out
  // without a description.
  if (stateId_ == kCancelled && description_->text().trimmed().isEmpty()) {
    description_->setErrorText(kDescriptionNeeded);
    co_return;
  }
  QPointer<OperatorUpdateSheet> self(this);
  const double entered = amount();
  // With a price of 500000, an entry of 650000 asks for confirmation and 500000 itself does not.
  // The sheet may close while the question is open, so it is checked again before any member is
  // used.
  if (entered > item_.price) {
    const double price = item_.price;
    const bool confirmed = co_await confirmAmountExceedsTotal(this, entered, price);
    if (!self || !confirmed) co_return;
  }
  // This check comes before busy_ is set. If the view model is gone, the coroutine ends without
  // leaving the button stuck in its loading state.
  QPointer<OperatorDashboardViewModel> model = viewModel_;
  if (!model) co_return;
  busy_ = true;
  refresh();
  // The values are copied before the wait, so edits made while the request is running do not
  // change what is sent.
  const QString detail = description_->text();
  const qint64 state = stateId_;
  const qint64 id = item_.id;
  const bool unpaid = unpaid_;
  // The exception is kept rather than handled in the catch block, so that one check for a closed
  // sheet covers both success and failure.
  std::exception_ptr failure;
  try {
    co_await model->updateReserve(detail, state, id, unpaid, entered);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (!failure) {
    // Told before the sheet goes: the toast outlives it on the opening page.
    self->toast(self, kStored, ToastType::success);
    OverlayHost::dismiss(self);
    co_return;
  }
  // Clears the busy state before redrawing, so the button gets its label back and accepts another
  // try.
  self->busy_ = false;
  self->refresh();
  self->toast(self, errorText(failure, kFailed), ToastType::error);
}

QCoro::Task<void> showOperatorUpdateSheet(QWidget* context, OperatorReserveItem item, OperatorDashboardViewModel* viewModel) {
  ReserveSheetFrameArgs frame;
  // Built before the item is moved into the sheet, since the title needs its pet and customer
  // names.
  frame.title = QStringLiteral("ثبت گزارش نوبت: ") + item.petName + QStringLiteral(" (") + item.bookerName + QLatin1Char(')');
  frame.icon = AppIcon::notePad;
  auto* sheet = new OperatorUpdateSheet(std::move(item), viewModel);
  sheet->setToastContext(context);
  frame.child = sheet;
  co_await showInFrame(context, std::move(frame));
}

// --- Pet records --------------------------------------------------------------------------

PetRecordsSheetArgs PetRecordsSheetArgs::of(const OperatorReserveItem& item) {
  PetRecordsSheetArgs pet;
  // A missing pet id becomes 0. PetRecordsSheet treats any id of 0 or less as no pet and then
  // offers no form.
  pet.userPetId = item.userPetId.value_or(0);
  pet.petName = item.petName;
  pet.petPictureUrl = item.petPictureUrl;
  pet.petKind = item.petKind;
  pet.petBreed = item.petBreed;
  pet.petGender = item.petGender;
  pet.petAge = item.petAge;
  pet.petWeight = item.petWeight;
  pet.microChipCode = item.microChipCode;
  pet.isSterile = item.isSterile;
  pet.specificDisease = item.specificDisease;
  pet.specificMedicine = item.specificMedicine;
  pet.bookerName = item.bookerName;
  pet.bookerMobile = item.bookerMobile;
  return pet;
}

QList<std::pair<QString, QString>> petRecordFacts(const PetRecordsSheetArgs& pet) {
  QList<std::pair<QString, QString>> facts;
  // Facts without a value are dropped, so the panel has no blank tiles. The sterilised entry is
  // always present, because it is written as yes or no, so the list is never empty.
  const auto add = [&facts](const QString& label, const QString& value) {
    if (!value.isEmpty()) facts.append({label, value});
  };
  add(QStringLiteral("گونه"), pet.petKind);
  add(QStringLiteral("جنسیت"), pet.petGender);
  add(QStringLiteral("تاریخ تولد"), pet.petAge);
  add(QStringLiteral("وزن"), pet.petWeight);
  add(QStringLiteral("عقیم\u200cشده"), pet.isSterile ? QStringLiteral("بله") : QStringLiteral("خیر"));
  add(QStringLiteral("میکروچیپ"), pet.microChipCode);
  return facts;
}

QList<OperatorPetRecord> filterPetRecords(const QList<OperatorPetRecord>& records, const QString& query) {
  // The query is trimmed and lowercased, and a record matches if its title, description or
  // operator name contains it: " Vac " finds "Annual vaccine". A blank query returns the whole
  // list, and matches keep their order.
  const QString q = query.trimmed().toLower();
  if (q.isEmpty()) return records;
  QList<OperatorPetRecord> found;
  for (const OperatorPetRecord& record : records)
    if (record.title.toLower().contains(q) || record.description.toLower().contains(q) || record.operatorName.toLower().contains(q)) found.append(record);
  return found;
}

PetRecordsSheet::PetRecordsSheet(PetRecordsSheetArgs pet, OperatorDashboardViewModel* viewModel, QWidget* parent)
    : QWidget(parent), pet_(std::move(pet)), viewModel_(viewModel) {
  setObjectName(QStringLiteral("petRecordsSheet"));
  QVBoxLayout* column = columnOf(this);
  column->addWidget(header());
  column->addWidget(infoPanel());

  formButton_ = new AppButton(QString(), AppButtonVariant::primary, AppButtonSize::small);
  formButton_->setObjectName(QStringLiteral("petRecordsFormButton"));
  formButton_->setExpand(true);
  // One button both opens and closes the form; setFormOpen() changes its label, colour and icon to
  // suit.
  connect(formButton_, &AppButton::pressed, this, [this] { setFormOpen(!formOpen_); });
  column->addWidget(formButton_);

  form_ = new QWidget;
  QVBoxLayout* formColumn = columnOf(form_);
  AppTextFieldArgs titleArgs;
  titleArgs.label = QStringLiteral("عنوان اقدام بالینی (واکسن، چکاپ، جراحی...)");
  titleArgs.hint = QStringLiteral("مثلاً: واکسیناسیون سالانه یا جرم\u200cگیری دندان");
  title_ = new AppTextField(titleArgs);
  title_->setObjectName(QStringLiteral("petRecordsTitle"));
  formColumn->addWidget(title_);
  AppTextFieldArgs descriptionArgs = companionSheetInput(QStringLiteral("شرح کامل تشخیص، داروها و توصیه\u200cها"), 3, 3);
  descriptionArgs.hint = QStringLiteral("داروهای تجویزشده، دوز، تاریخ مراجعه بعدی و مراقبت\u200cها...");
  description_ = new AppTextField(descriptionArgs);
  description_->setObjectName(QStringLiteral("petRecordsDescription"));
  formColumn->addWidget(description_);
  add_ = new AppButton(QStringLiteral("ثبت در پرونده پزشکی"), AppButtonVariant::primary, AppButtonSize::medium);
  add_->setObjectName(QStringLiteral("petRecordsAdd"));
  add_->setExpand(true);
  connect(add_, &AppButton::pressed, this, [this] {
    // addRecord() does not check busy_ itself, so this is what stops a second press from filing
    // the same record twice. Another caller would need the same check.
    if (!busy_) addRecord();
  });
  formColumn->addWidget(add_);
  AppCard* formFrame = operatorFlatCard(form_);
  formFrame->setObjectName(QStringLiteral("petRecordsForm"));
  // From here on form_ is the card around the fields, not the bare column. Hiding only the inner
  // widget would leave an empty card on the sheet.
  form_ = formFrame;
  column->addWidget(form_);

  AppSearchFieldStyle searchStyle;
  search_ = new AppSearchField(QStringLiteral("جست\u200cوجو در سوابق (عنوان، شرح یا پزشک)"), searchStyle);
  search_->setObjectName(QStringLiteral("petRecordsSearch"));
  connect(search_, &AppSearchField::changed, this, [this] { refreshRecords(); });
  searchBox_ = search_;
  column->addWidget(search_);
  auto* records = new QWidget;
  records->setObjectName(QStringLiteral("petRecordsList"));
  // This holder keeps its place at the end of the sheet while refreshRecords() swaps the content
  // inside it.
  recordsColumn_ = columnOf(records, 0);
  column->addWidget(records);
  // Needs both the button and the final form_, so it comes after they are built and added.
  setFormOpen(false);
  if (pet_.userPetId <= 0) {
    // Nothing could be filed: say why instead of offering the form.
    formButton_->hide();
    auto* noPet = new AppText(OperatorRepository::kNoPet, AppTextStyles::size13.c(AppColors::warning), 2);
    noPet->setObjectName(QStringLiteral("petRecordsNoPet"));
    // Inserted at the button's own position, so the notice stands where the hidden button would
    // have been.
    column->insertWidget(column->indexOf(formButton_), tinted(AppColors::warning, noPet));
  }
  refreshRecords();
  loadRecords();
}

QWidget* PetRecordsSheet::header() {
  auto* box = new QWidget;
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
  row->setSpacing(AppSpacing::md);
  auto* avatar = new ReserveRingedImage(pet_.petPictureUrl, 56, {.icon = AppIcon::paw, .iconShare = 0.45}, AppColors::brand);
  avatar->setObjectName(QStringLiteral("petRecordsAvatar"));
  row->addWidget(avatar, 0, Qt::AlignTop);
  auto* names = new QWidget;
  QVBoxLayout* column = columnOf(names, AppSpacing::xs);
  auto* nameRow = new QHBoxLayout;
  auto* name = new AppText(pet_.petName, AppTextStyles::size16.c(AppColors::textPrimary), 1);
  name->setObjectName(QStringLiteral("petRecordsName"));
  nameRow->addWidget(name);
  // Breed, customer name and phone each get a chip only when known; an empty value leaves no gap
  // in the header.
  if (!pet_.petBreed.isEmpty()) nameRow->addWidget(new AppInfoChip(AppIcon::tag, pet_.petBreed, AppColors::violet));
  nameRow->addStretch(1);
  column->addLayout(nameRow);
  if (!pet_.bookerName.isEmpty()) column->addWidget(new AppInfoChip(AppIcon::user, pet_.bookerName, AppColors::textSecondary));
  if (!pet_.bookerMobile.isEmpty()) column->addWidget(new AppInfoChip(AppIcon::phone, toPersianDigits(pet_.bookerMobile), AppColors::textSecondary));
  row->addWidget(names, 1);
  AppCardArgs card;
  card.shadow = false;
  return new AppCard(box, card);
}

QWidget* PetRecordsSheet::infoPanel() {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("petRecordsFacts"));
  QVBoxLayout* column = columnOf(box);
  // Overrides the zero margins set by columnOf(), since the card below is created without a
  // padding of its own from this code.
  column->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
  const QList<std::pair<QString, QString>> facts = petRecordFacts(pet_);
  // Lays the facts out two to a row. Five facts give the pairs 0 and 1, 2 and 3, and then 4 with
  // an empty half.
  for (int i = 0; i < facts.size(); i += 2) {
    auto* row = new QHBoxLayout;
    row->setSpacing(AppSpacing::md);
    for (int j = i; j < i + 2; ++j) {
      if (j >= facts.size()) {
        // The stretch has the same weight as a tile, so a lone last fact keeps half the width
        // instead of filling the row.
        row->addStretch(1);
        continue;
      }
      auto* tile = new QWidget;
      tile->setObjectName(QStringLiteral("petRecordsFact"));
      auto* tileRow = new QHBoxLayout(tile);
      tileRow->setContentsMargins(0, 0, 0, 0);
      tileRow->setSpacing(AppSpacing::sm);
      const QString& label = facts.at(j).first;
      AppIcon icon = AppIcon::paw;
      if (j > 0 && label == QStringLiteral("تاریخ تولد")) icon = AppIcon::calendar;
      // Icons are picked by comparing the label text written in petRecordFacts(). Changing a label
      // there without changing it here drops the tile back to the paw icon.
      if (label == QStringLiteral("وزن")) icon = AppIcon::ruler;
      if (label == QStringLiteral("جنسیت")) icon = AppIcon::user;
      if (label == QStringLiteral("عقیم\u200cشده")) icon = AppIcon::check;
      if (label == QStringLiteral("میکروچیپ")) icon = AppIcon::qrCode;
      tileRow->addWidget(new AppIconBox(icon, 30, AppColors::brand));
      auto* texts = new QVBoxLayout;
      texts->setSpacing(0);
      texts->addWidget(new AppText(label, AppTextStyles::size11.c(AppColors::textMuted), 1));
      texts->addWidget(new AppText(toPersianDigits(facts.at(j).second), AppTextStyles::size13.c(AppColors::textPrimary), 1));
      tileRow->addLayout(texts, 1);
      row->addWidget(tile, 1);
    }
    column->addLayout(row);
  }
  const auto alert = [column](const QString& label, const QString& value, const AdaptiveColor& color) {
    auto* text = new AppText(label + QStringLiteral(": ") + value, AppTextStyles::size12.c(AppColors::textPrimary), 0);
    column->addWidget(tinted(color, text, 0.1));
  };
  // The dividing line is drawn only when at least one of the two alerts follows, so it never
  // closes the panel with nothing beneath it.
  if (!pet_.specificDisease.isEmpty() || !pet_.specificMedicine.isEmpty()) {
    auto* line = new TintedFrame(TintedFrameStyle{AppColors::outline, 1, AppColors::outline, 0, 0, 0});
    line->setFixedHeight(1);
    column->addWidget(line);
  }
  if (!pet_.specificDisease.isEmpty()) alert(QStringLiteral("بیماری خاص"), pet_.specificDisease, AppColors::danger);
  if (!pet_.specificMedicine.isEmpty()) alert(QStringLiteral("داروی خاص"), pet_.specificMedicine, AppColors::warning);
  AppCardArgs card;
  card.shadow = false;
  return new AppCard(box, card);
}

void PetRecordsSheet::setFormOpen(bool open) {
  // The form's visibility and the button's look change together here, so they cannot disagree. The
  // typed text is left alone: closing the form and opening it again brings it back.
  formOpen_ = open;
  form_->setVisible(open);
  formButton_->setLabel(open ? QStringLiteral("انصراف از ثبت سابقه") : QStringLiteral("ثبت سابقه جدید"));
  formButton_->setVariant(open ? AppButtonVariant::secondary : AppButtonVariant::primary);
  formButton_->setIcon(open ? AppIcon::close : AppIcon::plus);
}

// Holds the titles as refreshRecords() last drew them, in display order and after the search
// filter. It is empty while loading and when nothing matches.
QStringList PetRecordsSheet::shownTitles() const { return shownTitles_; }

QCoro::Task<void> PetRecordsSheet::loadRecords() {
  QPointer<PetRecordsSheet> self(this);
  QPointer<OperatorDashboardViewModel> model = viewModel_;
  if (!model) co_return;
  // Each load takes a new number, and only the latest may store its answer. If load 1 is still out
  // when addRecord() starts load 2, a late answer to load 1 is dropped instead of replacing the
  // newer list.
  const int generation = ++generation_;
  // Clearing the list brings back the spinner and hides the search field until the new answer
  // arrives.
  records_.reset();
  refreshRecords();
  const qint64 pet = pet_.userPetId;
  QList<OperatorPetRecord> records = co_await model->loadPetRecords(pet);
  if (!self || generation != self->generation_) co_return;
  self->records_ = std::move(records);
  self->refreshRecords();
  // Sent only for the load whose records were stored and drawn, not for one that was overtaken by
  // a newer load.
  Q_EMIT self->recordsShown();
}

// Redraws the list area from records_ and the search text. It shows a spinner for an unset list, a
// hint for an empty one, and otherwise the matching records or a note that none match.
void PetRecordsSheet::refreshRecords() {
  if (recordsContent_) {
    recordsContent_->hide();
    recordsContent_->deleteLater();
  }
  shownTitles_.clear();
  auto* content = new QWidget;
  QVBoxLayout* column = columnOf(content, AppSpacing::lg);
  // Depends on the size of the full list, not the filtered one; otherwise a narrow search could
  // hide the field being typed in.
  searchBox_->setVisible(records_ && records_->size() >= kSearchFrom);
  // Centres a child in a holder of a minimum height, so the area does not shrink to a thin strip
  // while there are no records to show.
  const auto centred = [column](QWidget* child, int height) {
    auto* holder = new QWidget;
    holder->setMinimumHeight(height);
    auto* layout = new QVBoxLayout(holder);
    layout->addStretch(1);
    layout->addWidget(child, 0, Qt::AlignCenter);
    layout->addStretch(1);
    column->addWidget(holder);
    return holder;
  };
  if (!records_) {
    centred(new AppSpinner(24, 2.5, AppColors::brand), 160);
  } else if (records_->isEmpty()) {
    auto* empty = new QWidget;
    QVBoxLayout* lines = columnOf(empty, AppSpacing::sm);
    lines->addWidget(new AppIconView(AppIcon::folder, 36, AppColors::textMuted), 0, Qt::AlignHCenter);
    auto* first = new AppText(kEmpty, AppTextStyles::size13.c(AppColors::textSecondary), 2);
    first->setObjectName(QStringLiteral("petRecordsEmpty"));
    first->setAlignment(Qt::AlignHCenter);
    lines->addWidget(first);
    auto* second = new AppText(QStringLiteral("با کلیک روی «ثبت سابقه جدید» می\u200cتوانید اولین گزارش را ثبت کنید."), AppTextStyles::size11.c(AppColors::textMuted), 2);
    second->setAlignment(Qt::AlignHCenter);
    lines->addWidget(second);
    centred(empty, 180);
  } else {
    const QList<OperatorPetRecord> shown = filterPetRecords(*records_, search_->text());
    if (shown.isEmpty()) {
      auto* none = new AppText(kNoMatch, AppTextStyles::size13.c(AppColors::textMuted), 1);
      none->setObjectName(QStringLiteral("petRecordsNoMatch"));
      centred(none, 80);
    }
    for (const OperatorPetRecord& record : shown) {
      // Recorded in the same loop that draws the cards, which keeps shownTitles() in step with
      // what is on screen.
      shownTitles_ << record.title;
      auto* body = new QWidget;
      QVBoxLayout* lines = columnOf(body, AppSpacing::sm);
      auto* top = new QHBoxLayout;
      top->addWidget(new AppText(record.title, AppTextStyles::size13.c(AppColors::textPrimary), 2), 1);
      top->addWidget(new AppInfoChip(AppIcon::calendar, toPersianDigits(record.dateLabel), AppColors::info));
      lines->addLayout(top);
      auto* pills = new AppFlow(AppSpacing::sm);
      // A record without its own pet or owner name borrows the one this sheet was opened with. The
      // owner pill is left out if both are empty.
      pills->add(new AppInfoChip(AppIcon::paw, QStringLiteral("پت: ") + (record.petName.isEmpty() ? pet_.petName : record.petName), AppColors::brand));
      const QString owner = record.ownerName.isEmpty() ? pet_.bookerName : record.ownerName;
      if (!owner.isEmpty()) pills->add(new AppInfoChip(AppIcon::user, QStringLiteral("صاحب: ") + owner, AppColors::violet));
      if (!record.operatorName.isEmpty()) pills->add(new AppInfoChip(AppIcon::stethoscope, QStringLiteral("پزشک/اپراتور: ") + record.operatorName, AppColors::success));
      lines->addWidget(pills);
      if (!record.description.isEmpty()) {
        auto* note = new QWidget;
        QVBoxLayout* noteLines = columnOf(note, AppSpacing::xs);
        noteLines->addWidget(new AppText(QStringLiteral("شرح بالینی و نسخه دارو:"), AppTextStyles::size11.c(AppColors::textMuted), 1));
        noteLines->addWidget(new AppText(record.description, AppTextStyles::size12.c(AppColors::textPrimary), 0));
        lines->addWidget(tinted(AppColors::info, note));
      }
      AppCard* item = operatorFlatCard(body);
      item->setObjectName(QStringLiteral("petRecordsItem"));
      column->addWidget(item);
    }
  }
  // Remembered so that the next call can hide and delete it; the holder's column would otherwise
  // collect one block per refresh.
  recordsContent_ = content;
  recordsColumn_->addWidget(content);
}

// Files a new record for the pet and reloads the list. The checks for a pet and a title come
// first, so a refused entry changes no state and sends no request.
QCoro::Task<void> PetRecordsSheet::addRecord() {
  if (pet_.userPetId <= 0) {
    toast(this, OperatorRepository::kNoPet, ToastType::error);
    co_return;
  }
  // A title of spaces alone counts as missing. The description has no such check and may be empty.
  if (title_->text().trimmed().isEmpty()) {
    toast(this, kTitleNeeded);
    co_return;
  }
  QPointer<PetRecordsSheet> self(this);
  QPointer<OperatorDashboardViewModel> model = viewModel_;
  if (!model) co_return;
  // Set only after the last early return, so every path that marks the sheet busy also reaches the
  // reset below, unless the sheet itself is gone.
  busy_ = true;
  add_->setLoading(true);
  add_->setLabel(QStringLiteral("در حال ثبت..."));
  const qint64 pet = pet_.userPetId;
  const QString title = title_->text();
  const QString description = description_->text();
  std::exception_ptr failure;
  try {
    co_await model->addPetRecord(pet, title, description);
  } catch (...) {
    failure = std::current_exception();
  }
  // The record may have been stored even though the sheet was closed; there is then nothing left
  // to update.
  if (!self) co_return;
  self->busy_ = false;
  self->add_->setLoading(false);
  self->add_->setLabel(QStringLiteral("ثبت در پرونده پزشکی"));
  if (failure) {
    // The form keeps its text for another try.
    self->toast(self, errorText(failure, kAddFailed), ToastType::error);
    co_return;
  }
  // The fields are emptied only after success, and by hand, because closing the form does not
  // clear them.
  self->title_->setText(QString());
  self->description_->setText(QString());
  self->setFormOpen(false);
  // Not awaited: the reload runs on its own and the confirmation appears without waiting for it.
  // The list is fetched again rather than extended here, so it shows the record as the view model
  // returns it.
  self->loadRecords();
  self->toast(self, kAdded, ToastType::success);
}

QCoro::Task<void> showPetRecordsSheet(QWidget* context, PetRecordsSheetArgs pet, OperatorDashboardViewModel* viewModel) {
  ReserveSheetFrameArgs frame;
  // The pet's name is read before the arguments are moved into the sheet.
  frame.title = QStringLiteral("پرونده پزشکی ") + pet.petName;
  frame.icon = AppIcon::stethoscope;
  auto* sheet = new PetRecordsSheet(std::move(pet), viewModel);
  sheet->setToastContext(context);
  frame.child = sheet;
  co_await showInFrame(context, std::move(frame));
}

}  // namespace brivel
