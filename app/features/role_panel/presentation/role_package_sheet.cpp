/*
 * Edits one service package in a sheet and hands the result back to the caller. RolePackageSheet
 * owns form_, the single source of what is shown: input handlers write typed text into it and
 * refresh() derives errors, hints and amounts from it. Where a package is priced per mode, each
 * RoleModeEditor works on one row of that same form through a pointer. submit() passes the form to
 * submitRolePackage() and emits submitted only if a package comes back; showRolePackageSheet()
 * waits for that signal or for the sheet to close.
 */
#include "app/features/role_panel/presentation/role_package_sheet.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

#include "app/core/design/app_text_styles.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/presentation/widgets/app_image_cropper.h"
#include "app/core/reserves/presentation/completion/venue_service_thumb.h"
#include "app/core/reserves/presentation/display/app_zone_section.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/input_formatters.h"
#include "app/core/utils/prepay.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_detail_header.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_money_tile.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/domain/role_texts.h"
#include "app/features/role_panel/presentation/role_wizard_parts.h"

namespace brivel {
namespace {

const QString kRequired = QStringLiteral("این فیلد اجباری است");
const QString kSheetToman = QStringLiteral("تومان");
const QString kPriceLabel = QStringLiteral("قیمت (تومان)");
const QString kDepositHint = QStringLiteral("اگر بیعانه بگذارید، مشتری فقط بیعانه را در بریول می‌پردازد؛ اگر نگذارید، کل مبلغ را مشتری در بریول می‌پردازد.");

// Digits run left to right although the sheet is right to left; the text still sits on the right
// side.
AppTextField* moneyField(const QString& label, const QString& hint) {
  return new AppTextField(AppTextFieldArgs{.label = label,
                                           .hint = hint,
                                           .keyboardType = AppKeyboardType::number,
                                           .inputFormatters = {std::make_shared<AmountInputFormatter>(12)},
                                           .textDirection = Qt::LeftToRight,
                                           .textAlign = Qt::AlignRight});
}

// Both widgets get equal width and are aligned to the top, so an error or helper line under one
// does not move the other. The row has no parent until the caller adds it to a layout.
QHBoxLayout* sideBySide(QWidget* a, QWidget* b) {
  auto* row = new QHBoxLayout;
  row->setSpacing(AppSpacing::sm);
  row->addWidget(a, 1, Qt::AlignTop);
  row->addWidget(b, 1, Qt::AlignTop);
  return row;
}

// The layout is installed on the owner, which must not have one already, since Qt refuses a
// second. Margins are always set, as the style's defaults would apply otherwise.
QVBoxLayout* stackOf(QWidget* owner, int spacing, QMargins margins = {}) {
  auto* layout = new QVBoxLayout(owner);
  layout->setContentsMargins(margins);
  layout->setSpacing(spacing);
  return layout;
}

}  // namespace

// --- One mode's row -------------------------------------------------------------------------

RoleModeEditor::RoleModeEditor(const RolePanelDescriptor& d, RolePackageForm* form, qsizetype index, bool inProfile, QWidget* parent)
    : QWidget(parent), descriptor_(d), form_(form), index_(index) {
  // Used only while building. The handlers below call row() afresh instead of capturing r, because
  // submit() assigns a whole new form into the one this editor points to.
  const RoleModeRow& r = row();
  setObjectName(QStringLiteral("roleModeEditor%1").arg(r.mode->id));
  frame_ = new TintedFrame(TintedFrameStyle{AppColors::surface, 1, AppColors::border, 1, AppRadius::md});
  stackOf(this, 0)->addWidget(frame_);
  QVBoxLayout* column = stackOf(frame_, AppSpacing::sm, QMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md));
  auto* head = new QHBoxLayout;
  head->setSpacing(AppSpacing::sm);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(AppSpacing::xxs);
  titles->addWidget(new AppText(r.mode->label, AppTextStyles::size13.c(AppColors::textPrimary), 1));
  // A mode switched off in the profile keeps its full editor; only its description gives way to a
  // warning, so it can still be priced here.
  titles->addWidget(inProfile ? new AppText(r.mode->description, AppTextStyles::size11.c(AppColors::textMuted), 0)
                              : new AppText(QStringLiteral("این شیوه در مشخصات شما خاموش است؛ برای رزرو آن را روشن کنید."),
                                            AppTextStyles::size11.c(AppColors::warning), 0));
  head->addLayout(titles, 1);
  switch_ = new AppSwitch(r.enabled);
  switch_->setAccessibleName(r.mode->label);
  connect(switch_, &AppSwitch::changed, this, [this](bool on) {
    // The row is written first, then this editor redraws from it, and only then is the sheet told,
    // whose handler clears its messages and refreshes all editors.
    row().enabled = on;
    refresh();
    Q_EMIT toggled();
  });
  head->addWidget(switch_, 0, Qt::AlignTop);
  column->addLayout(head);

