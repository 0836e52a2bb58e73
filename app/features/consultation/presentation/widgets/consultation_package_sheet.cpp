/*
 * Edits one consultation package group in a form and stores it through the repository. Input
 * signals write into edited_, and refresh copies that state back to the chips, channel rows, error
 * hint and cover. Uploading a picture and saving are coroutines that set busy_ while they run,
 * which turns away a second start, and that check a QPointer after waiting because the sheet may
 * have closed. group_ stays what was opened, while target_ follows what is stored after a partly
 * failed save, so a retry starts from there. The function at the end hosts the form in a scrolling
 * sheet and hands back its result.
 */
#include "app/features/consultation/presentation/widgets/consultation_package_sheet.h"

#include <QHBoxLayout>
#include <QLinearGradient>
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
#include "app/core/widgets/app_detail_header.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_remove_dot.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/consultation/data/companion_consultation_repository.h"
#include "app/core/widgets/app_flow.h"
#include "app/features/consultation/presentation/widgets/consultation_package_picture.h"
#include "app/features/consultation/presentation/widgets/consultation_widgets.h"

namespace brivel {
namespace {

// A picked picture, shown whole on the cover.
class PackageCoverBytes : public QWidget {
 public:
  // Mouse events pass through to the cover below, which handles the tap for its whole area; the
  // pill, the shade and the empty state do the same.
  explicit PackageCoverBytes(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
  void setBytes(const QByteArray& bytes) {
    // The cover passes the same bytes on each refresh of the form, so equal ones return before the
    // picture is decoded again.
    if (bytes == bytes_) return;
    bytes_ = bytes;
    image_.loadFromData(bytes);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (image_.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // A 300x300 picture on a 320x180 cover is drawn at 180x180 from x = 70, with the cover's
    // gradient visible on both sides.
    const QSize s = image_.size().scaled(size(), Qt::KeepAspectRatio);
    p.drawImage(QRect((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height()), image_);
  }

 private:
  QByteArray bytes_;
  QImage image_;
};

// The light pill "تغییر تصویر" with its icon.
class PackageCoverChangePill : public QWidget {
 public:
  PackageCoverChangePill() { setAttribute(Qt::WA_TransparentForMouseEvents); }
  QSize sizeHint() const override {
    const QFontMetrics m(AppTextStyles::size12.font());
    // Three gaps: before the text, between text and icon, and after the icon. The text is measured
    // in the font that paintEvent uses.
    return {m.horizontalAdvance(kText) + kIcon + 3 * AppSpacing::sm, 28};
  }
  static inline const QString kText = QStringLiteral("تغییر تصویر");

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(atOpacity(AppColors::onScrim, 0.92));
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    // Right to left: the icon first from the right, then the text.
    const QColor ink = AppColors::scrim;
    const qreal x = width() - AppSpacing::sm - kIcon;
    paintAppIcon(p, AppIcon::imageUp, QRectF(x, (height() - kIcon) / 2.0, kIcon, kIcon), ink);
    p.setFont(AppTextStyles::size12.font());
    p.setPen(ink);
    // The box begins one gap from the left and ends at x - sm + xxs. At the hinted width x is the
    // text width plus two gaps, so the box is xxs wider than the measured text.
    p.drawText(QRectF(AppSpacing::sm, 0, x - 2 * AppSpacing::sm + AppSpacing::xxs, height()), Qt::AlignVCenter | Qt::AlignRight, kText);
  }

 private:
  static constexpr int kIcon = 14;
};

// A dark gradient, transparent at the top, along the picture's bottom.
class PackageCoverShade : public QWidget {
 public:
  PackageCoverShade() { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient fade(0, 0, 0, height());
    fade.setColorAt(0, atOpacity(AppColors::scrim, 0));
    fade.setColorAt(1, atOpacity(AppColors::scrim, 0.55));
    p.fillRect(rect(), fade);
  }
};

// The dark veil with a white spinner while a picture uploads.
class PackageCoverVeil : public QWidget {
 public:
  PackageCoverVeil() {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new AppSpinner(28, 2.6, AppColors::onScrim), 0, Qt::AlignCenter);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(atOpacity(AppColors::scrim, 0.5));
    // Uses the corner radius of the cover's own box, so the veil does not darken the area outside
    // the rounded corners.
    p.drawRoundedRect(QRectF(rect()), AppRadius::lg, AppRadius::lg);
  }
};

// The cover: a 16:9 area of the width. Its parts are made once and only shown, hidden and fed
// new inputs, so a form change never downloads the picture again.
class PackageCover : public QWidget {
 public:
  static constexpr int kShadeHeight = 72;
  static constexpr int kInset = 12;

