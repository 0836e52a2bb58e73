/*
 * Shows the completion form in a sheet and runs its asynchronous steps: picking packages, taking
 * over an invoice analysis and submitting. Edits go to model_, and refresh() then writes the
 * model's state back into the package, money and footer parts. The picking and submitting flags,
 * together with the invoice draft's state, decide through busy() and canClose() what may start and
 * whether the sheet may close. The sheet's coroutines hold a QPointer to it, since it can be
 * destroyed while they wait. showReserveCompleteSheet() opens the sheet and reads the outcome from
 * a shared result that submit() fills.
 */
#include "app/core/reserves/presentation/completion/reserve_complete_sheet.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSet>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/network/api_failure.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/reserves/data/reserve_invoice_draft.h"
#include "app/core/reserves/presentation/completion/completion_section.h"
#include "app/core/reserves/presentation/completion/reserve_invoice_panel.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/state_error.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_detail_row.h"
#include "app/core/widgets/app_dialog_frame.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_money_tile.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {
namespace {

constexpr int kAmountDigits = 12;
constexpr int kDayDigits = 4;

// Rounds by the same rule as the model, so an invoice amount can be compared with the model's
// final value without a difference in the fraction.
qint64 completeRounded(double value) { return qint64(std::llround(value)); }

QString tomanText(qint64 amount) { return formatAmount(double(amount)) + QStringLiteral(" تومان"); }

AppTextField* completeAmountField(const QString& label, const QString& helper, QWidget* parent, const QString& name) {
  AppTextFieldArgs args;
  args.label = label;
  args.keyboardType = AppKeyboardType::number;
  args.inputFormatters.push_back(std::make_shared<AmountInputFormatter>(kAmountDigits));
  auto* field = new AppTextField(args, parent);
  field->setObjectName(name);
  if (!helper.isEmpty()) field->setHelperText(helper);
  return field;
}

QWidget* completeDivider(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  // The colour is read inside the callback, so each run takes the border colour in force at that
  // moment and not the one at construction.
  followTheme(line, [line] {
    QPalette p = line->palette();
    p.setColor(QPalette::Window, AppColors::border);
    line->setPalette(p);
  });
  return line;
}

}  // namespace

// The arguments are moved from here, so the model and the draft are filled from args_. Without a
// debt base price the total serves as the base for the largest debt. The sections and the footer
// must exist before the closing refresh(), which writes to most of their widgets without a null
// check.
ReserveCompleteSheet::ReserveCompleteSheet(ReserveCompleteSheetArgs args, std::shared_ptr<std::optional<ReserveCompleteInput>> result,
                                           QWidget* parent)
    : QWidget(parent),
      args_(std::move(args)),
      result_(std::move(result)),
      model_(ReserveCompleteFormInputs{.total = completeRounded(args_.total),
                                       .onlinePaid = completeRounded(args_.onlinePaid),
                                       .boarding = args_.boarding,
                                       .packages = args_.packages,
                                       .debtBasePrice = completeRounded(args_.debtBasePrice.value_or(args_.total)),
                                       .kind = args_.kind,
                                       .catalog = args_.catalog,
                                       .canPick = bool(args_.pickPackages)}),
      draft_(args_.invoice) {
  setObjectName(QStringLiteral("reserveCompleteSheet"));
  setLayoutDirection(Qt::RightToLeft);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildHeader());
  column->addWidget(completeDivider(this));

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("completionBody"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Created without a parent because setWidget() below hands it to the scroll area, which then
  // owns it.
  auto* body = new QWidget;
  body->setAutoFillBackground(false);
  grid_ = new QGridLayout(body);
  grid_->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
  grid_->setSpacing(AppSpacing::lg);
  scroll_->setWidget(body);
  // In operator mode there is no packages section; placeSections() and refresh() test the pointer
  // for that.
  if (args_.packages) packagesSection_ = buildPackagesSection();
  sideColumn_ = new QWidget(body);
  auto* side = new QVBoxLayout(sideColumn_);
  side->setContentsMargins(0, 0, 0, 0);
  side->setSpacing(AppSpacing::lg);
  moneySection_ = buildMoneySection();
  side->addWidget(moneySection_);
  // Before the invoice panel: its first metadata read may answer at once, and the refresh it
  // causes draws into the footer.
  QWidget* footer = buildFooter();
  if (draft_) {
    // The panel's callbacks may run at a later time, so they test a QPointer before they touch the
    // sheet.
    QPointer<ReserveCompleteSheet> self(this);
    ReserveInvoicePanelArgs panel{.draft = draft_,
                                  .readOnly = false,
                                  .onBusyChanged = [self](bool) {
                                    if (self) self->refresh();
                                  },
                                  .onApply = [self](ReserveInvoiceAnalysis analysis) -> QCoro::Task<bool> {
                                    if (!self) co_return false;
                                    co_return co_await self->applyAnalysis(std::move(analysis));
                                  },
                                  .catalog = model_.inputs().catalog,
                                  .reserved = std::make_shared<QList<ReserveCompletionPackage>>(
                                      model_.inputs().packages.value_or(QList<ReserveCompletionPackage>())),
                                  .clock = args_.clock,
                                  .timers = args_.timers,
                                  .chooser = args_.chooser};
    // The catalogue is the list shared with the model, while reserved is a copy of the packages
    // the form opened with: it stays the same when packages are removed or added in the form, and
    // it is empty in operator mode.
    invoicePanel_ = new ReserveInvoicePanel(panel, sideColumn_);
    side->addWidget(invoicePanel_);
    // The draft's analysing and saving states feed busy(), so a change there has to redraw the
    // buttons here as well.
    connect(draft_, &ReserveInvoiceDraft::changed, this, &ReserveCompleteSheet::refresh);
  }
  side->addStretch(1);
  placeSections();
  column->addWidget(scroll_, 1);
  column->addWidget(footer);
  refresh();
}