  body_ = new QWidget;
  QVBoxLayout* body = stackOf(body_, AppSpacing::sm);
  const RolePackageTexts& texts = rolePackageTexts(d);
  price_ = amountField(r.boarding ? QStringLiteral("هزینه‌ی دوره (تومان)") : kPriceLabel, QStringLiteral("400000"), &RoleModeRow::priceText);
  prepay_ = amountField(texts.prepayLabel, QStringLiteral("100000"), &RoleModeRow::prepayText);
  body->addLayout(sideBySide(price_, prepay_));
  // refresh() branches on the same flag and uses the widgets built here without testing them, so a
  // row must keep its boarding value for as long as its editor lives.
  if (r.boarding) {
    stay_ = new AppTextField(AppTextFieldArgs{.label = QStringLiteral("تعداد روز پانسیون"),
                                              .hint = QStringLiteral("60"),
                                              .keyboardType = AppKeyboardType::number,
                                              .inputFormatters = {std::make_shared<LatinDigitsFormatter>(3)},
                                              .textDirection = Qt::LeftToRight,
                                              .textAlign = Qt::AlignRight});
    stay_->setText(r.stayText);
    connect(stay_, &AppTextField::changed, this, [this](const QString& t) {
      row().stayText = t;
      // The mark goes as soon as the text gives a positive number of days; it is not set while
      // typing.
      if (row().stayMissing && row().stayDays() > 0) row().stayMissing = false;
      refresh();
    });
    daily_ = amountField(QStringLiteral("هزینه‌ی پانسیون روزانه (تومان)"), QStringLiteral("500000"), &RoleModeRow::dailyText);
    body->addLayout(sideBySide(stay_, daily_));
    legacy_ = new AppHint(QStringLiteral("این دوره تعداد روز ندارد و مثل نوبت ساعتی رزرو می‌شد. برای پانسیون آموزشی «تعداد روز پانسیون» "
                                         "(و در صورت نیاز هزینه‌ی روزانه) را پر کنید."),
                          AppHintTone::info);
    body->addWidget(legacy_);
    calculator_ = new QWidget;
    QVBoxLayout* calc = stackOf(calculator_, AppSpacing::sm);
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(AppSpacing::sm);
    // Both tiles start at zero and get their amounts from refresh().
    total_ = new AppMoneyTile(QStringLiteral("مبلغ کل"), faNumber(0), AppColors::brand, kSheetToman);
    totalOnline_ = new AppMoneyTile(QStringLiteral("پرداخت در بریول"), faNumber(0), AppColors::success, kSheetToman);
    tiles->addWidget(total_);
    tiles->addWidget(totalOnline_);
    calc->addLayout(tiles);
    overDeposit_ = new AppHint(QStringLiteral("پیش‌پرداخت از مبلغ کل بیشتر است."), AppHintTone::warning);
    calc->addWidget(overDeposit_);
    body->addWidget(calculator_);
  } else {
    // Offered for the home mode of a role that has training with boarding. The count is optional,
    // so unlike the price and the stay it has no missing mark.
    if (d.trainingBoarding && r.mode->id == kModeAtHome) {
      sessions_ = new AppTextField(AppTextFieldArgs{.label = QStringLiteral("تعداد جلسات (اختیاری)"),
                                                    .hint = QStringLiteral("مثال: 8"),
                                                    .keyboardType = AppKeyboardType::number,
                                                    .inputFormatters = {std::make_shared<LatinDigitsFormatter>(6)},
                                                    .textDirection = Qt::LeftToRight,
                                                    .textAlign = Qt::AlignRight});
      sessions_->setText(r.sessionsText);
      sessions_->setHelperText(QStringLiteral("اگر بسته چند جلسه دارد بنویسید."));
      connect(sessions_, &AppTextField::changed, this, [this](const QString& t) { row().sessionsText = t; });
      body->addWidget(sessions_);
    }
    pay_ = new RolePayTiles(texts.venueTile);
    body->addWidget(pay_);
  }
  column->addWidget(body_);
  // Brings visibility, hints and amounts in line with the row the form was opened with.
  refresh();
}