  // Siblings made later lie on top, so the order here sets the stack: empty state, picked bytes,
  // shade, pill, remove button, veil.
  explicit PackageCover(ConsultationPictureResolver resolve) : resolve_(std::move(resolve)) {
    setObjectName(QStringLiteral("packageCover"));
    setCursor(Qt::PointingHandCursor);
    empty_ = new QWidget(this);
    empty_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* stack = new QVBoxLayout(empty_);
    stack->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
    stack->addStretch(1);
    stack->addWidget(new AppIconBox(AppIcon::imagePlus, 56, AppColors::brand, AppIconBoxStyle{.iconSize = 24}), 0, Qt::AlignHCenter);
    stack->addWidget(new AppText(QStringLiteral("افزودن تصویر پکیج"), AppTextStyles::size13.c(AppColors::textPrimary)), 0, Qt::AlignHCenter);
    stack->addWidget(new AppText(QStringLiteral("اختیاری؛ تصویر جذاب، فروش را بیشتر می\u200cکند"), AppTextStyles::size11.c(AppColors::textSecondary)), 0,
                     Qt::AlignHCenter);
    stack->addStretch(1);
    bytes_ = new PackageCoverBytes(this);
    bytes_->setObjectName(QStringLiteral("packageCoverBytes"));
    shade_ = new PackageCoverShade;
    shade_->setParent(this);
    shade_->setObjectName(QStringLiteral("packageCoverShade"));
    pill_ = new PackageCoverChangePill;
    pill_->setParent(this);
    pill_->setObjectName(QStringLiteral("packageCoverChange"));
    remove_ = new AppRemoveDot(this);
    remove_->setObjectName(QStringLiteral("packageCoverRemove"));
    // onRemove is looked up at the time of the tap, so it can be assigned after construction, as
    // the form does.
    remove_->onTap = [this] {
      if (onRemove) onRemove();
    };
    veil_ = new PackageCoverVeil;
    veil_->setParent(this);
    veil_->setObjectName(QStringLiteral("packageCoverVeil"));
    // Puts the cover into its empty state before the form's first refresh. It comes last because
    // present and place touch all of the parts made above.
    present({}, {}, {}, false, false);
  }

  bool hasHeightForWidth() const override { return true; }
  // A width of 320 gives a height of 180.
  int heightForWidth(int w) const override { return w * 9 / 16; }
  QSize sizeHint() const override { return {320, 180}; }
  std::function<void()> onTap;
  std::function<void()> onRemove;

  // Brings all parts in line with one state. Whether there is a picture goes by the id alone, not
  // by the address, and bytes picked in this session win over a download.
  void present(std::optional<qint64> pictureId, std::optional<QString> url, const QByteArray& picked, bool busy, bool uploading) {
    hasPicture_ = pictureId.has_value();
    empty_->setVisible(!hasPicture_);
    const bool showBytes = hasPicture_ && !picked.isEmpty();
    if (showBytes) bytes_->setBytes(picked);
    bytes_->setVisible(showBytes);
    if (hasPicture_ && !showBytes) {
      // The downloading widget is made only when a stored picture is first needed, so a package
      // without one never starts a request. Later calls go through setInputs, which ignores
      // unchanged values.
      if (!image_) {
        image_ = new ConsultationPictureImage(url, pictureId, resolve_, nullptr, AppRadius::lg, this);
        image_->setObjectName(QStringLiteral("packageCoverPicture"));
        image_->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Created after its siblings, it would otherwise cover the shade, the pill and the remove
        // button.
        image_->lower();
      } else {
        image_->setInputs(url, pictureId);
      }
    }
    // Hidden rather than deleted, so it keeps its loaded picture while picked bytes are shown in
    // its place.
    if (image_) image_->setVisible(hasPicture_ && !showBytes);
    shade_->setVisible(hasPicture_);
    pill_->setVisible(hasPicture_);
    remove_->setVisible(hasPicture_);
    remove_->setEnabled(!busy);
    veil_->setVisible(busy && uploading);
    // Disabling the cover also disables its children and stops the tap from opening the picker
    // during an upload or a save.
    setEnabled(!busy);
    remove_->raise();
    // Raised after the remove button, so that the veil ends up above everything else.
    veil_->raise();
    // Needed here as well as on resize, because an image widget created just now has no geometry
    // yet.
    place();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal pen = hasPicture_ ? 1 : 1.5;
    // Moved in by half the pen width, since the stroke is centred on the box edge and its outer
    // half would be clipped by the widget.
    const QRectF box = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    QLinearGradient diagonal(box.topLeft(), box.bottomRight());
    diagonal.setColorAt(0, atOpacity(AppColors::brand, hasPicture_ ? 0.06 : 0.14));
    diagonal.setColorAt(1, atOpacity(AppColors::violet, hasPicture_ ? 0.06 : 0.08));
    p.setBrush(diagonal);
    p.setPen(QPen(atOpacity(AppColors::brand, 0.35), pen));
    p.drawRoundedRect(box, AppRadius::lg, AppRadius::lg);
  }
  void resizeEvent(QResizeEvent*) override { place(); }
  void mouseReleaseEvent(QMouseEvent*) override {
    if (onTap && isEnabled()) onTap();
  }

