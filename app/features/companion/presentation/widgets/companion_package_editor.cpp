/*
 * Edits a copy of a package draft and hands the result back when its sheet closes. Name and
 * description live in their text fields, prices in the pricing controller, and sizes, visibility
 * and pictures in members of their own, while package_ keeps the values it was opened with.
 * submit() checks the input and folds it into a new draft; the footer button closes the overlay
 * with that, which resumes the coroutine waiting in open(). The cover row is rebuilt by
 * showCover(), so a change to the pictures or the upload state must be followed by that call.
 */
#include "app/features/companion/presentation/widgets/companion_package_editor.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <utility>

#include "app/core/design/app_text_styles.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/reserves/presentation/display/app_zone_section.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/pet_sizes.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/presentation/view_models/package_mode_pricing_controller.h"
#include "app/features/companion/presentation/widgets/companion_service_parts.h"

namespace brivel {
namespace {

constexpr int kPackageEditorWidth = 680;

QWidget* packageEditorSectionTitle(AppIcon icon, const QString& title, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 6, 0, 0);
  line->setSpacing(8);
  line->addWidget(new AppIconBox(icon, 28, AppColors::brand, {}, row));
  line->addWidget(new AppText(title, AppTextStyles::size14.c(AppColors::textPrimary), 1, row), 1);
  return row;
}

// The picture the preview shows: its own bytes, else its address, else nothing.
QWidget* packageCoverPreview(const std::optional<CompanionPackageImageDraft>& image, bool uploading, QWidget* parent) {
  // Tested before the picture, so that a cover being replaced gives way to the spinner. The three
  // previews share the side of 104, which keeps the row from jumping as the state changes.
  if (uploading) {
    auto* box = new CompanionTintBox(AppColors::brand, 0.06, 1.0, 14, parent);
    box->setFixedSize(104, 104);
    box->contentLayout()->addWidget(new AppSpinner(24, 2.5, AppColors::brand, box), 0, Qt::AlignCenter);
    return box;
  }
  if (!image) {
    auto* box = new CompanionTintBox(AppColors::brand, 0.06, 1.0, 14, parent);
    box->setFixedSize(104, 104);
    box->contentLayout()->addStretch(1);
    box->contentLayout()->addWidget(new AppIconView(AppIcon::imagePlus, 28, AppColors::brand, box), 0, Qt::AlignHCenter);
    box->contentLayout()->addWidget(new AppText(QStringLiteral("افزودن"), AppTextStyles::size12.c(AppColors::brand), 1, box), 0, Qt::AlignHCenter);
    box->contentLayout()->addStretch(1);
    return box;
  }
  return companionPackagePicture(image->bytes, image->url, 104, parent);
}

}  // namespace

// pickCover must be set, as the editor calls it without a check; a caller can pass another one to
// run the editor without the cropper.
CompanionPackageEditorSeams CompanionPackageEditorSeams::defaults() {
  CompanionPackageEditorSeams seams;
  seams.pickCover = [](QWidget* context) { return pickAndCropImage(context, AppImageCropPreset::square, QStringLiteral("برش تصویر اصلی پکیج")); };
  return seams;
}