// One handler serves the price, the prepayment and the daily cost: the member pointer names the
// text of the row that the field reads and writes. A typed prepayment never clears the price mark,
// as it cannot supply a price.
AppTextField* RoleModeEditor::amountField(const QString& label, const QString& hint, QString RoleModeRow::*text) {
  AppTextField* field = moneyField(label, hint);
  // Filled before the handler is connected, since the handler runs refresh(), which touches
  // widgets the constructor has not built yet.
  field->setText(row().*text);
  connect(field, &AppTextField::changed, this, [this, text](const QString& t) {
    row().*text = t;
    // A price typed clears the mark once the row has a price.
    if (text != &RoleModeRow::prepayText && row().priceMissing && !row().missingPrice()) row().priceMissing = false;
    refresh();
  });
  return field;
}

// Redraws the whole editor from its row without changing the row, so it can be called after any
// change, by the editor or by the sheet.
void RoleModeEditor::refresh() {
  const RoleModeRow& r = row();
  // When this runs from the switch's own changed handler the two already agree, and the switch is
  // not set again.
  if (switch_->value() != r.enabled) switch_->setValue(r.enabled);
  frame_->setFrameStyle(r.enabled ? TintedFrameStyle{AppColors::surface, 1, AppColors::brand, 0.6, AppRadius::md}
                                  : TintedFrameStyle{AppColors::surface, 1, AppColors::border, 1, AppRadius::md});
  body_->setVisible(r.enabled);
  price_->setErrorText(r.priceMissing ? kRequired : QString());
  // The hint and the error take the same cap and percent, so the limit the user reads is the one
  // the prepayment is checked against.
  const qint64 cap = r.depositCap();
  prepay_->setHelperText(prepayHint(cap, form_->percent));
  prepay_->setErrorText(prepayError(r.prepay(), cap, form_->percent));
  // The checks above read the form row; the tiles take their amounts from its converted
  // RolePackageRow.
  const RolePackageRow shown = r.toRow(descriptor_, false);
  if (r.boarding) {
    stay_->setErrorText(r.stayMissing ? kRequired : QString());
    legacy_->setVisible(r.legacyStay);
    // The calculator appears once either the price or the daily cost is above zero.
    calculator_->setVisible(r.price() + r.daily() > 0);
    total_->setAmount(faNumber(shown.boardingTotal()));
    totalOnline_->setAmount(faNumber(shown.boardingOnline()));
    // Strictly greater: a prepayment equal to the total shows no hint.
    overDeposit_->setVisible(shown.prePaymentPrice > shown.boardingTotal());
  } else {
    pay_->setVisible(r.price() > 0);
    pay_->setAmounts(shown.onlineAmount(), shown.payAtVenue());
  }
}