 private:
  // The pill at the bottom start corner and the remove button at the top end one (right to left:
  // start is the right side).
  void place() {
    const QRect all = rect();
    empty_->setGeometry(all);
    bytes_->setGeometry(all);
    if (image_) image_->setGeometry(all);
    veil_->setGeometry(all);
    shade_->setGeometry(0, height() - kShadeHeight, width(), kShadeHeight);
    const QSize pill = pill_->sizeHint();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // On a 320x180 cover the 28 high pill sits at y = 140, which is inside the shade that begins
    // at y = 108.
    pill_->setGeometry(rtl ? width() - kInset - pill.width() : kInset, height() - kInset - pill.height(), pill.width(), pill.height());
    const int side = AppRemoveDot::kSide;
    remove_->setGeometry(rtl ? kInset : width() - kInset - side, kInset, side, side);
  }

  ConsultationPictureResolver resolve_;
  // Set by present and read by paintEvent, which draws a thinner border and, at the start of the
  // gradient, a fainter tint once a picture covers the area.
  bool hasPicture_ = false;
  QWidget* empty_;
  PackageCoverBytes* bytes_;
  // Null until present first needs it, hence the checks in present and place.
  ConsultationPictureImage* image_ = nullptr;
  QWidget* shade_;
  QWidget* pill_;
  AppRemoveDot* remove_;
  QWidget* veil_;
};

QString packageDurationChipLabel(int minutes) { return consultationDurationLabel(minutes); }

}  // namespace

// No group means a new package. Each input is given its value from edited_ before its change
// signal is connected, so filling the form does not write back into edited_.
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
  // The kit's sheet head, with its close button like every other sheet.
  column->addWidget(new AppDetailHeader(AppDetailHeaderArgs{.icon = AppIcon::box, .title = title(), .color = AppColors::brand,
                                                            .onClose = [this] { OverlayHost::dismiss(this); }}));
  column->addWidget(cover());

  name_ = new AppTextField(AppTextFieldArgs{.label = QStringLiteral("نام پکیج"), .hint = QStringLiteral("مثلاً مشاوره فوری تغذیه")});
  name_->setText(edited_.name);
  // Typed text goes into edited_ without a refresh, as no other part of the form depends on it.
  // The chips and switches do refresh, because they change how the form looks.
  connect(name_, &AppTextField::changed, this, [this](const QString& t) { edited_.name = t; });
  column->addWidget(name_);

  column->addWidget(new AppText(QStringLiteral("مدت مشاوره"), AppTextStyles::size13.c(AppColors::textPrimary)));
  auto* chips = new AppFlow(AppSpacing::sm);
  for (int minutes : kConsultationDurations) {
    auto* chip = new AppChoiceChip(packageDurationChipLabel(minutes), minutes == edited_.durationMinutes, AppColors::brand);
    connect(chip, &AppChoiceChip::tapped, this, [this, minutes] {
      edited_.durationMinutes = minutes;
      refresh();
    });
    // Appended in the order of kConsultationDurations; refresh pairs chips and durations by index
    // and relies on it.
    chips_.append(chip);
    chips->add(chip);
  }
  column->addWidget(chips);