ReserveCompleteSheet::~ReserveCompleteSheet() {
  // The draft belongs to the flow; only its analysis ends with the form.
  if (draft_) {
    // Disconnected before the cancel, so that a change signalled by it cannot call refresh() on a
    // sheet that is being destroyed.
    disconnect(draft_, nullptr, this, nullptr);
    draft_->cancelAnalysis();
  }
}

// Guards the start of every step that picks, submits or changes packages from this sheet. A
// running analysis counts as busy here although it does not keep the sheet open, see canClose().
bool ReserveCompleteSheet::busy() const {
  const ReserveCompleteFormFields& f = model_.fields();
  return f.picking || f.submitting || (draft_ && (draft_->analyzing() || draft_->saving()));
}

// An analysis may be left behind, as close() cancels it. Picking, submitting and saving the draft
// have to finish first, because their coroutines still report back to the form.
bool ReserveCompleteSheet::canClose() const {
  const ReserveCompleteFormFields& f = model_.fields();
  return !f.submitting && !f.picking && !(draft_ && draft_->saving());
}

QWidget* ReserveCompleteSheet::buildHeader() {
  auto* header = new QWidget(this);
  header->setObjectName(QStringLiteral("completionHeader"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::md);
  row->setSpacing(AppSpacing::md);
  row->addWidget(new AppIconBox(AppIcon::check, 40, AppColors::success, {}, header));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(AppSpacing::xxs);
  texts->addWidget(new AppText(QStringLiteral("تکمیل خدمت"), AppTextStyles::size16.c(AppColors::textPrimary), 1, header));
  texts->addWidget(new AppText(QStringLiteral("خدمات، دریافتی و فاکتور را بررسی و سپس ثبت کنید."), AppTextStyles::size12.c(AppColors::textSecondary), 1, header));
  row->addLayout(texts, 1);
  closeButton_ = new AppIconButton(AppIcon::close, QStringLiteral("بستن فرم تکمیل"), {}, header);
  closeButton_->setObjectName(QStringLiteral("completionClose"));
  connect(closeButton_, &AppIconButton::pressed, this, &ReserveCompleteSheet::close);
  row->addWidget(closeButton_, 0, Qt::AlignTop);
  return header;
}

// Builds the frame of the section once. The two inner layouts for tiles and restore buttons stay
// empty here; refreshPackages() fills them anew on each refresh.
QWidget* ReserveCompleteSheet::buildPackagesSection() {
  const bool staySchool = args_.kind && isStaySchool(*args_.kind);
  packageCount_ = new StatusBadge(QString(), AppColors::brand);
  auto* section = new CompletionSection(QStringLiteral("خدمات انجام\u200cشده"),
                                        staySchool ? QStringLiteral("خدمات اضافه را انتخاب کنید؛ اقامت یا دورهٔ اصلی حفظ می\u200cشود.")
                                                   : QStringLiteral("پکیج\u200cهایی را که واقعاً انجام شده\u200cاند بررسی و انتخاب کنید."),
                                        AppIcon::box, packageCount_, this);
  section->setObjectName(QStringLiteral("completion-packages"));
  tilesLayout_ = new QVBoxLayout;
  tilesLayout_->setSpacing(0);
  section->body()->addLayout(tilesLayout_);
  // The pick button exists only when the caller gave a picker, so refreshPackages() tests its
  // pointer.
  if (model_.inputs().canPick) {
    pickButton_ = new AppButton(QStringLiteral("انتخاب خدمات و پکیج\u200cها"), AppButtonVariant::secondary, AppButtonSize::medium, section);
    pickButton_->setObjectName(QStringLiteral("completionPick"));
    pickButton_->setIcon(AppIcon::plus);
    pickButton_->setExpand(true);
    connect(pickButton_, &AppButton::pressed, this, [this] { addPackages(); });
    section->body()->addWidget(pickButton_);
  }
  removedHint_ = new AppHint(QString(), AppHintTone::warning, section);
  removedHint_->setObjectName(QStringLiteral("completionRemovedHint"));
  section->body()->addWidget(removedHint_);
  AppTextFieldArgs reason;
  reason.label = QStringLiteral("علت برداشتن پکیج\u200cها");
  reason.keyboardType = AppKeyboardType::multiline;
  reason.maxLines = 2;
  reasonField_ = new AppTextField(reason, section);
  reasonField_->setObjectName(QStringLiteral("completionRemovalReason"));
  // Written straight to the model without a refresh, since nothing shown depends on the reason;
  // validate() reads it at submit.
  connect(reasonField_, &AppTextField::changed, this, [this](const QString& text) { model_.fields().removalReasonText = text; });
  section->body()->addWidget(reasonField_);
  restoreLayout_ = new QVBoxLayout;
  restoreLayout_->setSpacing(0);
  section->body()->addLayout(restoreLayout_);
  packageTotal_ = new AppText(QString(), AppTextStyles::size13.c(AppColors::textPrimary), 1, section);
  packageTotal_->setObjectName(QStringLiteral("completionPackageTotal"));
  section->body()->addWidget(packageTotal_);
  section->body()->addWidget(new AppText(QStringLiteral("انتخاب\u200cها فقط با ثبت نهایی خدمت ذخیره می\u200cشوند."), AppTextStyles::size11.c(AppColors::textMuted), 1, section));
  return section;
}

// The amount fields, the days field and the switch work the same way: the handler passes the edit
// to the model and calls refresh(), which brings the other fields and tiles in line. Their opening
// texts come from the model, whose constructor has already worked them out.
QWidget* ReserveCompleteSheet::buildMoneySection() {
  auto* section = new CompletionSection(QStringLiteral("مبلغ و دریافتی"), QStringLiteral("کل مبلغ خدمت و دریافتی از مشتری را مشخص کنید."),
                                        AppIcon::wallet, nullptr, this);
  section->setObjectName(QStringLiteral("completion-money"));
  QVBoxLayout* body = section->body();
  // Only a stay priced by the day has this field; syncField() accepts the null pointer in the
  // other cases.
  if (args_.boarding) {
    AppTextFieldArgs days;
    days.label = QStringLiteral("تعداد روز واقعی اقامت");
    days.keyboardType = AppKeyboardType::number;
    days.inputFormatters.push_back(std::make_shared<LatinDigitsFormatter>(kDayDigits));
    daysField_ = new AppTextField(days, section);
    daysField_->setObjectName(QStringLiteral("completionDays"));
    daysField_->setHelperText(QStringLiteral("هزینهٔ اقامت: ") + formatAmount(args_.boarding->base) + QStringLiteral(" + ") +
                              formatAmount(args_.boarding->daily) + QStringLiteral(" × روز"));
    daysField_->setText(model_.fields().daysText);
    connect(daysField_, &AppTextField::changed, this, [this](const QString& text) {
      model_.editDays(text);
      refresh();
    });
    body->addWidget(daysField_);
  }
  finalField_ = completeAmountField(QStringLiteral("مبلغ نهایی خدمت (تومان)"), QStringLiteral("کل مبلغ قطعی خدمت؛ می\u200cتواند با جمع پکیج\u200cها متفاوت باشد."),
                                    section, QStringLiteral("completionFinal"));
  finalField_->setText(model_.fields().finalText);
  connect(finalField_, &AppTextField::changed, this, [this](const QString& text) {
    model_.editFinal(text);
    refresh();
  });
  body->addWidget(finalField_);
  autoTotal_ = new AppButton(QStringLiteral("محاسبهٔ خودکار مبلغ نهایی"), AppButtonVariant::tertiary, AppButtonSize::small, section);
  autoTotal_->setObjectName(QStringLiteral("completionAutoTotal"));
  connect(autoTotal_, &AppButton::pressed, this, [this] {
    // The button is disabled while busy; the check also covers a press that arrives before the
    // refresh has disabled it.
    if (busy()) return;
    model_.recomputeFinal();
    refresh();
  });
  body->addWidget(autoTotal_, 0, Qt::AlignLeading);

  auto* tiles = new QHBoxLayout;
  tiles->setSpacing(AppSpacing::sm);
  onlineTile_ = new AppMoneyTile(QStringLiteral("پرداخت\u200cشده در بریول"), QString(), AppColors::brand, QStringLiteral("تومان"), true, section);
  onlineTile_->setObjectName(QStringLiteral("completionOnline"));
  remainingTile_ = new AppMoneyTile(QStringLiteral("باقیمانده در محل"), QString(), AppColors::warning, QStringLiteral("تومان"), true, section);
  remainingTile_->setObjectName(QStringLiteral("completionRemaining"));
  tiles->addWidget(onlineTile_);
  tiles->addWidget(remainingTile_);
  body->addLayout(tiles);

  // Groups what concerns money taken at the venue, so refreshMoney() can hide the field, the
  // switch and the hints together when nothing is due.
  collectBox_ = new QWidget(section);
  collectBox_->setObjectName(QStringLiteral("completionCollect"));
  auto* collect = new QVBoxLayout(collectBox_);
  collect->setContentsMargins(0, 0, 0, 0);
  collect->setSpacing(AppSpacing::md);
  receivedField_ = completeAmountField(QStringLiteral("مبلغ دریافتی در محل (تومان)"), QString(), collectBox_, QStringLiteral("completionReceived"));
  receivedField_->setText(model_.fields().receivedText);
  connect(receivedField_, &AppTextField::changed, this, [this](const QString& text) {
    model_.editReceived(text);
    refresh();
  });
  collect->addWidget(receivedField_);
  notReceivedSwitch_ = new AppSwitchTile(QStringLiteral("باقیمانده را از مشتری نگرفتم"), false, QStringLiteral("بخش دریافت\u200cنشده بهعنوان بدهی مشتری ثبت می\u200cشود."),
                                         QStringLiteral("مبلغ در محل دریافت شد"), {}, collectBox_);
  notReceivedSwitch_->setObjectName(QStringLiteral("completionNotReceived"));
  // setNotReceived() rewrites the received amount, so the refresh after it is what empties or
  // refills the field above the switch.
  connect(notReceivedSwitch_, &AppSwitchTile::changed, this, [this](bool on) {
    model_.setNotReceived(on);
    refresh();
  });
  collect->addWidget(notReceivedSwitch_);
  debtHint_ = new AppHint(QString(), AppHintTone::warning, collectBox_);
  debtHint_->setObjectName(QStringLiteral("completionDebtHint"));
  collect->addWidget(debtHint_);
  debtError_ = new AppHint(QString(), AppHintTone::error, collectBox_);
  debtError_->setObjectName(QStringLiteral("completionDebtError"));
  collect->addWidget(debtError_);
  body->addWidget(collectBox_);

  AppTextFieldArgs note;
  note.label = QStringLiteral("توضیحات");
  note.hint = QStringLiteral("یادداشت تکمیل خدمت (اختیاری)");
  note.keyboardType = AppKeyboardType::multiline;
  note.maxLines = 2;
  noteField_ = new AppTextField(note, section);
  noteField_->setObjectName(QStringLiteral("completionNote"));
  connect(noteField_, &AppTextField::changed, this, [this](const QString& text) { model_.fields().noteText = text; });
  body->addWidget(noteField_);
  noteButton_ = new AppButton(QStringLiteral("افزودن توضیحات (اختیاری)"), AppButtonVariant::tertiary, AppButtonSize::small, section);
  noteButton_->setObjectName(QStringLiteral("completionOpenNote"));
  noteButton_->setIcon(AppIcon::notePad);
  connect(noteButton_, &AppButton::pressed, this, [this] {
    // The note field is hidden until refresh() sees noteOpen, so it gets the focus only after that
    // call.
    model_.fields().noteOpen = true;
    refresh();
    noteField_->editor()->setFocus();
  });
  body->addWidget(noteButton_, 0, Qt::AlignLeading);
  return section;
}

// Stands outside the scroll area, so the error, the final amount and the buttons stay in view
// however far the body is scrolled.
QWidget* ReserveCompleteSheet::buildFooter() {
  auto* footer = new QWidget(this);
  footer->setObjectName(QStringLiteral("completion-footer"));
  auto* column = new QVBoxLayout(footer);
  column->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::lg);
  column->setSpacing(AppSpacing::sm);
  column->addWidget(completeDivider(footer));
  error_ = new AppHint(QString(), AppHintTone::error, footer);
  error_->setObjectName(QStringLiteral("completionError"));
  column->addWidget(error_);
  auto* finalRow = new QHBoxLayout;
  finalRow->addWidget(new AppText(QStringLiteral("مبلغ نهایی"), AppTextStyles::size13.c(AppColors::textSecondary), 1, footer));
  finalRow->addStretch(1);
  finalLine_ = new AppText(QString(), AppTextStyles::size16.c(AppColors::brand), 1, footer);
  finalLine_->setObjectName(QStringLiteral("completionFinalLine"));
  finalRow->addWidget(finalLine_);
  column->addLayout(finalRow);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(AppSpacing::sm);
  submitButton_ = new AppButton(QStringLiteral("ثبت و تکمیل خدمت"), AppButtonVariant::primary, AppButtonSize::large, footer);
  submitButton_->setObjectName(QStringLiteral("completionSubmit"));
  submitButton_->setExpand(true);
  // The returned task is dropped and the coroutine runs on by itself, so submit() has to report
  // its own failures in the form and guard against the sheet's end.
  connect(submitButton_, &AppButton::pressed, this, [this] { submit(); });
  cancelButton_ = new AppButton(QStringLiteral("انصراف"), AppButtonVariant::tertiary, AppButtonSize::large, footer);
  cancelButton_->setObjectName(QStringLiteral("completionCancel"));
  cancelButton_->setExpand(true);
  connect(cancelButton_, &AppButton::pressed, this, &ReserveCompleteSheet::close);
  buttons->addWidget(submitButton_, 3);
  buttons->addWidget(cancelButton_, 1);
  column->addLayout(buttons);
  auto* closing = new AppText(QStringLiteral("پس از ثبت، اقلام و مبلغ نهایی قابل ویرایش نیستند."), AppTextStyles::size11.c(AppColors::textMuted), 1, footer);
  closing->setAlignment(Qt::AlignCenter);
  column->addWidget(closing);
  return footer;
}