// isHidden() tells whether the calculator itself was hidden by refresh(); isVisible() would also
// be false while the sheet around it is not on screen. The pointer is tested first because a row
// without boarding has no calculator.
QString RoleModeEditor::boardingTotalText() const { return calculator_ && !calculator_->isHidden() ? total_->amountText() : QString(); }
QString RoleModeEditor::boardingOnlineText() const { return calculator_ && !calculator_->isHidden() ? totalOnline_->amountText() : QString(); }
bool RoleModeEditor::showsLegacyHint() const { return legacy_ && !legacy_->isHidden(); }
// The hint sits inside the calculator, so it counts as shown only when neither of them is hidden.
bool RoleModeEditor::showsOverDepositHint() const { return overDeposit_ && !overDeposit_->isHidden() && !calculator_->isHidden(); }

// --- The sheet ------------------------------------------------------------------------------

RolePackageSheet::RolePackageSheet(const RolePanelDescriptor& d, QList<int> allowedModes, double percent, std::optional<RolePackage> package,
                                   QList<int> profileModes, std::shared_ptr<RoleRepository> repository, QString serviceName, QWidget* parent)
    : QWidget(parent), descriptor_(d), repository_(std::move(repository)), form_(rolePackageForm(d, allowedModes, percent, package, profileModes)) {
  setObjectName(QStringLiteral("rolePackageSheet"));
  setLayoutDirection(Qt::RightToLeft);
  QVBoxLayout* outer = stackOf(this, 0);
  // title() reads form_, which the initializer list has already built. Closing here emits no
  // package, so showRolePackageSheet() returns none.
  auto* header = new AppDetailHeader(AppDetailHeaderArgs{.icon = AppIcon::box, .title = title(), .color = AppColors::brand,
                                                         .onClose = [this] { OverlayHost::dismiss(this); }});
  // The header makes its own close button, so it is looked up by object name; without a match only
  // the tooltip and the accessible name are left out.
  if (QWidget* close = header->findChild<QWidget*>(QStringLiteral("detailHeaderClose"))) {
    close->setToolTip(QStringLiteral("بستن"));
    close->setAccessibleName(QStringLiteral("بستن"));
  }
  auto* head = new QWidget;
  stackOf(head, 0, QMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::sm))->addWidget(header);
  outer->addWidget(head);

  // Only the form scrolls; the header above and the submit button below stay in place.
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("rolePackageScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(buildForm(profileModes, serviceName));
  outer->addWidget(scroll, 1);

  auto* footer = new TintedFrame(TintedFrameStyle{AppColors::surface, 1, AppColors::border, 0, 0});
  auto* rule = new QWidget;
  rule->setFixedHeight(1);
  // A plain QWidget paints its palette's window colour only with this set; the rule would be
  // invisible without it.
  rule->setAutoFillBackground(true);
  QPalette palette = rule->palette();
  palette.setColor(QPalette::Window, QColor(AppColors::border));
  rule->setPalette(palette);
  outer->addWidget(rule);
  QVBoxLayout* foot = stackOf(footer, 0, QMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::lg));
  submit_ = new AppButton(form_.editing() ? QStringLiteral("ذخیره‌ی بسته") : QStringLiteral("افزودن بسته"), AppButtonVariant::primary,
                          AppButtonSize::large);
  submit_->setObjectName(QStringLiteral("rolePackageSubmit"));
  submit_->setExpand(true);
  connect(submit_, &AppButton::pressed, this, &RolePackageSheet::submit);
  foot->addWidget(submit_);
  outer->addWidget(footer);
  // Must come after buildForm(), which creates the fields, the image box and the error line that
  // refresh() writes to.
  refresh();
}

QString RolePackageSheet::title() const { return form_.editing() ? QStringLiteral("ویرایش بسته") : QStringLiteral("بسته‌ی جدید"); }

