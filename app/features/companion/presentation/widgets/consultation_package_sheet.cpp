/*
 * Builds the sheet in which a companion creates or edits a consultation package with one duration
 * and a price per channel. The controls write into one working copy, edited_, and refresh()
 * carries that copy, the busy flags and the error back to the widgets. Picking a picture and
 * saving are coroutines that raise the busy state, wait for the repository and look whether the
 * form still exists before they touch it again. A successful save emits saved(), which the sheet
 * function at the end turns into its result.
 */
#include "app/features/companion/presentation/widgets/consultation_package_sheet.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/presentation/widgets/app_image_cropper.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/input_formatters.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/data/companion_consultation_repository.h"
#include "app/core/widgets/app_wrap_row.h"
#include "app/features/companion/presentation/widgets/consultation_package_picture.h"
#include "app/features/companion/presentation/widgets/consultation_widgets.h"

namespace brivel {
namespace {

// A picked picture, shown whole on the cover.
class PackageCoverBytes : public QWidget {
 public:
  // Bytes that can't be decoded leave the image null, and paintEvent() then draws nothing.
  explicit PackageCoverBytes(const QByteArray& bytes) { image_.loadFromData(bytes); }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (image_.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture is fitted inside the widget and centred, never cropped: a 400×400 picture on a
    // 320×180 cover becomes 180×180, drawn at x = (320 - 180) / 2 = 70 and y = 0.
    const QSize s = image_.size().scaled(size(), Qt::KeepAspectRatio);
    p.drawImage(QRect((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height()), image_);
  }

 private:
  QImage image_;
};

// Keeps its child at 16:9 of the width.
class PackageCoverFrame : public TintedFrame {
 public:
  PackageCoverFrame() : TintedFrame(TintedFrameStyle{AppColors::brand, 0.06, AppColors::brand, 0.35, AppRadius::lg}) {}
  bool hasHeightForWidth() const override { return true; }
  // Integer arithmetic rounds down: a width of 320 gives 180, and 321 gives 180 as well.
  // Multiplying before dividing matters, because 9 / 16 alone would be 0.
  int heightForWidth(int w) const override { return w * 9 / 16; }
  QSize sizeHint() const override { return {320, 180}; }
  std::function<void()> onTap;