// Two columns need a packages section and enough width once the grid's side margins are taken off;
// otherwise the sections stand below each other, packages first. Safe to call repeatedly, as it
// returns early while the arrangement stays the same.
void ReserveCompleteSheet::placeSections() {
  const bool two = packagesSection_ && width() - 2 * AppSpacing::lg >= kTwoColumnsFrom;
  // The count check lets the first call through: the grid is still empty then, even if the wanted
  // arrangement equals the initial flag.
  if (two == twoColumns_ && grid_->count() > 0) return;
  twoColumns_ = two;
  // removeWidget() only takes the section out of the grid; the widget lives on and is placed again
  // below.
  if (packagesSection_) grid_->removeWidget(packagesSection_);
  grid_->removeWidget(sideColumn_);
  if (two) {
    // Top alignment keeps the shorter section at its own height instead of stretching it to match
    // its neighbour.
    grid_->addWidget(packagesSection_, 0, 0, Qt::AlignTop);
    grid_->addWidget(sideColumn_, 0, 1, Qt::AlignTop);
    grid_->setColumnStretch(0, 6);
    grid_->setColumnStretch(1, 5);
  } else {
    int row = 0;
    if (packagesSection_) grid_->addWidget(packagesSection_, row++, 0);
    grid_->addWidget(sideColumn_, row, 0);
    grid_->setColumnStretch(0, 1);
    // The second column's stretch must go back to 0, or the empty column would keep claiming part
    // of the width after the sheet has become narrow.
    grid_->setColumnStretch(1, 0);
  }
}