QWidget* RolePackageSheet::buildForm(const QList<int>& profileModes, const QString& serviceName) {
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("rolePackageForm"));
  QVBoxLayout* column = stackOf(body, AppSpacing::md, QMargins(AppSpacing::lg, AppSpacing::sm, AppSpacing::lg, AppSpacing::lg));
  const RolePackageTexts& texts = rolePackageTexts(descriptor_);
  if (!serviceName.isEmpty()) column->addWidget(new WizardChosenService(serviceName, std::nullopt));

  image_ = new RolePackageImageBox;
  connect(image_, &RolePackageImageBox::pickRequested, this, [this] { pickImage(); });
  connect(image_, &RolePackageImageBox::removeRequested, this, &RolePackageSheet::removePicture);
  column->addWidget(image_);

  name_ = new AppTextField(AppTextFieldArgs{.label = QStringLiteral("نام بسته"), .hint = texts.nameHint});
  name_->setObjectName(QStringLiteral("rolePackageName"));
  name_->setText(form_.name);
  connect(name_, &AppTextField::changed, this, [this](const QString& t) {
    form_.name = t;
    // The mark and its line are cleared directly, so typing a name does not redraw the whole
    // sheet.
    if (form_.nameMissing) {
      form_.nameMissing = false;
      name_->setErrorText(QString());
    }
  });
  column->addWidget(name_);

  sizes_ = new PetSizeSelector(form_.sizes, [this](QStringList chosen) {
    form_.sizes = std::move(chosen);
    // form_.error is one message for the whole form. Changing the sizes or switching a mode drops
    // it; typing in a field leaves it until the next submit.
    form_.error.reset();
    refresh();
  });
  column->addWidget(sizes_);

  // Exactly one of the three price sections is built, and the widgets of the other two do not
  // exist. refresh() makes the same choice with the same tests, so the two chains must be changed
  // together.
  if (descriptor_.modes.isEmpty()) {
    column->addWidget(singlePrice());
  } else if (form_.onlineOnly()) {
    column->addWidget(onlinePrice());
  } else {
    column->addWidget(new WizardLabel(QStringLiteral("قیمت هر شیوه"),
                                      QStringLiteral("شیوه‌هایی را روشن کنید که این بسته در آن‌ها فروخته می‌شود و قیمت هرکدام را جدا بنویسید.")));
    column->addWidget(new AppHint(kDepositHint, AppHintTone::info));
    // Each editor keeps the address of form_ and its row's index, so the rows must keep their
    // number and order while the sheet is open. submit() keeps the address valid by assigning into
    // form_ in place.
    for (qsizetype i = 0; i < form_.rows.size(); ++i) {
      const int id = form_.rows.at(i).mode->id;
      auto* editor = new RoleModeEditor(descriptor_, &form_, i, profileModes.contains(id));
      connect(editor, &RoleModeEditor::toggled, this, [this] {
        form_.modeMissing = false;
        form_.error.reset();
        refresh();
      });
      editors_.insert(id, editor);
      column->addWidget(editor);
    }
    modeMissing_ = new AppText(kRolePackageNoMode, AppTextStyles::size11.c(AppColors::danger), 0);
    column->addWidget(modeMissing_);
  }

  note_ = new AppTextField(AppTextFieldArgs{.label = QStringLiteral("توضیح کوتاه"), .hint = texts.noteHint, .maxLines = 2});
  note_->setObjectName(QStringLiteral("rolePackageNote"));
  note_->setText(form_.note);
  connect(note_, &AppTextField::changed, this, [this](const QString& t) { form_.note = t; });
  column->addWidget(note_);

  error_ = new AppHint(QString(), AppHintTone::error);
  error_->setObjectName(QStringLiteral("rolePackageError"));
  column->addWidget(error_);
  // Takes up the spare height when the form is shorter than the scroll area, so the fields stay
  // together at the top.
  column->addStretch(1);
  return body;
}