// Members are initialised in the order the class declares them, not the order written here:
// package_ has to stay declared ahead of sizes_, pricing_, active_ and images_, which read it.
// pricing_ is a child of the editor and is deleted with it.
CompanionPackageEditor::CompanionPackageEditor(CompanionServicePackageDraft package, CompanionPictureUpload upload, QList<int> serviceCodeIds,
                                               CompanionPackageEditorSeams seams, QWidget* parent)
    : QWidget(parent),
      package_(std::move(package)),
      upload_(std::move(upload)),
      seams_(std::move(seams)),
      sizes_(parsePetSizes(package_.petSize)),
      pricing_(new PackageModePricingController(package_.types, package_.price, package_.prePaymentPrice, serviceCodeIds, this)),
      active_(package_.active),
      images_(package_.images),
      cover_(new QVBoxLayout) {
  setObjectName(QStringLiteral("companionPackageEditor"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  cover_->setContentsMargins(0, 0, 0, 0);
  column->addLayout(cover_);
  showCover();

  column->addWidget(packageEditorSectionTitle(AppIcon::box, QStringLiteral("مشخصات پکیج"), this));
  AppTextFieldArgs nameArgs;
  nameArgs.label = QStringLiteral("نام پکیج");
  name_ = new AppTextField(nameArgs, this);
  name_->setObjectName(QStringLiteral("packageEditorName"));
  name_->setText(package_.name);
  // Typing takes away the error submit() put under the field.
  connect(name_, &AppTextField::changed, this, [this] { name_->setErrorText({}); });
  column->addWidget(name_);

  column->addWidget(packageEditorSectionTitle(AppIcon::banknote, QStringLiteral("مبالغ پکیج"), this));
  QPointer<CompanionPackageEditor> self(this);
  auto* sizes = new PetSizeSelector(sizes_, [self](QStringList chosen) {
    if (self) self->setSizes(std::move(chosen));
  });
  sizes->setObjectName(QStringLiteral("packageEditorSizes"));
  column->addWidget(sizes);
  column->addWidget(new PackageModePricingField(pricing_, this));

  column->addWidget(packageEditorSectionTitle(AppIcon::notePad, QStringLiteral("توضیحات و نمایش"), this));
  AppTextFieldArgs aboutArgs;
  aboutArgs.label = QStringLiteral("توضیحات پکیج");
  aboutArgs.keyboardType = AppKeyboardType::multiline;
  aboutArgs.maxLines = 5;
  description_ = new AppTextField(aboutArgs, this);
  description_->setObjectName(QStringLiteral("packageEditorDescription"));
  description_->setText(package_.description);
  column->addWidget(description_);
  auto* visible = new AppSwitchTile(QStringLiteral("نمایش پکیج در لیست انتخاب کاربر"), active_, QStringLiteral("فعال"), QStringLiteral("غیرفعال"), {}, this);
  visible->setObjectName(QStringLiteral("packageEditorActive"));
  connect(visible, &AppSwitchTile::changed, this, [this, visible](bool on) {
    setActive(on);
    visible->setValue(on);
  });
  column->addWidget(visible);
}

CompanionPackageEditor::~CompanionPackageEditor() = default;

void CompanionPackageEditor::showCover() {
  // The old row is deleted later, not at once, because showCover() also runs from the pressed
  // signal of a button inside it: removeCover() gets here while that button is still emitting.
  // Hiding it keeps it from showing beside the new row until the event loop deletes it.
  while (QLayoutItem* item = cover_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    if (QLayout* l = item->layout()) {
      while (QLayoutItem* inner = l->takeAt(0)) {
        if (QWidget* w = inner->widget()) {
      w->hide();
      w->deleteLater();
    }
        delete inner;
      }
    }
    delete item;
  }
  // Only the first picture is the cover; those after it go into the draft but are not shown here.
  const std::optional<CompanionPackageImageDraft> first = images_.isEmpty() ? std::nullopt : std::optional(images_.first());
  auto* row = new QWidget(this);
  row->setObjectName(QStringLiteral("packageEditorCover"));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(12);
  line->addWidget(packageCoverPreview(first, uploadingCover_, row), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  texts->addWidget(new AppText(QStringLiteral("تصویر اصلی پکیج"), AppTextStyles::size13.c(AppColors::textPrimary), 1, row));
  texts->addWidget(new AppText(QStringLiteral("تصاویر بیشتر را از کارت پکیج اضافه کنید."), AppTextStyles::size11.c(AppColors::textMuted), 2, row));
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  auto* pick = new AppButton(first ? QStringLiteral("تغییر") : QStringLiteral("انتخاب تصویر"), AppButtonVariant::secondary, AppButtonSize::small, row);
  pick->setObjectName(QStringLiteral("packageEditorPickCover"));
  pick->setEnabled(!uploadingCover_);
  connect(pick, &AppButton::pressed, this, [this] { pickCover(); });
  buttons->addWidget(pick);
  if (first) {
    auto* remove = new AppButton(QStringLiteral("حذف"), AppButtonVariant::destructiveSecondary, AppButtonSize::small, row);
    remove->setObjectName(QStringLiteral("packageEditorRemoveCover"));
    remove->setEnabled(!uploadingCover_);
    connect(remove, &AppButton::pressed, this, [this] { removeCover(); });
    buttons->addWidget(remove);
  }
  buttons->addStretch(1);
  texts->addLayout(buttons);
  texts->addStretch(1);
  line->addLayout(texts, 1);
  cover_->addWidget(row);
}

QCoro::Task<void> CompanionPackageEditor::pickCover() {
  if (uploadingCover_) co_return;
  // The editor may be gone after either wait below, so self is tested after both. The uploading
  // flag goes up only once a picture is chosen, so closing the cropper changes nothing.
  QPointer<CompanionPackageEditor> self(this);
  const std::optional<AppCroppedImage> picked = co_await seams_.pickCover(this);
  if (!self || !picked) co_return;
  uploadingCover_ = true;
  showCover();
  Q_EMIT changed();
  // A copy held by the coroutine: if the editor is destroyed during the upload, upload_ goes with
  // it, and an upload made from a coroutine lambda would lose its captures while still running.
  const CompanionPictureUpload upload = upload_;
  const std::optional<int> id = co_await upload(picked->bytes, picked->name);
  if (!self) co_return;
  uploadingCover_ = false;
  if (id) {
    // The picked bytes are kept with the uploaded id, so the preview can draw the picture though
    // it has no address.
    const CompanionPackageImageDraft cover{0, *id, std::nullopt, picked->bytes};
    // Only the first place changes: [A, B, C] becomes [X, B, C] and an empty list becomes [X].
    // After a failed upload the list is as before and the old cover shows again.
    if (images_.isEmpty()) images_.append(cover);
    else images_[0] = cover;
  } else {
    showAppToast(this, QStringLiteral("آپلود تصویر انجام نشد؛ دوباره تلاش کنید."), ToastType::error);
  }
  showCover();
  Q_EMIT changed();
}

void CompanionPackageEditor::removeCover() {
  // Refused during an upload because the upload writes to index 0 when it ends. With [A, B],
  // removing A meanwhile would leave [B], and the new cover would then overwrite B. Otherwise the
  // next picture moves up and becomes the cover.
  if (images_.isEmpty() || uploadingCover_) return;
  images_.removeFirst();
  showCover();
  Q_EMIT changed();
}

void CompanionPackageEditor::setSizes(QStringList sizes) {
  sizes_ = std::move(sizes);
  Q_EMIT changed();
}

void CompanionPackageEditor::setActive(bool active) {
  active_ = active;
  Q_EMIT changed();
}

std::optional<CompanionServicePackageDraft> CompanionPackageEditor::submit() {
  // sizes_ starts from the stored text, so it can be unacceptable without the user having touched
  // it. This check returns on its own, so the name and price messages wait until the sizes are
  // right.
  if (!validPetSizes(sizes_)) {
    showAppToast(this, QStringLiteral("اندازهٔ قبلی معتبر نیست؛ سایز مجاز یا «همه» را انتخاب کنید."), ToastType::warning);
    return std::nullopt;
  }
  // Both checks run so that every message shows at once.
  const bool named = !name_->text().trimmed().isEmpty();
  name_->setErrorText(named ? QString() : QStringLiteral("نام پکیج را وارد کنید"));
  const bool priced = pricing_->validate();
  if (!named || !priced) return std::nullopt;
  // Both package amounts are taken from this one mode, so the price and its prepayment belong
  // together. When cheapest() gives none, a default-made value is used.
  const CompanionPackageModePrice cheapest = pricing_->cheapest().value_or(CompanionPackageModePrice{});
  // Starting from package_ carries over what the sheet does not edit, such as the id. package_
  // itself stays as it was, so submit() can be called again.
  CompanionServicePackageDraft out = package_;
  out.name = name_->text().trimmed();
  out.petSize = joinPetSizes(sizes_);
  out.description = description_->text().trimmed();
  out.types = pricing_->value();
  out.price = cheapest.price;
  out.prePaymentPrice = cheapest.prePaymentPrice;
  out.active = active_;
  return out.withImages(images_);
}

QWidget* CompanionPackageEditor::framed(CompanionPackageEditor* editor) {
  // An id below 1 marks a new package: 0 gives the title and button for adding, 7 those for
  // editing.
  const bool fresh = editor->package_.id < 1;
  auto* header = new QWidget;
  auto* line = new QHBoxLayout(header);
  line->setContentsMargins(16, 0, 16, 0);
  line->addWidget(new AppIconBox(AppIcon::box, 32, AppColors::brand, {}, header));
  auto* title = new AppText(fresh ? QStringLiteral("ساخت پکیج جدید") : QStringLiteral("ویرایش پکیج"), AppTextStyles::size16.c(AppColors::textPrimary), 1, header);
  title->setObjectName(QStringLiteral("packageEditorTitle"));
  line->addWidget(title, 1);
  auto* close = new AppIconButton(AppIcon::close, QStringLiteral("بستن"), {}, header);
  close->setObjectName(QStringLiteral("packageEditorClose"));
  QObject::connect(close, &AppIconButton::pressed, header, [header] { OverlayHost::dismiss(header); });
  line->addWidget(close);

  auto* footer = new QWidget;
  auto* bar = new QHBoxLayout(footer);
  bar->setContentsMargins(16, 0, 16, 0);
  auto* submit = new AppButton(fresh ? QStringLiteral("افزودن پکیج") : QStringLiteral("ذخیره تغییرات پکیج"), AppButtonVariant::primary, AppButtonSize::large, footer);
  submit->setObjectName(QStringLiteral("packageEditorSubmit"));
  submit->setExpand(true);
  QPointer<CompanionPackageEditor> target(editor);
  QObject::connect(submit, &AppButton::pressed, footer, [target] {
    // The button lives in the footer, outside the editor, so the connection does not end with the
    // editor and target is tested instead. When submit() returns none, the sheet stays open with
    // its messages.
    if (!target) return;
    if (const std::optional<CompanionServicePackageDraft> done = target->submit()) OverlayHost::close(target, QVariant::fromValue(*done));
  });
  bar->addWidget(submit, 1);
  return new CompanionSheetBody(header, editor, footer, kPackageEditorWidth);
}

QCoro::Task<std::optional<CompanionServicePackageDraft>> CompanionPackageEditor::open(QWidget* context, CompanionServicePackageDraft package,
                                                                                      CompanionPictureUpload upload, QList<int> serviceCodeIds,
                                                                                      CompanionPackageEditorSeams seams) {
  OverlayHost* host = OverlayHost::of(context);
  // Checked before the editor is made: it is built without a parent, and with no overlay nothing
  // would take it over and delete it.
  if (!host) co_return std::nullopt;
  auto* editor = new CompanionPackageEditor(std::move(package), std::move(upload), std::move(serviceCodeIds), std::move(seams));
  SheetArgs args;
  args.maxWidth = kPackageEditorWidth + 40;
  args.maxHeightFraction = 0.92;
  const OverlayResult result = co_await host->showSheet(framed(editor), args);
  // None for a dismissed sheet and also for a result of another type, which value() would silently
  // turn into a default draft.
  if (!result || !result->canConvert<CompanionServicePackageDraft>()) co_return std::nullopt;
  co_return result->value<CompanionServicePackageDraft>();
}

}  // namespace brivel