void ReserveCompleteSheet::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeSections();
}

// A field that already shows the model's text is not set again, so the keystroke that caused a
// refresh is not written back into the field being typed in. A null field is skipped, as the days
// field may not exist.
void ReserveCompleteSheet::syncField(AppTextField* field, const QString& text) {
  if (field && field->text() != text) field->setText(text);
}

// The one place that brings the widgets in line with the model; call it after each change of a
// field or flag that shows. It starts no model edit itself, so it may run at any time after
// construction.
void ReserveCompleteSheet::refresh() {
  if (packagesSection_) refreshPackages();
  refreshMoney();
  refreshFooter();
  if (invoicePanel_) {
    // Only the form's own steps are passed on. The panel was given the draft itself and can see
    // its analysing and saving there.
    invoicePanel_->setBusy(model_.fields().submitting || model_.fields().picking);
    // Takes userRemovedIds and not removedIds, because it also holds packages that were added in
    // this form and taken out again.
    invoicePanel_->setRemovedPackageIds(QSet<qint64>(model_.fields().userRemovedIds.cbegin(), model_.fields().userRemovedIds.cend()));
  }
}

// Rebuilds the tiles and the restore buttons from the model instead of updating them one by one;
// the widgets around them are kept and only get new texts and states.
void ReserveCompleteSheet::refreshPackages() {
  const ReserveCompleteFormFields& f = model_.fields();
  const QList<ReserveCompletionPackage> packages = model_.packages();
  packageCount_->setLabel(toPersianDigits(QString::number(packages.size())) + QStringLiteral(" پکیج"));
  // A refresh can come from a press inside one of these tiles, so the old container must outlive
  // the current call: it is hidden at once and deleted later from the event loop.
  if (tiles_) {
    tiles_->hide();
    tiles_->deleteLater();
  }
  auto* tiles = new QWidget(packagesSection_);
  tiles_ = tiles;
  auto* column = new QVBoxLayout(tiles);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::sm);
  if (packages.isEmpty()) {
    auto* none = new AppText(QStringLiteral("هنوز پکیجی انتخاب نشده است."), AppTextStyles::size13.c(AppColors::textSecondary), 1, tiles);
    none->setObjectName(QStringLiteral("completionNoPackages"));
    column->addWidget(none);
  }
  const bool canPick = model_.inputs().canPick;
  std::vector<std::pair<qint64, QList<ReserveInvoiceSuggestion>>> invoiceRows;
  // Invoice rows are linked to tiles only after the draft was applied; before that they are mere
  // suggestions and the packages stand alone.
  if (draft_ && draft_->applied() && draft_->financials()) invoiceRows = draft_->financials()->rowsByPackage();
  for (const ReserveCompletionPackage& package : packages) {
    CompletionPackageTileArgs tile;
    tile.package = package;
    tile.added = model_.isAdded(package.id);
    tile.removable = canPick;
    // While busy the tile gets no handler, though it is still marked removable. A later refresh,
    // once the step has ended, builds the tiles with the handler again.
    if (canPick && !busy()) {
      const qint64 id = package.id;
      QPointer<ReserveCompleteSheet> self(this);
      tile.onRemove = [self, id] {
        // Checked once more at the press, as the sheet may have gone or a step may have begun
        // since this tile was built.
        if (!self || self->busy()) return;
        self->model_.removePackage(id);
        self->refresh();
      };
    }
    auto* packageTile = new CompletionPackageTile(tile, tiles);
    packageTile->setObjectName(QStringLiteral("completionPackage_") + QString::number(package.id));
    column->addWidget(packageTile);
    for (const auto& [id, rows] : invoiceRows) {
      // Rows are grouped by package id, and only the groups of this package are listed below its
      // tile.
      if (id != package.id) continue;
      for (const ReserveInvoiceSuggestion& row : rows) {
        const InvoiceRowAmount amount = invoiceRowAmount(row);
        column->addWidget(new AppDetailRow({.label = invoiceRowLinkLabel(row, amount), .value = invoiceAmountText(amount.amount)}, tiles));
      }
    }
  }
  tilesLayout_->addWidget(tiles);

  if (pickButton_) {
    pickButton_->setLoading(f.picking);
    pickButton_->setEnabled(!busy());
  }
  // The same condition under which validate() asks for a reason: an own package is removed.
  // Dropping an added package shows neither the hint nor the field.
  const bool removed = !f.removedIds.isEmpty();
  removedHint_->setVisible(removed);
  reasonField_->setVisible(removed);
  removedHint_->setText(toPersianDigits(QString::number(f.removedIds.size())) + QStringLiteral(" پکیج از خدمات انجام\u200cشده برداشته شده است."));
  // The restore buttons are replaced in the same way and for the same reason as the tiles: one of
  // them may have caused this refresh.
  if (restores_) {
    restores_->hide();
    restores_->deleteLater();
  }
  auto* restores = new QWidget(packagesSection_);
  restores_ = restores;
  auto* restoreColumn = new QVBoxLayout(restores);
  restoreColumn->setContentsMargins(0, 0, 0, 0);
  restoreColumn->setSpacing(0);
  // Only own packages are offered back. One that was added and removed has left the model
  // altogether and has to be picked again.
  for (const ReserveCompletionPackage& package : model_.removedOwnPackages()) {
    auto* restore = new AppButton(QStringLiteral("بازگرداندن ") + package.name, AppButtonVariant::tertiary, AppButtonSize::small, restores);
    restore->setObjectName(QStringLiteral("completionRestore_") + QString::number(package.id));
    restore->setIcon(AppIcon::refresh);
    restore->setEnabled(!busy());
    const qint64 id = package.id;
    connect(restore, &AppButton::pressed, this, [this, id] {
      if (busy()) return;
      model_.restorePackage(id);
      refresh();
    });
    restoreColumn->addWidget(restore, 0, Qt::AlignLeading);
  }
  restoreLayout_->addWidget(restores);
  packageTotal_->setText(QStringLiteral("جمع قیمت پکیج\u200cها: ") + tomanText(model_.packageTotal()));
}