// The section for a package sold only online: one price, with no prepayment and no split. It edits
// the first row of the form, so that row must exist whenever onlineOnly() is true.
QWidget* RolePackageSheet::onlinePrice() {
  auto* box = new QWidget;
  QVBoxLayout* column = stackOf(box, AppSpacing::sm);
  column->addWidget(new WizardLabel(QStringLiteral("قیمت مشاوره‌ی آنلاین"), rolePackageTexts(descriptor_).onlineOnlyLine));
  price_ = moneyField(kPriceLabel, QStringLiteral("500000"));
  price_->setObjectName(QStringLiteral("rolePackageOnlinePrice"));
  price_->setText(form_.rows.first().priceText);
  connect(price_, &AppTextField::changed, this, [this](const QString& t) {
    RoleModeRow& row = form_.rows.first();
    row.priceText = t;
    // Cleared here directly, since nothing else in this section depends on the price.
    if (row.priceMissing && row.price() > 0) {
      row.priceMissing = false;
      price_->setErrorText(QString());
    }
  });
  column->addWidget(price_);
  return box;
}

// The section for a role without modes: price and deposit are kept in the form itself, not in a
// row.
QWidget* RolePackageSheet::singlePrice() {
  auto* box = new QWidget;
  QVBoxLayout* column = stackOf(box, AppSpacing::sm);
  column->addWidget(new AppHint(kDepositHint, AppHintTone::info));
  price_ = moneyField(kPriceLabel, QStringLiteral("400000"));
  price_->setObjectName(QStringLiteral("rolePackagePrice"));
  price_->setText(form_.priceText);
  connect(price_, &AppTextField::changed, this, [this](const QString& t) {
    form_.priceText = t;
    if (form_.priceMissing && form_.price() > 0) form_.priceMissing = false;
    // The deposit's hint and error and the two tiles all depend on the price, so the whole sheet
    // is redrawn.
    refresh();
  });
  deposit_ = moneyField(rolePackageTexts(descriptor_).prepayLabel, QStringLiteral("100000"));
  deposit_->setObjectName(QStringLiteral("rolePackageDeposit"));
  deposit_->setText(form_.depositText);
  connect(deposit_, &AppTextField::changed, this, [this](const QString& t) {
    form_.depositText = t;
    refresh();
  });
  column->addLayout(sideBySide(price_, deposit_));
  pay_ = new RolePayTiles(rolePackageTexts(descriptor_).venueTile);
  column->addWidget(pay_);
  return box;
}

// Null unless the sheet has per-mode prices, hence the pointer test.
bool RolePackageSheet::showsModeMissing() const { return modeMissing_ && !modeMissing_->isHidden(); }

// Writes form_ to the widgets and never the other way, so handlers change the form first and call
// this afterwards.
void RolePackageSheet::refresh() {
  image_->present(form_.pictureBytes, form_.pictureUrl, form_.pictureId.has_value(), form_.uploading);
  name_->setErrorText(form_.nameMissing ? kRequired : QString());
  if (descriptor_.modes.isEmpty()) {
    const qint64 price = form_.price();
    const qint64 deposit = form_.deposit();
    price_->setErrorText(form_.priceMissing ? kRequired : QString());
    deposit_->setHelperText(prepayHint(price, form_.percent));
    deposit_->setErrorText(prepayError(deposit, price, form_.percent));
    // With a price of 400000 and a deposit of 100000, 100000 is paid online and 300000 at the
    // venue. With no deposit, or one that reaches the price, all 400000 is online and nothing is
    // left for the venue.
    const qint64 online = deposit > 0 && deposit < price ? deposit : price;
    pay_->setVisible(price > 0);
    pay_->setAmounts(double(online), double(price - online));
  } else if (form_.onlineOnly()) {
    price_->setErrorText(form_.rows.first().priceMissing ? kRequired : QString());
  } else {
    for (RoleModeEditor* editor : std::as_const(editors_)) editor->refresh();
    modeMissing_->setVisible(form_.modeMissing);
  }
  error_->setVisible(form_.error.has_value());
  if (form_.error) error_->setText(*form_.error);
}