  column->addWidget(new AppText(QStringLiteral("روش\u200cها و قیمت"), AppTextStyles::size13.c(AppColors::textPrimary)));
  column->addWidget(new AppText(QStringLiteral("هر روشی را که ارائه می\u200cدهید روشن و قیمتش را وارد کنید؛ روش\u200cهای خاموش برای این پکیج فروخته نمی\u200cشوند."),
                                AppTextStyles::size12.c(AppColors::textSecondary), 0));
  for (ConsultationChannel c : kConsultationChannels) column->addWidget(channelRow(c));

  description_ = new AppTextField(AppTextFieldArgs{.label = QStringLiteral("توضیح (اختیاری)"), .maxLines = 3});
  description_->setText(edited_.description);
  connect(description_, &AppTextField::changed, this, [this](const QString& t) { edited_.description = t; });
  column->addWidget(description_);

  active_ = new AppSwitchTile(QStringLiteral("فروش این پکیج"), edited_.active, QStringLiteral("فعال؛ کاربر می\u200cبیند و می\u200cخرد"),
                              QStringLiteral("غیرفعال؛ فقط خریدهای قبلی می\u200cماند"));
  connect(active_, &AppSwitchTile::changed, this, [this](bool on) {
    // refresh does not disable this tile during an upload or a save, so the change is turned away
    // here. If the tile has moved, the refresh that ends the work sets it back to edited_.active.
    if (busy_) return;
    edited_.active = on;
    refresh();
  });
  column->addWidget(active_);