// Shows how the remainder divides. With a final amount of 500000, 200000 paid online and 100000
// received, 300000 is due and 200000 stays open: a debt if notReceived is set, otherwise an amount
// let go without a debt.
void ReserveCompleteSheet::refreshMoney() {
  const ReserveCompleteFormFields& f = model_.fields();
  syncField(daysField_, f.daysText);
  syncField(finalField_, f.finalText);
  syncField(receivedField_, f.receivedText);
  // There is something to reset only once the final amount is marked as edited, by typing or by
  // taking over an invoice's amount.
  autoTotal_->setVisible(f.finalEdited && args_.packages.has_value());
  autoTotal_->setEnabled(!busy());
  onlineTile_->setAmount(formatAmount(double(model_.online())));
  const qint64 due = model_.dueAtVenue();
  remainingTile_->setAmount(formatAmount(double(due)));
  collectBox_->setVisible(due > 0);
  // The label can only change by recreating the caption; the helper line says which one applies.
  receivedField_->setHelperText(f.notReceived ? QStringLiteral("مقدار دریافت\u200cشده در محل (اگر چیزی گرفتید)") : QString());
  if (notReceivedSwitch_->value() != f.notReceived) {
    // Signals are blocked because the change comes from the model: the handler would otherwise run
    // setNotReceived() again, which discards a typed received amount.
    const QSignalBlocker quiet(notReceivedSwitch_);
    notReceivedSwitch_->setValue(f.notReceived);
  }
  const qint64 rest = model_.uncollected();
  // The same rule as in validate(), shown while typing. With 200000 open and a largest debt of
  // 150000 the error replaces the hint; without notReceived no debt arises and the limit does not
  // apply.
  const bool over = f.notReceived && rest > model_.maxDebt();
  debtError_->setVisible(over);
  if (over)
    debtError_->setText(QStringLiteral("بدهی مشتری (") + tomanText(rest) + QStringLiteral(") از سقف مجاز ") + tomanText(model_.maxDebt()) +
                        QStringLiteral(" بیشتر است."));
  if (f.notReceived)
    debtHint_->setText(QStringLiteral("بدهی مشتری: ") + tomanText(rest) + QStringLiteral(" (حداکثر ") + tomanText(model_.maxDebt()) + QStringLiteral(")"));
  else
    debtHint_->setText(tomanText(rest) + QStringLiteral(" دریافت نشده و بخشیده می\u200cشود؛ بدهی ثبت نمی\u200cشود."));
  // With everything collected and no debt chosen there is nothing to explain, so the hint goes
  // away.
  debtHint_->setVisible(!over && (f.notReceived || rest > 0));
  noteField_->setVisible(f.noteOpen);
  noteButton_->setVisible(!f.noteOpen);
}