 protected:
  void mouseReleaseEvent(QMouseEvent*) override {
    // refresh() disables the frame while the form is busy, so a tap then starts no second pick.
    if (onTap && isEnabled()) onTap();
  }
};

QString packageDurationChipLabel(int minutes) { return consultationDurationLabel(minutes); }

}  // namespace

// group is empty for a new package. group_ keeps the package as it was opened, while target_ is
// what a save is applied to and moves on when a save gets only partly through. applied_ and
// edited_ begin with the same values.
ConsultationPackageForm::ConsultationPackageForm(std::optional<ConsultationPackageGroup> group,
                                                 std::shared_ptr<CompanionConsultationRepository> repository, QWidget* parent)
    : QWidget(parent),
      group_(group),
      target_(group),
      repository_(std::move(repository)),
      applied_(consultationPackageFormValues(group)),
      edited_(applied_),
      pictureUrl_(group ? group->pictureUrl() : std::nullopt) {
  setObjectName(QStringLiteral("consultationPackageForm"));
  setLayoutDirection(Qt::RightToLeft);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
  column->setSpacing(AppSpacing::md);
  column->addWidget(new AppText(title(), AppTextStyles::size16.c(AppColors::textPrimary)));
  // The frame is still empty here; the refresh() at the end of the constructor puts the first
  // content into it.
  column->addWidget(cover());

  name_ = new AppTextField(AppTextFieldArgs{.label = QStringLiteral("نام پکیج"), .hint = QStringLiteral("مثلاً مشاوره فوری تغذیه")});
  // The text is set before the handler is connected, so this first fill doesn't go through it. The
  // handler needs no refresh(), since nothing refresh() draws depends on the name.
  name_->setText(edited_.name);
  connect(name_, &AppTextField::changed, this, [this](const QString& t) { edited_.name = t; });
  column->addWidget(name_);

  column->addWidget(new AppText(QStringLiteral("مدت مشاوره"), AppTextStyles::size13.c(AppColors::textPrimary)));
  auto* chips = new AppWrapRow(AppSpacing::sm);
  // The chips must be appended in the order of kConsultationDurations, because refresh() pairs
  // chip i with duration i.
  for (int minutes : kConsultationDurations) {
    auto* chip = new AppChoiceChip(packageDurationChipLabel(minutes), minutes == edited_.durationMinutes, AppColors::brand);
    connect(chip, &AppChoiceChip::tapped, this, [this, minutes] {
      edited_.durationMinutes = minutes;
      refresh();
    });
    chips_.append(chip);
    chips->add(chip);
  }
  column->addWidget(chips);

  column->addWidget(new AppText(QStringLiteral("روش\u200cها و قیمت"), AppTextStyles::size13.c(AppColors::textPrimary)));
  column->addWidget(new AppText(QStringLiteral("هر روشی را که ارائه می\u200cدهید روشن و قیمتش را وارد کنید؛ روش\u200cهای خاموش برای این پکیج فروخته نمی\u200cشوند."),
                                AppTextStyles::size12.c(AppColors::textSecondary), 0));
  // Each call also registers the row's switch, price field and frame by channel. refresh() looks
  // all three up for each channel, so the rows must exist before it first runs.
  for (ConsultationChannel c : kConsultationChannels) column->addWidget(channelRow(c));

  description_ = new AppTextField(AppTextFieldArgs{.label = QStringLiteral("توضیح (اختیاری)"), .maxLines = 3});
  description_->setText(edited_.description);
  connect(description_, &AppTextField::changed, this, [this](const QString& t) { edited_.description = t; });
  column->addWidget(description_);

  active_ = new AppSwitchTile(QStringLiteral("فروش این پکیج"), edited_.active, QStringLiteral("فعال؛ کاربر می\u200cبیند و می\u200cخرد"),
                              QStringLiteral("غیرفعال؛ فقط خریدهای قبلی می\u200cماند"));
  // refresh() doesn't disable this tile while the form is busy, so the handler itself ignores the
  // change. edited_ then keeps its value, and the next refresh() sets the tile back to it.
  connect(active_, &AppSwitchTile::changed, this, [this](bool on) {
    if (busy_) return;
    edited_.active = on;
    refresh();
  });
  column->addWidget(active_);

  errorHint_ = new AppHint(QString(), AppHintTone::error);
  column->addWidget(errorHint_);
  save_ = new AppButton(QStringLiteral("ذخیره\u200cی پکیج"), AppButtonVariant::primary, AppButtonSize::large);
  save_->setExpand(true);
  // The returned task isn't awaited here; the outcome reaches the user through saved() or the
  // error hint.
  connect(save_, &AppButton::pressed, this, [this] { save(); });
  column->addWidget(save_);
  refresh();
}

QString ConsultationPackageForm::title() const {
  return group_ ? QStringLiteral("ویرایش پکیج مشاوره") : QStringLiteral("پکیج مشاوره آنلاین جدید");
}

QWidget* ConsultationPackageForm::cover() {
  auto* frame = new PackageCoverFrame;
  frame->setObjectName(QStringLiteral("packageCover"));
  frame->onTap = [this] { pickPicture(); };
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(0, 0, 0, 0);
  coverBox_ = frame;
  return frame;
}

// Builds one channel's row in its switched-off look; refresh() gives it the accent tint and shows
// the price field when the channel is offered.
QWidget* ConsultationPackageForm::channelRow(ConsultationChannel channel) {
  const AdaptiveColor accent = consultationChannelAccent(channel);
  auto* row = new TintedFrame(TintedFrameStyle{accent, 0, AppColors::border, 1, AppRadius::md});
  auto* column = new QVBoxLayout(row);
  column->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
  auto* line = new QHBoxLayout;
  line->setSpacing(AppSpacing::sm);
  line->addWidget(new AppIconView(consultationChannelIcon(channel), 20, accent));
  line->addWidget(new AppText(consultationChannelLabel(channel), AppTextStyles::size13.c(AppColors::textPrimary)), 1);
  // value() gives false for a channel without an entry, so such a channel starts switched off.
  auto* offer = new AppSwitch(edited_.offered.value(channel), AppSwitchStyle{.onTrack = accent});
  connect(offer, &AppSwitch::changed, this, [this, channel](bool on) {
    edited_.offered[channel] = on;
    refresh();
  });
  offered_.insert(channel, offer);
  line->addWidget(offer);
  column->addLayout(line);
  auto* price = new AppTextField(AppTextFieldArgs{.hint = QStringLiteral("قیمت (تومان)"),
                                                  .keyboardType = AppKeyboardType::number,
                                                  .inputFormatters = {std::make_shared<AmountInputFormatter>(12)},
                                                  .textDirection = Qt::LeftToRight,
                                                  .textAlign = Qt::AlignRight});
  price->setText(edited_.priceTexts.value(channel));
  // The price stays text while it is edited. save() has consultationPackagePrices() derive the
  // prices from the whole form.
  connect(price, &AppTextField::changed, this, [this, channel](const QString& t) { edited_.priceTexts[channel] = t; });
  prices_.insert(channel, price);
  column->addWidget(price);
  rows_.insert(channel, row);
  return row;
}

// Brings the widgets in line with the state, so callers change the members first and call this
// afterwards. The name, description and price texts are not written back, which leaves the fields
// the user types in undisturbed.
void ConsultationPackageForm::refresh() {
  for (int i = 0; i < chips_.size(); ++i) chips_[i]->setSelected(kConsultationDurations[std::size_t(i)] == edited_.durationMinutes);
  for (ConsultationChannel c : kConsultationChannels) {
    const bool on = edited_.offered.value(c);
    // Written only when it differs from the state, so a switch that is already right is left
    // alone.
    if (offered_[c]->value() != on) offered_[c]->setValue(on);
    offered_[c]->setEnabled(!busy_);
    // Switched off: the field hides and keeps what was typed.
    prices_[c]->setVisible(on);
    prices_[c]->setEnabled(!busy_);
    const AdaptiveColor accent = consultationChannelAccent(c);
    // The cast holds because channelRow() puts only TintedFrame objects into rows_.
    static_cast<TintedFrame*>(rows_[c])->setFrameStyle(on ? TintedFrameStyle{accent, 0.06, accent, 0.45, AppRadius::md}
                                                          : TintedFrameStyle{accent, 0, AppColors::border, 1, AppRadius::md});
  }
  name_->setEnabled(!busy_);
  description_->setEnabled(!busy_);
  if (active_->value() != edited_.active) active_->setValue(edited_.active);
  errorHint_->setVisible(bool(error_));
  if (error_) errorHint_->setText(*error_);
  save_->setLoading(busy_);
  coverBox_->setEnabled(!busy_);

  // The cover's content follows the picture.
  delete coverContent_;
  // The cover's content is built anew on every refresh. Deleting the old widget also takes it out
  // of the frame's layout, so the layout holds one content at a time.
  coverContent_ = nullptr;
  auto* content = new QWidget;
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
  // The id alone decides whether there is a picture; an address or picked bytes without an id
  // still show the invitation to add one.
  if (!edited_.pictureId) {
    stack->addStretch(1);
    stack->addWidget(new AppIconBox(AppIcon::imagePlus, 56, AppColors::brand), 0, Qt::AlignHCenter);
    stack->addWidget(new AppText(QStringLiteral("افزودن تصویر پکیج"), AppTextStyles::size13.c(AppColors::textPrimary)), 0, Qt::AlignHCenter);
    stack->addWidget(new AppText(QStringLiteral("اختیاری؛ تصویر جذاب، فروش را بیشتر می\u200cکند"), AppTextStyles::size11.c(AppColors::textSecondary)), 0,
                     Qt::AlignHCenter);
    stack->addStretch(1);
  } else {
    // Bytes picked in this form come first, as the picture is then already at hand. Otherwise the
    // image gets the address and the id, with a resolver that shares ownership of the repository
    // and so doesn't depend on the form.
    QWidget* picture = !picked_.isEmpty() ? static_cast<QWidget*>(new PackageCoverBytes(picked_))
                                          : new ConsultationPictureImage(pictureUrl_, edited_.pictureId,
                                                                         [repo = repository_](qint64 id) { return repo->resolvePictureUrl(id); },
                                                                         nullptr, AppRadius::lg);
    // The picture gets a parent but no place in the layout, so the remove button and the caption
    // can lie over it; lower() below keeps it beneath them.
    picture->setParent(content);
    auto* top = new QHBoxLayout;
    top->addStretch(1);
    auto* remove = new AppButton(QString(), AppButtonVariant::secondary, AppButtonSize::small);
    remove->setObjectName(QStringLiteral("packageCoverRemove"));
    remove->setIcon(AppIcon::trash);
    remove->setEnabled(!busy_);
    connect(remove, &AppButton::pressed, this, &ConsultationPackageForm::removePicture);
    top->addWidget(remove);
    stack->addLayout(top);
    stack->addStretch(1);
    auto* change = new AppText(QStringLiteral("تغییر تصویر"), AppTextStyles::size12.c(AppColors::textPrimary));
    stack->addWidget(change, 0, Qt::AlignRight | Qt::AlignBottom);
    picture->lower();
    picture->setGeometry(QRect(QPoint(0, 0), coverBox_->size()));
    picture->setObjectName(QStringLiteral("packageCoverPicture"));
  }
  // Only an upload shows the spinner on the cover. During a save uploading_ is false and the save
  // button shows the progress instead.
  if (busy_ && uploading_) stack->addWidget(new AppSpinner(28, 2.6, AppColors::textPrimary), 0, Qt::AlignCenter);
  coverBox_->layout()->addWidget(content);
  coverContent_ = content;
}

// Both flags are set before the one refresh(), so the widgets never show a mix of old and new.
void ConsultationPackageForm::setBusy(bool busy, bool uploading) {
  busy_ = busy;
  uploading_ = uploading;
  refresh();
}

QCoro::Task<void> ConsultationPackageForm::pickPicture() {
  if (busy_) co_return;
  // The form can be destroyed while the cropper is open. The guarded pointer then reads null, and
  // the coroutine ends without using a member.
  QPointer<ConsultationPackageForm> self(this);
  const std::optional<AppCroppedImage> picked = co_await pickAndCropImage(this, AppImageCropPreset::landscape, QStringLiteral("برش تصویر پکیج"));
  if (!self || !picked) co_return;
  co_await usePicture(picked->bytes, picked->name);
}

// The parameters are taken by value because they must outlive the suspension: the bytes are needed
// again after the upload. busy_ is tested here too, since a save may have begun while the picture
// was being cropped.
QCoro::Task<void> ConsultationPackageForm::usePicture(QByteArray bytes, QString fileName) {
  if (busy_) co_return;
  QPointer<ConsultationPackageForm> self(this);
  // This copy keeps the repository alive during the upload even if the form, and with it
  // repository_, goes away.
  const std::shared_ptr<CompanionConsultationRepository> repository = repository_;
  setBusy(true, true);
  std::optional<int> id;
  std::exception_ptr failure;
  try {
    id = co_await repository->uploadPicture(bytes, fileName);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  // An id means the upload succeeded. Without one failure is set, and the form keeps the picture
  // it had before.
  if (id) {
    edited_.pictureId = *id;
    // The address belonged to the previous picture, so it must not stay beside the new id.
    pictureUrl_.reset();
    picked_ = bytes;
  } else {
    showAppToast(this, consultationFailureText(failure), ToastType::error);
  }
  // Comes after the state is written, because its refresh() draws the cover from it.
  setBusy(false);
}

// Changes the form only; the missing id reaches the repository with the next save.
void ConsultationPackageForm::removePicture() {
  if (busy_) return;
  edited_.pictureId.reset();
  pictureUrl_.reset();
  picked_.clear();
  refresh();
}

// Records what a partly failed save did get through, so the next attempt starts from what is now
// stored. For a new package with two channels, where the first was saved and the second failed,
// target_ becomes a group holding the first. group_ stays as opened.
void ConsultationPackageForm::keepSaved(const QList<ConsultationPackage>& saved, const QList<ConsultationChannel>& deleted) {
  ConsultationPackageGroup next = target_.value_or(ConsultationPackageGroup{normalizeConsultationName(edited_.name), edited_.durationMinutes, {}});
  for (const ConsultationPackage& p : saved) next.packages.insert(p.channel, p);
  for (ConsultationChannel c : deleted) next.packages.remove(c);
  // With no member left there is nothing to update, so the next save runs as for a new package.
  if (next.packages.isEmpty()) target_.reset();
  else target_ = next;
}

// Returns false when the form is busy, the user declines the confirmation or the save fails, and
// true once the package is stored. If the form is gone by then, the result still tells how the
// save ended.
QCoro::Task<bool> ConsultationPackageForm::save() {
  if (busy_) co_return false;
  QPointer<ConsultationPackageForm> self(this);
  // The comparison is with group_, the package as opened, and not with target_. Asking comes
  // before the busy state, so declining leaves the form as it was.
  if (consultationPackageNeedsReapproval(repository_->owner().kind, group_, edited_)) {
    const ConfirmArgs ask{.title = QStringLiteral("ارسال دوباره برای تأیید"),
                          .message = QStringLiteral("با ذخیره\u200cی این تغییرات، بسته تا تأیید دوباره\u200cی بریول از دید کاربران پنهان می\u200cشود. ادامه می\u200cدهید؟"),
                          .confirmLabel = QStringLiteral("ذخیره و ارسال برای تأیید"),
                          .destructive = false};
    const bool yes = co_await confirmAppAction(this, ask);
    if (!self || !yes) co_return false;
  }
  const std::shared_ptr<CompanionConsultationRepository> repository = repository_;
  // Cleared before setBusy(), whose refresh() then hides the message of an earlier attempt.
  error_.reset();
  setBusy(true);
  ConsultationGroupDraft draft{edited_.name, edited_.durationMinutes, edited_.description, edited_.pictureId, edited_.active,
                               consultationPackagePrices(edited_)};
  std::exception_ptr failure;
  try {
    co_await repository->saveGroup(target_, draft);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return !failure;
  // busy_ is reset directly, without a refresh(), and the signal comes last: its receiver may
  // close the sheet, so no member is used after it.
  if (!failure) {
    applied_ = edited_;
    busy_ = false;
    Q_EMIT saved();
    co_return true;
  }
  // The stored exception is thrown again only to tell its type. A ConsultationGroupSaveError
  // carries the channels that were saved or deleted; other failures leave target_ alone. The
  // message is shown in both cases, and edited_ keeps the input for another try.
  try {
    std::rethrow_exception(failure);
  } catch (const ConsultationGroupSaveError& partial) {
    keepSaved(partial.saved(), partial.deleted());
  } catch (...) {
  }
  error_ = consultationFailureText(failure);
  setBusy(false);
  co_return false;
}

// Gives true after a save, and nullopt when there is no overlay host or the sheet closes without a
// result.
QCoro::Task<std::optional<bool>> showConsultationPackageSheet(QWidget* context, std::optional<ConsultationPackageGroup> group,
                                                              std::shared_ptr<CompanionConsultationRepository> repository) {
  OverlayHost* host = OverlayHost::of(context);
  if (!host) co_return std::nullopt;
  auto* form = new ConsultationPackageForm(std::move(group), std::move(repository));
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(form);
  // With scroll as the context object the connection ends together with the sheet's content. The
  // value true passed here is what showSheet() hands back below.
  QObject::connect(form, &ConsultationPackageForm::saved, scroll, [scroll] { OverlayHost::close(scroll, true); });
  const OverlayResult result = co_await host->showSheet(scroll, SheetArgs{.heightFraction = 0.9});
  if (!result) co_return std::nullopt;
  co_return result->toBool();
}

}  // namespace brivel