  errorHint_ = new AppHint(QString(), AppHintTone::error);
  column->addWidget(errorHint_);
  save_ = new AppButton(QStringLiteral("ذخیره\u200cی پکیج"), AppButtonVariant::primary, AppButtonSize::large);
  save_->setExpand(true);
  // The returned task is dropped, because the outcome shows up elsewhere: saved() on success, the
  // error hint on failure.
  connect(save_, &AppButton::pressed, this, [this] { save(); });
  column->addWidget(save_);
  // Comes last, since refresh reaches into every input, each channel row and the cover.
  refresh();
}

QString ConsultationPackageForm::title() const {
  // Goes by group_, so a new package keeps its title even after a partly failed save has given it
  // a target_.
  return group_ ? QStringLiteral("ویرایش پکیج مشاوره") : QStringLiteral("پکیج مشاوره آنلاین جدید");
}

QWidget* ConsultationPackageForm::cover() {
  // The resolver captures the repository and not the form, so a lookup started by the picture
  // widget does not depend on the form's members.
  const std::shared_ptr<CompanionConsultationRepository> repository = repository_;
  auto* cover = new PackageCover([repository](qint64 id) { return repository->resolvePictureUrl(id); });
  cover->onTap = [this] { pickPicture(); };
  cover->onRemove = [this] { removePicture(); };
  cover_ = cover;
  return cover;
}

// Builds one channel's row and registers its switch, price field and frame in offered_, prices_
// and rows_. refresh indexes all three for every channel, so each channel has to pass through here
// first.
QWidget* ConsultationPackageForm::channelRow(ConsultationChannel channel) {
  const AdaptiveColor accent = consultationChannelAccent(channel);
  auto* row = new TintedFrame(TintedFrameStyle{accent, 0, AppColors::border, 1, AppRadius::md});
  auto* column = new QVBoxLayout(row);
  column->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
  auto* line = new QHBoxLayout;
  line->setSpacing(AppSpacing::sm);
  line->addWidget(new AppIconView(consultationChannelIcon(channel), 20, accent));
  line->addWidget(new AppText(consultationChannelLabel(channel), AppTextStyles::size13.c(AppColors::textPrimary)), 1);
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
  // The price stays text in edited_; consultationPackagePrices derives the prices from it when
  // save builds the draft.
  connect(price, &AppTextField::changed, this, [this, channel](const QString& t) { edited_.priceTexts[channel] = t; });
  prices_.insert(channel, price);
  column->addWidget(price);
  rows_.insert(channel, row);
  return row;
}

// Copies state to the widgets in one direction. Code that changes edited_, error_, busy_ or the
// picture from outside an input calls this afterwards, directly or through setBusy. Switches are
// set only when their value differs.
void ConsultationPackageForm::refresh() {
  // A duration that is not in the list leaves every chip unselected.
  for (int i = 0; i < chips_.size(); ++i) chips_[i]->setSelected(kConsultationDurations[std::size_t(i)] == edited_.durationMinutes);
  for (ConsultationChannel c : kConsultationChannels) {
    const bool on = edited_.offered.value(c);
    if (offered_[c]->value() != on) offered_[c]->setValue(on);
    offered_[c]->setEnabled(!busy_);
    // Switched off: the field hides and keeps what was typed.
    prices_[c]->setVisible(on);
    prices_[c]->setEnabled(!busy_);
    const AdaptiveColor accent = consultationChannelAccent(c);
    // The cast holds because channelRow puts nothing but TintedFrame objects into rows_.
    static_cast<TintedFrame*>(rows_[c])->setFrameStyle(on ? TintedFrameStyle{accent, 0.06, accent, 0.45, AppRadius::md}
                                                          : TintedFrameStyle{accent, 0, AppColors::border, 1, AppRadius::md});
  }
  name_->setEnabled(!busy_);
  description_->setEnabled(!busy_);
  if (active_->value() != edited_.active) active_->setValue(edited_.active);
  errorHint_->setVisible(bool(error_));
  if (error_) errorHint_->setText(*error_);
  save_->setLoading(busy_);
  // The cover's parts stay; they only follow the picture.
  static_cast<PackageCover*>(cover_)->present(edited_.pictureId, pictureUrl_, picked_, busy_, uploading_);
}

// Sets both flags and redraws once. busy_ locks the inputs and makes the coroutines refuse a
// second start; uploading_ only adds the veil on the cover, so a save locks the form without it.
void ConsultationPackageForm::setBusy(bool busy, bool uploading) {
  busy_ = busy;
  uploading_ = uploading;
  refresh();
}

QCoro::Task<void> ConsultationPackageForm::pickPicture() {
  if (busy_) co_return;
  QPointer<ConsultationPackageForm> self(this);
  const std::optional<AppCroppedImage> picked = co_await pickAndCropImage(this, AppImageCropPreset::landscape, QStringLiteral("برش تصویر پکیج"));
  // The form may have been closed while the picker was open, and an empty result means there is
  // nothing to upload; both end here with the old picture kept.
  if (!self || !picked) co_return;
  // busy_ was not set while the picker was open, so usePicture tests it once more.
  co_await usePicture(picked->bytes, picked->name);
}

QCoro::Task<void> ConsultationPackageForm::usePicture(QByteArray bytes, QString fileName) {
  if (busy_) co_return;
  QPointer<ConsultationPackageForm> self(this);
  // A copy of its own keeps the repository alive for the upload if the form is destroyed
  // meanwhile.
  const std::shared_ptr<CompanionConsultationRepository> repository = repository_;
  setBusy(true, true);
  std::optional<int> id;
  std::exception_ptr failure;
  try {
    id = co_await repository->uploadPicture(bytes, fileName);
  } catch (...) {
    // Kept for later instead of being handled here: the toast needs the form, and whether that
    // still exists is tested first.
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (id) {
    // The picture is replaced only once the upload gave an id. The old address belonged to the
    // previous picture and is dropped, and the local bytes are shown, so the new picture is not
    // downloaded.
    edited_.pictureId = *id;
    pictureUrl_.reset();
    picked_ = bytes;
  } else {
    showAppToast(this, consultationFailureText(failure), ToastType::error);
  }
  setBusy(false);
}

// Changes the form only. The repository learns of it at the next save, whose draft then carries no
// picture id.
void ConsultationPackageForm::removePicture() {
  if (busy_) return;
  edited_.pictureId.reset();
  pictureUrl_.reset();
  picked_.clear();
  refresh();
}

// Brings target_ up to date after a save that failed part of the way. If two new channels were
// sent and only the first was stored, target_ now holds that one, and the next save passes it on
// instead of starting from nothing.
void ConsultationPackageForm::keepSaved(const QList<ConsultationPackage>& saved, const QList<ConsultationChannel>& deleted) {
  // A new package has no target yet, so an empty group is made from the normalized name and the
  // chosen duration before the stored channels go in.
  ConsultationPackageGroup next = target_.value_or(ConsultationPackageGroup{normalizeConsultationName(edited_.name), edited_.durationMinutes, {}});
  for (const ConsultationPackage& p : saved) next.packages.insert(p.channel, p);
  for (ConsultationChannel c : deleted) next.packages.remove(c);
  // With no channel left, target_ returns to the empty state that stands for a new package.
  if (next.packages.isEmpty()) target_.reset();
  else target_ = next;
}

// Gives true only when everything was stored. A running upload or save, a declined question and a
// failure all give false, and a failure also sets the error hint.
QCoro::Task<bool> ConsultationPackageForm::save() {
  if (busy_) co_return false;
  QPointer<ConsultationPackageForm> self(this);
  // Asked before anything is sent or marked busy, so declining leaves the form as it was. The
  // edits are compared with group_, the state the sheet was opened with.
  if (consultationPackageNeedsReapproval(repository_->owner().kind, group_, edited_)) {
    const ConfirmArgs ask{.title = QStringLiteral("ارسال دوباره برای تأیید"),
                          .message = QStringLiteral("با ذخیره\u200cی این تغییرات، بسته تا تأیید دوباره\u200cی بریول از دید کاربران پنهان می\u200cشود. ادامه می\u200cدهید؟"),
                          .confirmLabel = QStringLiteral("ذخیره و ارسال برای تأیید"),
                          .destructive = false};
    const bool yes = co_await confirmAppAction(this, ask);
    if (!self || !yes) co_return false;
  }
  // Held by the coroutine, so the save can run to its end after the sheet has closed.
  const std::shared_ptr<CompanionConsultationRepository> repository = repository_;
  // Cleared before setBusy, whose refresh then hides the message of the previous attempt.
  error_.reset();
  setBusy(true);
  ConsultationGroupDraft draft{edited_.name, edited_.durationMinutes, edited_.description, edited_.pictureId, edited_.active,
                               consultationPackagePrices(edited_)};
  std::exception_ptr failure;
  try {
    // Works from target_ and not group_, so a retry takes the channels stored or deleted by the
    // last attempt into account.
    co_await repository->saveGroup(target_, draft);
  } catch (...) {
    failure = std::current_exception();
  }
  // With the form gone there is nothing to update, but the caller still learns whether the save
  // went through.
  if (!self) co_return !failure;
  if (!failure) {
    applied_ = edited_;
    busy_ = false;
    // Emitted after the state is settled, because the sheet's handler closes the form on it;
    // nothing of the form is read afterwards.
    Q_EMIT saved();
    co_return true;
  }
  try {
    // Rethrown to sort it by type. Only ConsultationGroupSaveError tells which channels were
    // stored or deleted; other failures leave target_ alone.
    std::rethrow_exception(failure);
  } catch (const ConsultationGroupSaveError& partial) {
    keepSaved(partial.saved(), partial.deleted());
  } catch (...) {
  }
  // Set before setBusy, so the refresh that unlocks the form also shows the message. The typed
  // values stay for another try.
  error_ = consultationFailureText(failure);
  setBusy(false);
  co_return false;
}

// Completes when the sheet closes. The result is empty when there is no overlay host or the sheet
// closed without a value, and true after a successful save.
QCoro::Task<std::optional<bool>> showConsultationPackageSheet(QWidget* context, std::optional<ConsultationPackageGroup> group,
                                                              std::shared_ptr<CompanionConsultationRepository> repository) {
  OverlayHost* host = OverlayHost::of(context);
  if (!host) co_return std::nullopt;
  auto* form = new ConsultationPackageForm(std::move(group), std::move(repository));
  auto* scroll = new QScrollArea;
  // Lets the form follow the width of the view, from which the cover derives its height; with the
  // horizontal bar off, only vertical scrolling remains.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(form);
  // Closes by the scroll area, the widget handed to showSheet, and not by the form inside it. As
  // the connection's context, the scroll area also ends the connection when it is destroyed.
  QObject::connect(form, &ConsultationPackageForm::saved, scroll, [scroll] { OverlayHost::close(scroll, true); });
  const OverlayResult result = co_await host->showSheet(scroll, SheetArgs{.heightFraction = 0.9});
  if (!result) co_return std::nullopt;
  co_return result->toBool();
}

}  // namespace brivel