// Draws the outcome of busy() and canClose() onto the buttons. Cancel and close stay usable during
// an analysis, while submit does not.
void ReserveCompleteSheet::refreshFooter() {
  const ReserveCompleteFormFields& f = model_.fields();
  error_->setVisible(f.error.has_value());
  if (f.error) error_->setText(*f.error);
  finalLine_->setText(tomanText(model_.finalValue()));
  submitButton_->setLoading(f.submitting);
  // During the submit the button stays enabled beside its loading state; a second press is stopped
  // by busy() at the start of submit().
  submitButton_->setEnabled(!busy() || f.submitting);
  cancelButton_->setEnabled(canClose());
  closeButton_->setEnabled(canClose());
  // Disables the whole body during a submit, so the fields cannot drift from the input that was
  // already checked and is being sent.
  scroll_->widget()->setEnabled(!f.submitting);
}

// Serves the close button, the cancel button and Escape alike, so the canClose() rule holds for
// each of these ways out. The analysis is cancelled first because the draft outlives the sheet.
void ReserveCompleteSheet::close() {
  if (!canClose()) return;
  if (draft_) draft_->cancelAnalysis();
  OverlayHost::dismiss(this);
}

// The sheet is opened as not dismissible, so Escape is handled here and goes through close() with
// its checks. The key is accepted even when closing is refused, so it does not travel on to a
// parent.
void ReserveCompleteSheet::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Sets the picking flag for the time of the wait, which stops other steps and keeps the sheet
// open, and clears it on success, failure and an empty answer alike.
QCoro::Task<void> ReserveCompleteSheet::addPackages() {
  if (busy() || !args_.pickPackages) co_return;
  QPointer<ReserveCompleteSheet> self(this);
  if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  model_.fields().picking = true;
  refresh();
  // The picker is told which packages are held now, removed ones left out, so a removed package
  // can be picked again and addPicked() then restores it.
  QList<qint64> ids;
  for (const ReserveCompletionPackage& row : model_.packages()) ids.append(row.id);
  std::optional<QList<ReserveCompletionPackage>> picked;
  bool failed = false;
  // Copied into the coroutine, since args_ would be gone if the sheet were destroyed while the
  // picker is open.
  const ReservePackagePick pickPackages = args_.pickPackages;
  try {
    picked = co_await pickPackages(ids);
  } catch (...) {
    failed = true;
  }
  // Must come before any use of a member: after the wait the sheet may no longer exist. The catch
  // block only notes the failure, so that this check comes first in that case too.
  if (!self) co_return;
  model_.fields().picking = false;
  if (failed)
    model_.fields().error = QStringLiteral("دریافت پکیج\u200cها انجام نشد؛ دوباره تلاش کنید.");
  else if (picked && !picked->isEmpty())
    model_.addPicked(*picked);
  refresh();
}