void RolePackageSheet::submit() {
  RolePackageSubmit outcome = submitRolePackage(descriptor_, form_);
  // The returned form replaces the old one even when no package was made, so refresh() can show
  // the marks and the message it carries.
  form_ = std::move(outcome.form);
  refresh();
  // Last, because the slot connected in showRolePackageSheet() closes the sheet. The package
  // belongs to the local outcome, not to the sheet.
  if (outcome.package) Q_EMIT submitted(*outcome.package);
}

QCoro::Task<void> RolePackageSheet::pickImage() {
  if (form_.uploading) co_return;
  QPointer<RolePackageSheet> self(this);
  const std::optional<AppCroppedImage> picked = co_await pickAndCropImage(this, AppImageCropPreset::square, QStringLiteral("برش تصویر بسته"));
  // No picture means the user cancelled, and the form stays as it was. usePicture() tests
  // uploading once more, since an upload may have begun while the picker was open.
  if (!self || !picked) co_return;
  co_await usePicture(picked->bytes, picked->name);
}

QCoro::Task<void> RolePackageSheet::usePicture(QByteArray bytes, QString fileName) {
  // One upload at a time: the box ignores taps meanwhile, and so does this.
  if (form_.uploading) co_return;
  QPointer<RolePackageSheet> self(this);
  const std::shared_ptr<RoleRepository> repository = repository_;
  // Only the bytes need saving: the new ones are shown during the upload, while pictureId and
  // pictureUrl are not touched until it succeeds.
  const std::optional<QByteArray> before = form_.pictureBytes;
  form_.pictureBytes = bytes;
  form_.uploading = true;
  refresh();
  std::optional<int> id;
  std::exception_ptr failure;
  try {
    id = co_await repository->uploadPicture(bytes, fileName);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  form_.uploading = false;
  // The id is missing only when the upload threw, so failure is set in the other branch.
  if (id) {
    form_.pictureId = *id;
  } else {
    // The picture shown before comes back, picked bytes included.
    form_.pictureBytes = before;
    showAppToast(this, kUploadFailed + roleErrorText(failure), ToastType::error);
  }
  refresh();
}

void RolePackageSheet::removePicture() {
  // A removal during an upload would be undone when it ends, as usePicture() then sets the new id
  // or puts the earlier bytes back.
  if (form_.uploading) return;
  form_.pictureId.reset();
  form_.pictureUrl.reset();
  form_.pictureBytes.reset();
  refresh();
}

QCoro::Task<std::optional<RolePackage>> showRolePackageSheet(QWidget* context, const RolePanelDescriptor& descriptor, QList<int> allowedModes,
                                                             double percent, std::optional<RolePackage> package, QList<int> profileModes,
                                                             std::shared_ptr<RoleRepository> repository, QString serviceName) {
  OverlayHost* host = OverlayHost::of(context);
  // Without an overlay host above the context nothing is shown and the caller gets no package at
  // once.
  if (!host) co_return std::nullopt;
  auto* sheet = new RolePackageSheet(descriptor, std::move(allowedModes), percent, std::move(package), std::move(profileModes),
                                     std::move(repository), std::move(serviceName));
  // Shared by the slot and this coroutine, so the package can be read after the wait without
  // touching the sheet, which may be gone by then.
  auto result = std::make_shared<std::optional<RolePackage>>();
  QObject::connect(sheet, &RolePackageSheet::submitted, sheet, [sheet, result](const RolePackage& p) {
    *result = p;
    // Closing ends the wait below, so the result has to be stored first.
    OverlayHost::close(sheet, true);
  });
  const SheetArgs args{.heightFraction = 0.9};
  const OverlayResult closed = co_await host->showSheet(sheet, args);
  if (!closed) co_return std::nullopt;
  co_return *result;
}

}  // namespace brivel