// Carries a reviewed analysis into the form in three steps: work out the packages or the refusal,
// ask which final amount to keep if two compete, then apply. It returns true only once the model
// has taken the analysis; a refusal, a dismissed dialog or a changed analysis leaves packages and
// amounts as they were.
QCoro::Task<bool> ReserveCompleteSheet::applyAnalysis(ReserveInvoiceAnalysis analysis) {
  QPointer<ReserveCompleteSheet> self(this);
  const auto built = model_.analysisPackages(analysis);
  if (const QString* refusal = std::get_if<QString>(&built)) {
    model_.fields().error = *refusal;
    refresh();
    co_return false;
  }
  const QList<ReserveCompletionPackage> chosen = std::get<QList<ReserveCompletionPackage>>(built);
  bool takeInvoice = analysis.finalAmount.has_value();
  // Asks only when an amount marked as edited would be overwritten by a different one. A typed
  // 900000 and an invoice's 899999.6 round to the same value and need no question; an unedited
  // amount gives way to the invoice without asking.
  if (takeInvoice && model_.fields().finalEdited && completeRounded(*analysis.finalAmount) != model_.finalValue()) {
    auto* host = OverlayHost::of(this);
    if (!host) co_return false;
    auto* frame = new AppDialogFrame(QStringLiteral("انتخاب مبلغ نهایی خدمت"));
    frame->setObjectName(QStringLiteral("completionAmountChoice"));
    frame->setBody(new AppText(QStringLiteral("مبلغ فعلی: ") + tomanText(model_.finalValue()) + QLatin1Char('\n') +
                                   QStringLiteral("مبلغ فاکتور: ") + tomanText(completeRounded(*analysis.finalAmount)),
                               AppTextStyles::size13.c(AppColors::textPrimary), 0));
    AppButton* keep = appTextButton(QStringLiteral("حفظ مبلغ فعلی"));
    keep->setObjectName(QStringLiteral("completionKeepAmount"));
    auto* use = new AppButton(QStringLiteral("استفاده از مبلغ فاکتور"), AppButtonVariant::primary, AppButtonSize::medium);
    use->setObjectName(QStringLiteral("completionUseInvoiceAmount"));
    QObject::connect(keep, &AppButton::pressed, frame, [frame] { OverlayHost::close(frame, false); });
    QObject::connect(use, &AppButton::pressed, frame, [frame] { OverlayHost::close(frame, true); });
    frame->addAction(keep);
    frame->addAction(use);
    const OverlayResult answer = co_await host->showDialog(frame);
    // Dismissing the dialog without a choice gives an empty answer and stops the whole takeover;
    // it is not read as keeping the current amount.
    if (!self || !answer) co_return false;
    takeInvoice = answer->toBool();
  }
  // Only the very analysis the user reviewed: one replaced meanwhile is never applied.
  if (!self || !draft_ || draft_->financials() != analysis) co_return false;
  // Keeping the current amount still moves the packages in; only the invoice's amount is left out.
  model_.applyAnalysis(chosen, takeInvoice, analysis.finalAmount);
  refresh();
  co_return true;
}

// Runs in a fixed order: check the form, settle the replacement of a stored invoice, save the
// draft, then send the completion. If an earlier step fails or is declined the completion is not
// sent, and the form stays open with its fields for another try.
QCoro::Task<void> ReserveCompleteSheet::submit() {
  if (busy()) co_return;
  QPointer<ReserveCompleteSheet> self(this);
  if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  const auto checked = model_.validate();
  if (const QString* refusal = std::get_if<QString>(&checked)) {
    model_.fields().error = *refusal;
    refresh();
    co_return;
  }
  // This copy is what gets sent and later returned, so both are exactly the input that passed the
  // checks.
  const ReserveCompleteInput input = std::get<ReserveCompleteInput>(checked);
  // From here on busy() turns away a second submit and canClose() keeps the sheet open until the
  // flag is cleared below.
  model_.fields().submitting = true;
  model_.fields().error.reset();
  refresh();
  QPointer<ReserveInvoiceDraft> draft = draft_;
  std::exception_ptr failure;
  bool declined = false;
  try {
    // Asks only when a new file to be kept would replace a stored one. The agreement is kept in
    // the draft, so while it stands there a retry after a failed submit does not ask again.
    if (draft && draft->fileIsNew() && draft->keepFile() && draft->hasStored() && !draft->replaceConfirmed()) {
      const ConfirmArgs ask{.title = QStringLiteral("جایگزینی فاکتور قبلی"),
                            .message = QStringLiteral("فایل جدید جایگزین پیوست قبلی و تأیید مالی آن می\u200cشود. پکیج\u200cها تنها با ثبت تکمیل تغییر می\u200cکنند."),
                            .confirmLabel = QStringLiteral("جایگزینی و ادامه")};
      const bool agreed = co_await confirmAppAction(this, ask);
      if (!self) co_return;
      if (!agreed)
        declined = true;
      else if (draft)
        draft->setReplaceConfirmed(true);
    }
    if (!declined && draft) {
      // Saved before the completion is sent: if this throws, onSubmit is not reached and no
      // completion goes out without its invoice.
      co_await draft->savePending();
      if (!self) co_return;
      // The scope is tested after the wait, as it may have changed while saving; the exception
      // takes the same way to the error line as any other failure.
      if (!draft || !draft->scopeValid()) throw StateError(ReserveInvoiceDraft::kScopeChanged);
    }
    if (!declined) {
      // A local copy, so that the callable outlives the sheet if that is destroyed during the
      // call.
      const ReserveCompleteSubmit onSubmit = args_.onSubmit;
      co_await onSubmit(input);
    }
  } catch (...) {
    // Kept as a pointer and turned into text only after the check on self, because the error
    // belongs in a form that may be gone.
    failure = std::current_exception();
  }
  if (!self) co_return;
  model_.fields().submitting = false;
  // Declining the replacement is no error: the form just becomes usable again, without a message.
  if (failure || declined) {
    if (failure) model_.fields().error = errorText(failure);
    refresh();
    co_return;
  }
  *result_ = input;
  // The shared result is filled before the close, because showReserveCompleteSheet() reads it as
  // soon as the sheet has closed.
  refresh();
  OverlayHost::close(this, true);
}

// Gives the submitted input, or nothing if the key is not held, no host is found or the sheet
// closes without a submit. The key is taken by value, so it stays with this coroutine for as long
// as the sheet is open.
QCoro::Task<std::optional<ReserveCompleteInput>> showReserveCompleteSheet(QWidget* context, ReserveCompleteSheetArgs args,
                                                                          ReserveCompletionKeyHold key) {
  if (!key.held()) co_return std::nullopt;
  auto* host = OverlayHost::of(context);
  if (!host) co_return std::nullopt;
  // Shared with the sheet, so the value can still be read here after the sheet itself is gone.
  auto result = std::make_shared<std::optional<ReserveCompleteInput>>();
  // Not dismissible from outside, so that closing goes through the sheet's own canClose() check
  // and a running submit is not cut off.
  SheetArgs sheet{.dismissible = false, .heightFraction = 0.94, .maxHeightFraction = 0.94, .maxWidth = 1200};
  const OverlayResult closed = co_await host->showSheet(new ReserveCompleteSheet(std::move(args), result), sheet);
  if (!closed) co_return std::nullopt;
  co_return *result;
}

}  // namespace brivel
